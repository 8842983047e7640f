// The key panel's two conversions: what a key code shows and what the panel
// reads back, for every function; the hook key table against the key list.
#include <gtest/gtest.h>

#include <set>

#include "panels/HookKeys.h"
#include "panels/KeyPanelModel.h"

namespace nx::panels {
namespace {

KeyAction Code(uint8_t t, uint8_t p1, uint8_t p2, uint16_t key = 3) { return {key, t, p1, p2, 0}; }
const KeyAction kDefault = Code(0x10, 0x01, 0x00);

struct RoundTrip {
    const char* what;
    KeyAction code;
    int function;
};

// Every function: the code shows as its function and reads back unchanged.
TEST(KeyPanelModel, EveryFunctionRoundTripsThroughThePanel) {
    const RoundTrip cases[] = {
        {"default", kDefault, kFunctionDefault},
        {"right button", Code(0x10, 0x02, 0), kFunctionMouseButton},
        {"swing", Code(0x11, 0x35, 0x8A), kFunctionSwing},
        {"swing left", Code(0x11, 0x21, 0x0A), kFunctionSwing},
        {"wheel down", Code(0x12, 0x11, 0xF6), kFunctionWheel},
        {"wheel up", Code(0x12, 0x11, 0x05), kFunctionWheel},
        {"DPI cycle", Code(0x13, 0x03, 0), kFunctionDpi},
        {"fire", Code(0x14, 0x50, 0x02), kFunctionFire},
        {"key A", Code(0x20, 0x00, 0x04), kFunctionKeyboardKey},
        {"Ctrl+A", Code(0x20, 0x01, 0x04), kFunctionKeyboardKey},
        {"Alt alone", Code(0x20, 0x04, 0x00), kFunctionKeyboardKey},
        {"media play", Code(0x30, 0xCD, 0x00), kFunctionMedia},
        {"web search", Code(0x30, 0x21, 0x02), kFunctionMedia},
        {"sleep", Code(0x40, 0x02, 0), kFunctionSystem},
        {"macro once", Code(0x70, 2, 1), kFunctionMacro},
        {"macro repeated", Code(0x71, 4, 9), kFunctionMacro},
        {"gun 3", Code(0x72, 2, 0), kFunctionGunKey},
    };
    for (const RoundTrip& c : cases) {
        KeyAction current = c.code;
        const KeyPanelChoice shown = ShowKeyAction(c.code, kDefault, 5, &current);
        EXPECT_EQ(shown.function, c.function) << c.what;
        const KeyAction read = ReadKeyChoice(shown, current, kDefault, 5);
        EXPECT_EQ(read.Packed(), c.code.Packed()) << c.what;
        EXPECT_EQ(read.keyIndex, 3) << c.what;
    }
}

// Every entry of every choice table, chosen in its list, gives its code.
TEST(KeyPanelModel, EveryChoiceTableEntryIsTheCodeOfItsPosition) {
    for (int function : {kFunctionMouseButton, kFunctionDpi, kFunctionMedia, kFunctionSystem, kFunctionShortcut}) {
        const auto table = ChoiceTable(function);
        ASSERT_FALSE(table.empty()) << function;
        for (size_t i = 0; i < table.size(); ++i) {
            KeyPanelChoice c;
            c.function = function;
            c.choice = int(i);
            const KeyAction read = ReadKeyChoice(c, Code(0, 0, 0), kDefault, 0);
            EXPECT_EQ(read.type, table[i].code.type);
            EXPECT_EQ(read.param1, table[i].code.param1);
            EXPECT_EQ(read.param2, table[i].code.param2);
        }
    }
    EXPECT_EQ(ChoiceTable(kFunctionMedia).size(), 18u);
    EXPECT_EQ(ChoiceTable(kFunctionShortcut).size(), 11u);
}

TEST(KeyPanelModel, SwingAndWheelFieldsFromTheEdits) {
    KeyPanelChoice swing;
    swing.function = kFunctionSwing;
    swing.count = 3, swing.delay = 5, swing.direction = 1, swing.speed = 10;
    EXPECT_EQ(ReadKeyChoice(swing, Code(0, 0, 0), kDefault, 0).Packed(), 0x11358Au);
    const KeyPanelChoice back = ShowKeyAction(Code(0x11, 0x35, 0x8A), kDefault, 0);
    EXPECT_EQ(back.count, 3);
    EXPECT_EQ(back.delay, 5);
    EXPECT_EQ(back.direction, 1);
    EXPECT_EQ(back.speed, 10);

    KeyPanelChoice wheel;
    wheel.function = kFunctionWheel;
    wheel.direction = 1, wheel.speed = 10;
    EXPECT_EQ(ReadKeyChoice(wheel, Code(0, 0, 0), kDefault, 0).param2, 0xF6);
    EXPECT_EQ(ShowKeyAction(Code(0x12, 0, 0xF6), kDefault, 0).speed, 10);
    // Counts and delays keep their four bits.
    swing.count = 0x1F, swing.delay = 0x12, swing.direction = 0, swing.speed = 200;
    const KeyAction cut = ReadKeyChoice(swing, Code(0, 0, 0), kDefault, 0);
    EXPECT_EQ(cut.param1, 0xF2);
    EXPECT_EQ(cut.param2, 200 & 0x7F);
}

TEST(KeyPanelModel, ModifiersFoldOntoFiveChoices) {
    const std::pair<uint8_t, int> cases[] = {{0x01, 1}, {0x10, 1}, {0x02, 2}, {0x20, 2}, {0x04, 3},
                                             {0x40, 3}, {0x08, 4}, {0x80, 4}, {0x03, 0}, {0x00, 0}};
    for (const auto& [mask, choice] : cases) EXPECT_EQ(ModifierChoiceOf(mask), choice) << int(mask);
    // Right Shift + A is shown as Shift + A and saved as left Shift.
    KeyAction current = Code(0x20, 0x20, 0x04);
    const KeyPanelChoice shown = ShowKeyAction(current, kDefault, 0, &current);
    EXPECT_EQ(shown.modifier, 2);
    EXPECT_EQ(shown.keyNameKey, "keyboard_key_A");
    EXPECT_EQ(ReadKeyChoice(shown, current, kDefault, 0).Packed(), 0x200204u);
}

TEST(KeyPanelModel, CodesNamingNothingSelectNothing) {
    // A macro beyond the library shows no macro; reading keeps the action.
    KeyAction current = Code(0x70, 7, 2);
    KeyPanelChoice shown = ShowKeyAction(current, kDefault, 5, &current);
    EXPECT_EQ(shown.function, kFunctionMacro);
    EXPECT_EQ(shown.macro, -1);
    EXPECT_EQ(shown.playMode, -1);
    EXPECT_EQ(ReadKeyChoice(shown, current, kDefault, 5).Packed(), current.Packed());
    // A repeated macro beyond the list hides its repeat count.
    shown = ShowKeyAction(Code(0x71, 9, 3), kDefault, 5);
    EXPECT_FALSE(shown.repeatShown);
    EXPECT_EQ(shown.playMode, kPlayModeRepeat);
    // A keyboard code of no key clears the stored action.
    current = Code(0x20, 0, 0xEE);
    shown = ShowKeyAction(current, kDefault, 0, &current);
    EXPECT_EQ(shown.function, kFunctionKeyboardKey);
    EXPECT_EQ(shown.modifier, -1);
    EXPECT_EQ(current.Packed(), 0x200000u);
    // Unknown types show no function; a list entry that does not exist none.
    EXPECT_EQ(ShowKeyAction(Code(0x55, 1, 2), kDefault, 0).function, kFunctionNone);
    EXPECT_EQ(ShowKeyAction(Code(0x30, 0x99, 0x09), kDefault, 0).choice, -1);
    // Nothing chosen in a list: the key keeps what it does.
    KeyPanelChoice none;
    none.function = kFunctionMedia;
    EXPECT_EQ(ReadKeyChoice(none, Code(0x13, 1, 0), kDefault, 0).Packed(), 0x130100u);
}

TEST(HookKeys, EveryHookKeyIsAKeyOfTheKeyList) {
    std::set<std::pair<int, bool>> scans;
    for (uint16_t evdev = 0; evdev < 256; ++evdev) {
        const auto key = HookKeyOfEvdev(evdev);
        if (!key) continue;
        EXPECT_TRUE(scans.insert({key->scanCode, key->extended}).second) << "scan code twice: " << evdev;
        const auto back = HookKeyOfScan(key->scanCode, key->extended);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->evdev, evdev);
        if (key->modifier) {
            EXPECT_EQ(ModifierChoiceOf(key->modifier) > 0, true);
        } else {
            EXPECT_NE(KeyEntryOfUsage(key->usage), nullptr) << "usage " << int(key->usage);
        }
    }
    EXPECT_GE(scans.size(), 100u);
    // A few by hand: A, right Ctrl, Up, Num Lock against Pause.
    EXPECT_EQ(HookKeyOfEvdev(30)->usage, 0x04);
    EXPECT_EQ(HookKeyOfEvdev(97)->modifier, 0x10);
    EXPECT_TRUE(HookKeyOfEvdev(103)->extended);
    EXPECT_EQ(HookKeyOfScan(0x45, true)->usage, 0x53);
    EXPECT_EQ(HookKeyOfScan(0x45, false)->usage, 0x48);
    EXPECT_EQ(MacroEventOfKey(*HookKeyOfEvdev(42)).type, 9);
    EXPECT_EQ(MacroEventOfKey(*HookKeyOfEvdev(42)).button, 0x02);
}

}  // namespace
}  // namespace nx::panels
