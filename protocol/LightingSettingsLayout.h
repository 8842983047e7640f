// The settings records of the devices that have lighting only (mouse pad and
// headset): the program reads kReadLength bytes at kReadStride x P and writes
// kWriteLength bytes at kWriteStride x P. The bytes after the head are kept
// as read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/Field.h"
#include "protocol/SettingsHead.h"

namespace nx::protocol {

struct LightingSettingsLayout : SettingsHead {
    static constexpr size_t kReadLength = 27;
    static constexpr size_t kReadStride = 25;
    static constexpr size_t kWriteLength = 21;
    static constexpr size_t kWriteStride = 64;

    static constexpr size_t ReadOffset(size_t profile) { return kReadStride * profile; }
    static constexpr size_t WriteOffset(size_t profile) { return kWriteStride * profile; }
};
static_assert(FieldsFit<LightingSettingsLayout::kWriteLength, LightingSettingsLayout::Profile,
                        LightingSettingsLayout::LightMode, LightingSettingsLayout::Brightness,
                        LightingSettingsLayout::Speed, LightingSettingsLayout::Direction,
                        LightingSettingsLayout::MultiColor, LightingSettingsLayout::Color>());
static_assert(LightingSettingsLayout::kWriteLength <= LightingSettingsLayout::kReadLength);

}  // namespace nx::protocol
