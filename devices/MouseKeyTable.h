// The mouse's key table: one 3-byte key code (type, parameter 1, parameter 2)
// per key slot, 3 x K bytes. The program finds its eleven logical buttons in
// the table by their default codes, and writes the profile's assignments
// into the slots found, with the macro keys renumbered to the device's
// macro order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "profiles/ProfileRecords.h"
#include "protocol/DefaultKeyCodes.h"

namespace nx::devices {

using protocol::KeyCode;

// Default codes of logical buttons 0..10.
using protocol::kMouseDefaultKeyCodes;

// The key-slot value of a logical key that has no slot.
inline constexpr int kNoKeySlot = 170;
inline constexpr size_t kKeyTableMirrorSize = 512;

// Logical key -> device key slot. Keys 0..K-1 are present; kNoKeySlot when
// the table holds no slot for them.
using KeyIndexMap = std::map<int, int>;

KeyCode KeyCodeAt(const uint8_t* table, size_t slot);
KeyCode KeyCodeOf(const KeyAction& action);

// Every logical key 0..K-1 without a slot, then each logical button j = 0..10
// at the first slot holding its default code.
KeyIndexMap BuildKeyIndexMap(const uint8_t* table, size_t keySlots);

// The macros the keys use, in the device's macro order: walking the keys in
// list order, each macro key (type 0x70 or 0x71) whose macro number is below
// macroCount adds its number the first time it is seen.
std::vector<int> UsedMacroIndexes(const std::vector<KeyAssignment>& keys, size_t macroCount);

// The key list as it is written: a macro key's number becomes the position
// of its macro in UsedMacroIndexes; a macro key naming a macro that does not
// exist (number >= macroCount) takes its default assignment.
std::vector<KeyAssignment> RenumberMacroKeys(std::vector<KeyAssignment> keys, size_t macroCount);

// The 3 x K bytes to write: the table as read (mirror), with the code of
// every logical key that has a slot replaced by its renumbered assignment.
std::vector<uint8_t> EncodeKeyTable(const uint8_t* mirror, size_t keySlots,
                                    const std::vector<KeyAssignment>& keys, const KeyIndexMap& map,
                                    size_t macroCount);

// After the macro library shrank to macroCount macros: macro keys naming a
// macro that no longer exists take their default assignment. Returns whether
// any key changed.
bool ResetMissingMacroKeys(std::vector<KeyAssignment>& keys, size_t macroCount);

}  // namespace nx::devices
