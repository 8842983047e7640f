// Where the keyboard's logical keys sit, as the lighting effects walk them:
// 23 columns of 6 rows, 12 rings around key 51, the snake and fill orders,
// and the smaller tables of single effects (a second column table with start
// levels, the rain rows, the show's key sequence and pairs, the sparkle's key
// list) and the pulse curve. kNoKey marks an empty place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "devices/LightTables.h"

namespace nx::devices {

inline constexpr uint8_t kNoKey = 170;
inline constexpr uint8_t kNoKeyCell = 255;  // empty place of the second column table
inline constexpr size_t kKeyboardColumns = 23;
inline constexpr size_t kKeyboardRows = 6;

// clang-format off
// Column c, rows 0..5 from the top.
inline constexpr std::array<std::array<uint8_t, kKeyboardRows>, kKeyboardColumns> kKeyColumns = {{
    {kNoKey, 120, 121, 122, 123, 124}, {kNoKey, 21, 42, 63, 84, 105}, {0, 22, 43, 64, 102, 106},
    {1, 23, 44, 65, 85, 20},           {2, 24, 45, 66, 86, 107},      {3, 25, 46, 67, 87, 126},
    {4, 26, 47, 68, 88, 127},          {18, 27, 48, 69, 89, 108},     {5, 28, 49, 70, 90, 128},
    {6, 29, 50, 71, 91, 129},          {7, 30, 51, 72, 92, 109},      {8, 31, 52, 73, 93, 125},
    {9, 32, 53, 74, 94, 110},          {10, 33, 54, 62, 100, 111},    {11, 34, 55, 16, 19, 130},
    {12, 101, 75, 79, 95, 112},        {13, 35, 56, 82, 80, 113},     {14, 36, 57, 83, 96, 114},
    {15, 37, 58, 17, 81, 115},         {kNoKey, 38, 59, 76, 97, 116}, {kNoKey, 39, 60, 77, 98, 104},
    {kNoKey, 40, 61, 78, 99, 117},     {kNoKey, 41, 119, 103, 118, 131},
}};

inline constexpr size_t kKeyRings = 12;
inline constexpr size_t kRingKeys = 12;
inline constexpr std::array<std::array<uint8_t, kRingKeys>, kKeyRings> kKeyRingTable = {{
    {51, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey},
    {30, 50, 71, 72, 52, 31, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey},
    {8, 29, 49, 70, 91, 92, 93, 73, 53, 32, 101, kNoKey},
    {7, 28, 48, 69, 90, 109, 94, 74, 54, 33, 9, 62},
    {6, 27, 47, 68, 89, 110, 100, 75, 55, 34, 10, 11},
    {5, 26, 46, 67, 88, 108, 95, 111, 112, 56, 35, 12},
    {4, 25, 45, 66, 87, 82, 81, 113, 96, 57, 36, 13},
    {3, 24, 44, 65, 86, 114, 115, 58, 37, 15, 14, kNoKey},
    {2, 23, 43, 64, 85, 107, 97, 76, 59, 38, kNoKey, kNoKey},
    {1, 22, 42, 63, 84, 106, 116, 98, 77, 60, 39, 102},
    {0, 21, 105, 80, 79, 83, 117, 99, 78, 61, 40, kNoKey},
    {118, 119, 41, 103, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey},
}};
// clang-format on

namespace keyboard_detail {

template <size_t N>
struct KeyList {
    std::array<uint8_t, N> keys{};
    size_t n = 0;
    constexpr void Add(int key) { keys[n++] = uint8_t(key); }
    constexpr void Run(int from, int to) {  // inclusive, either direction
        if (from <= to)
            for (int k = from; k <= to; ++k) Add(k);
        else
            for (int k = from; k >= to; --k) Add(k);
    }
    constexpr std::array<uint8_t, N> Padded() {
        while (n < N) Add(kNoKey);
        return keys;
    }
};

constexpr std::array<uint8_t, 126> MakeSnake() {
    KeyList<126> s;
    s.Run(15, 0);
    for (int k : {21, 42, 63, 84, 105, 106, 107, 108, 109, 125}) s.Add(k);
    s.Run(110, 118);
    for (int k : {103, 119, 41}) s.Add(k);
    s.Run(40, 22);
    for (int k : {43, 64, 102}) s.Add(k);
    s.Run(85, 94);
    s.Add(100);
    s.Run(95, 99);
    for (int k : {78, 61, 60, 59, 58, 57, 56, 75, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44}) s.Add(k);
    s.Run(65, 74);
    for (int k : {62, 76, 77}) s.Add(k);
    return s.Padded();
}

constexpr std::array<uint8_t, 170> MakeFill() {
    KeyList<170> f;
    f.Run(0, 15);
    f.Run(17, 20);
    f.Run(41, 21);
    f.Run(42, 61);
    for (int k : {119, 78, 77, 76, 75}) f.Add(k);
    f.Add(kNoKey);
    f.Run(74, 63);
    f.Add(84);
    f.Add(kNoKey);
    f.Run(85, 99);
    f.Run(118, 105);
    return f.Padded();
}

inline constexpr std::array<uint8_t, 25> kPulseRise = {0,   4,   8,   14,  22,  33,  45,  61,  77,
                                                      84,  100, 110, 120, 130, 140, 150, 158, 166,
                                                      175, 182, 191, 204, 220, 234, 255};
// The breathing curve's falling half from 248 down to 0.
inline constexpr std::array<uint8_t, 63> kPulseFall = [] {
    std::array<uint8_t, 63> fall{};
    for (size_t i = 0; i < fall.size(); ++i) fall[i] = detail::kCurveRise[62 - i];
    return fall;
}();

constexpr std::array<uint8_t, 192> MakePulse() {
    std::array<uint8_t, 192> p{};
    size_t i = 0;
    for (uint8_t v : kPulseRise) p[i++] = v;
    for (uint8_t v : kPulseFall) p[i++] = v;
    return p;  // zero to the end
}

}  // namespace keyboard_detail

inline constexpr std::array<uint8_t, 126> kSnakeOrder = keyboard_detail::MakeSnake();
inline constexpr size_t kSnakeKeys = 109;
inline constexpr std::array<uint8_t, 170> kFillOrder = keyboard_detail::MakeFill();
inline constexpr std::array<uint8_t, 192> kPulseCurve = keyboard_detail::MakePulse();

static_assert(kSnakeOrder[0] == 15 && kSnakeOrder[15] == 0 && kSnakeOrder[16] == 21);
static_assert(kSnakeOrder[kSnakeKeys - 1] == 77 && kSnakeOrder[kSnakeKeys] == kNoKey);
static_assert(kFillOrder[0] == 0 && kFillOrder[20] == 41 && kFillOrder[109] == 105 && kFillOrder[110] == kNoKey);
static_assert(kPulseCurve[24] == 255 && kPulseCurve[25] == 248 && kPulseCurve[87] == 0 && kPulseCurve[191] == 0);

// A key's place in the snake order, or kNoKey.
constexpr uint8_t FindSnakeKey(uint8_t key) {
    for (size_t i = 0; i < kSnakeKeys; ++i)
        if (kSnakeOrder[i] == key) return key;
    return kNoKey;
}

// Column and row of each logical key in kKeyColumns (kNoKey: not there).
struct KeyPlace {
    uint8_t column = kNoKey;
    uint8_t row = kNoKey;
};
inline constexpr std::array<KeyPlace, 170> kKeyPlaces = [] {
    std::array<KeyPlace, 170> places{};
    for (size_t c = 0; c < kKeyboardColumns; ++c)
        for (size_t r = 0; r < kKeyboardRows; ++r)
            if (kKeyColumns[c][r] < 170) places[kKeyColumns[c][r]] = {uint8_t(c), uint8_t(r)};
    return places;
}();

// --- Tables of single effects (the keyboard model's layout) ----------------------

// The second column table: the columns with a seventh row below the keys
// (empty on this model), and the level each place starts at for the per-key
// pulse (the wave of levels runs across the columns and down the rows).
inline constexpr size_t kSecondTableRows = 7;
inline constexpr auto kSecondColumnTable = [] {
    std::array<std::array<uint8_t, kSecondTableRows>, kKeyboardColumns> t{};
    for (size_t c = 0; c < kKeyboardColumns; ++c) {
        for (size_t r = 0; r < kKeyboardRows; ++r)
            t[c][r] = kKeyColumns[c][r] < 170 ? kKeyColumns[c][r] : kNoKeyCell;
        t[c][kKeyboardRows] = kNoKeyCell;
    }
    return t;
}();
inline constexpr auto kSecondTableStartLevels = [] {
    std::array<std::array<uint8_t, kSecondTableRows>, kKeyboardColumns> t{};
    for (size_t c = 0; c < kKeyboardColumns; ++c)
        for (size_t r = 0; r < kSecondTableRows; ++r) t[c][r] = uint8_t((8 * c + 24 * r) % 192);
    return t;
}();

// Rain: 52 rows of 12 keys lit together, drops running down the rows with
// the columns shifting every six rows.
inline constexpr size_t kRainRows = 52;
inline constexpr size_t kRainKeysPerRow = 12;
inline constexpr auto kRainTable = [] {
    std::array<std::array<uint8_t, kRainKeysPerRow>, kRainRows> t{};
    for (size_t i = 0; i < kRainRows; ++i)
        for (size_t j = 0; j < kRainKeysPerRow; ++j) {
            const size_t column = (2 * j + 5 * (i / kKeyboardRows)) % kKeyboardColumns;
            const size_t row = (i + j) % kKeyboardRows;
            t[i][j] = kKeyColumns[column][row];
        }
    return t;
}();

// The show: 20 frames of six keys sweeping the columns, then 16 pairs of
// keys closing in from both ends of the snake order.
inline constexpr size_t kShowSweepFrames = 20;
inline constexpr auto kShowSweep = [] {
    std::array<std::array<uint8_t, kKeyboardRows>, kShowSweepFrames> t{};
    for (size_t f = 0; f < kShowSweepFrames; ++f)
        for (size_t r = 0; r < kKeyboardRows; ++r) t[f][r] = kKeyColumns[f + 2][r];
    return t;
}();
inline constexpr size_t kShowPairs = 16;
inline constexpr auto kShowPairTable = [] {
    std::array<std::array<uint8_t, 2>, kShowPairs> t{};
    for (size_t p = 0; p < kShowPairs; ++p) t[p] = {kSnakeOrder[p], kSnakeOrder[kSnakeKeys - 1 - p]};
    return t;
}();

// Sparkle: indexes into a list of 130 keys (the logical keys 0..129); the
// 104 indexes name keys that are on the keyboard.
inline constexpr size_t kSparkleKeyList = 130;
inline constexpr size_t kSparkleIndexes = 104;
inline constexpr auto kSparkleIndexTable = [] {
    std::array<uint8_t, kSparkleIndexes> t{};
    for (size_t i = 0; i < kSparkleIndexes; ++i) t[i] = kSnakeOrder[i];
    return t;
}();
static_assert(kSparkleIndexTable[kSparkleIndexes - 1] < kSparkleKeyList);

}  // namespace nx::devices
