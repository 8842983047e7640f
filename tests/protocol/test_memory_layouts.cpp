// The declarations of device memory against the offsets, widths and byte
// order worked out by hand from the device descriptions. Every number on the
// right-hand side below is typed in, never taken from a declaration.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/DeviceInfoLayout.h"
#include "protocol/Field.h"
#include "protocol/HeadsetLightReportLayout.h"
#include "protocol/KeyboardSettingsLayout.h"
#include "protocol/LightingSettingsLayout.h"
#include "protocol/MouseSettingsLayout.h"
#include "protocol/PowerStatusLayout.h"

namespace nx::protocol {
namespace {

using Info = DeviceInfoLayout;
using Power = PowerStatusLayout;
using Mouse = MouseSettingsLayout;
using Stage = DpiStageRecord;
using Keyboard = KeyboardSettingsLayout;
using Lighting = LightingSettingsLayout;
using Headset = HeadsetLightReportLayout;

// Pairs a field's declared offset and width with the hand-worked ones. name is the "Block::Name"
// label that failure messages print.
struct Placement {
    const char* name;
    size_t offset, width;          // declared
    size_t bookOffset, bookWidth;  // worked out by hand
};
// Stringizes Block and Name into the label and reads kOffset and kWidth from the declaration
// itself, so only the last two arguments are typed in.
#define AT(Block, Name, offset, width) \
    Placement { #Block "::" #Name, Block::Name::kOffset, Block::Name::kWidth, offset, width }

TEST(MemoryLayouts, FieldsSitWhereTheDevicesKeepThem) {
    // Offsets count from the start of each block or record. Mouse Stages spans 14 to 58 as five
    // records of 9 bytes, which is why Always1 sits at 59.
    const Placement fields[] = {
        AT(Info, KeySlots, 5, 1),        AT(Info, MacroUnits, 6, 1),       AT(Info, SensorId, 9, 2),
        AT(Info, DpiStepSize, 11, 1),    AT(Info, HighestStep, 12, 2),     AT(Info, DpiBase, 14, 2),

        AT(Power, Battery, 0, 1),        AT(Power, Charge, 1, 1),          AT(Power, Wireless, 3, 1),
        AT(Power, LowBattery, 4, 1),     AT(Power, Phone, 5, 1),

        AT(Mouse, Profile, 0, 1),        AT(Mouse, LightMode, 1, 1),       AT(Mouse, Brightness, 2, 1),
        AT(Mouse, Speed, 3, 1),          AT(Mouse, Direction, 4, 1),       AT(Mouse, MultiColor, 5, 1),
        AT(Mouse, Color, 6, 3),          AT(Mouse, Cleared, 9, 1),         AT(Mouse, PollingRate, 11, 1),
        AT(Mouse, DpiStage, 12, 1),      AT(Mouse, Stages, 14, 45),        AT(Mouse, Always1, 59, 1),
        AT(Mouse, ScreenWidth, 60, 2),   AT(Mouse, ScreenHeight, 62, 2),   AT(Mouse, CorrectMinSq, 64, 1),
        AT(Mouse, CorrectPixThresh, 65, 1),
        AT(Stage, Active, 0, 1),         AT(Stage, SeparateXY, 1, 1),      AT(Stage, DpiX, 2, 2),
        AT(Stage, DpiY, 4, 2),           AT(Stage, Color, 6, 3),

        AT(Keyboard, Profile, 0, 1),     AT(Keyboard, LightMode, 1, 1),    AT(Keyboard, Brightness, 2, 1),
        AT(Keyboard, Speed, 3, 1),       AT(Keyboard, Direction, 4, 1),    AT(Keyboard, MultiColor, 5, 1),
        AT(Keyboard, Color, 6, 3),       AT(Keyboard, Cleared, 16, 1),     AT(Keyboard, ZzccLedMode, 18, 1),
        AT(Keyboard, WFlag, 19, 1),      AT(Keyboard, Key6Flag, 20, 1),    AT(Keyboard, WinFlag, 21, 1),
        AT(Keyboard, PollingRate, 22, 1), AT(Keyboard, Stage, 25, 1),      AT(Keyboard, CustomGroup, 26, 1),

        AT(Lighting, Profile, 0, 1),     AT(Lighting, LightMode, 1, 1),    AT(Lighting, Brightness, 2, 1),
        AT(Lighting, Speed, 3, 1),       AT(Lighting, Direction, 4, 1),    AT(Lighting, MultiColor, 5, 1),
        AT(Lighting, Color, 6, 3),

        AT(Headset, ReportId, 0, 1),     AT(Headset, Group, 1, 1),         AT(Headset, Register, 2, 1),
        AT(Headset, Data, 4, 7),
    };
    // Offset and width are checked separately, so a failure says which of the two differs.
    for (const Placement& f : fields) {
        EXPECT_EQ(f.offset, f.bookOffset) << f.name;
        EXPECT_EQ(f.width, f.bookWidth) << f.name;
    }

    // Lengths, strides, per-profile offsets and protocol constants, each against a typed-in
    // number. Profile 3's mouse block at 384 is 3 × 128, and profile 2's keyboard record at 50 is
    // 2 × 25.
    const struct {
        const char* name;
        size_t declared, book;
    } sizes[] = {
        {"information block", Info::kSize, 34},
        {"power status", Power::kSize, 6},
        {"charge: full", size_t(ChargeState::kFull), 0},
        {"charge: charging", size_t(ChargeState::kCharging), 1},
        {"charge: on battery", size_t(ChargeState::kOnBattery), 2},
        {"mouse block stride", Mouse::kBlockStride, 128},
        {"mouse block of profile 3", Mouse::BlockOffset(3), 384},
        {"mouse read length", Mouse::kReadLength, 71},
        {"mouse write length", Mouse::kWriteLength, 66},
        {"DPI stage size", Mouse::Stages::kStride, 9},
        {"DPI stage count", Mouse::Stages::kCount, 5},
        {"keyboard stride", Keyboard::kStride, 25},
        {"keyboard record of profile 2", Keyboard::RecordOffset(2), 50},
        {"keyboard record length", Keyboard::kRecordLength, 27},
        {"lighting read at profile 2", Lighting::ReadOffset(2), 50},
        {"lighting read length", Lighting::kReadLength, 27},
        {"lighting write at profile 2", Lighting::WriteOffset(2), 128},
        {"lighting write length", Lighting::kWriteLength, 21},
        {"headset report", Headset::kSize, 17},
        {"headset report ID", Headset::kReportId, 0xFF},
        {"headset driver A", Headset::kDriverA, 0x22},
        {"headset driver B", Headset::kDriverB, 0x44},
        {"headset first register", Headset::kFirstRegister, 0xAA},
        {"headset register of LEDs 7..", Headset::kUpperLedsRegister, 0xAD},
        {"headset last register", Headset::kLastRegister, 0xAF},
    };
    for (const auto& s : sizes) EXPECT_EQ(s.declared, s.book) << s.name;
}
#undef AT

// A 16-bit field: its bytes sit at a hand-worked offset, low byte first.
struct LittleEndianCase {
    const char* name;
    size_t offset;
    // Plain function pointers: each case supplies captureless lambdas, which convert to these.
    void (*put)(std::span<uint8_t>, uint16_t);
    uint16_t (*get)(std::span<const uint8_t>);
};

// Builds a case from a field type. The getter narrows F::Get's result to 16 bits so that every
// case shares one signature.
template <typename F>
LittleEndianCase Plain(const char* name, size_t offset) {
    return {name, offset, [](std::span<uint8_t> b, uint16_t v) { F::Put(b, v); },
            [](std::span<const uint8_t> b) { return uint16_t(F::Get(b)); }};
}

TEST(MemoryLayouts, MultiByteFieldsAreLittleEndian) {
    // Stage offsets are worked as 14 + index × 9 + field offset. Stage 2's DpiX is 14 + 18 + 2 =
    // 34, and stage 4's DpiY is 14 + 36 + 4 = 54. Both go through Stages::At, so the record lookup
    // is tested as well.
    const LittleEndianCase cases[] = {
        Plain<Info::FirmwareVersion>("firmware version", 0),
        Plain<Info::ProductId>("product ID", 2),
        Plain<Info::SensorId>("sensor ID", 9),
        Plain<Info::HighestStep>("highest step", 12),
        Plain<Info::DpiBase>("DPI base", 14),
        Plain<Mouse::ScreenWidth>("screen width", 60),
        Plain<Mouse::ScreenHeight>("screen height", 62),
        {"stage 2 DPI X", 14 + 2 * 9 + 2,
         [](std::span<uint8_t> b, uint16_t v) { Stage::DpiX::Put(Mouse::Stages::At(b, 2), v); },
         [](std::span<const uint8_t> b) { return Stage::DpiX::Get(Mouse::Stages::At(b, 2)); }},
        {"stage 4 DPI Y", 14 + 4 * 9 + 4,
         [](std::span<uint8_t> b, uint16_t v) { Stage::DpiY::Put(Mouse::Stages::At(b, 4), v); },
         [](std::span<const uint8_t> b) { return Stage::DpiY::Get(Mouse::Stages::At(b, 4)); }},
    };
    for (const LittleEndianCase& c : cases) {
        // A zeroed 128-byte buffer compared whole, so a byte written anywhere but the two expected
        // places fails the case.
        std::array<uint8_t, 128> written{};
        c.put(written, 0xA1B2);
        std::array<uint8_t, 128> expected{};
        // 0xA1B2 stored low byte first: 0xB2 at the offset, 0xA1 after it.
        expected[c.offset] = 0xB2;
        expected[c.offset + 1] = 0xA1;
        EXPECT_EQ(written, expected) << c.name;

        std::array<uint8_t, 128> read{};
        // Reading is checked on its own bytes rather than on what Put wrote, so Put and Get cannot
        // agree on the same wrong order.
        read[c.offset] = 0x34;
        read[c.offset + 1] = 0x12;
        EXPECT_EQ(c.get(read), 0x1234) << c.name;
    }
}

TEST(MemoryLayouts, ShortBlocksAreNeitherReadNorWrittenPastTheirEnd) {
    // A reply one byte too short for the mouse's screen height.
    std::vector<uint8_t> shortBlock(63, 0x5A);
    EXPECT_EQ(Mouse::ScreenHeight::Get(shortBlock), 0);
    // The refused Put must leave every byte as it was, which the next comparison checks.
    EXPECT_FALSE(Mouse::ScreenHeight::Put(shortBlock, 0xFFFF));
    EXPECT_EQ(Mouse::ScreenWidth::Get(shortBlock), 0x5A5A);
    EXPECT_EQ(shortBlock, std::vector<uint8_t>(63, 0x5A));

    // Eight bytes: Color at 6 with width 3 needs 9, so Get gives zeros and View gives an empty
    // span.
    EXPECT_EQ(Mouse::Color::Get(std::span<const uint8_t>(shortBlock).first(8)), (std::array<uint8_t, 3>{}));
    EXPECT_TRUE(Mouse::Color::View(std::span<uint8_t>(shortBlock).first(8)).empty());

    std::array<uint8_t, Mouse::kReadLength> block{};
    // Index 5 is past the count of five, so it gives an empty span.
    EXPECT_TRUE(Mouse::Stages::At(block, 5).empty());  // there are five stages
    EXPECT_EQ(Mouse::Stages::At(block, 4).size(), 9u);
    // In 58 bytes, stage 4 starts at 50 and would need bytes up to 58, one past the end.
    EXPECT_TRUE(Mouse::Stages::At(std::span<uint8_t>(block).first(58), 4).empty());
    // An empty span reads as 0.
    EXPECT_EQ(Power::Battery::Get({}), 0);
}

TEST(MemoryLayouts, BigEndianFieldsStoreTheHighByteFirst) {
    using Word = Field<1, uint32_t, ByteOrder::kBig>;
    // A zero byte on each side shows Put writes only bytes 1 to 4.
    std::array<uint8_t, 6> b{};
    EXPECT_TRUE(Word::Put(b, 0x01020304));
    EXPECT_EQ(b, (std::array<uint8_t, 6>{0, 1, 2, 3, 4, 0}));
    // Byte 0 (9) is skipped, and bytes 1 to 4 are read high first.
    EXPECT_EQ(Word::Get(std::array<uint8_t, 5>{9, 0xDE, 0xAD, 0xBE, 0xEF}), 0xDEADBEEFu);
}

// A declaration that leaves its block or shares a byte with another field
// does not pass the check the blocks assert.
static_assert(FieldsFit<4, Field<0, uint16_t>, Field<2, uint16_t>>());
// A 4-byte block cannot hold a uint16 at offset 3, which would need bytes 3 and 4.
static_assert(!FieldsFit<4, Field<3, uint16_t>>());
// The uint8 at offset 1 shares a byte with the uint16 covering bytes 0 and 1.
static_assert(!FieldsFit<8, Field<0, uint16_t>, Field<1, uint8_t>>());
// Five 9-byte records take 45 bytes, more than the 40 given.
static_assert(!FieldsFit<40, Records<0, DpiStageRecord, 5>>());

}  // namespace
}  // namespace nx::protocol
