/*
 * Converts between a key's stored action (a type byte and two parameter bytes) and the
 * KeyPanelChoice the key panel shows, with no widgets involved. ShowKeyAction decodes an action
 * into a function number plus list positions or field values, using the device choice tables and
 * the keyboard table. ReadKeyChoice encodes a choice back onto a copy of the current action, and
 * FirstChoiceOf supplies the values a page opens on. The functions share only constant tables, so
 * they can be called in any order; positions in ChoiceTable are the positions the panel's combos
 * are filled in.
 */
#include "panels/KeyPanelModel.h"

#include <algorithm>

namespace nx::panels {
namespace {

using devices::KeyCode;
using devices::NamedKeyCode;

// Ctrl + a key: open, new, undo, save, copy, cut, paste, find, select all,
// zoom out, zoom in.
constexpr NamedKeyCode kShortcutTable[] = {
    {{0x20, 0x01, 0x12}, "custem_open"},       {{0x20, 0x01, 0x11}, "custem_new"},
    {{0x20, 0x01, 0x1D}, "custem_undo"},       {{0x20, 0x01, 0x16}, "custem_save"},
    {{0x20, 0x01, 0x06}, "custem_copy"},       {{0x20, 0x01, 0x1B}, "custem_cut"},
    {{0x20, 0x01, 0x19}, "custem_paste"},      {{0x20, 0x01, 0x09}, "custem_find"},
    {{0x20, 0x01, 0x04}, "custem_select_all"}, {{0x20, 0x01, 0x2D}, "keyset_zoom_out_text"},
    {{0x20, 0x01, 0x2E}, "keyset_zoom_in_text"},
};

// The first eight keyboard-table entries are the modifiers: ModifierChoiceOf searches only them
// and indexes them without a size check, so the table must hold at least eight; KeyEntryOfUsage
// starts after them.
constexpr size_t kModifierEntries = 8;

// Linear search that compares only the two parameter bytes, not the type; the first match wins and
// -1 means the list shows no selection.
int Position(std::span<const NamedKeyCode> table, uint8_t p1, uint8_t p2) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].code.param1 == p1 && table[i].code.param2 == p2) return int(i);
    return -1;
}

// Copies every field of base (the key index among them) and replaces only the three code bytes, so
// a rewritten action stays bound to its key.
KeyAction WithCode(const KeyAction& base, uint8_t type, uint8_t p1, uint8_t p2) {
    KeyAction a = base;
    a.type = type;
    a.param1 = p1;
    a.param2 = p2;
    return a;
}

// Only the code bytes count; other fields such as the key index are ignored.
bool SameCode(const KeyAction& a, const KeyAction& b) {
    return a.type == b.type && a.param1 == b.param1 && a.param2 == b.param2;
}

}  // namespace

// Exposed so the panel fills its shortcut combo in the same order Position and ReadKeyChoice use.
std::span<const NamedKeyCode> ShortcutTable() { return kShortcutTable; }

// Functions without a list get an empty span, which makes ReadKeyChoice's bounds check keep the
// current action.
std::span<const NamedKeyCode> ChoiceTable(int function) {
    switch (function) {
        case kFunctionMouseButton: return devices::MouseButtonTable();
        case kFunctionDpi: return devices::DpiTable();
        case kFunctionMedia: return devices::MediaTable();
        case kFunctionSystem: return devices::SystemTable();
        case kFunctionShortcut: return kShortcutTable;
        default: return {};
    }
}

// Worked example of the formula: position 5 gives 6 % 5 + 6 / 5 = 1 + 1 = 2, the same choice as
// position 1; positions 0..3 and 4..7 both map onto 1..4.
int ModifierChoiceOf(uint8_t mask) {
    const auto table = devices::KeyboardKeyTable();
    for (size_t position = 0; position < kModifierEntries; ++position) {
        if (table[position].code.param1 != mask) continue;
        // LCtrl and RCtrl -> 1, LShift and RShift -> 2, LAlt and RAlt -> 3,
        // LWin and RWin -> 4.
        return int((position + 1) % 5 + (position + 1) / 5);
    }
    return 0;
}

