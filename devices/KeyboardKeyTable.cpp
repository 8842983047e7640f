/*
 * Builds the maps from the keyboard's logical keys to its key slots and LED positions, and the
 * byte tables sent to the device from them. The key-index map comes first, from the key table read
 * from the device; the LED map, the key-table encoder and the colour table all build on it or on
 * the LED map derived from it. Any logical key without a match keeps kKeyboardNone in every map,
 * and each later step skips it.
 */
#include "devices/KeyboardKeyTable.h"

#include <algorithm>
#include <cstring>

#include "devices/LightingEngine.h"

namespace nx::devices {

KeyboardKeyMap EmptyKeyboardKeyMap() {
    KeyboardKeyMap map;
    map.fill(kKeyboardNone);
    return map;
}

KeyboardKeyMap BuildKeyboardKeyIndexMap(const uint8_t* table, size_t keySlots) {
    // The mirror holds three bytes per slot, so slots past kMirrorSize / 3 cannot be read from it.
    keySlots = std::min(keySlots, kKeyboardMirrorSize / 3);
    KeyboardKeyMap map = EmptyKeyboardKeyMap();
    for (size_t key = 0; key < kKeyboardLogicalKeys; ++key) {
        for (size_t slot = 0; slot < keySlots; ++slot) {
            // The break keeps the first matching slot: if slots 4 and 9 both hold a key's code,
            // the key maps to slot 4 and slot 9 stays unused.
            if (KeyCodeAt(table, slot) == kKeyboardDefaultKeyCodes[key]) {
                map[key] = uint8_t(slot);
                break;
            }
        }
    }
    return map;
}

KeyboardKeyMap BuildKeyboardLedIndexMap(const KeyboardKeyMap& keyIndexMap, const uint8_t* ledMap,
                                        size_t keySlots) {
    KeyboardKeyMap map = EmptyKeyboardKeyMap();
    for (size_t key = 0; key < kKeyboardLogicalKeys; ++key) {
        const uint8_t slot = keyIndexMap[key];
        // A slot the key-index map recorded under a larger keySlots is not looked up in ledMap,
        // whose length is keySlots.
        if (slot != kKeyboardNone && slot < keySlots) map[key] = ledMap[slot];
    }
    return map;
}

std::vector<uint8_t> EncodeKeyboardKeyTable(const uint8_t* mirror, size_t keySlots,
                                            const std::vector<KeyAssignment>& keys,
                                            const KeyboardKeyMap& keyIndexMap, size_t macroCount) {
    KeyIndexMap map;
    // Copies the fixed array into the map type the shared encoder takes, indexed by int.
    for (size_t key = 0; key < kKeyboardLogicalKeys; ++key) map[int(key)] = keyIndexMap[key];
    // Slots of kKeyboardNone lie past every table and are skipped there.
    return EncodeKeyTable(mirror, keySlots, keys, map, macroCount);
}

namespace {

// These overloads let the one colour template read both word types; channel 0 is red, 1 green, any
// other value blue.
uint8_t ByteOf(const LedWord& w, size_t c) { return c == 0 ? w.r : c == 1 ? w.g : w.b; }
uint8_t AlphaOf(const LedWord& w) { return w.a; }
uint8_t ByteOf(const RgbaColor& w, size_t c) { return c == 0 ? w.red : c == 1 ? w.green : w.blue; }
uint8_t AlphaOf(const RgbaColor& w) { return w.alpha; }

}  // namespace

template <typename Word>
size_t BuildKeyboardColourTable(const Word* words, size_t count, const KeyboardKeyMap& ledIndexMap,
                                size_t keySlots, bool scaled, uint8_t (&table)[kKeyboardMirrorSize]) {
    // Zeroing first leaves every position that no logical key writes as black in the bytes sent.
    std::memset(table, 0, sizeof table);
    const size_t n = std::min(count, kKeyboardLogicalKeys);
    for (size_t key = 0; key < n; ++key) {
        const uint8_t position = ledIndexMap[key];
        // kKeyboardNone is skipped by name; any other position is skipped when its three bytes
        // would not fit in the buffer.
        if (position == kKeyboardNone || 3 * size_t(position) + 3 > sizeof table) continue;
        for (size_t c = 0; c < 3; ++c) {
            const uint8_t v = ByteOf(words[key], c);
            table[3 * size_t(position) + c] = scaled ? Scale(v, AlphaOf(words[key])) : v;
        }
    }
    // The length sent is 3 x keySlots, capped at the buffer size, so positions written beyond it
    // are never sent.
    return std::min(3 * keySlots, sizeof table);
}

// Explicit instantiations for the two word types, since the template's body is only in this file.
template size_t BuildKeyboardColourTable<LedWord>(const LedWord*, size_t, const KeyboardKeyMap&, size_t, bool,
                                                  uint8_t (&)[kKeyboardMirrorSize]);
template size_t BuildKeyboardColourTable<RgbaColor>(const RgbaColor*, size_t, const KeyboardKeyMap&, size_t,
                                                    bool, uint8_t (&)[kKeyboardMirrorSize]);

}  // namespace nx::devices
