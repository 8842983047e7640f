// The keyboard's memory as the program reads and writes it: the key and LED
// maps built from the key table and the LED map, the settings record's
// literal bytes, the colour tables and frames placed by LED position, and
// the notification codes.
#include <gtest/gtest.h>

#include <vector>

#include "devices/KeyboardKeyTable.h"
#include "devices/KeyboardSettingsBlock.h"
#include "devices/LightFrame.h"

namespace nx::devices {
namespace {

// Packs the given three-byte codes one after another and pads with zeros to 512 bytes, so every
// slot past the listed ones reads as 00 00 00; two codes, for example, fill bytes 0 to 5 and leave
// 506 zero bytes.
std::vector<uint8_t> Table(std::initializer_list<std::array<uint8_t, 3>> codes) {
    std::vector<uint8_t> t;
    for (const auto& c : codes) t.insert(t.end(), c.begin(), c.end());
    t.resize(512);
    return t;
}

// BuildKeyboardKeyIndexMap gives, for each logical key, the first slot whose three bytes equal
// that key's default code, or 255 when none of the first `slots` entries matches.
TEST(KeyboardKeyMapTest, SlotsMatchLogicalKeysByTheirDefaultCode) {
    struct Case {
        const char* what;
        std::vector<uint8_t> table;
        size_t slots;
        // Pairs of a logical key and the slot it should map to; 255 marks a key with no matching
        // slot.
        std::vector<std::pair<int, uint8_t>> expected;  // logical key, slot
    };
    const Case cases[] = {
        {"keys in their own order", Table({{0x20, 0, 0x29}, {0x20, 0, 0x3A}, {0xD0, 0xA2, 0x05}}), 3,
         {{0, 0}, {1, 1}, {124, 2}, {2, 255}, {126, 255}, {169, 255}}},
        {"keys 126..169 match only a 00 00 00 slot, all the first one",
         Table({{0x20, 0, 0x29}, {0, 0, 0}, {0, 0, 0}}), 3, {{126, 1}, {169, 1}, {0, 0}}},
        {"keys sharing 20 00 00 take its first slot", Table({{0x20, 0x01, 0}, {0x20, 0, 0}, {0x20, 0, 0}}), 3,
         {{18, 1}, {19, 1}, {20, 1}, {104, 1}, {105, 0}}},
        {"slots past K are not looked at", Table({{0, 0, 0}, {0x20, 0, 0x29}}), 1, {{0, 255}, {126, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only `c.slots` entries are searched. In the last case just slot 0 (00 00 00) is seen, so
        // key 0 gets 255 even though its code sits in slot 1, while key 126 takes slot 0.
        const KeyboardKeyMap map = BuildKeyboardKeyIndexMap(c.table.data(), c.slots);
        for (const auto& [key, slot] : c.expected) EXPECT_EQ(map[size_t(key)], slot) << "key " << key;
    }
}

// A key's LED position is leds[its slot]. Key 0's code is in slot 1, giving 40; key 1's is in slot
// 0, giving 7; key 2 has no slot and gets kKeyboardNone.
TEST(KeyboardKeyMapTest, LedPositionsComeFromTheMapOfEachKeysSlot) {
    const std::vector<uint8_t> table = Table({{0x20, 0, 0x3A}, {0x20, 0, 0x29}});
    const uint8_t leds[2] = {7, 40};
    const KeyboardKeyMap keys = BuildKeyboardKeyIndexMap(table.data(), 2);
    const KeyboardKeyMap positions = BuildKeyboardLedIndexMap(keys, leds, 2);
    EXPECT_EQ(positions[0], 40);
    EXPECT_EQ(positions[1], 7);
    EXPECT_EQ(positions[2], kKeyboardNone);
}

// Each assignment's three action bytes are written into its key's slot, so the output has 3 bytes
// per slot (6 here). Key 2, which matched no slot, adds nothing.
TEST(KeyboardKeyMapTest, KeyWritesLeaveOutKeysWithoutASlot) {
    const std::vector<uint8_t> table = Table({{0x20, 0, 0x29}, {0x20, 0, 0x3A}});
    const KeyboardKeyMap keys = BuildKeyboardKeyIndexMap(table.data(), 2);
    std::vector<KeyAssignment> list(3);
    list[0].current = KeyAction{0, 0x20, 0, 0x04, 0};  // key 0 -> A
    list[1].current = KeyAction{1, 0x20, 0, 0x05, 0};  // key 1 -> B
    list[2].current = KeyAction{2, 0x20, 0, 0x06, 0};  // key 2 has no slot
    const std::vector<uint8_t> out = EncodeKeyboardKeyTable(table.data(), 2, list, keys, 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x20, 0, 0x04, 0x20, 0, 0x05}));
}

// Each position takes three bytes at position x 3, and the call returns 4 x 3 = 12. Scaled colours
// are multiplied by alpha / 256: 200, 100, 50 at 128 become 100, 50, 25 at bytes 6 to 8. Position
// 170 would need bytes 510 to 512, so key 1 is skipped.
TEST(KeyboardColourTableTest, BytesGoToTheLedPositionScaledOrAsTheyAre) {
    KeyboardKeyMap positions = EmptyKeyboardKeyMap();
    positions[0] = 2;
    positions[1] = 170;  // past the 512-byte table: left out
    // key 2 has no position
    const LedWord words[3] = {{200, 100, 50, 128}, {1, 2, 3, 255}, {9, 9, 9, 255}};
    uint8_t table[512];
    EXPECT_EQ(BuildKeyboardColourTable(words, 3, positions, 4, true, table), 12u);
    EXPECT_EQ(std::vector<uint8_t>(table, table + 12),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 100, 50, 25, 0, 0, 0}));
    EXPECT_EQ(table[510], 0);
    EXPECT_EQ(table[511], 0);
    // Unscaled, the same word puts its raw 200, 100, 50 at bytes 6 to 8.
    BuildKeyboardColourTable(words, 3, positions, 4, false, table);
    EXPECT_EQ(std::vector<uint8_t>(table + 6, table + 9), (std::vector<uint8_t>{200, 100, 50}));
}

// Key 1 at position 0 gives 0, 127, 0, since 255 x 128 / 256 = 127. Key 0 at position 1 gives 254,
// since 255 x 255 / 256 rounds down. Key 2 has no position, so bytes 6 to 8 stay zero. The return
// value is layout.length.
TEST(KeyboardColourTableTest, FrameByLedPositionLeavesUnplacedKeysOut) {
    LightFrameLayout layout;
    layout.position.fill(kNoFramePosition);
    layout.position[0] = 1;
    layout.position[1] = 0;
    layout.length = 9;
    const LedWord words[3] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}};
    uint8_t frame[kLightFrameBufferSize];
    EXPECT_EQ(BuildLightFrame(words, 3, layout, frame), 9u);
    EXPECT_EQ(std::vector<uint8_t>(frame, frame + 9), (std::vector<uint8_t>{0, 127, 0, 254, 0, 0, 0, 0, 0}));
}

