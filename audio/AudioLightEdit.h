// What the lighting panel's audio controls do to a device's audio lighting
// record, as plain functions: the panel's handlers read the record (with or
// without the panel's shown colour), apply one of these and hand the result
// to the device (CAudioLighting::ApplyToDevice).
#pragma once

#include <cstdint>
#include <string>

#include "profiles/ProfileRecords.h"

namespace nx::audio {

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
};

// A preset colour option: with the colour-type flag the foreground takes the
// colour and the seven-colour flag is cleared, otherwise the background.
AudioLightSetting ApplyAudioPresetColour(AudioLightSetting info, Rgb8 colour);
// The palette: as a preset, but the seven-colour flag stays.
AudioLightSetting ApplyAudioPaletteColour(AudioLightSetting info, Rgb8 colour);
// An edit's text for component 0, 1 or 2 (red, green, blue): decimal, above
// 255 stored as 255, empty or not a number as 0. Foreground (seven-colour flag
// cleared) or background as for a preset.
AudioLightSetting ApplyAudioEditText(AudioLightSetting info, int component, const std::string& text);
// "Close_bkColor_btn": the background turns black.
AudioLightSetting ClearAudioBackground(AudioLightSetting info);
// The decimal value of an edit's text, 0..255.
uint8_t AudioEditValue(const std::string& text);

}  // namespace nx::audio
