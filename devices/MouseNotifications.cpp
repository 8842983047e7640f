/*
 * Turns mouse notification values and power status blocks into plain results. Both functions are
 * pure decoders with no shared state.
 */
#include "devices/MouseNotifications.h"

#include <algorithm>
#include <span>

namespace nx::devices {

MouseNotification DecodeMouseNotification(uint16_t value, bool typeTwoEndpoint) {
    MouseNotification n;
    if (value == 0x0401) {
        n.notice = MouseNotice::kResync;
    } else if (value == 0x0403) {
        if (typeTwoEndpoint) n.notice = MouseNotice::kButtonPressed;
    } else if ((value >> 8) == 0x10) {
        n.notice = MouseNotice::kProfile;
        n.profile = uint8_t(value & 0x0F);
    } else if ((value >> 8) == 0x11) {
        n.notice = MouseNotice::kProfileStage;
        n.profile = uint8_t(value & 0x0F);
        n.dpiStage = uint8_t((value >> 4) & 0x0F);
    }
    return n;
}

PowerStatus DecodePowerStatus(const uint8_t* block, bool onReceiver) {
    PowerStatus s;
    const std::span<const uint8_t> in(block, PowerStatusLayout::kSize);
    std::copy(in.begin(), in.end(), s.bytes.begin());
    // The wireless byte is overwritten with the link the status arrived on, whatever the device
    // sent.
    PowerStatusLayout::Wireless::Put(s.bytes, onReceiver ? 1 : 0);
    return s;
}

}  // namespace nx::devices
