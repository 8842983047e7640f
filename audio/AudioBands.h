// The main window's handling of the capture program's blocks: the spectrum
// turns into 25 band values (how much each group of four positions changed
// since the last block, smoothed), and every third spectrum block hands the
// bands on to the keyboard. No allocation per block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "audio/AudioBlocks.h"

namespace nx::audio {

inline constexpr size_t kBandCount = 25;

class AudioBands {
public:
    // A kind-1 block (any size: a shorter block changes only the values it
    // holds, a longer one is cut to 500 values). True when the bands are due
    // for the keyboard: every third block; Handover() then holds them.
    bool ProcessAudioSpectrum(const uint8_t* data, size_t size);
    // A kind-2 block into the six levels (shorter blocks fill what they hold).
    void ProcessAudioLevels(const uint8_t* data, size_t size);

    // 500 values: the 25 bands, then zeros.
    const std::array<int32_t, kSpectrumValues>& Handover() const { return handover_; }
    const std::array<uint32_t, kBandCount>& Bands() const { return bands_; }
    const std::array<int32_t, kLevelValues>& Levels() const { return levels_; }
    int BlockCounter() const { return counter_; }

private:
    std::array<int32_t, kSpectrumValues> spectrum_{};
    std::array<int32_t, kSpectrumValues> previous_{};
    std::array<uint32_t, kBandCount> bands_{};
    std::array<int32_t, kSpectrumValues> handover_{};
    std::array<int32_t, kLevelValues> levels_{};
    int counter_ = 0;
};

}  // namespace nx::audio
