// What only the simulated firmware knows about its memory: the areas the
// command set addresses, how many profiles and custom light tables each model
// keeps, and where a model's settings records lie. The blocks themselves are
// declared in protocol/, shared with the device code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/DeviceInfoLayout.h"
#include "protocol/HeadsetLightReportLayout.h"
#include "protocol/KeyboardSettingsLayout.h"
#include "protocol/LightingSettingsLayout.h"
#include "protocol/MouseSettingsLayout.h"
#include "protocol/PowerStatusLayout.h"

namespace nx::sim {

using protocol::ChargeState;
using protocol::DeviceInfoLayout;
using protocol::HeadsetLightReportLayout;
using protocol::KeyboardSettingsLayout;
using protocol::LightingSettingsLayout;
using protocol::MouseSettingsLayout;
using protocol::PowerStatusLayout;

// The firmware raises the low-battery flag at or below this level.
inline constexpr uint8_t kLowBatteryPercent = 15;

// One custom light table: 3 bytes per LED position.
inline constexpr size_t kCustomLightSlotSize = 512;
// How many key slots the firmware has room for (3 x K must fit 512 bytes).
inline constexpr size_t kMaxKeySlots = 170;

// On-device profiles of each model.
inline constexpr size_t kMouseProfiles = 5;
inline constexpr size_t kKeyboardProfiles = 5;
inline constexpr size_t kLightingProfiles = 4;

// The areas the command set addresses.
enum class SimArea : uint8_t {
    kInfo,
    kSettings,
    kKeyTable,
    kLedMap,
    kCustomLight,
    kLightFrame,
    kMacros,
    kRecoil,
    kStatus,
};
inline constexpr size_t kSimAreaCount = 9;

// Settings records: the stride between the on-device profiles' records as
// the program reads them and as it writes them, and where the current DPI
// stage of a profile lives in its record (a 0x11nn notification changes it).
struct SettingsLayout {
    uint16_t readStride;
    uint16_t writeStride;
    uint16_t recordLength;  // as the program reads it
    uint16_t stageOffset;   // in the record at readStride x profile; 0: none
    uint16_t areaSize;
};

}  // namespace nx::sim
