/*
 * Finds the mouse's logical buttons in its key table and writes a profile's key assignments back
 * into it. BuildKeyIndexMap turns a table as read into a map from logical key to slot.
 * EncodeKeyTable then copies that table, renumbers the macro keys through RenumberMacroKeys and
 * overwrites only the mapped slots. UsedMacroIndexes gives the macro order that the renumbering
 * assumes, so the macro area has to be written in that same order.
 */
#include "devices/MouseKeyTable.h"

#include <algorithm>

namespace nx::devices {

KeyCode KeyCodeAt(const uint8_t* table, size_t slot) {
    const uint8_t* p = table + 3 * slot;
    return {p[0], p[1], p[2]};
}

KeyCode KeyCodeOf(const KeyAction& action) { return {action.type, action.param1, action.param2}; }

KeyIndexMap BuildKeyIndexMap(const uint8_t* table, size_t keySlots) {
    // The slot count is clamped to 170, the most whole 3-byte codes that fit in the 512-byte
    // mirror. Found slots therefore stay below 170 and never equal kNoKeySlot.
    keySlots = std::min(keySlots, kKeyTableMirrorSize / 3);
    KeyIndexMap map;
    for (size_t key = 0; key < keySlots; ++key) map[int(key)] = kNoKeySlot;
    for (size_t j = 0; j < kMouseDefaultKeyCodes.size(); ++j) {
        for (size_t slot = 0; slot < keySlots; ++slot) {
            // The first match wins: if two slots hold the same default code, the later one is
            // never mapped.
            if (KeyCodeAt(table, slot) == kMouseDefaultKeyCodes[j]) {
                map[int(j)] = int(slot);
                break;
            }
        }
    }
    return map;
}

std::vector<int> UsedMacroIndexes(const std::vector<KeyAssignment>& keys, size_t macroCount) {
    std::vector<int> used;
    for (const KeyAssignment& key : keys) {
        // Macro numbers at or past macroCount are left out here, as in RenumberMacroKeys, which
        // resets such keys to their defaults.
        if (!IsMacroKeyType(key.current.type) || key.current.param1 >= macroCount) continue;
        const int macro = key.current.param1;
        if (std::find(used.begin(), used.end(), macro) == used.end()) used.push_back(macro);
    }
    return used;
}

std::vector<KeyAssignment> RenumberMacroKeys(std::vector<KeyAssignment> keys, size_t macroCount) {
    std::vector<int> used;
    for (KeyAssignment& key : keys) {
        if (!IsMacroKeyType(key.current.type)) continue;
        if (key.current.param1 >= macroCount) {
            key.current = key.defaults;
            continue;
        }
        const int macro = key.current.param1;
        auto it = std::find(used.begin(), used.end(), macro);
        // Example: keys naming macros 5, 2 and 5 get the numbers 0, 1 and 0, the positions
        // UsedMacroIndexes lists for them.
        if (it == used.end()) it = used.insert(used.end(), macro);
        key.current.param1 = uint8_t(it - used.begin());
    }
    return keys;
}

std::vector<uint8_t> EncodeKeyTable(const uint8_t* mirror, size_t keySlots,
                                    const std::vector<KeyAssignment>& keys, const KeyIndexMap& map,
                                    size_t macroCount) {
    keySlots = std::min(keySlots, kKeyTableMirrorSize / 3);
    std::vector<uint8_t> table(mirror, mirror + 3 * keySlots);
    const std::vector<KeyAssignment> written = RenumberMacroKeys(keys, macroCount);
    for (size_t key = 0; key < written.size(); ++key) {
        const auto it = map.find(int(key));
        if (it == map.end() || it->second == kNoKeySlot) continue;
        // Slots outside the clamped table are skipped rather than written.
        if (it->second < 0 || size_t(it->second) >= keySlots) continue;
        const KeyCode code = KeyCodeOf(written[key].current);
        uint8_t* p = table.data() + 3 * size_t(it->second);
        p[0] = code.type;
        p[1] = code.param1;
        p[2] = code.param2;
    }
    return table;
}

bool ResetMissingMacroKeys(std::vector<KeyAssignment>& keys, size_t macroCount) {
    bool changed = false;
    for (KeyAssignment& key : keys) {
        if (IsMacroKeyType(key.current.type) && key.current.param1 >= macroCount) {
            key.current = key.defaults;
            changed = true;
        }
    }
    return changed;
}

}  // namespace nx::devices
