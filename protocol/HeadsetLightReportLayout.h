// The headset's live lighting: twelve 17-byte output reports per frame, each
// loading one register of one of its two LED drivers with one colour of up to
// seven LEDs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/Field.h"

namespace nx::protocol {

struct HeadsetLightReportLayout {
    static constexpr size_t kSize = 17;
    static constexpr size_t kLedsPerRegister = 7;

    using ReportId = Field<0, uint8_t>;  // kReportId
    using Group = Field<1, uint8_t>;     // the LED driver: kDriverA or kDriverB
    using Register = Field<2, uint8_t>;  // kFirstRegister..kLastRegister
    using Data = Bytes<4, kLedsPerRegister>;
    // The other bytes are 0.

    static constexpr uint8_t kReportId = 0xFF;
    static constexpr uint8_t kDriverA = 0x22;
    static constexpr uint8_t kDriverB = 0x44;
    // Red, green and blue of LEDs 0..6, then red, green and blue of the LEDs
    // from kLedsPerRegister on.
    static constexpr uint8_t kFirstRegister = 0xAA;
    static constexpr uint8_t kLastRegister = 0xAF;
    static constexpr uint8_t kUpperLedsRegister = 0xAD;
};
static_assert(FieldsFit<HeadsetLightReportLayout::kSize, HeadsetLightReportLayout::ReportId,
                        HeadsetLightReportLayout::Group, HeadsetLightReportLayout::Register,
                        HeadsetLightReportLayout::Data>());
static_assert(HeadsetLightReportLayout::kUpperLedsRegister - HeadsetLightReportLayout::kFirstRegister == 3 &&
              HeadsetLightReportLayout::kLastRegister - HeadsetLightReportLayout::kUpperLedsRegister == 2);

}  // namespace nx::protocol
