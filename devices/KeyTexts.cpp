/*
 * Builds constant tables that pair device key codes (a type byte and two parameters) with language
 * keys, and turns a key code into display text. KeyFunctionText picks a table by the code's type
 * byte, finds the first matching entry and passes its name key through the caller's translator.
 * Keyboard codes fall back to joining the names of the modifier and key they combine. Macro codes
 * take their names from the caller's list. Some types give no text at all, and unknown types give
 * kNoFunctionText. Logical keys and buttons map to name keys through their default codes or a
 * fixed list.
 */
#include "devices/KeyTexts.h"

#include <array>

#include "devices/KeyboardKeyTable.h"

namespace nx::devices {
namespace {

// A plain keyboard key: type 0x20, no modifier, usage in param2; K(0x04, ...) gives {0x20, 0x00,
// 0x04}.
constexpr NamedKeyCode K(uint8_t usage, const char* name) { return {{0x20, 0x00, usage}, name}; }
// A consumer code with its 16-bit usage split low byte first: C(0x192, ...) gives {0x30, 0x92,
// 0x01}.
constexpr NamedKeyCode C(uint16_t usage, const char* name) {
    return {{0x30, uint8_t(usage & 0xFF), uint8_t(usage >> 8)}, name};
}

// clang-format off
constexpr NamedKeyCode kKeyboardTable[] = {
    {{0x20, 0x01, 0}, "keyboard_key_LCtrl"}, {{0x20, 0x02, 0}, "keyboard_key_LShift"},
    {{0x20, 0x04, 0}, "keyboard_key_LAlt"},  {{0x20, 0x08, 0}, "keyboard_key_LWin"},
    {{0x20, 0x10, 0}, "keyboard_key_RCtrl"}, {{0x20, 0x20, 0}, "keyboard_key_RShift"},
    {{0x20, 0x40, 0}, "keyboard_key_RAlt"},  {{0x20, 0x80, 0}, "keyboard_key_RWin"},
    K(0x04, "keyboard_key_A"), K(0x05, "keyboard_key_B"), K(0x06, "keyboard_key_C"), K(0x07, "keyboard_key_D"),
    K(0x08, "keyboard_key_E"), K(0x09, "keyboard_key_F"), K(0x0A, "keyboard_key_G"), K(0x0B, "keyboard_key_H"),
    K(0x0C, "keyboard_key_I"), K(0x0D, "keyboard_key_J"), K(0x0E, "keyboard_key_K"), K(0x0F, "keyboard_key_L"),
    K(0x10, "keyboard_key_M"), K(0x11, "keyboard_key_N"), K(0x12, "keyboard_key_O"), K(0x13, "keyboard_key_P"),
    K(0x14, "keyboard_key_Q"), K(0x15, "keyboard_key_R"), K(0x16, "keyboard_key_S"), K(0x17, "keyboard_key_T"),
    K(0x18, "keyboard_key_U"), K(0x19, "keyboard_key_V"), K(0x1A, "keyboard_key_W"), K(0x1B, "keyboard_key_X"),
    K(0x1C, "keyboard_key_Y"), K(0x1D, "keyboard_key_Z"),
    K(0x1E, "keyboard_key_1"), K(0x1F, "keyboard_key_2"), K(0x20, "keyboard_key_3"), K(0x21, "keyboard_key_4"),
    K(0x22, "keyboard_key_5"), K(0x23, "keyboard_key_6"), K(0x24, "keyboard_key_7"), K(0x25, "keyboard_key_8"),
    K(0x26, "keyboard_key_9"), K(0x27, "keyboard_key_0"),
    K(0x28, "keyboard_key_Enter"), K(0x29, "keyboard_key_Esc"), K(0x2A, "keyboard_key_BackSpace"),
    K(0x2B, "keyboard_key_Tab"), K(0x2C, "keyboard_key_Space"), K(0x2D, "keyboard_key_-"),
    K(0x2E, "keyboard_key_="), K(0x2F, "keyboard_key_["), K(0x30, "keyboard_key_]"),
    K(0x31, "keyboard_key_xiegang"), K(0x33, "keyboard_key_;"), K(0x34, "keyboard_key_'"),
    K(0x35, "keyboard_key_`"), K(0x36, "keyboard_key_<"), K(0x37, "keyboard_key_."), K(0x38, "keyboard_key_/"),
    K(0x39, "keyboard_key_Caplk"),
    K(0x3A, "keyboard_key_F1"), K(0x3B, "keyboard_key_F2"), K(0x3C, "keyboard_key_F3"), K(0x3D, "keyboard_key_F4"),
    K(0x3E, "keyboard_key_F5"), K(0x3F, "keyboard_key_F6"), K(0x40, "keyboard_key_F7"), K(0x41, "keyboard_key_F8"),
    K(0x42, "keyboard_key_F9"), K(0x43, "keyboard_key_F10"), K(0x44, "keyboard_key_F11"), K(0x45, "keyboard_key_F12"),
    K(0x46, "keyboard_key_Print Scr"), K(0x47, "keyboard_key_Scroll Lock"), K(0x48, "keyboard_key_Pause"),
    K(0x49, "keyboard_key_Insert"), K(0x4A, "keyboard_key_Home"), K(0x4B, "keyboard_key_Page Up"),
    K(0x4C, "keyboard_key_Delete"), K(0x4D, "keyboard_key_End"), K(0x4E, "keyboard_key_Page Down"),
    K(0x4F, "keyboard_key_Right"), K(0x50, "keyboard_key_Left"), K(0x51, "keyboard_key_Down"), K(0x52, "keyboard_key_Up"),
    K(0x53, "keyboard_key_Num Lock"), K(0x54, "keyboard_key_Num /"), K(0x55, "keyboard_key_Num *"),
    K(0x56, "keyboard_key_Num -"), K(0x57, "keyboard_key_Num +"), K(0x58, "keyboard_key_Num Enter"),
    K(0x59, "keyboard_key_Num 1"), K(0x5A, "keyboard_key_Num 2"), K(0x5B, "keyboard_key_Num 3"),
    K(0x5C, "keyboard_key_Num 4"), K(0x5D, "keyboard_key_Num 5"), K(0x5E, "keyboard_key_Num 6"),
    K(0x5F, "keyboard_key_Num 7"), K(0x60, "keyboard_key_Num 8"), K(0x61, "keyboard_key_Num 9"),
    K(0x62, "keyboard_key_Num 0"), K(0x63, "keyboard_key_Decimal"), K(0x65, "keyboard_key_App"),
    K(0x64, "keyboard_key_K45"), K(0x87, "keyboard_key_K56"), K(0x89, "keyboard_key_K14"),
    K(0x85, "keyboard_key_K107"), K(0x8B, "keyboard_key_K131"), K(0x8A, "keyboard_key_K132"),
    K(0x88, "keyboard_key_K133"), K(0x91, "keyboard_key_K150"), K(0x90, "keyboard_key_K151"),
    K(0x32, "keyboard_key_K42"),
    C(0x192, "keyboard_key_Launch App2"), C(0x223, "keyboard_key_Browaer Home"),
    C(0x0CD, "keyboard_key_Media Play Pause"), C(0x221, "keyboard_key_Browser Search"),
    C(0x18A, "keyboard_key_Launch Mail"), C(0x0E9, "keyboard_key_Volume Up"), C(0x0E2, "keyboard_key_Volume Mute"),
    C(0x0B7, "keyboard_key_Media Stop"), C(0x0EA, "keyboard_key_Volume Down"),
    C(0x22A, "keyboard_key_Browser Favorites"), C(0x225, "keyboard_key_Browser ForWard"),
    C(0x224, "keyboard_key_Browser Back"), C(0x0B6, "keyboard_key_Media Prev Track"),
    C(0x0B5, "keyboard_key_Media Next Track"), C(0x194, "keyboard_key_Computer"),
    C(0x227, "keyboard_key_Browser Refresh"), C(0x226, "wed_stop"), C(0x183, "keyboard_key_Launch Media Select"),
    {{0x40, 0x01, 0}, "keyboard_key_Power"}, {{0x40, 0x02, 0}, "keyboard_key_Sleep"},
    {{0x40, 0x04, 0}, "keyboard_key_Wakeup"},
    {{0xD0, 0xA2, 1}, "keyboard_key_M1"}, {{0xD0, 0xA2, 2}, "keyboard_key_M2"}, {{0xD0, 0xA2, 3}, "keyboard_key_M3"},
    {{0xD0, 0xA2, 4}, "keyboard_key_M4"}, {{0xD0, 0xA2, 5}, "keyboard_key_M5"},
    {{0xA0, 0x01, 0}, "keyboard_key_FN"}, {{0xA0, 0x1B, 0}, "keyboard_key_GM"}, {{0xA0, 0x11, 0}, "keyboard_key_COLOR"},
};
// Adding or removing an entry without changing kKeyboardTableEntries stops the build, so the
// declared count always matches this table.
static_assert(std::size(kKeyboardTable) == kKeyboardTableEntries);

// KeyFunctionText matches this table on param1 alone, so each button needs a distinct param1.
constexpr NamedKeyCode kButtonTable[] = {
    {{0x10, 0x01, 0}, "mouse_key_left"},    {{0x10, 0x04, 0}, "mouse_key_middle"},
    {{0x10, 0x02, 0}, "mouse_key_right"},   {{0x10, 0x10, 0}, "mouse_key_forward"},
    {{0x10, 0x08, 0}, "mouse_key_back"},
};
// Matched on param1 alone, like the button table.
constexpr NamedKeyCode kDpiTable[] = {
    {{0x13, 0x01, 0}, "mouse_key_DPI_add"}, {{0x13, 0x02, 0}, "mouse_key_DPI_sub"},
    {{0x13, 0x03, 0}, "mouse_key_DPI_loop"},
};
// Matched on both parameters. The codes repeat the keyboard table's consumer entries under the
// media names shown for type 0x30 codes.
constexpr NamedKeyCode kMediaTable[] = {
    C(0x183, "media_text"), C(0x0CD, "media_play"), C(0x0B7, "media_stop"), C(0x0B6, "media_prev"),
    C(0x0B5, "media_next"), C(0x0EA, "media_vol_sub"), C(0x0E9, "media_vol_add"), C(0x0E2, "media_mute"),
    C(0x223, "web_text"), C(0x227, "web_refresh"), C(0x226, "wed_stop"), C(0x224, "wed_back"),
    C(0x225, "wed_forward"), C(0x22A, "wed_favorite"), C(0x221, "web_search"), C(0x194, "media_mypc"),
    C(0x192, "media_calc"), C(0x18A, "media_mail"),
};
constexpr NamedKeyCode kSystemTable[] = {
    {{0x40, 0x01, 0}, "system_power"}, {{0x40, 0x02, 0}, "system_sleep"}, {{0x40, 0x04, 0}, "system_wake_up"},
};
// Searched three ways by KeyFunctionText: the first type 0x16 entry, an exact match for type 0x23,
// and type plus param1 for 0xA0 and 0xD0. The order of entries therefore decides which name wins.
constexpr NamedKeyCode kSpecialTable[] = {
    {{0x10, 0x01, 0}, "mouse_key_left"},       {{0x10, 0x02, 0}, "mouse_key_middle"},
    {{0x10, 0x04, 0}, "mouse_key_right"},      {{0x10, 0x10, 0}, "mouse_key_forward"},
    {{0x10, 0x08, 0}, "mouse_key_back"},       {{0x14, 0x50, 2}, "mouse_key_fire_key"},
    {{0x20, 0x00, 0}, "mouse_key_shortcut_key"}, {{0x20, 0x80, 0}, "win_key_text"},
    {{0xA0, 0x02, 0}, "mouse_key_smart_key"},  {{0xA0, 0x00, 0}, "close_text"},
    {{0x13, 0x03, 0}, "mouse_key_DPI_loop"},   {{0x13, 0x01, 0}, "mouse_key_DPI_add"},
    {{0x13, 0x02, 0}, "mouse_key_DPI_sub"},    {{0x16, 0x00, 0}, "mouse_key_DPI_shift"},
    {{0x23, 0x00, 0}, "show_window"},
};
// Matched on both parameters; param1 is the command's index.
constexpr NamedKeyCode kEditTable[] = {
    {{0x22, 0, 0}, "custem_cut"},  {{0x22, 1, 0}, "custem_copy"},       {{0x22, 2, 0}, "custem_paste"},
    {{0x22, 3, 0}, "custem_undo"}, {{0x22, 4, 0}, "custem_select_all"}, {{0x22, 5, 0}, "custem_find"},
    {{0x22, 6, 0}, "custem_new"},  {{0x22, 7, 0}, "custem_save"},       {{0x22, 8, 0}, "custem_open"},
};
// By logical button; they match the mouse's default codes.
constexpr const char* kMouseKeyNames[] = {
    "mouse_key_left",    "mouse_key_right",    "mouse_key_middle",  "mouse_key_forward",
    "mouse_key_back",    "mouse_key_DPI_add",  "mouse_key_DPI_sub", "mouse_key_DPI_loop",
    "keyboard_key_GM",   "mouse_key_M8_key",   "mouse_key_fire_key",
};
// clang-format on

template <typename Match>
const NamedKeyCode* FindFirst(std::span<const NamedKeyCode> table, Match match) {
    // A linear scan that stops at the first hit, so earlier entries shadow later ones with the
    // same match. The returned pointer is into static storage.
    for (const NamedKeyCode& entry : table)
        if (match(entry.code)) return &entry;
    // Also the result for an empty table.
    return nullptr;
}

std::optional<std::string> Named(const NamedKeyCode* entry, const TextTranslator& translate) {
    // No entry means no text, so the key keeps what it showed rather than getting a fallback.
    if (!entry) return std::nullopt;
    return translate(entry->nameKey);
}

// A keyboard code (type 0x00 or 0x20): the entry with its parameters, else
// the names of the modifier and key it combines.
std::optional<std::string> KeyboardCodeText(const KeyCode& code, const TextTranslator& translate) {
    // The whole keyboard table, including the consumer, system, M, FN, GM and COLOR entries.
    const auto table = KeyboardKeyTable();
    // The exact search ignores the type byte, so a type 0x00 code with the parameters of a table
    // entry gets that entry's name; {0x00, 0x01, 0} finds LCtrl.
    if (const NamedKeyCode* e = FindFirst(
            table, [&](const KeyCode& c) { return c.param1 == code.param1 && c.param2 == code.param2; }))
        return translate(e->nameKey);
    // No modifier and no key is shown as the key being off.
    if (code.param1 == 0 && code.param2 == 0) return translate("close_text");
    std::string text;
    bool any = false;
    // A zero parameter is "no modifier" or "no key": it matches nothing, or
    // a combination would list every key or every modifier.
    for (const NamedKeyCode& e : table) {
        // The combination is built only from entries of the code's own type.
        if (e.code.type != code.type) continue;
        // For example, {0x20, 0x02, 0x04} has no exact entry. LShift matches on param1 and A
        // matches on param2, so the text is "LShift+A" in translated form. Modifiers come first
        // because they lead the table.
        const bool modifier = code.param1 != 0 && e.code.param1 == code.param1;
        const bool key = code.param2 != 0 && e.code.param2 == code.param2;
        if (!modifier && !key) continue;
        if (any) text += '+';
        text += translate(e.nameKey);
        any = true;
    }
    // Neither parameter named an entry of this type.
    if (!any) return std::nullopt;
    return text;
}

}  // namespace

// Each span views a static array, so it stays valid for the whole run.
std::span<const NamedKeyCode> KeyboardKeyTable() { return kKeyboardTable; }
std::span<const NamedKeyCode> MouseButtonTable() { return kButtonTable; }
std::span<const NamedKeyCode> DpiTable() { return kDpiTable; }
std::span<const NamedKeyCode> MediaTable() { return kMediaTable; }
std::span<const NamedKeyCode> SystemTable() { return kSystemTable; }
std::span<const NamedKeyCode> SpecialCodeTable() { return kSpecialTable; }
std::span<const NamedKeyCode> EditCommandTable() { return kEditTable; }

std::optional<std::string> KeyFunctionText(const KeyCode& code, KeyTextDevice device,
                                           const std::vector<std::string>& macroNames,
                                           const TextTranslator& translate) {
    const bool keyboard = device == KeyTextDevice::kKeyboard;
    // The type byte is left out because the switch below has already chosen the table by type.
    auto sameParams = [&](const KeyCode& c) { return c.param1 == code.param1 && c.param2 == code.param2; };
    switch (code.type) {
        case 0x10:
            return Named(FindFirst(kButtonTable, [&](const KeyCode& c) { return c.param1 == code.param1; }), translate);
        // Bit 7 of param2 picks the direction: 0x81 gives right, 0x01 gives left.
        case 0x11: return translate(code.param2 & 0x80 ? "mouse_key_right_Swing" : "mouse_key_left_Swing");
        case 0x12: return translate(code.param2 & 0x80 ? "mouse_key_down_Swing" : "mouse_key_up_Swing");
        case 0x13:
            return Named(FindFirst(kDpiTable, [&](const KeyCode& c) { return c.param1 == code.param1; }), translate);
        // Every type 0x14 code has this one name, whatever its parameters.
        case 0x14: return translate("mouse_key_fire_key");
        case 0x16:
            // Every type 0x16 code gets the first 0x16 entry of the special table, the DPI shift
            // name, whatever its parameters.
            return Named(FindFirst(kSpecialTable, [](const KeyCode& c) { return c.type == 0x16; }), translate);
        case 0x00:
        case 0x20: return KeyboardCodeText(code, translate);
        case 0x22: return Named(FindFirst(kEditTable, sameParams), translate);
        // Type 0x23 needs all three bytes equal.
        case 0x23: return Named(FindFirst(kSpecialTable, [&](const KeyCode& c) { return c == code; }), translate);
        case 0x30: return Named(FindFirst(kMediaTable, sameParams), translate);
        case 0x40: return Named(FindFirst(kSystemTable, sameParams), translate);
        case 0x70:
        case 0x71:
            // param1 indexes the macro names; an index past the list gives no text. A found name
            // is returned untranslated.
            if (code.param1 >= macroNames.size()) return std::nullopt;
            return macroNames[code.param1];
        case 0x72:
            // Recoil patterns 1..4; past them the mouse has no name either.
            if (keyboard || code.param1 > 3) return std::string(kNoFunctionText);
            // param1 0 gives "gun_1_txt" and 3 gives "gun_4_txt".
            return translate("gun_" + std::to_string(code.param1 + 1) + "_txt");
        case 0xD0:
            // On a keyboard, 0xD0 codes fall through to the 0xA0 search.
            if (!keyboard) return std::string(kNoFunctionText);
            [[fallthrough]];
        case 0xA0: {
            // The special table is tried on type and param1. If that fails, an exact
            // keyboard-table entry is used. {0xA0, 0x02, 0} is the smart key. {0xA0, 0x01, 0} (FN)
            // and {0xD0, 0xA2, 3} (M3) are found only in the keyboard table.
            const NamedKeyCode* e = FindFirst(
                kSpecialTable, [&](const KeyCode& c) { return c.type == code.type && c.param1 == code.param1; });
            if (!e) e = FindFirst(kKeyboardTable, [&](const KeyCode& c) { return c == code; });
            return Named(e, translate);
        }
        case 0x15:
        case 0x21:
        case 0x50:
        case 0x60:
        case 0xB0:
        // These types give no text, so the key keeps its previous text.
        case 0xC0: return std::nullopt;
        default: return std::string(kNoFunctionText);
    }
}

std::string KeyboardKeyNameKey(size_t logicalKey) {
    // An index past the logical keys gives an empty name key.
    if (logicalKey >= kKeyboardLogicalKeys) return {};
    const KeyCode code = kKeyboardDefaultKeyCodes[logicalKey];
    // The first entry equal to the key's default code; the result is empty when that code has no
    // entry.
    for (const NamedKeyCode& e : kKeyboardTable)
        if (e.code == code) return e.nameKey;
    return {};
}

// kMouseKeyNames holds 11 names, so buttons 0..10 have names and any higher index gives an empty
// string.
std::string MouseKeyNameKey(size_t key) { return key < std::size(kMouseKeyNames) ? kMouseKeyNames[key] : std::string(); }

}  // namespace nx::devices
