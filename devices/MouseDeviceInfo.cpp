#include "devices/MouseDeviceInfo.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace nx::devices {

namespace {

using L = MouseDeviceInfoLayout;

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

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
    std::memcpy(info.raw.data(), block, L::kSize);
    info.keySlots = block[L::kKeySlots];
    info.macroUnits = block[L::kMacroUnits];
    info.sensorId = Get16(block + L::kSensorId);
    info.dpiStepSize = block[L::kDpiStepSize];
    info.highestStep = Get16(block + L::kHighestStep);
    info.dpiBase = Get16(block + L::kDpiBase);
    return info;
}

std::array<uint8_t, MouseDeviceInfoLayout::kSize> EncodeMouseDeviceInfo(const MouseDeviceInfo& info) {
    auto block = info.raw;
    block[L::kKeySlots] = info.keySlots;
    block[L::kMacroUnits] = info.macroUnits;
    Put16(block.data() + L::kSensorId, info.sensorId);
    block[L::kDpiStepSize] = info.dpiStepSize;
    Put16(block.data() + L::kHighestStep, info.highestStep);
    Put16(block.data() + L::kDpiBase, info.dpiBase);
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