// Each non-zero field here shows up at a fixed record byte, so a misplaced field changes the
// expected array.
LightSetting Light(uint8_t mode, uint8_t speed) {
    LightSetting l;
    l.effect = mode;
    l.brightness = 2;
    l.speed = speed;
    l.direction = 1;
    l.multiColor = 1;
    l.red = 0xAA, l.green = 0xBB, l.blue = 0xCC;
    l.zzccMode = 7;
    l.customGroup = 2;
    return l;
}

// Expected record layout: byte 1 is the mode's code, byte 3 the stored speed (4 minus the speed,
// never below 0: 0 to 4, 1 to 3, 4 and 9 to 0), bytes 6 to 8 the colour, byte 18 zzccMode, bytes
// 19 to 22 the system flags and polling rate, and byte 26 customGroup. Repeat and delay (11, 12)
// appear nowhere.
TEST(KeyboardSettingsTest, RecordBytesAsWritten) {
    struct Case {
        const char* what;
        uint8_t mode, speed;
        uint8_t code, storedSpeed;
    };
    // The default list's codes equal the indices; 31 and up take index 0's code.
    const std::vector<uint8_t> codes = [] {
        std::vector<uint8_t> c;
        // The codes are offset by 100 so that a code can never pass for its index; there are 31
        // entries, indices 0 to 30.
        for (uint8_t i = 0; i < 31; ++i) c.push_back(uint8_t(i + 100));
        return c;
    }();
    const Case cases[] = {
        {"mode 30 as its own code", 30, 0, 130, 4},
        {"mode 31 as the code of mode 0", 31, 1, 100, 3},
        {"speed 4 stored as 0", 5, 4, 105, 0},
        {"a speed past 4 as 4", 5, 9, 105, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardSettingsSource source;
        source.light = Light(c.mode, c.speed);
        source.system = {11, 12, 1, 3, 1, 0};  // repeat, delay, 6-key, polling, W, Win
        const KeyboardSettingsRecord r = EncodeKeyboardSettings(source, KeyboardModeCodes(codes));
        const KeyboardSettingsRecord expected = {0, c.code, 2, c.storedSpeed, 1, 1, 0xAA, 0xBB, 0xCC,
                                                 0, 0,      0, 0,             0, 0, 0, 0,    0,    7,
                                                 1, 1,      0, 3,             0, 0, 0, 2};
        EXPECT_EQ(r, expected);
    }
}

// The profile comes from the argument (2), not from byte 0 (9). Code 104 is entry 4 of the list,
// so modeIndex is 4. The mirror holds the record with bytes 0 and 1 replaced by profile and index,
// and byte 16 (0xEE) cleared.
TEST(KeyboardSettingsTest, ReadingTakesTheRecordIntoHeadLightAndFlags) {
    KeyboardSettingsRecord in = {9, 104, 3, 0, 1, 1, 10, 20, 30, 0, 0, 0, 0, 0,
                                 0, 0,   0xEE, 0, 5, 1, 0, 1, 2, 0, 0, 4, 3};
    const KeyboardSettingsReading r =
        DecodeKeyboardSettings(in.data(), 2, KeyboardModeCodes({100, 101, 102, 103, 104}));
    EXPECT_EQ(r.head.profile, 2);
    EXPECT_EQ(r.head.modeIndex, 4);
    EXPECT_EQ(r.head.speed, 4);  // a stored 0 reads back as speed 4
    EXPECT_EQ(r.head.customGroup, 3);
    EXPECT_EQ(r.head.zzccLedMode, 5);
    EXPECT_EQ(r.mirror[0], 2);
    EXPECT_EQ(r.mirror[1], 4);
    EXPECT_EQ(r.mirror[16], 0);  // cleared
    EXPECT_EQ(r.mirror[25], 4);
    // ApplyTo overwrites only the three flags; repeat and polling rate keep the values passed in,
    // even though byte 22 holds 2.
    const KeyboardSystemSettings system = r.ApplyTo(KeyboardSystemSettings{7, 2, 0, 3, 0, 0});
    EXPECT_EQ(system.wFlag, 1);
    EXPECT_EQ(system.key6Flag, 0);
    EXPECT_EQ(system.winFlag, 1);
    EXPECT_EQ(system.repeat, 7);       // not read back
    EXPECT_EQ(system.pollingRate, 3);  // not read back
    // A code the list does not hold stays as it is.
    in[1] = 77;
    EXPECT_EQ(DecodeKeyboardSettings(in.data(), 0, KeyboardModeCodes({100})).head.modeIndex, 77);
}

// In these cases a high byte of 0x11 or 0x12 gives the profile from the low nibble and the stage
// from the next nibble (0x1235: profile 5, stage 3). 0x10 gives the profile alone. 0x13 and 0x14
// carry a key slot in the low byte. Any other high byte is ignored.
TEST(KeyboardNotificationTest, CodesAndWhatTheySay) {
    struct Case {
        uint16_t code;
        KeyboardNotice notice;
        uint8_t profile, stage, slot;
    };
    const Case cases[] = {
        {0x1235, KeyboardNotice::kProfileStage, 5, 3, 0},
        {0x1004, KeyboardNotice::kProfile, 4, 0, 0},
        {0x1123, KeyboardNotice::kProfileStage, 3, 2, 0},
        {0x1333, KeyboardNotice::kKeyPressed, 0, 0, 0x33},
        {0x1433, KeyboardNotice::kKeyReleased, 0, 0, 0x33},
        {0x0403, KeyboardNotice::kIgnored, 0, 0, 0},
        {0x2001, KeyboardNotice::kIgnored, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const KeyboardNotification n = DecodeKeyboardNotification(c.code);
        EXPECT_EQ(n.notice, c.notice);
        EXPECT_EQ(n.profile, c.profile);
        EXPECT_EQ(n.stage, c.stage);
        EXPECT_EQ(n.keySlot, c.slot);
    }
}

}  // namespace
}  // namespace nx::devices
