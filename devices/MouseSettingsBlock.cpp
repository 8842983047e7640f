/*
 * Converts between the program's lighting and DPI settings and the mouse's settings block.
 * EncodeMouseSettings builds a zeroed block from a settings source and per-call arguments, turning
 * the mode index into its device code. DecodeMouseSettings keeps a mirror of the bytes read, with
 * the mode code replaced by its index, and pulls out the lighting fields. The ApplyTo overloads
 * then copy those fields into a settings head or a light setting.
 */
#include "devices/MouseSettingsBlock.h"

#include <algorithm>
#include <span>

namespace nx::devices {

namespace {

using L = MouseSettingsLayout;
using Stage = protocol::DpiStageRecord;

// Speeds past the top one count as the top one, so the stored value never
// wraps (and a wrapped value read back never indexes past the tables).
uint8_t InvertSpeed(uint8_t speed) { return uint8_t(L::kTopSpeed - std::min(speed, L::kTopSpeed)); }

}  // namespace

MouseSettingsBlock EncodeMouseSettings(const MouseSettingsSource& source, const MouseModeCodes& codes,
                                       const MouseSettingsArgs& args) {
    MouseSettingsBlock b{};
    const LightSetting& light = source.light;
    L::Profile::Put(b, args.byte0);
    L::LightMode::Put(b, codes.CodeOfIndex(light.effect));
    L::Brightness::Put(b, light.brightness);
    // The device stores the speed inverted. Decoding applies the same inversion, so speeds 0 to
    // kTopSpeed come back unchanged.
    L::Speed::Put(b, InvertSpeed(light.speed));
    L::Direction::Put(b, light.direction);
    L::MultiColor::Put(b, light.multiColor);
    L::Color::Put(b, {light.red, light.green, light.blue});
    L::PollingRate::Put(b, source.pollingRate);
    L::DpiStage::Put(b, source.activeStage);
    // Stages past kStageCount are dropped, and records beyond the source's stages stay zero.
    const size_t stages = std::min(source.stages.size(), L::kStageCount);
    for (size_t i = 0; i < stages; ++i) {
        const DpiStage& s = source.stages[i];
        const std::span<uint8_t> record = L::Stages::At(b, i);
        Stage::Active::Put(record, s.active);
        Stage::SeparateXY::Put(record, s.separateXY);
        Stage::DpiX::Put(record, s.dpiX);
        Stage::DpiY::Put(record, s.dpiY);
        Stage::Color::Put(record, {s.red, s.green, s.blue});
    }
    L::Always1::Put(b, args.byte59);
    L::ScreenWidth::Put(b, args.screenWidth);
    L::ScreenHeight::Put(b, args.screenHeight);
    // Only the first selected preset is written. With none selected, both fields stay zero.
    for (const CorrectPreset& preset : source.correct) {
        if (!preset.selected) continue;
        L::CorrectMinSq::Put(b, preset.minSquare);
        L::CorrectPixThresh::Put(b, preset.pixThresh);
        break;
    }
    return b;
}

MouseSettingsReading DecodeMouseSettings(const uint8_t* block, uint8_t profile,
                                         const MouseModeCodes& codes) {
    const std::span<const uint8_t> in(block, L::kReadLength);
    MouseSettingsReading r;
    std::copy(in.begin(), in.end(), r.mirror.begin());
    // The mirror holds the profile the caller passed, not the byte read, and the mode index in
    // place of the device code.
    L::Profile::Put(r.mirror, profile);
    L::LightMode::Put(r.mirror, codes.IndexOfCode(L::LightMode::Get(in)));
    L::Cleared::Put(r.mirror, 0);
    r.profile = profile;
    // This is read back from the mirror, so it is the index, or the raw code when the list lacks
    // it.
    r.modeIndex = L::LightMode::Get(r.mirror);
    r.brightness = L::Brightness::Get(in);
    r.speed = InvertSpeed(L::Speed::Get(in));
    r.multiColor = L::MultiColor::Get(in);
    const auto color = L::Color::Get(in);
    r.red = color[0];
    r.green = color[1];
    r.blue = color[2];
    r.dpiStage = L::DpiStage::Get(in);
    return r;
}

MouseSettingsHead MouseSettingsReading::ApplyTo(MouseSettingsHead head) const {
    head.profile = profile;
    head.modeIndex = modeIndex;
    head.brightness = brightness;
    head.speed = speed;
    head.multiColor = multiColor;
    head.red = red;
    head.green = green;
    head.blue = blue;
    return head;
}

// Fields the reading does not decode, such as direction, keep the light setting's values.
LightSetting MouseSettingsReading::ApplyTo(LightSetting light) const {
    light.effect = modeIndex;
    light.brightness = brightness;
    light.speed = speed;
    light.multiColor = multiColor;
    light.red = red;
    light.green = green;
    light.blue = blue;
    return light;
}

}  // namespace nx::devices
