// The settings record of the devices that have lighting only (the mouse pad,
// the headset): the program's copy of its head, and its encoding. On the
// device the record carries the mode code and the speed as 4 - speed; the
// program keeps the mode index (the position in the model's mode list) and
// the speed itself.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "profiles/ProfileRecords.h"

#include "protocol/LightingSettingsLayout.h"

namespace nx::devices {

using LightingHead = std::array<uint8_t, protocol::LightingSettingsLayout::kWriteLength>;
using LightingRecord = std::array<uint8_t, protocol::LightingSettingsLayout::kReadLength>;

// Head bytes.
inline constexpr size_t kHeadProfile = 0;
inline constexpr size_t kHeadMode = 1;
inline constexpr size_t kHeadBrightness = 2;
inline constexpr size_t kHeadSpeed = 3;
inline constexpr size_t kHeadDirection = 4;
inline constexpr size_t kHeadMultiColor = 5;
inline constexpr size_t kHeadRed = 6;

// The mode codes of a model's mode list; the index of a mode is its position.
class LightingModeCodes {
  public:
    LightingModeCodes() = default;
    // modeCount: how many built-in modes the model has; an index at or past
    // it is written as the code of index 0.
    LightingModeCodes(std::vector<uint8_t> codes, uint8_t modeCount)
        : codes_(std::move(codes)), modeCount_(modeCount) {}

    uint8_t CodeOfIndex(uint8_t index) const;
    // The first position whose code is this one; any other code stays as it is.
    uint8_t IndexOfCode(uint8_t code) const;
    const std::vector<uint8_t>& Codes() const { return codes_; }

  private:
    std::vector<uint8_t> codes_;
    uint8_t modeCount_ = 0;
};

// The head as the program keeps it from a record read at 25 x profile: byte 0
// becomes the profile number, the mode code its index, the speed 4 - byte 3.
LightingHead DecodeLightingRecord(const LightingRecord& record, uint8_t profile, const LightingModeCodes& codes);
// The light settings into the head: mode index, brightness, speed, the
// seven-colour flag and the colour; the direction stays as it was read.
void PutLightSetting(LightingHead& head, const LightSetting& light);
// The 21 bytes written at 64 x profile.
LightingHead EncodeLightingHead(const LightingHead& head, const LightingModeCodes& codes);

}  // namespace nx::devices
