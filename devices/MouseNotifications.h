// What the mouse's notification reports and its power status say.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/PowerStatusLayout.h"

namespace nx::devices {

enum class MouseNotice : uint8_t {
    kIgnored,
    kResync,        // 0x0401: read the settings again
    kButtonPressed, // 0x0403 on the type-2 endpoint: reactive lighting
    kProfile,       // 0x10nn: profile n & 15
    kProfileStage,  // 0x11nn: profile n & 15, DPI stage n >> 4
};

struct MouseNotification {
    MouseNotice notice = MouseNotice::kIgnored;
    uint8_t profile = 0;
    uint8_t dpiStage = 0;
};

// value: the report's first usage value; typeTwoEndpoint: it came from the
// notification endpoint of device type 2 (the cable link).
MouseNotification DecodeMouseNotification(uint16_t value, bool typeTwoEndpoint);

// The power status as the program passes it on.
using protocol::PowerStatusLayout;
using protocol::ChargeState;

struct PowerStatus {
    std::array<uint8_t, PowerStatusLayout::kSize> bytes{};
    uint8_t Battery() const { return PowerStatusLayout::Battery::Get(bytes); }
    uint8_t Charge() const { return PowerStatusLayout::Charge::Get(bytes); }
    bool Charging() const { return Charge() == uint8_t(ChargeState::kCharging); }
    uint8_t Wireless() const { return PowerStatusLayout::Wireless::Get(bytes); }
    uint8_t MessageParameter() const { return PowerStatusLayout::LowBattery::Get(bytes); }
};

// Byte 3 becomes 1 on the receiver link and 0 on the cable.
PowerStatus DecodePowerStatus(const uint8_t* block, bool onReceiver);

}  // namespace nx::devices
