// The mouse's device memory as the program writes and reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/MouseDeviceInfo.h"
#include "devices/MouseKeyTable.h"
#include "devices/MouseMacroArea.h"
#include "devices/MouseNotifications.h"
#include "devices/MouseSettingsBlock.h"

namespace nx::devices {
namespace {

// Baseline device info for the DPI and key-table tests: 16 key slots, 8 macro units, the two-slope
// sensor, a step of 100 DPI, highest step 153 and a DPI base of 100.
MouseDeviceInfo TwoSlopeMouse() {
    MouseDeviceInfo info;
    info.keySlots = 16;
    info.macroUnits = 8;
    info.sensorId = kTwoSlopeSensor;
    info.dpiStepSize = 100;
    info.highestStep = 153;
    info.dpiBase = 100;
    return info;
}

TEST(MouseDeviceInfo, DecodesItsFieldsAndKeepsTheRest) {
    uint8_t block[34];
    // Every byte starts with a distinct filler (0xA0 + i), so the re-encode check below shows that
    // bytes the decoder does not read come back unchanged.
    for (int i = 0; i < 34; ++i) block[i] = uint8_t(0xA0 + i);
    block[5] = 16;
    block[6] = 8;
    block[9] = 0x25;
    block[10] = 0x33;
    block[11] = 100;
    block[12] = 153;
    block[13] = 0;
    block[14] = 0x90;
    block[15] = 0x01;
    const MouseDeviceInfo info = DecodeMouseDeviceInfo(block);
    EXPECT_EQ(info.keySlots, 16);
    // The key table takes 3 bytes a slot, so 16 slots give 48 bytes; 8 macro units give 1024
    // bytes, 128 a unit.
    EXPECT_EQ(info.KeyTableSize(), 48u);
    EXPECT_EQ(info.MacroCapacity(), 1024u);
    // Bytes 9 and 10 are read little-endian into 0x3325, and bytes 14 and 15 (0x90, 0x01) give
    // 0x0190 = 400 as the DPI base.
    EXPECT_EQ(info.sensorId, 0x3325);
    EXPECT_EQ(info.dpiStepSize, 100);
    EXPECT_EQ(info.highestStep, 153);
    EXPECT_EQ(info.dpiBase, 400);
    const auto again = EncodeMouseDeviceInfo(info);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), block));
}

// On the two-slope sensor, steps up to 48 climb by the step size (100 + 48 x 100 = 4900), and each
// later step adds 200: step 49 gives 5100 and step 153 gives 4900 + 105 x 200 = 25900. Any other
// sensor id is linear, so step 153 gives 200 + 153 x 50 = 7850.
TEST(DpiScale, StepsToDpiOnBothSensorKinds) {
    const MouseDeviceInfo twoSlope = TwoSlopeMouse();
    MouseDeviceInfo linear = twoSlope;
    linear.sensorId = 0x1234;
    linear.dpiStepSize = 50;
    linear.dpiBase = 200;
    const struct {
        const MouseDeviceInfo* info;
        int step;
        int dpi;
    } cases[] = {
        {&twoSlope, 0, 100},   {&twoSlope, 48, 4900}, {&twoSlope, 49, 5100},
        {&twoSlope, 153, 25900}, {&linear, 0, 200},   {&linear, 49, 2650},
        {&linear, 153, 7850},
    };
    for (const auto& c : cases) EXPECT_EQ(DpiOfStep(*c.info, c.step), c.dpi) << c.step;
}

