/*
 * Converts the settings record of lighting-only devices between the device form and the head the
 * program edits. Decoding copies the record's first head bytes, then replaces the profile byte,
 * the mode code and the inverted speed. Encoding reverses mode and speed on a copy and keeps every
 * other byte as the head holds it.
 */
#include "devices/LightingSettingsHead.h"

#include <algorithm>

namespace nx::devices {

using L = protocol::LightingSettingsLayout;

uint8_t LightingModeCodes::CodeOfIndex(uint8_t index) const {
    // Without a code list the index is its own code; with codes {5, 6, 23} and modeCount 3, index
    // 1 gives 6 and index 7 gives 5.
    if (codes_.empty()) return index < modeCount_ ? index : 0;
    if (index >= modeCount_ || index >= codes_.size()) return codes_[0];
    return codes_[index];
}

uint8_t LightingModeCodes::IndexOfCode(uint8_t code) const {
    for (size_t i = 0; i < codes_.size(); ++i)
        if (codes_[i] == code) return uint8_t(i);
    return code;
}

LightingHead DecodeLightingRecord(const LightingRecord& record, uint8_t profile, const LightingModeCodes& codes) {
    LightingHead head{};
    std::copy_n(record.begin(), head.size(), head.begin());
    L::Profile::Put(head, profile);
    head[kHeadMode] = codes.IndexOfCode(L::LightMode::Get(head));
    head[kHeadSpeed] = uint8_t(L::kTopSpeed - L::Speed::Get(head));
    return head;
}

void PutLightSetting(LightingHead& head, const LightSetting& light) {
    head[kHeadMode] = light.effect;
    head[kHeadBrightness] = light.brightness;
    head[kHeadSpeed] = light.speed;
    head[kHeadMultiColor] = light.multiColor;
    head[kHeadRed] = light.red;
    head[kHeadRed + 1] = light.green;
    head[kHeadRed + 2] = light.blue;
}

LightingHead EncodeLightingHead(const LightingHead& head, const LightingModeCodes& codes) {
    LightingHead block = head;
    L::LightMode::Put(block, codes.CodeOfIndex(head[kHeadMode]));
    L::Speed::Put(block, uint8_t(L::kTopSpeed - head[kHeadSpeed]));
    return block;
}

}  // namespace nx::devices
