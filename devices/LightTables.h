// The constant tables of the host-side lighting engine: the colour wheel,
// the breathing curves, the four-colour table and the brightness, flash and
// frame-interval levels. Every effect is a lookup in these tables plus byte
// multiplies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nx::devices {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    constexpr bool operator==(const Rgb&) const = default;
};

namespace detail {

inline constexpr std::array<uint8_t, 32> kRisingRamp = {
    1,  3,  5,  7,  10, 14,  18,  22,  26,  32,  38,  44,  50,  57,  65,  73,
    81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
inline constexpr std::array<uint8_t, 32> kFallingRamp = {
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0};

constexpr std::array<Rgb, 256> MakeColourWheel() {
    std::array<Rgb, 256> wheel{};
    for (size_t k = 0; k < 32; ++k) {
        const uint8_t up = kRisingRamp[k], down = kFallingRamp[k];
        wheel[k] = {255, up, 0};
        wheel[32 + k] = {down, 255, 0};
        wheel[64 + k] = {0, 255, up};
        wheel[96 + k] = {0, down, 255};
        wheel[128 + k] = {up, 0, 255};
        wheel[160 + k] = {255, 0, down};
    }
    // Indices 192..255 repeat the start so that any byte is a valid index.
    for (size_t i = 192; i < 256; ++i) wheel[i] = wheel[i - 192];
    return wheel;
}

inline constexpr std::array<uint8_t, 64> kCurveRise = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

template <size_t From, size_t N>
constexpr std::array<uint8_t, 2 * (N - From)> MirrorCurve() {
    std::array<uint8_t, 2 * (N - From)> curve{};
    constexpr size_t half = N - From;
    for (size_t i = 0; i < half; ++i) {
        curve[i] = kCurveRise[From + i];
        curve[2 * half - 1 - i] = kCurveRise[From + i];
    }
    return curve;
}

}  // namespace detail

inline constexpr size_t kWheelColours = 192;
inline constexpr std::array<Rgb, 256> kColourWheel = detail::MakeColourWheel();
// 64 rising values then the same in reverse.
inline constexpr std::array<uint8_t, 128> kBreathingCurve = detail::MirrorCurve<0, 64>();
// The rising values from 22 up, then the same in reverse.
inline constexpr std::array<uint8_t, 96> kShortCurve = detail::MirrorCurve<16, 64>();
inline constexpr std::array<Rgb, 4> kFourColours = {
    Rgb{0, 255, 180}, Rgb{0, 255, 0}, Rgb{255, 255, 255}, Rgb{255, 0, 0}};
inline constexpr std::array<uint8_t, 5> kBrightnessLevels = {0, 80, 135, 195, 255};
// Flash period per speed, in units of 200 ms.
inline constexpr std::array<uint8_t, 5> kFlashInterval = {28, 23, 18, 13, 7};
inline constexpr uint32_t kFlashUnitMs = 200;

static_assert(kColourWheel[0] == Rgb{255, 1, 0});
static_assert(kColourWheel[31] == Rgb{255, 255, 0});
static_assert(kColourWheel[63] == Rgb{0, 255, 0});
static_assert(kColourWheel[95] == Rgb{0, 255, 255});
static_assert(kColourWheel[127] == Rgb{0, 0, 255});
static_assert(kColourWheel[159] == Rgb{255, 0, 255});
static_assert(kColourWheel[191] == Rgb{255, 0, 0});
static_assert(kColourWheel[192] == kColourWheel[0] && kColourWheel[255] == kColourWheel[63]);
static_assert(kBreathingCurve[63] == 255 && kBreathingCurve[64] == 255 && kBreathingCurve[127] == 0);
static_assert(kShortCurve[0] == 22 && kShortCurve[47] == 255 && kShortCurve[95] == 22);

// Levels indexed by a setting byte; values past the table take its last entry
// (settings come from files and from the device).
inline uint8_t BrightnessOf(uint8_t level) {
    return kBrightnessLevels[level < kBrightnessLevels.size() ? level : kBrightnessLevels.size() - 1];
}
inline uint32_t FlashPeriodMs(uint8_t speed) {
    return uint32_t(kFlashInterval[speed < kFlashInterval.size() ? speed : kFlashInterval.size() - 1]) *
           kFlashUnitMs;
}
// value x level / 256, the one multiply of every effect.
inline uint8_t Scale(uint8_t value, uint8_t level) { return uint8_t((unsigned(value) * level) >> 8); }

}  // namespace nx::devices
