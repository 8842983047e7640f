// The headset's lighting: its mode table, its own wave, marquee and reactive
// effects over its 13 LEDs, and the pass of its lighting loop. The streaming
// worker replays the passes up to each frame (AdvanceTo), as the mouse does.
#pragma once

#include <array>
#include <cstdint>

#include "devices/CustomEffectSequence.h"
#include "devices/LightingEngine.h"

namespace nx::audio {

// Mode indices of the headset's mode list; 5 and any index past 8 play the
// custom effect sequence.
enum HeadsetLightMode : uint8_t {
    kHeadsetWave = 0,
    kHeadsetSpectrum = 1,
    kHeadsetBreathing = 2,
    kHeadsetStatic = 3,
    kHeadsetFlash = 4,
    kHeadsetCustom = 5,
    kHeadsetReactive = 6,
    kHeadsetMarquee = 7,
    kHeadsetAllOff = 8,
};
// The built-in modes; the settings record takes no index past them.
inline constexpr uint8_t kHeadsetModeCount = kHeadsetAllOff + 1;

// Loop passes between two frames per speed 0..4, the same for every mode.
inline constexpr std::array<uint8_t, 5> kHeadsetFrameIntervals = {28, 23, 18, 13, 7};

// The marquee's columns: LED pairs lit together; members past the LED count
// are left out.
inline constexpr std::array<std::array<uint8_t, 2>, 7> kHeadsetColumns = {
    {{1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}}};

class HeadsetLighting {
  public:
    explicit HeadsetLighting(devices::LightingEngine& engine);

    // --- Under the engine's frame lock ---------------------------------------
    void RenderWave();
    void RenderMarquee(uint8_t modeIndex);
    void RenderReactive(uint8_t modeIndex);
    // Level 255 for every LED whose ring entry is marked.
    void LightMarkedLeds();
    void RenderMode(uint8_t modeIndex, uint32_t nowMs);
    // ---------------------------------------------------------------------------

    // One pass of the loop: a tick, the mode's renderer when the ticks reach
    // the interval of speed, the custom sequence on every pass; then the
    // per-LED records over the frame. Takes the frame lock; returns whether
    // the mode rendered.
    bool Pass(uint8_t modeIndex, uint8_t speed, uint32_t nowMs);
    // The passes from the last call up to nowMs, one per millisecond; a gap
    // of more than kMaxCatchUpMs is not replayed. Returns frames rendered.
    static constexpr uint32_t kMaxCatchUpMs = devices::PassReplay::kMaxCatchUpMs;
    unsigned AdvanceTo(uint8_t modeIndex, uint8_t speed, uint32_t nowMs);

    uint8_t PassCounter() const { return counter_; }

  private:
    bool PassLocked(uint8_t modeIndex, uint8_t speed, uint32_t nowMs);
    // The steps the marquee and the reactive effect share before their loop.
    void StepRing(bool wholeRing);
    devices::Rgb WheelAfterStep();

    devices::LightingEngine& engine_;
    devices::CustomEffectSequence sequence_;
    uint8_t counter_ = 0;  // the marquee's and reactive effect's pass counter
    uint8_t ticks_ = 0;
    devices::PassReplay replay_;
};

}  // namespace nx::audio
