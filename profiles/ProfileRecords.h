// The typed records that the profile data reads out of and writes into a
// profile's device section. Fixed-layout records keep the byte order in which
// devices and panels pass them around.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace nx {

#pragma pack(push, 1)

// "LightInfo" and the elements of "LightList".
struct LightSetting {
    uint8_t effect = 0;       // selected light mode number
    uint8_t brightness = 0;
    uint8_t speed = 0;
    uint8_t direction = 0;
    uint8_t multiColor = 0;   // flag
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t spare1 = 0;
    uint8_t spare2 = 0;
    uint8_t valid = 0;        // LightList only: the entry exists
    uint8_t zzccMode = 0;
    uint8_t customGroup = 0;
    uint8_t oldMode = 0;      // mode saved by a game event
};
static_assert(sizeof(LightSetting) == 14);

// "AudioLightInfo" (keyboard).
struct AudioLightSetting {
    uint8_t audioMode = 0;
    uint8_t bkRed = 0, bkGreen = 0, bkBlue = 0;
    uint8_t fgRed = 0, fgGreen = 0, fgBlue = 0;
    uint8_t sevenColor = 0;  // flag
    uint8_t colorType = 0;   // flag
};
static_assert(sizeof(AudioLightSetting) == 9);

// One half of a key assignment: the 3-byte key code plus its key.
struct KeyAction {
    uint16_t keyIndex = 0;
    uint8_t type = 0;
    uint8_t param1 = 0;
    uint8_t param2 = 0;
    uint8_t spare = 0;

    uint32_t Packed() const { return uint32_t(type) << 16 | uint32_t(param1) << 8 | param2; }
    static KeyAction FromPacked(uint16_t key, uint32_t packed) {
        KeyAction a;
        a.keyIndex = key;
        a.type = static_cast<uint8_t>(packed >> 16);
        a.param1 = static_cast<uint8_t>(packed >> 8);
        a.param2 = static_cast<uint8_t>(packed);
        return a;
    }
};
static_assert(sizeof(KeyAction) == 6);

// One element of "KeyList": the current action, then the default one.
struct KeyAssignment {
    KeyAction current;
    KeyAction defaults;
};
static_assert(sizeof(KeyAssignment) == 12);

// Key codes of type 0x70 and 0x71 name a macro by its number in param1.
inline bool IsMacroKeyType(uint8_t type) { return type == 0x70 || type == 0x71; }

// One element of "DPIStages"."StageDPIs", in the layout of the mouse's
// settings block.
struct DpiStage {
    uint8_t active = 0;
    uint8_t separateXY = 0;
    uint16_t dpiX = 0;  // DPI step
    uint16_t dpiY = 0;  // DPI step
    uint8_t red = 0, green = 0, blue = 0;
};
static_assert(sizeof(DpiStage) == 9);

#pragma pack(pop)

// Six 16-bit values carried as three 32-bit words: the first of each pair in
// bits 0..15, the second in bits 16..31.
using SystemWords = std::array<uint32_t, 3>;

inline SystemWords PackSystemValues(const std::array<uint16_t, 6>& v) {
    return {uint32_t(v[0]) | uint32_t(v[1]) << 16, uint32_t(v[2]) | uint32_t(v[3]) << 16,
            uint32_t(v[4]) | uint32_t(v[5]) << 16};
}
inline std::array<uint16_t, 6> UnpackSystemWords(const SystemWords& w) {
    return {uint16_t(w[0]), uint16_t(w[0] >> 16), uint16_t(w[1]),
            uint16_t(w[1] >> 16), uint16_t(w[2]), uint16_t(w[2] >> 16)};
}

// "SystemStages" of the keyboard.
struct KeyboardSystemSettings {
    uint16_t repeat = 0;
    uint16_t repeatDelay = 0;
    uint16_t key6Flag = 0;
    uint16_t pollingRate = 0;
    uint16_t wFlag = 0;
    uint16_t winFlag = 0;

    SystemWords ToWords() const {
        return PackSystemValues({repeat, repeatDelay, key6Flag, pollingRate, wFlag, winFlag});
    }
    static KeyboardSystemSettings FromWords(const SystemWords& w) {
        const auto v = UnpackSystemWords(w);
        return {v[0], v[1], v[2], v[3], v[4], v[5]};
    }
};

// "SystemStages" and "ReportStages"."StageActive" of the mouse.
struct MouseSystemSettings {
    uint16_t doubleClickTime = 0;
    uint16_t mouseSpeed = 0;
    uint16_t pointerPrecision = 0;
    uint16_t scrollPage = 0;
    uint16_t wheelScrollLines = 0;
    uint16_t reportRate = 0;  // polling-rate stage

    SystemWords ToWords() const {
        return PackSystemValues(
            {doubleClickTime, mouseSpeed, pointerPrecision, scrollPage, wheelScrollLines, reportRate});
    }
    static MouseSystemSettings FromWords(const SystemWords& w) {
        const auto v = UnpackSystemWords(w);
        return {v[0], v[1], v[2], v[3], v[4], v[5]};
    }
};

// One element of "CorrectInfo" (mouse sensor correction presets).
struct CorrectPreset {
    uint8_t pixThresh = 0;
    uint8_t minSquare = 0;
    uint8_t selected = 0;
    std::string name;
};

// "SystemSetStages" of the headset.
struct HeadsetSettings {
    int32_t magicEnable = 0;
    int32_t magicType = 0;
    int32_t eqType = 0;
    int32_t customEqSelectIndex = 0;
    int32_t micInSelect = 0;
    int32_t micInValue = 0;
    int32_t micMonitorSelect = 0;
    int32_t micMonitorValue = 0;
};

struct RgbaColor {
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const RgbaColor&) const = default;
};
static_assert(sizeof(RgbaColor) == 4);

// One step of a ".light" custom effect.
struct LightEffectStep {
    uint8_t mode = 0;
    uint8_t brightness = 0;
    uint8_t speed = 0;
    uint8_t direction = 0;
    uint8_t multiColor = 0;
    uint8_t red = 0, green = 0, blue = 0;
    int32_t time = 0;
    int32_t cycles = 0;
};

}  // namespace nx
