// The mouse's settings area: one 128-byte block per on-device profile, block
// P at 128 x P. The program reads kReadLength bytes of a block and writes its
// first kWriteLength bytes. All multi-byte values are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/Field.h"
#include "protocol/SettingsHead.h"

namespace nx::protocol {

// One DPI stage in the mouse's settings block.
struct DpiStageRecord {
    static constexpr size_t kSize = 9;
    using Active = Field<0, uint8_t>;
    using SeparateXY = Field<1, uint8_t>;
    using DpiX = Field<2, uint16_t>;  // DPI step
    using DpiY = Field<4, uint16_t>;  // DPI step
    using Color = Bytes<6, 3>;        // red, green, blue
};
static_assert(FieldsFit<DpiStageRecord::kSize, DpiStageRecord::Active, DpiStageRecord::SeparateXY,
                        DpiStageRecord::DpiX, DpiStageRecord::DpiY, DpiStageRecord::Color>());

struct MouseSettingsLayout : SettingsHead {
    static constexpr size_t kBlockStride = 128;
    static constexpr size_t kReadLength = 71;
    static constexpr size_t kWriteLength = 66;
    static constexpr size_t kStageCount = 5;
    static constexpr size_t kStageSize = DpiStageRecord::kSize;

    // The head's Direction is written but not taken back when the block is read.
    using Cleared = Field<9, uint8_t>;      // written 0; cleared in the program's copy after a read
    using PollingRate = Field<11, uint8_t>; // index 0..4
    using DpiStage = Field<12, uint8_t>;    // the current stage 0..4
    using Stages = Records<14, DpiStageRecord, kStageCount>;  // stages missing from the profile are 0
    using Always1 = Field<59, uint8_t>;
    using ScreenWidth = Field<60, uint16_t>;   // pixels
    using ScreenHeight = Field<62, uint16_t>;  // pixels
    using CorrectMinSq = Field<64, uint8_t>;
    using CorrectPixThresh = Field<65, uint8_t>;
    // Bytes kWriteLength..kReadLength - 1 are only read.

    static constexpr size_t BlockOffset(size_t profile) { return kBlockStride * profile; }
};
static_assert(FieldsFit<MouseSettingsLayout::kWriteLength, MouseSettingsLayout::Profile,
                        MouseSettingsLayout::LightMode, MouseSettingsLayout::Brightness,
                        MouseSettingsLayout::Speed, MouseSettingsLayout::Direction,
                        MouseSettingsLayout::MultiColor, MouseSettingsLayout::Color,
                        MouseSettingsLayout::Cleared, MouseSettingsLayout::PollingRate,
                        MouseSettingsLayout::DpiStage, MouseSettingsLayout::Stages,
                        MouseSettingsLayout::Always1, MouseSettingsLayout::ScreenWidth,
                        MouseSettingsLayout::ScreenHeight, MouseSettingsLayout::CorrectMinSq,
                        MouseSettingsLayout::CorrectPixThresh>());
static_assert(MouseSettingsLayout::Stages::kEnd == MouseSettingsLayout::Always1::kOffset);
static_assert(MouseSettingsLayout::CorrectPixThresh::kEnd == MouseSettingsLayout::kWriteLength);
static_assert(MouseSettingsLayout::kWriteLength <= MouseSettingsLayout::kReadLength &&
              MouseSettingsLayout::kReadLength <= MouseSettingsLayout::kBlockStride);

}  // namespace nx::protocol
