// The mouse's settings block: one 128-byte block per on-device profile,
// block P at offset 128 x P. The program reads 71 bytes of the current
// profile's block and writes bytes 0..65 of the block it addresses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/MouseModeCodes.h"
#include "profiles/ProfileRecords.h"

namespace nx::devices {

struct MouseSettingsLayout {
    static constexpr size_t kProfile = 0;     // block 0: the current profile
    static constexpr size_t kLightMode = 1;   // mode code
    static constexpr size_t kBrightness = 2;  // 0..4
    static constexpr size_t kSpeed = 3;       // 4 - speed
    static constexpr size_t kDirection = 4;   // written, not read back
    static constexpr size_t kMultiColor = 5;
    static constexpr size_t kColor = 6;       // R, G, B
    static constexpr size_t kCleared = 9;     // written 0, cleared after a read
    static constexpr size_t kPollingRate = 11;
    static constexpr size_t kDpiStage = 12;
    static constexpr size_t kStages = 14;     // kStageCount x kStageSize
    static constexpr size_t kStageSize = 9;
    static constexpr size_t kStageCount = 5;
    static constexpr size_t kAlways1 = 59;
    static constexpr size_t kScreenWidth = 60;   // 2 bytes
    static constexpr size_t kScreenHeight = 62;  // 2 bytes
    static constexpr size_t kCorrectMinSq = 64;
    static constexpr size_t kCorrectPixThresh = 65;
    static constexpr size_t kWriteLength = 66;
    static constexpr size_t kReadLength = 71;
    static constexpr size_t kBlockStride = 128;
};
static_assert(MouseSettingsLayout::kStages +
                  MouseSettingsLayout::kStageCount * MouseSettingsLayout::kStageSize ==
              MouseSettingsLayout::kAlways1);
static_assert(MouseSettingsLayout::kStageSize == sizeof(DpiStage));
static_assert(MouseSettingsLayout::kCorrectPixThresh + 1 == MouseSettingsLayout::kWriteLength);
static_assert(MouseSettingsLayout::kReadLength <= MouseSettingsLayout::kBlockStride);

using MouseSettingsBlock = std::array<uint8_t, MouseSettingsLayout::kReadLength>;

inline uint16_t MouseSettingsOffset(int profile) {
    return uint16_t(MouseSettingsLayout::kBlockStride * size_t(profile < 0 ? 0 : profile));
}

// What the block is built from: the profile's records ...
struct MouseSettingsSource {
    LightSetting light;
    std::vector<DpiStage> stages;          // missing stages are written as 0
    uint8_t activeStage = 0;
    uint8_t pollingRate = 0;               // ReportStages StageActive
    std::vector<CorrectPreset> correct;
};
// ... and the caller's values.
struct MouseSettingsArgs {
    uint8_t byte0 = 0;
    uint8_t byte59 = 1;
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;
};

// The 71-byte block; bytes 66..70 are 0 (only 0..65 are written).
MouseSettingsBlock EncodeMouseSettings(const MouseSettingsSource& source, const MouseModeCodes& codes,
                                       const MouseSettingsArgs& args);

// The settings head that the lighting thread reads.
struct MouseSettingsHead {
    uint8_t profile = 0;
    uint8_t modeIndex = 0;
    uint8_t brightness = 0;
    uint8_t speed = 0;
    uint8_t direction = 0;
    uint8_t multiColor = 0;
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t unused[12] = {};
};
static_assert(sizeof(MouseSettingsHead) == 21);

// A block read from the device at 128 x profile.
struct MouseSettingsReading {
    MouseSettingsBlock mirror{};  // byte 0 = profile, byte 1 = mode index, byte 9 = 0
    uint8_t profile = 0;
    uint8_t modeIndex = 0;
    uint8_t brightness = 0;
    uint8_t speed = 0;            // 4 - stored value
    uint8_t multiColor = 0;
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t dpiStage = 0;

    // The head with profile, mode, brightness, speed, MultiColor and colour
    // taken; its direction stays.
    MouseSettingsHead ApplyTo(MouseSettingsHead head) const;
    // The light settings with mode, brightness, speed, MultiColor and colour
    // taken; direction and the rest stay.
    LightSetting ApplyTo(LightSetting light) const;
};

MouseSettingsReading DecodeMouseSettings(const uint8_t* block, uint8_t profile,
                                         const MouseModeCodes& codes);

}  // namespace nx::devices
