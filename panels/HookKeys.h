// The keys the input hook reports, as the key list knows them: one table
// from the evdev key code (what X11 and Wayland report as the native scan
// code less 8, and what /dev/input delivers) to the set-1 scan code and
// extended flag of the key, and the keyboard code (modifier mask or HID
// usage) the key list gives that scan code.
#pragma once

#include <cstdint>
#include <optional>

namespace nx::panels {

struct HookKey {
    uint16_t evdev = 0;
    uint8_t scanCode = 0;
    bool extended = false;
    uint8_t modifier = 0;  // modifier bit for the eight modifiers, else 0
    uint8_t usage = 0;     // HID keyboard usage for other keys, else 0
    uint16_t virtualKey = 0;  // only the lock keys carry theirs (20, 144, 145)
};

// The key of an evdev code; none for keys the key list does not have.
std::optional<HookKey> HookKeyOfEvdev(uint16_t evdevCode);
// The key list entry of a scan code and extended flag; none when absent.
std::optional<HookKey> HookKeyOfScan(uint8_t scanCode, bool extended);

// Virtual keys of the lock keys, which the hook lets through.
inline constexpr uint16_t kVkCapital = 20;
inline constexpr uint16_t kVkNumLock = 144;
inline constexpr uint16_t kVkScroll = 145;

// A macro event of a key: "Type" 9 with the modifier bit, or "Type" 10 with
// the usage.
struct KeyMacroEvent {
    int type = 0;
    int button = 0;
};
KeyMacroEvent MacroEventOfKey(const HookKey& key);

}  // namespace nx::panels
