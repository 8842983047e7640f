// The keyboard's tables beside its settings records: the key table (one
// 3-byte key code per key slot), the key-to-LED map (one LED position per key
// slot) and the custom colour tables (3 bytes per LED position, one table
// every kTableStride bytes). K, the number of key slots, comes from the
// device information block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/Field.h"

namespace nx::protocol {

struct KeyboardKeyTableLayout {
    static constexpr size_t kCodeSize = 3;
    // The program's mirrors of the key table and the LED map hold this many
    // bytes; a device whose key table is larger is not read.
    static constexpr size_t kMirrorSize = 512;
    static constexpr size_t TableSize(size_t keySlots) { return kCodeSize * keySlots; }

    // One key code, at kCodeSize x slot.
    using Type = Field<0, uint8_t>;
    using Param1 = Field<1, uint8_t>;
    using Param2 = Field<2, uint8_t>;
};
static_assert(FieldsFit<KeyboardKeyTableLayout::kCodeSize, KeyboardKeyTableLayout::Type,
                        KeyboardKeyTableLayout::Param1, KeyboardKeyTableLayout::Param2>());

struct KeyboardCustomLightLayout {
    static constexpr size_t kTableStride = 512;
    static constexpr size_t kBytesPerLed = 3;  // R, G, B at kBytesPerLed x LED position
    static constexpr size_t TableOffset(size_t group) { return kTableStride * group; }
    static constexpr size_t TableLength(size_t keySlots) { return kBytesPerLed * keySlots; }
};
static_assert(KeyboardCustomLightLayout::TableLength(170) <= KeyboardCustomLightLayout::kTableStride);

}  // namespace nx::protocol
