// The lighting head that opens every settings record, whatever the kind of
// device: the profile number, the light mode and its parameters.
#pragma once

#include <cstdint>

#include "protocol/Field.h"

namespace nx::protocol {

struct SettingsHead {
    using Profile = Field<0, uint8_t>;     // in the first record: the device's current profile
    using LightMode = Field<1, uint8_t>;   // the device's code of the light mode
    using Brightness = Field<2, uint8_t>;  // level 0..4
    using Speed = Field<3, uint8_t>;       // stored as kTopSpeed - speed
    using Direction = Field<4, uint8_t>;
    using MultiColor = Field<5, uint8_t>;
    using Color = Bytes<6, 3>;             // red, green, blue

    static constexpr uint8_t kTopSpeed = 4;
};

}  // namespace nx::protocol
