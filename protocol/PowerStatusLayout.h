// The 6-byte power status (CMD_READ_STATUS at offset 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/Field.h"

namespace nx::protocol {

// The values of the charge byte, as the power indicator shows them.
enum class ChargeState : uint8_t {
    kFull = 0,       // charged
    kCharging = 1,
    kOnBattery = 2,  // running from the battery
};

struct PowerStatusLayout {
    static constexpr size_t kSize = 6;
    using Battery = Field<0, uint8_t>;     // percent
    using Charge = Field<1, uint8_t>;      // a ChargeState
    using Wireless = Field<3, uint8_t>;    // 1 on the receiver link; the program sets it from the link in use
    using LowBattery = Field<4, uint8_t>;  // the parameter of the power status message
    using Phone = Field<5, uint8_t>;       // mouse pad: the kind of phone lying on it, 0 none
};
static_assert(FieldsFit<PowerStatusLayout::kSize, PowerStatusLayout::Battery, PowerStatusLayout::Charge,
                        PowerStatusLayout::Wireless, PowerStatusLayout::LowBattery,
                        PowerStatusLayout::Phone>());

}  // namespace nx::protocol
