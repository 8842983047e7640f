/*
 * Maps mouse mode indices to device codes and back through the model's list. An empty list maps
 * indices below 10 to themselves and all others to 0.
 */
#include "devices/MouseModeCodes.h"

#include "devices/MouseLighting.h"

namespace nx::devices {

uint8_t MouseModeCodes::CodeOfIndex(uint8_t index) const {
    if (codes_.empty()) return index < kMouseModeCount ? index : 0;
    if (index >= kMouseModeCount || index >= codes_.size()) return codes_[0];
    return codes_[index];
}

uint8_t MouseModeCodes::IndexOfCode(uint8_t code) const {
    for (size_t i = 0; i < codes_.size(); ++i)
        if (codes_[i] == code) return uint8_t(i);
    return code;
}

}  // namespace nx::devices
