// The keyboard's key table and key-to-LED map as the program uses them. The
// keyboard numbers its keys 0..169 (logical keys): the index of a key's
// button and LED on the picture, in the profile's key list and in the
// lighting tables. A fixed table gives each logical key its default code;
// the device's key slots are matched to logical keys by that code, and the
// LED map then gives each matched key its LED position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/MouseKeyTable.h"
#include "profiles/ProfileRecords.h"
#include "protocol/DefaultKeyCodes.h"
#include "protocol/KeyboardMemoryLayout.h"

namespace nx::devices {

inline constexpr size_t kKeyboardLogicalKeys = protocol::kKeyboardLogicalKeys;
// The keys that have a default code of their own; keys from here on have the
// code 00 00 00 (no key) and match only a slot that holds that code.
inline constexpr size_t kKeyboardCodedKeys = protocol::kKeyboardCodedKeys;
// A logical key without a slot, or without an LED position.
inline constexpr uint8_t kKeyboardNone = 255;
inline constexpr size_t kKeyboardMirrorSize = protocol::KeyboardKeyTableLayout::kMirrorSize;

// Default codes of logical keys 0..169.
using protocol::kKeyboardDefaultKeyCodes;

// Logical key -> key slot (or LED position); kKeyboardNone when there is none.
using KeyboardKeyMap = std::array<uint8_t, kKeyboardLogicalKeys>;

KeyboardKeyMap EmptyKeyboardKeyMap();

// For each logical key, the first slot s < keySlots whose code equals the
// key's default code. keySlots is at most 170.
KeyboardKeyMap BuildKeyboardKeyIndexMap(const uint8_t* table, size_t keySlots);

// For each mapped logical key: ledMap[its slot].
KeyboardKeyMap BuildKeyboardLedIndexMap(const KeyboardKeyMap& keyIndexMap, const uint8_t* ledMap,
                                        size_t keySlots);

// The 3 x K bytes to write: the table as read, with the code of every logical
// key that has a slot replaced by its assignment (macro keys renumbered as
// for the mouse). Keys without a slot are left out.
std::vector<uint8_t> EncodeKeyboardKeyTable(const uint8_t* mirror, size_t keySlots,
                                            const std::vector<KeyAssignment>& keys,
                                            const KeyboardKeyMap& keyIndexMap, size_t macroCount);

// The custom colour table of the LED words: 3 bytes R, G, B at 3 x the LED
// position of every logical key that has one (positions past the buffer are
// skipped). scaled: R, G, B x A / 256; otherwise the bytes as they are.
// Returns the length to send, 3 x keySlots.
template <typename Word>
size_t BuildKeyboardColourTable(const Word* words, size_t count, const KeyboardKeyMap& ledIndexMap,
                                size_t keySlots, bool scaled, uint8_t (&table)[kKeyboardMirrorSize]);

}  // namespace nx::devices
