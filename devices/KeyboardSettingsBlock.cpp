/*
 * Converts between the program's light and system settings and the keyboard's fixed-length
 * settings record. On the way out, mode indices become the model's mode codes, and on the way in,
 * codes become indices again. The speed is inverted in both directions. EncodeKeyboardSettings
 * builds a record from a source. DecodeKeyboardSettings copies a read record into a mirror,
 * patches its profile, mode and cleared bytes, and fills a head that the two ApplyTo overloads
 * merge into settings the caller already holds. Notification words are split by their high byte
 * into a notice kind and its payload.
 */
#include "devices/KeyboardSettingsBlock.h"

#include <algorithm>
#include <span>

namespace nx::devices {

namespace {

using L = KeyboardSettingsLayout;

// Speeds past the top one count as the top one, so the stored value never
// wraps (and a wrapped value read back never indexes past the tables).
uint8_t InvertSpeed(uint8_t speed) { return uint8_t(L::kTopSpeed - std::min(speed, L::kTopSpeed)); }

}  // namespace

uint8_t KeyboardModeCodes::CodeOfIndex(uint8_t index) const {
    if (codes_.empty()) return index < kKeyboardModeCount ? index : 0;
    // With a list, an index is looked up only when both the mode count and the list length allow
    // it; for example, a list of 20 codes with index 25 gives codes_[0].
    if (index >= kKeyboardModeCount || index >= codes_.size()) return codes_[0];
    return codes_[index];
}

uint8_t KeyboardModeCodes::IndexOfCode(uint8_t code) const {
    // A linear search returns the first matching position, so with a duplicated code the earlier
    // index wins.
    for (size_t i = 0; i < codes_.size(); ++i)
        if (codes_[i] == code) return uint8_t(i);
    return code;
}

KeyboardSettingsRecord EncodeKeyboardSettings(const KeyboardSettingsSource& source,
                                              const KeyboardModeCodes& codes) {
    // The record starts zeroed, so every layout byte not put below stays 0; byte0 goes into the
    // profile field as given.
    KeyboardSettingsRecord b{};
    const LightSetting& light = source.light;
    L::Profile::Put(b, source.byte0);
    L::LightMode::Put(b, codes.CodeOfIndex(light.effect));
    L::Brightness::Put(b, light.brightness);
    // The speed is stored inverted: speed 0 is written as kTopSpeed, and speeds above kTopSpeed
    // are clamped first.
    L::Speed::Put(b, InvertSpeed(light.speed));
    L::Direction::Put(b, light.direction);
    L::MultiColor::Put(b, light.multiColor);
    L::Color::Put(b, {light.red, light.green, light.blue});
    L::ZzccLedMode::Put(b, light.zzccMode);
    L::WFlag::Put(b, uint8_t(source.system.wFlag));
    L::Key6Flag::Put(b, uint8_t(source.system.key6Flag));
    L::WinFlag::Put(b, uint8_t(source.system.winFlag));
    L::PollingRate::Put(b, uint8_t(source.system.pollingRate));
    L::CustomGroup::Put(b, light.customGroup);
    return b;
}

KeyboardSettingsReading DecodeKeyboardSettings(const uint8_t* record, uint8_t profile,
                                               const KeyboardModeCodes& codes) {
    // record must hold at least kRecordLength bytes; the span does not check this.
    const std::span<const uint8_t> in(record, L::kRecordLength);
    KeyboardSettingsReading r;
    // The mirror starts as a copy of the record, so bytes that no field here reads are kept; then
    // the profile, mode and cleared fields are overwritten.
    std::copy(in.begin(), in.end(), r.mirror.begin());
    L::Profile::Put(r.mirror, profile);
    // The raw code is read from the input and written back as an index, so modeIndex below reads
    // the translated value from the mirror.
    L::LightMode::Put(r.mirror, codes.IndexOfCode(L::LightMode::Get(in)));
    L::Cleared::Put(r.mirror, 0);
    KeyboardSettingsHead& h = r.head;
    h.profile = profile;
    h.modeIndex = L::LightMode::Get(r.mirror);
    h.brightness = L::Brightness::Get(in);
    // Inverting again undoes the inversion from encoding, so a speed up to kTopSpeed that is
    // written and read back comes out unchanged.
    h.speed = InvertSpeed(L::Speed::Get(in));
    h.direction = L::Direction::Get(in);
    h.multiColor = L::MultiColor::Get(in);
    const auto color = L::Color::Get(in);
    h.red = color[0];
    h.green = color[1];
    h.blue = color[2];
    h.customGroup = L::CustomGroup::Get(in);
    h.zzccLedMode = L::ZzccLedMode::Get(in);
    r.wFlag = L::WFlag::Get(in);
    r.key6Flag = L::Key6Flag::Get(in);
    r.winFlag = L::WinFlag::Get(in);
    return r;
}

// Takes the setting by value and returns the updated copy; fields the record does not carry keep
// the caller's values.
LightSetting KeyboardSettingsReading::ApplyTo(LightSetting light) const {
    light.effect = head.modeIndex;
    light.brightness = head.brightness;
    light.speed = head.speed;
    light.direction = head.direction;
    light.multiColor = head.multiColor;
    light.red = head.red;
    light.green = head.green;
    light.blue = head.blue;
    light.zzccMode = head.zzccLedMode;
    light.customGroup = head.customGroup;
    return light;
}

KeyboardSystemSettings KeyboardSettingsReading::ApplyTo(KeyboardSystemSettings system) const {
    system.key6Flag = key6Flag;
    system.wFlag = wFlag;
    system.winFlag = winFlag;
    return system;
}

KeyboardNotification DecodeKeyboardNotification(uint16_t value) {
    KeyboardNotification n;
    const uint8_t low = uint8_t(value & 0xFF);
    // The high byte picks the notice and the low byte carries its payload; for example, 0x1123
    // gives kProfileStage with profile 3 and stage 2. Any other high byte leaves kIgnored with all
    // fields 0.
    switch (value >> 8) {
        case 0x10:
            n.notice = KeyboardNotice::kProfile;
            n.profile = uint8_t(low & 0x0F);
            break;
        case 0x11:
        case 0x12:
            n.notice = KeyboardNotice::kProfileStage;
            n.profile = uint8_t(low & 0x0F);
            n.stage = uint8_t(low >> 4);
            break;
        case 0x13:
            n.notice = KeyboardNotice::kKeyPressed;
            n.keySlot = low;
            break;
        case 0x14:
            n.notice = KeyboardNotice::kKeyReleased;
            n.keySlot = low;
            break;
        default:
            break;
    }
    return n;
}

}  // namespace nx::devices