TEST(DpiScale, TypedDpiConvertsBackToTheStepShown) {
    MouseDeviceInfo linear = TwoSlopeMouse();
    linear.sensorId = 0;
    linear.dpiStepSize = 50;
    for (const MouseDeviceInfo& info : {TwoSlopeMouse(), linear}) {
        // Every step's own DPI, written as text, has to parse back to that same step on both
        // sensor kinds.
        for (int step = 0; step <= info.highestStep; ++step)
            ASSERT_EQ(StepOfDpiText(info, std::to_string(DpiOfStep(info, step))), step)
                << info.sensorId << " step " << step;
    }
    // The text is converted by rounding down. "5299" is (5299 - 4900) / 200 = 1.995 steps past 48
    // and gives 49. " 1234x" gives 11, so the leading space and trailing letters are tolerated.
    // Empty text, letters, negative values and values below the base all give 0. A huge number
    // gives the step of 1,000,000,000 DPI, not highestStep.
    const MouseDeviceInfo m = TwoSlopeMouse();
    const struct {
        const char* text;
        int step;
    } cases[] = {{"", 0},        {"50", 0},     {"abc", 0},     {"-300", 0},
                 {" 1234x", 11}, {"5000", 48},  {"5299", 49},   {"99999999999999", 48 + (1000000000 - 4900) / 200}};
    for (const auto& c : cases) EXPECT_EQ(StepOfDpiText(m, c.text), c.step) << c.text;

    // A zero step size yields step 0 instead of dividing.
    MouseDeviceInfo noStep = linear;
    noStep.dpiStepSize = 0;
    EXPECT_EQ(StepOfDpiText(noStep, "800"), 0);
}

// Mode index i is written as the i-th code of this list.
const MouseModeCodes kCodes({0x05, 0x03, 0x08, 0x01, 0x02, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E});

TEST(MouseModeCodes, IndexToCodeAndBack) {
    const struct {
        uint8_t index;
        uint8_t code;
    } writes[] = {{0, 0x05}, {3, 0x01}, {9, 0x0E}, {10, 0x05}, {12, 0x05}, {255, 0x05}};
    for (const auto& c : writes) EXPECT_EQ(kCodes.CodeOfIndex(c.index), c.code) << int(c.index);
    const struct {
        uint8_t code;
        uint8_t index;
    } reads[] = {{0x05, 0}, {0x01, 3}, {0x0E, 9}, {0x77, 0x77}, {0x00, 0x00}};
    for (const auto& c : reads) EXPECT_EQ(kCodes.IndexOfCode(c.code), c.index) << int(c.code);

    // A short list: an index it does not hold is written as the first code.
    const MouseModeCodes shortList({0x21, 0x22});
    EXPECT_EQ(shortList.CodeOfIndex(1), 0x22);
    EXPECT_EQ(shortList.CodeOfIndex(5), 0x21);
    // With an empty list the index is written unchanged.
    EXPECT_EQ(MouseModeCodes().CodeOfIndex(4), 4);
}

MouseSettingsSource SampleSource() {
    MouseSettingsSource s;
    // Effect 12 lies outside kCodes, so it is encoded as the first code, 0x05.
    s.light.effect = 12;
    s.light.brightness = 3;
    s.light.speed = 0;
    s.light.direction = 1;
    s.light.multiColor = 1;
    s.light.red = 10;
    s.light.green = 20;
    s.light.blue = 30;
    s.stages = {DpiStage{1, 0, 0x0102, 0x0304, 0xFF, 0x80, 0x00},
                DpiStage{1, 1, 0x0506, 0x0708, 0x01, 0x02, 0x03}};
    s.activeStage = 1;
    s.pollingRate = 3;
    s.correct = {CorrectPreset{5, 6, 0, "a"}, CorrectPreset{7, 8, 1, "b"}, CorrectPreset{9, 10, 1, "c"}};
    return s;
}

