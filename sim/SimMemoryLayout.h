// Device memory of the simulated products, as declarations: the information
// block, the power status, and per model the areas that the command set
// addresses (sizes, strides of the settings records, capacities).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nx::sim {

// The 34-byte device information block.
struct DeviceInfoLayout {
    static constexpr size_t kSize = 34;
    static constexpr size_t kFirmwareVersion = 0;  // 2 bytes, minor then major
    static constexpr size_t kProductId = 2;        // 2 bytes
    static constexpr size_t kModel = 4;            // the firmware's model number
    static constexpr size_t kKeyCount = 5;         // K: the key table is 3 x K bytes
    static constexpr size_t kMacroUnits = 6;       // macro area in 128-byte units
    static constexpr size_t kProfileCount = 7;
    static constexpr size_t kLedCount = 8;
    static constexpr size_t kSensorId = 9;         // 2 bytes (mouse)
    static constexpr size_t kDpiStepSize = 11;     // mouse
    static constexpr size_t kHighestStep = 12;     // 2 bytes (mouse)
    static constexpr size_t kDpiBase = 14;         // 2 bytes (mouse)
    static constexpr size_t kRecoilUnits = 16;     // recoil area in 128-byte units (mouse)
    static constexpr size_t kCustomSlots = 17;     // custom light slots of 512 bytes
};
static_assert(DeviceInfoLayout::kCustomSlots < DeviceInfoLayout::kSize);

// The 6-byte power status (CMD_READ_STATUS at offset 0).
struct PowerStatusLayout {
    static constexpr size_t kSize = 6;
    static constexpr size_t kBattery = 0;     // percent
    static constexpr size_t kCharge = 1;      // ChargeState
    static constexpr size_t kReserved = 2;
    static constexpr size_t kWireless = 3;    // 1 while answering through the receiver
    static constexpr size_t kLowBattery = 4;  // 1 at or below kLowBatteryPercent
    static constexpr size_t kPhone = 5;       // mouse pad: the phone lying on it
};
static_assert(PowerStatusLayout::kPhone + 1 == PowerStatusLayout::kSize);
inline constexpr uint8_t kLowBatteryPercent = 15;

enum class ChargeState : uint8_t { kOnBattery = 0, kCharging = 1, kFull = 2 };

// One custom light table: 3 bytes per LED position.
inline constexpr size_t kCustomLightSlotSize = 512;
// How many key slots the firmware has room for (3 x K must fit 512 bytes).
inline constexpr size_t kMaxKeySlots = 170;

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
    uint16_t stageOffset;   // in the record at readStride x profile
    uint16_t areaSize;
};

// Mouse: 128-byte blocks, one per profile.
struct MouseSettingsLayout {
    static constexpr size_t kProfile = 0;  // in block 0
    static constexpr size_t kLightMode = 1;
    static constexpr size_t kBrightness = 2;
    static constexpr size_t kSpeed = 3;     // 4 - speed
    static constexpr size_t kDirection = 4;
    static constexpr size_t kMultiColor = 5;
    static constexpr size_t kColor = 6;     // R, G, B
    static constexpr size_t kPollingRate = 11;
    static constexpr size_t kDpiStage = 12;
    static constexpr size_t kStages = 14;   // 5 stages of kStageSize
    static constexpr size_t kStageSize = 9;
    static constexpr size_t kAlways1 = 59;
    static constexpr size_t kScreenWidth = 60;
    static constexpr size_t kScreenHeight = 62;
    static constexpr size_t kCorrectMinSq = 64;
    static constexpr size_t kCorrectPixThresh = 65;
    static constexpr size_t kReadLength = 71;
    static constexpr size_t kBlockSize = 128;
    static constexpr size_t kProfiles = 5;
};
static_assert(MouseSettingsLayout::kStages + 5 * MouseSettingsLayout::kStageSize ==
              MouseSettingsLayout::kAlways1);
static_assert(MouseSettingsLayout::kReadLength <= MouseSettingsLayout::kBlockSize);

// Keyboard: 27-byte records at a 25-byte stride.
struct KeyboardSettingsLayout {
    static constexpr size_t kProfile = 0;
    static constexpr size_t kLightMode = 1;
    static constexpr size_t kBrightness = 2;
    static constexpr size_t kSpeed = 3;
    static constexpr size_t kDirection = 4;
    static constexpr size_t kMultiColor = 5;
    static constexpr size_t kColor = 6;
    static constexpr size_t kZzccLedMode = 18;
    static constexpr size_t kWFlag = 19;
    static constexpr size_t kKey6Flag = 20;
    static constexpr size_t kWinFlag = 21;
    static constexpr size_t kPollingRate = 22;
    static constexpr size_t kStage = 25;
    static constexpr size_t kCustomGroup = 26;
    static constexpr size_t kRecordLength = 27;
    static constexpr size_t kStride = 25;
    static constexpr size_t kProfiles = 5;
};
static_assert(KeyboardSettingsLayout::kCustomGroup + 1 == KeyboardSettingsLayout::kRecordLength);

// Mouse pad and headset: the program reads 27 bytes at 25 x P and writes 21
// bytes at 64 x P.
struct LightingSettingsLayout {
    static constexpr size_t kProfile = 0;
    static constexpr size_t kLightMode = 1;
    static constexpr size_t kBrightness = 2;
    static constexpr size_t kSpeed = 3;
    static constexpr size_t kDirection = 4;
    static constexpr size_t kMultiColor = 5;
    static constexpr size_t kColor = 6;
    static constexpr size_t kReadLength = 27;
    static constexpr size_t kWriteLength = 21;
    static constexpr size_t kReadStride = 25;
    static constexpr size_t kWriteStride = 64;
    static constexpr size_t kProfiles = 4;
};

// The headset's live lighting: 17-byte output reports with report ID 0xFF,
// byte 1 the LED driver (0x22 or 0x44), byte 2 the register (0xAA..0xAF:
// red, green, blue of LEDs 0..6, then of LEDs 7..12), data from byte 4.
struct HeadsetLightReportLayout {
    static constexpr size_t kSize = 17;
    static constexpr uint8_t kReportId = 0xFF;
    static constexpr size_t kGroup = 1;
    static constexpr size_t kRegister = 2;
    static constexpr size_t kData = 4;
    static constexpr uint8_t kFirstRegister = 0xAA;
    static constexpr uint8_t kLastRegister = 0xAF;
    static constexpr uint8_t kDriverA = 0x22;
    static constexpr uint8_t kDriverB = 0x44;
    static constexpr size_t kLedsPerRegister = 7;
};
static_assert(HeadsetLightReportLayout::kData + HeadsetLightReportLayout::kLedsPerRegister <
              HeadsetLightReportLayout::kSize);

}  // namespace nx::sim
