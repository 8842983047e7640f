/*
 * Pure functions that return a changed copy of an AudioLightSetting. The colorType flag chooses
 * whether the foreground or the background red, green and blue are written, and only the preset
 * and text edits of the foreground clear sevenColor.
 */
#include "audio/AudioLightEdit.h"

#include <algorithm>

namespace nx::audio {

namespace {
void SetForeground(AudioLightSetting& info, Rgb8 c) {
    info.fgRed = c.r;
    info.fgGreen = c.g;
    info.fgBlue = c.b;
}
void SetBackground(AudioLightSetting& info, Rgb8 c) {
    info.bkRed = c.r;
    info.bkGreen = c.g;
    info.bkBlue = c.b;
}
}  // namespace

AudioLightSetting ApplyAudioPresetColour(AudioLightSetting info, Rgb8 colour) {
    if (info.colorType) {
        SetForeground(info, colour);
        info.sevenColor = 0;
    } else {
        SetBackground(info, colour);
    }
    return info;
}

AudioLightSetting ApplyAudioPaletteColour(AudioLightSetting info, Rgb8 colour) {
    if (info.colorType) SetForeground(info, colour);
    else SetBackground(info, colour);
    return info;
}

uint8_t AudioEditValue(const std::string& text) {
    // Leading digits count; the value stops growing once it passes 255, so
    // a long string of digits cannot overflow.
    unsigned v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') break;
        v = std::min(256u, v * 10 + unsigned(ch - '0'));
    }
    // Trace: "300" gives 3, then 30, then 300, which is capped to 256 and returned as 255; "12a"
    // gives 12; "" gives 0.
    return uint8_t(std::min(v, 255u));
}

AudioLightSetting ApplyAudioEditText(AudioLightSetting info, int component, const std::string& text) {
    const uint8_t v = AudioEditValue(text);
    // A component outside 0..2 returns the record unchanged.
    if (component < 0 || component > 2) return info;
    if (info.colorType) {
        uint8_t* fg[3] = {&info.fgRed, &info.fgGreen, &info.fgBlue};
        *fg[component] = v;
        info.sevenColor = 0;
    } else {
        uint8_t* bk[3] = {&info.bkRed, &info.bkGreen, &info.bkBlue};
        *bk[component] = v;
    }
    return info;
}

AudioLightSetting ClearAudioBackground(AudioLightSetting info) {
    // A default Rgb8 is 0, 0, 0, which is black.
    SetBackground(info, {});
    return info;
}

}  // namespace nx::audio