TEST(MouseSettingsBlock, EncodesTheWholeBlock) {
    // The last argument is a four-value group; the 1920 x 1080 in it show up in the tail as
    // little-endian pairs 0x80,0x07 and 0x38,0x04.
    const MouseSettingsBlock b = EncodeMouseSettings(SampleSource(), kCodes, {0, 1, 1920, 1080});
    std::array<uint8_t, 71> expected{};
    const uint8_t head[] = {0, 0x05, 3, 4, 1, 1, 10, 20, 30, 0, 0, 3, 1, 0};
    std::copy(std::begin(head), std::end(head), expected.begin());
    // Each DPI stage takes 9 bytes from offset 14. Its two 16-bit values are stored low byte
    // first, so 0x0102 becomes 0x02,0x01. Bytes 32 to 58 stay zero.
    const uint8_t stages[] = {1, 0, 0x02, 0x01, 0x04, 0x03, 0xFF, 0x80, 0x00,
                              1, 1, 0x06, 0x05, 0x08, 0x07, 0x01, 0x02, 0x03};
    std::copy(std::begin(stages), std::end(stages), expected.begin() + 14);
    const uint8_t tail[] = {1, 0x80, 0x07, 0x38, 0x04, 8, 7};
    std::copy(std::begin(tail), std::end(tail), expected.begin() + 59);
    EXPECT_EQ(b, expected);
    // Profile settings blocks sit 128 bytes apart: profile 3 starts at 384.
    EXPECT_EQ(MouseSettingsOffset(0), 0);
    EXPECT_EQ(MouseSettingsOffset(3), 384);
}

TEST(MouseSettingsBlock, SpeedIsStoredInverted) {
    const struct {
        uint8_t speed;
        uint8_t stored;
    } cases[] = {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}, {9, 0}};
    for (const auto& c : cases) {
        MouseSettingsSource s;
        s.light.speed = c.speed;
        EXPECT_EQ(EncodeMouseSettings(s, kCodes, {})[3], c.stored);
        MouseSettingsBlock read{};
        read[3] = c.stored;
        EXPECT_EQ(DecodeMouseSettings(read.data(), 0, kCodes).speed, std::min<uint8_t>(c.speed, 4));
    }
    MouseSettingsBlock wild{};
    // A stored value past 4 decodes to speed 0 instead of wrapping.
    wild[3] = 0xFC;  // from a confused device
    EXPECT_EQ(DecodeMouseSettings(wild.data(), 0, kCodes).speed, 0);
}

TEST(MouseSettingsBlock, DecodesIntoMirrorHeadAndLightInfo) {
    // The block is edited after encoding to show which bytes the decoder takes, rewrites or keeps.
    MouseSettingsBlock block = EncodeMouseSettings(SampleSource(), kCodes, {0, 1, 800, 600});
    block[0] = 9;
    block[1] = 0x01;  // code of mode index 3
    block[4] = 0;
    block[9] = 0x55;
    block[12] = 2;
    block[70] = 0x77;
    const MouseSettingsReading r = DecodeMouseSettings(block.data(), 2, kCodes);
    // The mirror takes the profile argument (2) in place of byte 0 (9), and the mode index (3) in
    // place of the device code (0x01). It zeroes byte 9 but keeps byte 70.
    EXPECT_EQ(r.mirror[0], 2);
    EXPECT_EQ(r.mirror[1], 3);
    EXPECT_EQ(r.mirror[9], 0);
    EXPECT_EQ(r.mirror[70], 0x77);
    EXPECT_EQ(r.dpiStage, 2);

    MouseSettingsHead head;
    head.direction = 1;
    // The block's direction byte is 0 here, yet the head keeps its direction of 1.
    head = r.ApplyTo(head);
    EXPECT_EQ(head.profile, 2);
    EXPECT_EQ(head.modeIndex, 3);
    EXPECT_EQ(head.speed, 0);  // stored as 4
    EXPECT_EQ(head.direction, 1);  // not taken from the block
    EXPECT_EQ(head.red, 10);

    LightSetting light;
    light.direction = 1;
    light.customGroup = 6;
    // The effect comes from the decoded mode index. The direction and customGroup fields are left
    // as the caller set them.
    light = r.ApplyTo(light);
    EXPECT_EQ(light.effect, 3);
    EXPECT_EQ(light.brightness, 3);
    EXPECT_EQ(light.multiColor, 1);
    EXPECT_EQ(light.blue, 30);
    EXPECT_EQ(light.direction, 1);
    EXPECT_EQ(light.customGroup, 6);
}

