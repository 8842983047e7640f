/*
 * Turns each spectrum block into 25 smoothed change values and reports every third block as due
 * for hand-over; level blocks are only decoded.
 */
#include "audio/AudioBands.h"

#include <algorithm>
#include <cstdint>

namespace nx::audio {

bool AudioBands::ProcessAudioSpectrum(const uint8_t* data, size_t size) {
    DecodeValues(data, size, spectrum_);
    ++counter_;
    std::array<uint32_t, kSpectrumValues> d;
    for (size_t i = 0; i < kSpectrumValues; ++i) {
        // In 64 bits: the difference of two 32-bit values does not fit 32.
        const int64_t diff = int64_t(spectrum_[i]) - int64_t(previous_[i]);
        // The absolute change, capped at 32 bits; for example, -5 then 7 gives 12.
        d[i] = uint32_t(std::min<uint64_t>(uint64_t(diff < 0 ? -diff : diff), UINT32_MAX));
    }
    previous_ = spectrum_;
    for (size_t j = 0; j < kBandCount; ++j) {
        // Band j takes positions 5j to 5j+3 and averages its old value with their four changes.
        // For example, old 8 and changes 1,2,3,2 give (8+8)/4 = 4.
        const uint64_t sum = uint64_t(bands_[j]) + d[5 * j] + d[5 * j + 1] + d[5 * j + 2] + d[5 * j + 3];
        bands_[j] = uint32_t(std::min<uint64_t>(sum / 4, UINT32_MAX));
    }
    // Only the first 25 hand-over entries are written; the rest keep their initial zeros.
    for (size_t j = 0; j < kBandCount; ++j) handover_[j] = int32_t(std::min<uint32_t>(bands_[j], INT32_MAX));
    // Calls 1 and 2 return false, call 3 returns true and restarts the count.
    if (counter_ <= 2) return false;
    counter_ = 0;
    return true;
}

void AudioBands::ProcessAudioLevels(const uint8_t* data, size_t size) { DecodeValues(data, size, levels_); }

}  // namespace nx::audio
