// What the program writes into a keyboard settings record, what it takes from
// a record it reads, the keyboard's mode codes and what its notification
// reports say. The record itself is declared in
// protocol/KeyboardSettingsLayout.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "profiles/ProfileRecords.h"
#include "protocol/KeyboardSettingsLayout.h"

namespace nx::devices {

using protocol::KeyboardSettingsLayout;

using KeyboardSettingsRecord = std::array<uint8_t, KeyboardSettingsLayout::kRecordLength>;

inline uint16_t KeyboardSettingsOffset(int profile) {
    return uint16_t(KeyboardSettingsLayout::RecordOffset(size_t(profile < 0 ? 0 : profile)));
}

// The keyboard's light modes: mode indices 0..30 (positions in the model's
// mode list); settings carry the list's code.
inline constexpr uint8_t kKeyboardModeCount = 31;

class KeyboardModeCodes {
  public:
    KeyboardModeCodes() = default;
    explicit KeyboardModeCodes(std::vector<uint8_t> codes) : codes_(std::move(codes)) {}

    // Indices of 31 or more, and indices the list does not hold, are written
    // as the code of index 0. Without a list a mode's code is its index.
    uint8_t CodeOfIndex(uint8_t index) const;
    // A code found in the list becomes its position; any other code stays.
    uint8_t IndexOfCode(uint8_t code) const;

    const std::vector<uint8_t>& Codes() const { return codes_; }

  private:
    std::vector<uint8_t> codes_;
};

// What the record is built from.
struct KeyboardSettingsSource {
    LightSetting light;                 // mode, brightness, speed, direction, MultiColor,
                                        // colour, ZZCCLedMode, CustomGroup
    KeyboardSystemSettings system;      // WFlag, Key6Flag, WinFlag, PollingRate
    uint8_t byte0 = 0;
};

KeyboardSettingsRecord EncodeKeyboardSettings(const KeyboardSettingsSource& source,
                                              const KeyboardModeCodes& codes);

// The settings head that the lighting reads.
struct KeyboardSettingsHead {
    uint8_t profile = 0;
    uint8_t modeIndex = 0;
    uint8_t brightness = 0;
    uint8_t speed = 0;
    uint8_t direction = 0;
    uint8_t multiColor = 0;
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t customGroup = 0;
    uint8_t zzccLedMode = 0;
};

// A record read from the device at 25 x profile.
struct KeyboardSettingsReading {
    KeyboardSettingsRecord mirror{};  // byte 0 = profile, byte 1 = mode index, byte 16 = 0
    KeyboardSettingsHead head;
    uint8_t wFlag = 0;
    uint8_t key6Flag = 0;
    uint8_t winFlag = 0;

    // The light settings with mode, brightness, speed, direction, MultiColor,
    // colour, ZZCCLedMode and CustomGroup taken; the rest stays.
    LightSetting ApplyTo(LightSetting light) const;
    // Key6Flag, WFlag and WinFlag taken; repeat, delay and polling rate stay.
    KeyboardSystemSettings ApplyTo(KeyboardSystemSettings system) const;
};

KeyboardSettingsReading DecodeKeyboardSettings(const uint8_t* record, uint8_t profile,
                                               const KeyboardModeCodes& codes);

// What a keyboard's notification report says (codes that the link itself
// handles, 0x0401 and 0x0402, never reach the model).
enum class KeyboardNotice : uint8_t {
    kIgnored,
    kProfile,       // 0x10nn: profile n & 15
    kProfileStage,  // 0x11nn and 0x12nn: profile n & 15, mirror byte 25 := n >> 4
    kKeyPressed,    // 0x13ss: key slot ss went down
    kKeyReleased,   // 0x14ss: key slot ss came up
};

struct KeyboardNotification {
    KeyboardNotice notice = KeyboardNotice::kIgnored;
    uint8_t profile = 0;
    uint8_t stage = 0;
    uint8_t keySlot = 0;
};

KeyboardNotification DecodeKeyboardNotification(uint16_t value);

}  // namespace nx::devices