// A key table: the eleven default codes at slots 2.., other slots hold
// something else.
std::vector<uint8_t> DefaultTable(size_t slots) {
    // Each slot is first filled with type 0x05 and param1 equal to its slot number, a code that is
    // none of the defaults. The modulo wraps the default codes round when there are fewer than 13
    // slots.
    std::vector<uint8_t> t(3 * slots);
    for (size_t s = 0; s < slots; ++s) {
        t[3 * s] = 0x05;
        t[3 * s + 1] = uint8_t(s);
    }
    for (size_t j = 0; j < kMouseDefaultKeyCodes.size(); ++j) {
        const KeyCode c = kMouseDefaultKeyCodes[j];
        const size_t s = (j + 2) % slots;
        t[3 * s] = c.type;
        t[3 * s + 1] = c.param1;
        t[3 * s + 2] = c.param2;
    }
    return t;
}

// The defaults of a key default to 0x10,0x01,0x00, which the test below treats as button 0's code.
KeyAssignment Key(uint8_t type, uint8_t p1, uint8_t p2, KeyCode defaults = {0x10, 0x01, 0x00}) {
    KeyAssignment k;
    k.current.type = type;
    k.current.param1 = p1;
    k.current.param2 = p2;
    k.defaults.type = defaults.type;
    k.defaults.param1 = defaults.param1;
    k.defaults.param2 = defaults.param2;
    return k;
}

TEST(MouseKeyTable, FindsTheLogicalButtonsByTheirDefaultCodes) {
    std::vector<uint8_t> table = DefaultTable(16);
    // A second copy of button 0's code later on: the first slot wins.
    table[3 * 15] = 0x10;
    table[3 * 15 + 1] = 0x01;
    table[3 * 15 + 2] = 0x00;
    // The map has one entry per table slot (16), not just one per default code: buttons 0 to 10
    // map to slots 2 to 12 and the rest to kNoKeySlot.
    const KeyIndexMap map = BuildKeyIndexMap(table.data(), 16);
    ASSERT_EQ(map.size(), 16u);
    for (int j = 0; j < 11; ++j) EXPECT_EQ(map.at(j), j + 2);
    for (int j = 11; j < 16; ++j) EXPECT_EQ(map.at(j), kNoKeySlot);
}

TEST(MouseKeyTable, TableMatchingNoDefaultCodeIsWrittenUnchanged) {
    // Bytes 0x40 + i never form a default code, so no button gets a slot.
    std::vector<uint8_t> table(3 * 20);
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(0x40 + i);
    const KeyIndexMap map = BuildKeyIndexMap(table.data(), 20);
    for (const auto& [key, slot] : map) EXPECT_EQ(slot, kNoKeySlot) << key;
    std::vector<KeyAssignment> keys(11, Key(0x10, 0x02, 0x00));
    keys[3] = Key(0x70, 0, 0);
    // Since no key has a slot, the keys' own codes, including the macro key, never reach the
    // table, and it comes back byte for byte.
    EXPECT_EQ(EncodeKeyTable(table.data(), 20, keys, map, 4), table);
}

