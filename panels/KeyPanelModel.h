// What the key assignment panel shows for a key code and the key code it
// reads back from its controls, without the widgets: the function numbers,
// the choice tables behind the function's lists, and the two conversions.
// The widget (KeySetControlUI) puts a KeyPanelChoice into its controls and
// takes one out of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "devices/KeyTexts.h"
#include "profiles/ProfileRecords.h"

namespace nx::panels {

// The function numbers: the user data of "keyset_function_combo"'s items and
// the pages of "function_switch_tablayout".
enum KeyFunction : int {
    kFunctionNone = -1,
    kFunctionDefault = 0,
    kFunctionMouseButton = 1,
    kFunctionSwing = 2,
    kFunctionWheel = 3,
    kFunctionDpi = 4,
    kFunctionFire = 5,
    kFunctionKeyboardKey = 6,
    kFunctionMedia = 7,
    kFunctionSystem = 8,
    kFunctionMacro = 9,
    kFunctionGunKey = 10,
    kFunctionShortcut = 11,
};
inline constexpr int kKeyFunctionCount = 12;

// The play-mode choice that stands for "repeat a number of times" (0x71).
inline constexpr int kPlayModeRepeat = 4;
inline constexpr int kPlayModeCount = 5;
inline constexpr int kGunCount = 4;
// The modifier choices "key_ComBox_check_" 0..4: none, Ctrl, Shift, Alt, Win.
inline constexpr int kModifierChoices = 5;

// The choice list of a table function (1, 4, 7, 8, 11), in combo order.
std::span<const devices::NamedKeyCode> ChoiceTable(int function);
std::span<const devices::NamedKeyCode> ShortcutTable();

// What the panel shows. -1 selects nothing in a list.
struct KeyPanelChoice {
    int function = kFunctionNone;
    int choice = -1;          // position in the function's table (1, 4, 7, 8, 11)
    int direction = 0;        // swing and wheel: 0 or 1
    int count = 0;            // swing and wheel: bits 4..7; fire: p2
    int delay = 0;            // swing and wheel: bits 0..3
    int speed = 0;            // swing and wheel
    int interval = 0;         // fire: p1
    int modifier = -1;        // keyboard key: "key_ComBox_check_" choice
    std::string keyNameKey;   // keyboard key: name key of the captured key ("" = empty text)
    int macro = -1;           // macro position
    int playMode = -1;        // 0..3, or 4 for a repeat count
    bool repeatShown = false; // "keyset_macro_cycle_layout"
    int repeat = 0;           // "keyset_macro_cycle_edit"
    int gun = -1;
};

// Algorithm of showing: the choice for `action` (its default half being
// `defaults`). A keyboard code naming no key clears the stored current
// action to 20 00 00 through `current` (may be null).
KeyPanelChoice ShowKeyAction(const KeyAction& action, const KeyAction& defaults, size_t macroCount,
                             KeyAction* current = nullptr);

// What a function's page offers before anything is chosen in it: the first
// entry of its lists (the first macro, played once per press), a fire key
// of 80 ms and 2 shots as the mouse's own fire key, a swing or wheel in the
// first direction with count 1, delay 1 and speed 10. Empty for the
// functions whose page has nothing to choose from (default, keyboard key).
std::optional<KeyPanelChoice> FirstChoiceOf(int function, size_t macroCount);

// Algorithm of reading: the action the choice stands for. `current` is the
// stored current half (the captured key, the action kept when no macro is
// chosen); the result keeps its key index.
KeyAction ReadKeyChoice(const KeyPanelChoice& choice, const KeyAction& current, const KeyAction& defaults,
                        size_t macroCount);

// The modifier choice 1..4 of a modifier mask (left or right Ctrl, Shift,
// Alt, Win); 0 when the mask names none of the eight alone.
int ModifierChoiceOf(uint8_t mask);

// The keyboard-table entry (8 onwards: the keys, not the modifiers) whose
// code is 20 00 usage; null when there is none.
const devices::NamedKeyCode* KeyEntryOfUsage(uint8_t usage);

}  // namespace nx::panels
