// The mouse's 34-byte device information block and the DPI scale that its
// sensor fields define.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nx::devices {

struct MouseDeviceInfoLayout {
    static constexpr size_t kSize = 34;
    static constexpr size_t kKeySlots = 5;     // K: the key table is 3 x K bytes
    static constexpr size_t kMacroUnits = 6;   // macro area in 128-byte units
    static constexpr size_t kSensorId = 9;     // 2 bytes
    static constexpr size_t kDpiStepSize = 11;
    static constexpr size_t kHighestStep = 12; // 2 bytes
    static constexpr size_t kDpiBase = 14;     // 2 bytes
};
static_assert(MouseDeviceInfoLayout::kDpiBase + 2 <= MouseDeviceInfoLayout::kSize);

inline constexpr size_t kMacroUnitBytes = 128;
// The sensor whose DPI rises by 200 a step past step 48.
inline constexpr uint16_t kTwoSlopeSensor = 0x3325;
inline constexpr int kTwoSlopeKneeStep = 48;
inline constexpr int kTwoSlopeStepDpi = 200;

struct MouseDeviceInfo {
    // The whole block as read; the fields below are decoded from it.
    std::array<uint8_t, MouseDeviceInfoLayout::kSize> raw{};
    uint8_t keySlots = 0;
    uint8_t macroUnits = 0;
    uint16_t sensorId = 0;
    uint8_t dpiStepSize = 0;
    uint16_t highestStep = 0;
    uint16_t dpiBase = 0;

    size_t KeyTableSize() const { return 3 * size_t(keySlots); }
    size_t MacroCapacity() const { return size_t(macroUnits) * kMacroUnitBytes; }
};

MouseDeviceInfo DecodeMouseDeviceInfo(const uint8_t* block);
// The raw block with the decoded fields written over it.
std::array<uint8_t, MouseDeviceInfoLayout::kSize> EncodeMouseDeviceInfo(const MouseDeviceInfo& info);

// The DPI shown for a slider step: step x step size + base, and on the
// two-slope sensor 200 DPI a step past step 48.
int DpiOfStep(const MouseDeviceInfo& info, int step);
// The step for the DPI typed into a stage's edit: empty text counts as 0,
// values below the base as the base; rounds down to the step at or below.
int StepOfDpiText(const MouseDeviceInfo& info, std::string_view text);

}  // namespace nx::devices