TEST(MouseKeyTable, MacroKeysAreRenumberedInFirstUseOrder) {
    // Keys naming macros 5, 2, 5 of a library of 6 use device macros 0, 1, 0;
    // a key naming macro 7 (gone) falls back to its default code.
    std::vector<KeyAssignment> keys = {Key(0x70, 5, 0), Key(0x71, 2, 1), Key(0x10, 0x04, 0),
                                       Key(0x70, 5, 2), Key(0x70, 7, 0, {0x13, 0x01, 0x00})};
    EXPECT_EQ(UsedMacroIndexes(keys, 6), (std::vector<int>{5, 2}));
    // Macros are numbered in the order of first use: library macro 5 becomes device macro 0 and
    // macro 2 becomes 1. Key type 0x71 is renumbered like 0x70.
    const auto written = RenumberMacroKeys(keys, 6);
    EXPECT_EQ(written[0].current.param1, 0);
    EXPECT_EQ(written[1].current.param1, 1);
    EXPECT_EQ(written[3].current.param1, 0);
    EXPECT_EQ(KeyCodeOf(written[4].current), (KeyCode{0x13, 0x01, 0x00}));
    EXPECT_EQ(keys[0].current.param1, 5);  // the caller's list is left alone

    const std::vector<uint8_t> table = DefaultTable(16);
    const KeyIndexMap map = BuildKeyIndexMap(table.data(), 16);
    const std::vector<uint8_t> out = EncodeKeyTable(table.data(), 16, keys, map, 6);
    ASSERT_EQ(out.size(), 48u);
    const struct {
        size_t slot;
        KeyCode code;
    } expected[] = {
        {2, {0x70, 0, 0}}, {3, {0x71, 1, 1}},       {4, {0x10, 0x04, 0}},
        {5, {0x70, 0, 2}}, {6, {0x13, 0x01, 0x00}}, {7, kMouseDefaultKeyCodes[5]},
        {0, {0x05, 0, 0}},
    };
    for (const auto& e : expected) EXPECT_EQ(KeyCodeAt(out.data(), e.slot), e.code) << e.slot;
}

TEST(MouseKeyTable, ShrunkMacroLibraryResetsItsKeys) {
    std::vector<KeyAssignment> keys = {Key(0x70, 1, 0), Key(0x70, 3, 0, {0x10, 0x02, 0x00}),
                                       Key(0x10, 0x08, 0)};
    // With a library of 4, macro 3 still exists, so nothing changes and the call returns false.
    // With 2, key 1 names a missing macro and takes its own defaults, while key 0, naming macro 1,
    // stays.
    EXPECT_FALSE(ResetMissingMacroKeys(keys, 4));
    EXPECT_TRUE(ResetMissingMacroKeys(keys, 2));
    EXPECT_EQ(KeyCodeOf(keys[1].current), (KeyCode{0x10, 0x02, 0x00}));
    EXPECT_EQ(keys[0].current.param1, 1);
}

// Each event is 4 bytes: its index, 0x01, a byte that alternates 0x81 and 0x01, and the button.
EventSequence Events(size_t n, uint8_t button = 1) {
    EventSequence events;
    for (size_t i = 0; i < n; ++i)
        events.push_back({uint8_t(i), 0x01, uint8_t(i % 2 ? 0x01 : 0x81), button});
    return events;
}

TEST(MouseMacroArea, ExactlyTheCapacityFitsOneByteMoreDoesNot) {
    // 16 + 6 x 2 + 4 x (12 + 13) = 128 bytes.
    const std::vector<EventSequence> macros = {Events(12), Events(13, 2)};
    const MacroAreaBuild fits = BuildMacroArea(macros, 128);
    EXPECT_EQ(fits.result, 0);
    ASSERT_EQ(fits.area.size(), 128u);
    // The header is 0xAA, 0x55, the capacity as a little-endian 16-bit value and the macro count.
    // Bytes 16 and 18 hold the offsets 20 and 72, and 72 - 20 = 52, which is a 4-byte sequence
    // head plus 12 events of 4 bytes.
    const uint8_t header[] = {0xAA, 0x55, 128, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 72, 0};
    EXPECT_TRUE(std::equal(std::begin(header), std::end(header), fits.area.begin()));
    EXPECT_EQ(fits.area[20], 12);   // event count of the first macro
    // Event 0 of the first macro starts at 24, so byte 26 is its alternating byte, 0x81.
    EXPECT_EQ(fits.area[24 + 2], 0x81);
    EXPECT_EQ(fits.area[72], 13);

    // A failed build leaves the area empty and reports the overflow in whole events plus one. One
    // byte short gives 1. Macros of 12 and 23 events need 168 bytes, 40 over, or 10 events, so 11.
    // A capacity of 0 is 128 over, or 32 events, so 33.
    const MacroAreaBuild over = BuildMacroArea(macros, 127);
    EXPECT_EQ(over.result, 1);
    EXPECT_TRUE(over.area.empty());
    // About the number of events too many, plus one.
    EXPECT_EQ(BuildMacroArea({Events(12), Events(23)}, 128).result, 11);
    EXPECT_EQ(BuildMacroArea(macros, 0).result, 33);
}

