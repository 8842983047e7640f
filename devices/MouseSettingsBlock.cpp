#include "devices/MouseSettingsBlock.h"

#include <algorithm>
#include <cstring>

namespace nx::devices {

namespace {

using L = MouseSettingsLayout;
constexpr uint8_t kTopSpeed = 4;

void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Speeds past the top one count as the top one, so the stored value never
// wraps (and a wrapped value read back never indexes past the tables).
uint8_t InvertSpeed(uint8_t speed) { return uint8_t(kTopSpeed - std::min(speed, kTopSpeed)); }

}  // namespace

MouseSettingsBlock EncodeMouseSettings(const MouseSettingsSource& source, const MouseModeCodes& codes,
                                       const MouseSettingsArgs& args) {
    MouseSettingsBlock b{};
    const LightSetting& light = source.light;
    b[L::kProfile] = args.byte0;
    b[L::kLightMode] = codes.CodeOfIndex(light.effect);
    b[L::kBrightness] = light.brightness;
    b[L::kSpeed] = InvertSpeed(light.speed);
    b[L::kDirection] = light.direction;
    b[L::kMultiColor] = light.multiColor;
    b[L::kColor] = light.red;
    b[L::kColor + 1] = light.green;
    b[L::kColor + 2] = light.blue;
    b[L::kPollingRate] = source.pollingRate;
    b[L::kDpiStage] = source.activeStage;
    const size_t stages = std::min(source.stages.size(), L::kStageCount);
    for (size_t i = 0; i < stages; ++i) {
        const DpiStage& s = source.stages[i];
        uint8_t* p = b.data() + L::kStages + i * L::kStageSize;
        p[0] = s.active;
        p[1] = s.separateXY;
        Put16(p + 2, s.dpiX);
        Put16(p + 4, s.dpiY);
        p[6] = s.red;
        p[7] = s.green;
        p[8] = s.blue;
    }
    b[L::kAlways1] = args.byte59;
    Put16(b.data() + L::kScreenWidth, args.screenWidth);
    Put16(b.data() + L::kScreenHeight, args.screenHeight);
    for (const CorrectPreset& preset : source.correct) {
        if (!preset.selected) continue;
        b[L::kCorrectMinSq] = preset.minSquare;
        b[L::kCorrectPixThresh] = preset.pixThresh;
        break;
    }
    return b;
}

MouseSettingsReading DecodeMouseSettings(const uint8_t* block, uint8_t profile,
                                         const MouseModeCodes& codes) {
    MouseSettingsReading r;
    std::memcpy(r.mirror.data(), block, L::kReadLength);
    r.mirror[L::kProfile] = profile;
    r.mirror[L::kLightMode] = codes.IndexOfCode(block[L::kLightMode]);
    r.mirror[L::kCleared] = 0;
    r.profile = profile;
    r.modeIndex = r.mirror[L::kLightMode];
    r.brightness = block[L::kBrightness];
    r.speed = InvertSpeed(block[L::kSpeed]);
    r.multiColor = block[L::kMultiColor];
    r.red = block[L::kColor];
    r.green = block[L::kColor + 1];
    r.blue = block[L::kColor + 2];
    r.dpiStage = block[L::kDpiStage];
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
