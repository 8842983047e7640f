// The keyboard's settings records: kLength bytes read and written at
// kStride x P for profile P, so neighbouring records share two bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/Field.h"
#include "protocol/SettingsHead.h"

namespace nx::protocol {

struct KeyboardSettingsLayout : SettingsHead {
    static constexpr size_t kStride = 25;
    static constexpr size_t kRecordLength = 27;

    using Cleared = Field<16, uint8_t>;      // cleared in the program's copy after a read
    using ZzccLedMode = Field<18, uint8_t>;
    using WFlag = Field<19, uint8_t>;
    using Key6Flag = Field<20, uint8_t>;
    using WinFlag = Field<21, uint8_t>;
    using PollingRate = Field<22, uint8_t>;  // index 0..3
    using Stage = Field<25, uint8_t>;        // set by the device's profile-and-stage notification
    using CustomGroup = Field<26, uint8_t>;  // the custom colour table in use

    static constexpr size_t RecordOffset(size_t profile) { return kStride * profile; }
};
static_assert(FieldsFit<KeyboardSettingsLayout::kRecordLength, KeyboardSettingsLayout::Profile,
                        KeyboardSettingsLayout::LightMode, KeyboardSettingsLayout::Brightness,
                        KeyboardSettingsLayout::Speed, KeyboardSettingsLayout::Direction,
                        KeyboardSettingsLayout::MultiColor, KeyboardSettingsLayout::Color,
                        KeyboardSettingsLayout::Cleared, KeyboardSettingsLayout::ZzccLedMode,
                        KeyboardSettingsLayout::WFlag, KeyboardSettingsLayout::Key6Flag,
                        KeyboardSettingsLayout::WinFlag, KeyboardSettingsLayout::PollingRate,
                        KeyboardSettingsLayout::Stage, KeyboardSettingsLayout::CustomGroup>());
static_assert(KeyboardSettingsLayout::CustomGroup::kEnd == KeyboardSettingsLayout::kRecordLength);

}  // namespace nx::protocol
