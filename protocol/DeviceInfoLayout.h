// The 34-byte device information block (CMD_READ_DEVICE_INFO), the same for
// every kind of device. All multi-byte values are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/Field.h"

namespace nx::protocol {

// The macro and recoil areas are sized in units of this many bytes.
inline constexpr size_t kAreaUnitBytes = 128;

struct DeviceInfoLayout {
    static constexpr size_t kSize = 34;

    // What the program reads.
    using KeySlots = Field<5, uint8_t>;      // K: the key table is 3 x K bytes, the LED map K
    using MacroUnits = Field<6, uint8_t>;    // macro area in kAreaUnitBytes units
    using SensorId = Field<9, uint16_t>;     // mouse
    using DpiStepSize = Field<11, uint8_t>;  // mouse
    using HighestStep = Field<12, uint16_t>; // mouse: the DPI sliders' maximum
    using DpiBase = Field<14, uint16_t>;     // mouse: the DPI of step 0

    // Bytes the program keeps but does not interpret; the simulated
    // firmware fills them with these values.
    using FirmwareVersion = Field<0, uint16_t>;  // major in the high byte
    using ProductId = Field<2, uint16_t>;
    using Model = Field<4, uint8_t>;             // the firmware's model number
    using ProfileCount = Field<7, uint8_t>;
    using LedCount = Field<8, uint8_t>;
    using RecoilUnits = Field<16, uint8_t>;      // recoil area in kAreaUnitBytes units (mouse)
    using CustomSlots = Field<17, uint8_t>;      // custom light tables
};
static_assert(FieldsFit<DeviceInfoLayout::kSize, DeviceInfoLayout::KeySlots, DeviceInfoLayout::MacroUnits,
                        DeviceInfoLayout::SensorId, DeviceInfoLayout::DpiStepSize,
                        DeviceInfoLayout::HighestStep, DeviceInfoLayout::DpiBase,
                        DeviceInfoLayout::FirmwareVersion, DeviceInfoLayout::ProductId,
                        DeviceInfoLayout::Model, DeviceInfoLayout::ProfileCount,
                        DeviceInfoLayout::LedCount, DeviceInfoLayout::RecoilUnits,
                        DeviceInfoLayout::CustomSlots>());

}  // namespace nx::protocol
