#include "devices/MouseDeviceInfo.h"

#include <algorithm>
#include <cctype>
#include <span>

namespace nx::devices {

namespace {

using L = MouseDeviceInfoLayout;

// Leading decimal number of the text (blanks and a sign allowed); 0 when
// there is none. Saturates instead of overflowing.
long long LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1000000000LL);
    return negative ? -value : value;
}

}  // namespace

MouseDeviceInfo DecodeMouseDeviceInfo(const uint8_t* block) {
    MouseDeviceInfo info;
    const std::span<const uint8_t> in(block, L::kSize);
    std::copy(in.begin(), in.end(), info.raw.begin());
    info.keySlots = L::KeySlots::Get(in);
    info.macroUnits = L::MacroUnits::Get(in);
    info.sensorId = L::SensorId::Get(in);
    info.dpiStepSize = L::DpiStepSize::Get(in);
    info.highestStep = L::HighestStep::Get(in);
    info.dpiBase = L::DpiBase::Get(in);
    return info;
}

std::array<uint8_t, MouseDeviceInfoLayout::kSize> EncodeMouseDeviceInfo(const MouseDeviceInfo& info) {
    auto block = info.raw;
    L::KeySlots::Put(block, info.keySlots);
    L::MacroUnits::Put(block, info.macroUnits);
    L::SensorId::Put(block, info.sensorId);
    L::DpiStepSize::Put(block, info.dpiStepSize);
    L::HighestStep::Put(block, info.highestStep);
    L::DpiBase::Put(block, info.dpiBase);
    return block;
}

int DpiOfStep(const MouseDeviceInfo& info, int step) {
    if (info.sensorId == kTwoSlopeSensor && step > kTwoSlopeKneeStep)
        return kTwoSlopeKneeStep * info.dpiStepSize + kTwoSlopeStepDpi * step + info.dpiBase -
               kTwoSlopeKneeStep * kTwoSlopeStepDpi;
    return step * info.dpiStepSize + info.dpiBase;
}

int StepOfDpiText(const MouseDeviceInfo& info, std::string_view text) {
    const long long value = std::max<long long>(LeadingNumber(text), info.dpiBase);
    // Past the knee the scale climbs 200 a step from the DPI of step 48, so
    // that the DPI shown for a step converts back to the same step.
    const long long knee = DpiOfStep(info, kTwoSlopeKneeStep);
    if (info.sensorId == kTwoSlopeSensor && value > knee)
        return int((value - knee) / kTwoSlopeStepDpi + kTwoSlopeKneeStep);
    if (info.dpiStepSize == 0) return 0;
    return int((value - info.dpiBase) / info.dpiStepSize);
}

}  // namespace nx::devices
