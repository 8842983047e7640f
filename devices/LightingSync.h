// Lighting synchronisation: one shared effect (colour cycle, breathing,
// flashing, static or off) that every synchronised device shows at the same
// time, and the tables that map each kind's light modes to these effects.
//
// The effect is computed as the devices' frames go out: the streaming thread
// of each synchronised device brings the shared effect up to the present
// (AdvanceTo, the passes of a 1 ms loop since the last call replayed in one
// call) and puts its colour on all of its LEDs. No thread of its own ticks,
// so nothing wakes for it, synchronised or not.
//
// Thread-safe: the UI thread sets the settings, any streaming thread advances
// and reads the effect.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "devices/LightingEngine.h"

namespace nx::devices {

enum SyncEffect : uint8_t {
    kSyncBreathing = 0,
    kSyncStatic = 1,
    kSyncFlashing = 2,
    kSyncColourCycle = 3,
    kSyncOff = 4,
};

// Counts of the loop's clock between two frames, by speed level 0..4.
inline constexpr std::array<uint8_t, 5> kSyncSpeedTable = {28, 23, 18, 13, 7};

// The effect of a kind's light mode; none for a mode without a counterpart
// (a keyboard's audio or custom mode, say). Kinds: 1 keyboard, 2 mouse,
// 3 mouse pad, 7 headset.
std::optional<uint8_t> SyncEffectOfMode(uint16_t kind, uint8_t mode);
// The light mode of a kind that shows an effect; none for an unknown kind
// or effect.
std::optional<uint8_t> ModeOfSyncEffect(uint16_t kind, uint8_t effect);

struct SyncSettings {
    uint8_t effect = kSyncOff;
    uint8_t brightness = 0;  // level 0..4
    uint8_t speed = 0;       // level 0..4
    uint8_t direction = 0;
    uint8_t colourful = 0;
    Rgb colour;
    constexpr bool operator==(const SyncSettings&) const = default;
};

class LightingSync {
  public:
    // The process's shared state.
    static LightingSync& Shared();

    // UI thread. The running state (wheel position, breathing step, flash)
    // carries on from one setting to the next.
    void SetSettings(const SyncSettings& settings);
    SyncSettings Settings() const;

    // Every pass of the loop from the last call up to nowMs (milliseconds of
    // a steady clock, wrapping): a clock count each time the time moved by
    // more than 1 ms since the last count, a frame when the counts reach the
    // speed's entry. A time before the last call (another device's thread was
    // first) changes nothing; a gap longer than kMaxCatchUpMs is not
    // replayed. Returns the frames computed.
    static constexpr uint32_t kMaxCatchUpMs = 1000;
    unsigned AdvanceTo(uint32_t nowMs);
    // The frame: the colour and level every synchronised LED shows.
    LedWord Word() const;

    // Running state, for inspection.
    uint8_t WheelPosition() const;
    uint8_t BreathingStep() const;
    bool FlashOn() const;

  private:
    void PassLocked(uint32_t nowMs);
    void FrameLocked(uint32_t nowMs);

    mutable std::mutex mutex_;
    SyncSettings settings_;
    uint8_t wheel_ = 0;
    uint8_t breath_ = 0;
    bool flashOn_ = false;
    uint32_t lastToggle_ = 0;
    uint32_t counter_ = 0;
    uint32_t lastCounted_ = 0;
    bool advanced_ = false;
    uint32_t lastAdvanced_ = 0;
    LedWord word_{};
};

}  // namespace nx::devices
