/*
 * Keeps the last kFftSize mono samples as a sliding history. On each hop it shifts in the new
 * frames and measures that hop's RMS and peak levels. It then runs a Hann-windowed real FFT over
 * the whole history to produce the decibel spectrum and the loudest bin. The kiss_fftr plan is
 * created once in the constructor and freed in the destructor. The two Block methods serialise the
 * latest results as little-endian 32-bit values.
 */
#include "audio/capture/FrequencyAnalyser.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nx::audio {

namespace {
constexpr double kFloorDb = -80.0;

// Values outside 0..1 are clamped before scaling; for example, 0.5 gives lround(16383.5) = 16384.
int32_t ToLevel(double v) { return int32_t(std::lround(std::clamp(v, 0.0, 1.0) * kLevelFull)); }
}  // namespace

FrequencyAnalyser::FrequencyAnalyser()
    : history_(kFftSize, 0.0f), window_(kFftSize), input_(kFftSize), bins_(2 * (kFftSize / 2 + 1)) {
    fft_ = kiss_fftr_alloc(int(kFftSize), 0, nullptr, nullptr);
    for (size_t i = 0; i < kFftSize; ++i)
        window_[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(kFftSize)));
}

FrequencyAnalyser::~FrequencyAnalyser() { kiss_fftr_free(fft_); }

void FrequencyAnalyser::Reset() {
    std::fill(history_.begin(), history_.end(), 0.0f);
    spectrum_.fill(0);
    levels_.fill(0);
}

void FrequencyAnalyser::Analyse(const float* interleaved, size_t frames) {
    // A null pointer counts as zero frames: the history stays as it was, the levels come out 0,
    // and the spectrum is recomputed over the unchanged samples.
    frames = interleaved ? std::min(frames, kHopFrames) : 0;
    double sumL = 0, sumR = 0, sumM = 0, peakL = 0, peakR = 0;
    // Slide the history and append the hop as mono.
    std::copy(history_.begin() + ptrdiff_t(frames), history_.end(), history_.begin());
    float* tail = history_.data() + (kFftSize - frames);
    for (size_t f = 0; f < frames; ++f) {
        // Non-finite samples count as silence, so a NaN or an infinity cannot spread through the
        // sums or the FFT.
        const double l = std::isfinite(interleaved[2 * f]) ? interleaved[2 * f] : 0.0;
        const double r = std::isfinite(interleaved[2 * f + 1]) ? interleaved[2 * f + 1] : 0.0;
        const double m = 0.5 * (l + r);
        tail[f] = float(m);
        sumL += l * l;
        sumR += r * r;
        sumM += m * m;
        peakL = std::max(peakL, std::fabs(l));
        peakR = std::max(peakR, std::fabs(r));
    }
    // Using a divisor of 1 for an empty hop avoids dividing by zero; the sums are 0 anyway.
    const double n = frames ? double(frames) : 1.0;
    levels_[kLevelLeftRms] = ToLevel(std::sqrt(sumL / n));
    levels_[kLevelRightRms] = ToLevel(std::sqrt(sumR / n));
    levels_[kLevelLeftPeak] = ToLevel(peakL);
    levels_[kLevelRightPeak] = ToLevel(peakR);
    levels_[kLevelMonoRms] = ToLevel(std::sqrt(sumM / n));

    for (size_t i = 0; i < kFftSize; ++i) input_[i] = history_[i] * window_[i];
    kiss_fftr(fft_, input_.data(), reinterpret_cast<kiss_fft_cpx*>(bins_.data()));
    // A full-scale sine gives a bin amplitude of 1 after this scaling (the
    // Hann window's sum is kFftSize / 2).
    const double scale = 4.0 / double(kFftSize);
    size_t loudest = 0;
    for (size_t i = 0; i < kSpectrumValues; ++i) {
        const double re = bins_[2 * i], im = bins_[2 * i + 1];
        const double amplitude = std::sqrt(re * re + im * im) * scale;
        const double db = amplitude > 0 ? 20.0 * std::log10(amplitude) : kFloorDb;
        // Maps -80..0 dB linearly onto 0..1. For example, -20 dB gives 60 / 80 = 0.75, stored as
        // 6144.
        const double v = std::clamp((db - kFloorDb) / -kFloorDb, 0.0, 1.0);
        spectrum_[i] = int32_t(std::lround(v * kSpectrumFull));
        if (spectrum_[i] > spectrum_[loudest]) loudest = i;
    }
    // Only a strictly larger value moves loudest, so ties keep the lowest bin, and an all-zero
    // spectrum reports bin 0.
    levels_[kLevelLoudestBin] = spectrum_[loudest] > 0 ? int32_t(loudest) : 0;
}

std::array<uint8_t, kSpectrumBytes> FrequencyAnalyser::SpectrumBlock() const {
    std::array<uint8_t, kSpectrumBytes> block{};
    for (size_t i = 0; i < kSpectrumValues; ++i) WriteLe32(block.data() + 4 * i, spectrum_[i]);
    return block;
}

std::array<uint8_t, kLevelBytes> FrequencyAnalyser::LevelBlock() const {
    std::array<uint8_t, kLevelBytes> block{};
    for (size_t i = 0; i < kLevelValues; ++i) WriteLe32(block.data() + 4 * i, levels_[i]);
    return block;
}

}  // namespace nx::audio
