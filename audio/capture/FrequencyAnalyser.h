// Turns captured sound into the capture program's two blocks: a spectrum of
// 500 values and six levels. Works on interleaved stereo float samples in
// hops of kHopFrames; each hop gives one spectrum over the last kFftSize
// samples (mono, Hann window) and the levels of the hop itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/AudioBlocks.h"

struct kiss_fftr_state;

namespace nx::audio {

inline constexpr int kCaptureRate = 48000;
inline constexpr size_t kHopFrames = 960;  // 20 ms: 50 blocks per second
inline constexpr size_t kFftSize = 1024;   // bin i is i x 46.875 Hz
inline constexpr int32_t kSpectrumFull = 8192;
inline constexpr int32_t kLevelFull = 32767;

// Level positions.
enum LevelIndex : size_t {
    kLevelLeftRms = 0,
    kLevelRightRms = 1,
    kLevelLeftPeak = 2,
    kLevelRightPeak = 3,
    kLevelMonoRms = 4,
    kLevelLoudestBin = 5,
};

// The frequency at the centre of spectrum value i.
inline constexpr double BinFrequency(size_t i) { return double(i) * kCaptureRate / double(kFftSize); }

class FrequencyAnalyser {
public:
    FrequencyAnalyser();
    ~FrequencyAnalyser();
    FrequencyAnalyser(const FrequencyAnalyser&) = delete;
    FrequencyAnalyser& operator=(const FrequencyAnalyser&) = delete;

    // Forgets the sound heard so far.
    void Reset();
    // One hop of interleaved stereo samples (frames x 2 floats, frames <=
    // kHopFrames). Spectrum value i: the level of FFT bin i on a decibel scale,
    // -80 dB and below as 0, full scale as kSpectrumFull. Levels: linear RMS
    // and peak on 0..kLevelFull, and the index of the loudest bin.
    void Analyse(const float* interleaved, size_t frames);

    const std::array<int32_t, kSpectrumValues>& Spectrum() const { return spectrum_; }
    const std::array<int32_t, kLevelValues>& Levels() const { return levels_; }
    std::array<uint8_t, kSpectrumBytes> SpectrumBlock() const;
    std::array<uint8_t, kLevelBytes> LevelBlock() const;

private:
    kiss_fftr_state* fft_ = nullptr;
    std::vector<float> history_;  // the last kFftSize mono samples
    std::vector<float> window_;
    std::vector<float> input_;
    std::vector<float> bins_;  // kFftSize / 2 + 1 complex values, re and im
    std::array<int32_t, kSpectrumValues> spectrum_{};
    std::array<int32_t, kLevelValues> levels_{};
};

}  // namespace nx::audio
