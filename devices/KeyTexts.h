// What a key does, as text: the names of key codes through the code tables
// and their name keys, for the key tooltips of the mouse and keyboard
// pictures and the mouse's key list. Name keys are language keys; the
// caller's translator turns them into display text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/MouseKeyTable.h"

namespace nx::devices {

// A code of a table with the language key of its name.
struct NamedKeyCode {
    KeyCode code;
    const char* nameKey;
};

// The keyboard key table: 8 modifiers, 106 keys, 18 consumer codes, 3 system
// codes, M1..M5, FN, GM and COLOR.
inline constexpr size_t kKeyboardTableEntries = 143;
std::span<const NamedKeyCode> KeyboardKeyTable();
// The other tables the texts use, in their choice order.
std::span<const NamedKeyCode> MouseButtonTable();
std::span<const NamedKeyCode> DpiTable();
std::span<const NamedKeyCode> MediaTable();
std::span<const NamedKeyCode> SystemTable();
std::span<const NamedKeyCode> SpecialCodeTable();
std::span<const NamedKeyCode> EditCommandTable();

enum class KeyTextDevice { kMouse, kKeyboard };

// Language key -> display text.
using TextTranslator = std::function<std::string(const std::string& nameKey)>;

// The text of what a key with this code does; none when the code gives no
// text (the key keeps what it showed). macroNames: the macro library's names
// in order, shown as they are.
std::optional<std::string> KeyFunctionText(const KeyCode& code, KeyTextDevice device,
                                           const std::vector<std::string>& macroNames,
                                           const TextTranslator& translate);

// The name keys of the keys themselves: a keyboard's logical key by the table
// entry of its default code (empty when there is none), a mouse's logical
// button 0..10 (empty beyond).
std::string KeyboardKeyNameKey(size_t logicalKey);
std::string MouseKeyNameKey(size_t key);

// The text shown for codes that have no function name (left untranslated).
inline constexpr const char* kNoFunctionText = "\xE5\x85\xB3\xE9\x97\xAD";  // 关闭

}  // namespace nx::devices
