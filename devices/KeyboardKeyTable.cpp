#include "devices/KeyboardKeyTable.h"

#include <algorithm>
#include <cstring>

#include "devices/LightingEngine.h"

namespace nx::devices {

// clang-format off
const std::array<KeyCode, kKeyboardLogicalKeys> kKeyboardDefaultKeyCodes = [] {
    static constexpr uint8_t kCodes[kKeyboardCodedKeys][3] = {
        {0x20,0,0x29},{0x20,0,0x3A},{0x20,0,0x3B},{0x20,0,0x3C},{0x20,0,0x3D},{0x20,0,0x3E},{0x20,0,0x3F},{0x20,0,0x40},
        {0x20,0,0x41},{0x20,0,0x42},{0x20,0,0x43},{0x20,0,0x44},{0x20,0,0x45},{0x20,0,0x46},{0x20,0,0x47},{0x20,0,0x48},
        {0xA0,0x1B,0},{0xA0,0x24,0},{0x20,0,0},{0x20,0,0},{0x20,0,0},{0x20,0,0x35},{0x20,0,0x1E},{0x20,0,0x1F},
        {0x20,0,0x20},{0x20,0,0x21},{0x20,0,0x22},{0x20,0,0x23},{0x20,0,0x24},{0x20,0,0x25},{0x20,0,0x26},{0x20,0,0x27},
        {0x20,0,0x2D},{0x20,0,0x2E},{0x20,0,0x2A},{0x20,0,0x49},{0x20,0,0x4A},{0x20,0,0x4B},{0x20,0,0x53},{0x20,0,0x54},
        {0x20,0,0x55},{0x20,0,0x56},{0x20,0,0x2B},{0x20,0,0x14},{0x20,0,0x1A},{0x20,0,0x08},{0x20,0,0x15},{0x20,0,0x17},
        {0x20,0,0x1C},{0x20,0,0x18},{0x20,0,0x0C},{0x20,0,0x12},{0x20,0,0x13},{0x20,0,0x2F},{0x20,0,0x30},{0x20,0,0x31},
        {0x20,0,0x4C},{0x20,0,0x4D},{0x20,0,0x4E},{0x20,0,0x5F},{0x20,0,0x60},{0x20,0,0x61},{0x20,0,0x32},{0x20,0,0x39},
        {0x20,0,0x04},{0x20,0,0x16},{0x20,0,0x07},{0x20,0,0x09},{0x20,0,0x0A},{0x20,0,0x0B},{0x20,0,0x0D},{0x20,0,0x0E},
        {0x20,0,0x0F},{0x20,0,0x33},{0x20,0,0x34},{0x20,0,0x28},{0x20,0,0x5C},{0x20,0,0x5D},{0x20,0,0x5E},{0x20,0,0x8A},
        {0x20,0,0x8B},{0x20,0,0x90},{0x20,0,0x91},{0x20,0,0x88},{0x20,0x02,0},{0x20,0,0x1D},{0x20,0,0x1B},{0x20,0,0x06},
        {0x20,0,0x19},{0x20,0,0x05},{0x20,0,0x11},{0x20,0,0x10},{0x20,0,0x36},{0x20,0,0x37},{0x20,0,0x38},{0x20,0x20,0},
        {0x20,0,0x52},{0x20,0,0x59},{0x20,0,0x5A},{0x20,0,0x5B},{0x20,0,0x87},{0x20,0,0x89},{0x20,0,0x64},{0x20,0,0x85},
        {0x20,0,0},{0x20,0x01,0},{0x20,0x08,0},{0x20,0x04,0},{0x20,0,0x2C},{0x20,0x40,0},{0xA0,0x01,0},{0xA0,0x11,0},
        {0x20,0x10,0},{0x20,0,0x50},{0x20,0,0x51},{0x20,0,0x4F},{0x20,0,0x62},{0x20,0,0x63},{0x20,0,0x58},{0x20,0,0x57},
        {0xD0,0xA2,0x01},{0xD0,0xA2,0x02},{0xD0,0xA2,0x03},{0xD0,0xA2,0x04},{0xD0,0xA2,0x05},{0x20,0x80,0},
    };
    std::array<KeyCode, kKeyboardLogicalKeys> codes{};
    for (size_t i = 0; i < kKeyboardCodedKeys; ++i) codes[i] = {kCodes[i][0], kCodes[i][1], kCodes[i][2]};
    return codes;
}();
// clang-format on

KeyboardKeyMap EmptyKeyboardKeyMap() {
    KeyboardKeyMap map;
    map.fill(kKeyboardNone);
    return map;
}

KeyboardKeyMap BuildKeyboardKeyIndexMap(const uint8_t* table, size_t keySlots) {
    keySlots = std::min(keySlots, kKeyboardMirrorSize / 3);
    KeyboardKeyMap map = EmptyKeyboardKeyMap();
    for (size_t key = 0; key < kKeyboardLogicalKeys; ++key) {
        for (size_t slot = 0; slot < keySlots; ++slot) {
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
        if (slot != kKeyboardNone && slot < keySlots) map[key] = ledMap[slot];
    }
    return map;
}

std::vector<uint8_t> EncodeKeyboardKeyTable(const uint8_t* mirror, size_t keySlots,
                                            const std::vector<KeyAssignment>& keys,
                                            const KeyboardKeyMap& keyIndexMap, size_t macroCount) {
    KeyIndexMap map;
    for (size_t key = 0; key < kKeyboardLogicalKeys; ++key) map[int(key)] = keyIndexMap[key];
    // Slots of kKeyboardNone lie past every table and are skipped there.
    return EncodeKeyTable(mirror, keySlots, keys, map, macroCount);
}

namespace {

uint8_t ByteOf(const LedWord& w, size_t c) { return c == 0 ? w.r : c == 1 ? w.g : w.b; }
uint8_t AlphaOf(const LedWord& w) { return w.a; }
uint8_t ByteOf(const RgbaColor& w, size_t c) { return c == 0 ? w.red : c == 1 ? w.green : w.blue; }
uint8_t AlphaOf(const RgbaColor& w) { return w.alpha; }

}  // namespace

template <typename Word>
size_t BuildKeyboardColourTable(const Word* words, size_t count, const KeyboardKeyMap& ledIndexMap,
                                size_t keySlots, bool scaled, uint8_t (&table)[kKeyboardMirrorSize]) {
    std::memset(table, 0, sizeof table);
    const size_t n = std::min(count, kKeyboardLogicalKeys);
    for (size_t key = 0; key < n; ++key) {
        const uint8_t position = ledIndexMap[key];
        if (position == kKeyboardNone || 3 * size_t(position) + 3 > sizeof table) continue;
        for (size_t c = 0; c < 3; ++c) {
            const uint8_t v = ByteOf(words[key], c);
            table[3 * size_t(position) + c] = scaled ? Scale(v, AlphaOf(words[key])) : v;
        }
    }
    return std::min(3 * keySlots, sizeof table);
}

template size_t BuildKeyboardColourTable<LedWord>(const LedWord*, size_t, const KeyboardKeyMap&, size_t, bool,
                                                  uint8_t (&)[kKeyboardMirrorSize]);
template size_t BuildKeyboardColourTable<RgbaColor>(const RgbaColor*, size_t, const KeyboardKeyMap&, size_t,
                                                    bool, uint8_t (&)[kKeyboardMirrorSize]);

}  // namespace nx::devices
