// The mouse's lighting: its ten modes, the three effects of its own (wave,
// marquee, reactive) and the pass of its lighting loop that decides when a
// mode renders its next frame.
#pragma once

#include <array>
#include <cstdint>

#include "devices/CustomEffectSequence.h"
#include "devices/LightingEngine.h"

namespace nx::devices {

// Mode indices: positions in the model's mode list, as the lighting thread
// reads them from the settings head.
enum MouseLightMode : uint8_t {
    kMouseWave = 0,
    kMouseSpectrum = 1,
    kMouseBreathing = 2,
    kMouseStatic = 3,
    kMouseFlash = 4,
    kMouseMarquee = 5,
    kMouseReactive = 6,
    kMouseBreathingFourColours = 7,
    kMouseFlashFourColours = 8,
    kMouseAllOff = 9,
};
inline constexpr uint8_t kMouseModeCount = 10;

// Loop passes between two frames per speed 0..4, the same for every mode.
inline constexpr std::array<uint8_t, 5> kMouseFrameIntervals = {28, 23, 18, 13, 7};
inline constexpr FrameIntervalTable kMouseIntervalTable = {
    kMouseFrameIntervals, kMouseFrameIntervals, kMouseFrameIntervals,
    kMouseFrameIntervals, kMouseFrameIntervals, kMouseFrameIntervals};

// The LEDs as seven columns for the wave and the marquee; kNoLed is an empty place.
inline constexpr uint8_t kNoLed = 0xFF;
inline constexpr std::array<std::array<uint8_t, 3>, 7> kMouseColumns = {{
    {0, 13, kNoLed},
    {1, 12, kNoLed},
    {2, 11, kNoLed},
    {3, 10, kNoLed},
    {4, 9, kNoLed},
    {5, 8, kNoLed},
    {6, 14, 7},
}};

// Per-LED state of the reactive effect.
enum ReactiveState : uint8_t { kReactiveIdle = 0, kReactiveRising = 1, kReactiveFalling = 2 };

class MouseLighting {
  public:
    explicit MouseLighting(LightingEngine& engine);

    // --- Under the engine's frame lock ---------------------------------------
    void RenderWave();
    void RenderMarquee();
    void RenderReactive();
    // The renderer of a mode index; any index past the ten modes plays the
    // custom effect sequence.
    void RenderMode(uint8_t modeIndex, uint32_t nowMs);
    // ---------------------------------------------------------------------------

    // One pass of the lighting loop (about every millisecond) for the head's
    // mode index and speed: counts a tick when the clock moved by anything
    // but 0 or 1 since the last counted value, and renders once the ticks
    // reach the mode's interval. The custom sequence runs every pass. Takes
    // the frame lock; returns whether a frame was rendered.
    bool Pass(uint8_t modeIndex, uint8_t speed, uint32_t nowMs);

    // Everything the loop's passes would have done from the last call up to
    // nowMs, one pass per millisecond, in one call: the streaming thread calls
    // it once per frame instead of waking every millisecond. The frame at
    // nowMs is the one the per-pass stepping has at nowMs. A gap longer than
    // kMaxCatchUpMs (the stream was paused) is not replayed: the effect goes
    // on from where it stood. Takes the frame lock; returns the number of
    // frames rendered.
    static constexpr uint32_t kMaxCatchUpMs = PassReplay::kMaxCatchUpMs;
    unsigned AdvanceTo(uint8_t modeIndex, uint8_t speed, uint32_t nowMs);

    // A button press (report 0x0403) in reactive mode: every LED rises again
    // with a random hue. Takes the frame lock.
    void TriggerReactive();

    // After a mode change: levels and ring cleared, the marker at ring[0].
    // Takes the frame lock.
    void RestartEffect();
    // New settings: the next pass renders the mode at once instead of at the
    // end of the current frame interval, so that the change shows with the
    // next frame. Takes the frame lock.
    void RenderAtNextPass();

    uint8_t ReactiveStateOf(size_t led) const { return led < reactive_.size() ? reactive_[led] : 0; }
    const CustomEffectSequence& Sequence() const { return sequence_; }

  private:
    uint32_t NextRandom();

    LightingEngine& engine_;
    std::array<uint8_t, kMaxFrameLeds> reactive_{};
    CustomEffectSequence sequence_{kMouseIntervalTable};
    // The pass of one millisecond; the frame lock is held.
    bool PassLocked(uint8_t modeIndex, uint8_t speed, uint32_t nowMs);

    uint8_t ticks_ = 0;
    bool renderNow_ = false;
    uint32_t lastCounted_ = 0;
    PassReplay replay_;
    uint32_t random_ = 0x2545F491u;
};

}  // namespace nx::devices
