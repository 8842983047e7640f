// What the program writes into the mouse's settings block and what it takes
// from a block it reads. The block itself is declared in
// protocol/MouseSettingsLayout.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/MouseModeCodes.h"
#include "profiles/ProfileRecords.h"
#include "protocol/MouseSettingsLayout.h"

namespace nx::devices {

using protocol::MouseSettingsLayout;
static_assert(MouseSettingsLayout::kStageSize == sizeof(DpiStage));

using MouseSettingsBlock = std::array<uint8_t, MouseSettingsLayout::kReadLength>;

inline uint16_t MouseSettingsOffset(int profile) {
    return uint16_t(MouseSettingsLayout::BlockOffset(size_t(profile < 0 ? 0 : profile)));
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