// Matches type 0x20, a zero modifier byte and the usage; the pointer refers into the static table
// and stays valid.
const NamedKeyCode* KeyEntryOfUsage(uint8_t usage) {
    const auto table = devices::KeyboardKeyTable();
    for (size_t i = kModifierEntries; i < table.size(); ++i) {
        const KeyCode& c = table[i].code;
        if (c.type == 0x20 && c.param1 == 0 && c.param2 == usage) return &table[i];
    }
    return nullptr;
}

KeyPanelChoice ShowKeyAction(const KeyAction& action, const KeyAction& defaults, size_t macroCount,
                             KeyAction* current) {
    KeyPanelChoice c;
    // Checked first, so an action equal to the key's default shows as Default whatever its type.
    if (SameCode(action, defaults)) {
        c.function = kFunctionDefault;
        return c;
    }
    const uint8_t p1 = action.param1, p2 = action.param2;
    switch (action.type) {
        case 0x10:
            c.function = kFunctionMouseButton;
            c.choice = Position(devices::MouseButtonTable(), p1, p2);
            break;
        // Bits 4..7 of p1 are the count and bits 0..3 the delay; bit 7 of p2 is the direction.
        // With direction 1 a wheel stores 128 minus the speed, so p2 0x8A shows speed 10 for a
        // swing and 118 for a wheel; ReadKeyChoice applies the same rule, so shown values read
        // back to the same byte.
        case 0x11:
        case 0x12:
            c.function = action.type == 0x11 ? kFunctionSwing : kFunctionWheel;
            c.count = p1 >> 4;
            c.delay = p1 & 0x0F;
            c.direction = (p2 & 0x80) ? 1 : 0;
            if (!(p2 & 0x80))
                c.speed = p2;
            else
                c.speed = action.type == 0x11 ? (p2 & 0x7F) : 128 - (p2 & 0x7F);
            break;
        case 0x13:
            c.function = kFunctionDpi;
            c.choice = Position(devices::DpiTable(), p1, p2);
            break;
        case 0x14:
            c.function = kFunctionFire;
            c.interval = p1;
            c.count = p2;
            break;
        case 0x20:
            if (p1 > 128) {
                c.function = kFunctionShortcut;
                c.choice = Position(kShortcutTable, p1, p2);
                break;
            }
            c.function = kFunctionKeyboardKey;
            // A zero modifier byte with a known usage shows as that key with modifier choice 0.
            if (p1 == 0) {
                if (const NamedKeyCode* e = KeyEntryOfUsage(p2)) {
                    c.keyNameKey = e->nameKey;
                    c.modifier = 0;
                } else {
                    // A code that names no key: nothing chosen, nothing kept.
                    c.modifier = -1;
                    if (current) *current = WithCode(*current, 0x20, 0, 0);
                }
            } else {
                // A non-zero modifier byte shows the choice it maps to (0 if it names none of the
                // eight) and the key name only when the usage is known; otherwise the key text
                // stays empty.
                c.modifier = ModifierChoiceOf(p1);
                if (const NamedKeyCode* e = KeyEntryOfUsage(p2)) c.keyNameKey = e->nameKey;
            }
            break;
        case 0x30:
            c.function = kFunctionMedia;
            c.choice = Position(devices::MediaTable(), p1, p2);
            break;
        case 0x40:
            c.function = kFunctionSystem;
            c.choice = Position(devices::SystemTable(), p1, p2);
            break;
        case 0x70:
            c.function = kFunctionMacro;
            // A macro index beyond the library leaves macro and play mode at -1, so neither list
            // selects anything; play modes 4 and above show none, since 4 is reserved for type
            // 0x71.
            if (p1 < macroCount) {
                c.macro = p1;
                c.playMode = p2 < kPlayModeRepeat ? p2 : -1;
            }
            break;
        case 0x71:
            c.function = kFunctionMacro;
            c.playMode = kPlayModeRepeat;
            c.repeat = p2;
            // The repeat count is shown even without a valid macro, but its row only appears when
            // the macro exists.
            if (p1 < macroCount) {
                c.macro = p1;
                c.repeatShown = true;
            }
            break;
        case 0x72:
            c.function = kFunctionGunKey;
            c.gun = p1 < kGunCount ? p1 : -1;
            break;
        case 0xB0: c.function = kFunctionShortcut; break;
        default: c.function = kFunctionNone; break;
    }
    return c;
}