TEST(MouseMacroArea, RecoilAreaHoldsTheFourPatterns) {
    // The recoil area has four sequences holding 6 events in all. Its offset table is 2 bytes per
    // pattern, so the first sequence sits at 16 + 8 = 24, and the second at 24 + 4 + 2 x 4 = 36.
    const std::vector<uint8_t> area = BuildRecoilArea({Events(2), Events(0), Events(1), Events(3)});
    ASSERT_EQ(area.size(), 16u + 6 * 4 + 4 * 6);
    EXPECT_EQ(area[4], 4);
    EXPECT_EQ(area[16], 24);  // first sequence right after the offset table
    EXPECT_EQ(area[18], 36);
}

TEST(MouseNotifications, DecodesEachKind) {
    const struct {
        uint16_t value;
        bool typeTwo;
        MouseNotice notice;
        uint8_t profile;
        uint8_t stage;
    } cases[] = {
        {0x0401, true, MouseNotice::kResync, 0, 0},
        {0x0401, false, MouseNotice::kResync, 0, 0},
        {0x0403, true, MouseNotice::kButtonPressed, 0, 0},
        {0x0403, false, MouseNotice::kIgnored, 0, 0},
        {0x1005, true, MouseNotice::kProfile, 5, 0},
        {0x10F2, false, MouseNotice::kProfile, 2, 0},
        {0x1123, true, MouseNotice::kProfileStage, 3, 2},
        {0x1140, false, MouseNotice::kProfileStage, 0, 4},
        {0x0402, true, MouseNotice::kIgnored, 0, 0},
        {0x1200, true, MouseNotice::kIgnored, 0, 0},
        {0x0000, true, MouseNotice::kIgnored, 0, 0},
    };
    for (const auto& c : cases) {
        const MouseNotification n = DecodeMouseNotification(c.value, c.typeTwo);
        EXPECT_EQ(n.notice, c.notice) << std::hex << c.value;
        EXPECT_EQ(n.profile, c.profile) << std::hex << c.value;
        EXPECT_EQ(n.dpiStage, c.stage) << std::hex << c.value;
    }
}

TEST(PowerStatus, WirelessByteFollowsTheLink) {
    // Byte 0 is the battery level. The wireless flag follows the link argument: it is 0 on the
    // cable although bytes here are 1, and 1 over wireless for an all-zero block.
    const uint8_t block[6] = {14, 1, 0, 1, 1, 0};
    const PowerStatus cable = DecodePowerStatus(block, false);
    EXPECT_EQ(cable.Battery(), 14);
    EXPECT_EQ(cable.Wireless(), 0);
    EXPECT_EQ(cable.MessageParameter(), 1);
    const uint8_t zero[6] = {};
    EXPECT_EQ(DecodePowerStatus(zero, true).Wireless(), 1);
}

TEST(PowerStatus, OnlyChargeByteOneIsCharging) {
    const struct {
        uint8_t charge;
        bool charging;
    } cases[] = {{0, false}, {1, true}, {2, false}, {7, false}};
    for (const auto& c : cases) {
        const uint8_t block[6] = {50, c.charge, 0, 0, 0, 0};
        EXPECT_EQ(DecodePowerStatus(block, false).Charging(), c.charging) << int(c.charge);
    }
}

}  // namespace
}  // namespace nx::devices
