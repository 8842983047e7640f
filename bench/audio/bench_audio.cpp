// Per-block costs of audio-reactive lighting: the capture program's analysis
// of one 20 ms hop, and the main window's band computation of one spectrum
// block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/AudioBands.h"
#include "audio/capture/FrequencyAnalyser.h"

namespace {

void BM_AnalyseHop(benchmark::State& state) {
    nx::audio::FrequencyAnalyser analyser;
    // Interleaved stereo: both channels of frame i hold the same mix of two sines, and the same
    // hop is analysed on every iteration.
    std::vector<float> hop(2 * nx::audio::kHopFrames);
    for (size_t i = 0; i < nx::audio::kHopFrames; ++i)
        hop[2 * i] = hop[2 * i + 1] = float(0.3 * std::sin(0.07 * double(i)) + 0.1 * std::sin(0.9 * double(i)));
    for (auto _ : state) {
        analyser.Analyse(hop.data(), nx::audio::kHopFrames);
        // Both the spectrum and the block are kept alive, so neither the analysis nor the block
        // building is optimised away.
        benchmark::DoNotOptimize(analyser.Spectrum().data());
        auto block = analyser.SpectrumBlock();
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_AnalyseHop);

void BM_SpectrumBands(benchmark::State& state) {
    nx::audio::AudioBands bands;
    std::vector<uint8_t> a(2000), b(2000);
    // Values wrap modulo 256 (i*7 for a, i*13 for b). The loop below alternates the two blocks, so
    // consecutive calls never see the same input.
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 7), b[i] = uint8_t(i * 13);
    bool flip = false;
    for (auto _ : state) {
        const auto& block = (flip = !flip) ? a : b;
        benchmark::DoNotOptimize(bands.ProcessAudioSpectrum(block.data(), block.size()));
    }
}
BENCHMARK(BM_SpectrumBands);

}  // namespace