// Table functions start on their first entry, whether or not that table has one; ShowChoice's
// Select turns an out-of-range position into no selection.
std::optional<KeyPanelChoice> FirstChoiceOf(int function, size_t macroCount) {
    KeyPanelChoice c;
    c.function = function;
    switch (function) {
        case kFunctionMouseButton:
        case kFunctionDpi:
        case kFunctionMedia:
        case kFunctionSystem:
        case kFunctionShortcut:
            c.choice = 0;
            return c;
        case kFunctionFire:
            c.interval = 80;
            c.count = 2;
            return c;
        case kFunctionMacro:
            // Without a macro there is nothing to play: both lists stay empty.
            if (macroCount > 0) {
                c.macro = 0;
                c.playMode = 0;
            }
            return c;
        case kFunctionGunKey:
            c.gun = 0;
            return c;
        case kFunctionSwing:
        case kFunctionWheel:
            // The first direction, one movement at a time, slow.
            c.direction = 0;
            c.count = 1;
            c.delay = 1;
            c.speed = 10;
            return c;
        default: return std::nullopt;
    }
}

// Starts from current so every field outside the code bytes survives, and returns current
// unchanged whenever the choice names nothing.
KeyAction ReadKeyChoice(const KeyPanelChoice& c, const KeyAction& current, const KeyAction& defaults,
                        size_t macroCount) {
    KeyAction result = current;
    switch (c.function) {
        case kFunctionMouseButton:
        case kFunctionDpi:
        case kFunctionMedia:
        case kFunctionSystem:
        case kFunctionShortcut: {
            const auto table = ChoiceTable(c.function);
            // Nothing chosen in the list: the key keeps what it does.
            if (c.choice < 0 || size_t(c.choice) >= table.size()) return result;
            const KeyCode& code = table[size_t(c.choice)].code;
            return WithCode(current, code.type, code.param1, code.param2);
        }
        case kFunctionSwing:
        case kFunctionWheel: {
            // Each field is cut to four bits: count 3 and delay 5 give 0x35, and count 17 wraps to
            // 1.
            const uint8_t p1 = uint8_t((c.count & 0x0F) << 4 | (c.delay & 0x0F));
            uint8_t p2;
            if (c.direction == 1)
                p2 = uint8_t((c.function == kFunctionSwing ? c.speed : 128 - c.speed) | 0x80);
            else
                p2 = uint8_t(c.speed & 0x7F);
            return WithCode(current, c.function == kFunctionSwing ? 0x11 : 0x12, p1, p2);
        }
        case kFunctionFire: return WithCode(current, 0x14, uint8_t(c.interval), uint8_t(c.count));
        case kFunctionKeyboardKey: {
            // Modifier choices 1..4 become bits 0x01, 0x02, 0x04 and 0x08; 0 and -1 give no
            // modifier.
            const uint8_t p1 = c.modifier >= 1 && c.modifier <= 4 ? uint8_t(1u << (c.modifier - 1)) : 0;
            // The usage is not in the choice: it comes from current, where SetCapturedKey put it,
            // and is kept only while a key name is shown.
            const uint8_t p2 = c.keyNameKey.empty() ? 0 : current.param2;
            return WithCode(current, 0x20, p1, p2);
        }
        case kFunctionMacro:
            // No macro chosen or none in the library: the key keeps what it does.
            if (macroCount == 0 || c.macro < 0 || size_t(c.macro) >= macroCount) return result;
            if (c.playMode == kPlayModeRepeat) return WithCode(current, 0x71, uint8_t(c.macro), uint8_t(c.repeat));
            // A play mode of -1 is written as 0, the first mode.
            return WithCode(current, 0x70, uint8_t(c.macro), uint8_t(std::max(c.playMode, 0)));
        // No gun chosen is written as gun 0.
        case kFunctionGunKey: return WithCode(current, 0x72, uint8_t(std::max(c.gun, 0)), 0);
        case kFunctionDefault:
        default: return WithCode(current, defaults.type, defaults.param1, defaults.param2);
    }
}

}  // namespace nx::panels
