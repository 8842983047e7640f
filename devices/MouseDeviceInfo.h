// The mouse's 34-byte device information block and the DPI scale that its
// sensor fields define.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/DeviceInfoLayout.h"

namespace nx::devices {

using MouseDeviceInfoLayout = protocol::DeviceInfoLayout;

inline constexpr size_t kMacroUnitBytes = protocol::kAreaUnitBytes;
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
