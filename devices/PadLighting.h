// The mouse pad's lighting: its nine modes, its three effects of its own
// (wave, marquee, reactive), its per-LED records and the pass of its lighting
// loop that decides when a mode renders its next frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "devices/CustomEffectSequence.h"
#include "devices/LightingEngine.h"

namespace nx::devices {

// Mode indices: positions in the pad's mode list, as the settings head holds them.
enum PadLightMode : uint8_t {
    kPadWave = 0,
    kPadSpectrum = 1,
    kPadBreathing = 2,
    kPadStatic = 3,
    kPadFlash = 4,
    kPadCustom = 5,  // and every index past kPadAllOff
    kPadReactive = 6,
    kPadMarquee = 7,
    kPadAllOff = 8,
};
inline constexpr uint8_t kPadModeCount = 9;

// Loop passes between two frames for speeds 0..4, the same in every mode.
// Speeds of 5 and more render on every pass.
inline constexpr std::array<uint8_t, 5> kPadFrameIntervals = {28, 23, 18, 13, 7};
inline constexpr FrameIntervalTable kPadIntervalTable = {kPadFrameIntervals, kPadFrameIntervals,
                                                         kPadFrameIntervals, kPadFrameIntervals,
                                                         kPadFrameIntervals, kPadFrameIntervals};
constexpr uint8_t PadFrameInterval(uint8_t speed) {
    return speed < kPadFrameIntervals.size() ? kPadFrameIntervals[speed] : 0;
}

// The marquee's columns: two LEDs each, the pad's edge seen from its ends.
inline constexpr std::array<std::array<uint8_t, 2>, 7> kPadColumns = {{
    {1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8},
}};

class PadLighting {
  public:
    explicit PadLighting(LightingEngine& engine);

    // --- Under the engine's frame lock ---------------------------------------
    void RenderWave();
    void RenderMarquee();
    void RenderReactive();
    // ledLevel[i] = 255 for every LED whose ring place is marked.
    void LightMarkedLeds();
    // The renderer of a mode index; 5 and every index past 8 play the custom
    // effect sequence.
    void RenderMode(uint8_t modeIndex, uint32_t nowMs);
    // One pass over the per-LED records (breathing, static, colour cycle,
    // flash, off, in this order).
    void RenderRecords(uint32_t nowMs);
    // ---------------------------------------------------------------------------

    // New per-LED records (the profile's list, cut or padded to the LED
    // count): the breathing, flash and colour-cycle records start again and
    // render once, in this order. Takes the frame lock.
    void SetRecords(const std::vector<LightSetting>& records, uint32_t nowMs);
    std::vector<LightSetting> Records() const;

    // One pass of the lighting loop (about every millisecond) for the head's
    // mode index and speed: counts a tick, renders when the ticks reach the
    // interval of the speed (the custom sequence on every pass), then the
    // per-LED records. Takes the frame lock; returns whether the mode rendered.
    bool Pass(uint8_t modeIndex, uint8_t speed, uint32_t nowMs);

    // The loop's passes from the last call up to nowMs, one per millisecond,
    // in one call (the streaming thread calls it once per frame). A gap longer
    // than kMaxCatchUpMs is not replayed. Takes the frame lock; returns the
    // number of frames the mode rendered.
    static constexpr uint32_t kMaxCatchUpMs = PassReplay::kMaxCatchUpMs;
    unsigned AdvanceTo(uint8_t modeIndex, uint8_t speed, uint32_t nowMs);

    // Per-LED state, for inspection.
    uint8_t RecordHue(size_t led) const { return led < kMaxFrameLeds ? breathHue_[led] : 0; }
    uint8_t RecordBreath(size_t led) const { return led < kMaxFrameLeds ? breathCounter_[led] : 0; }
    uint8_t RecordCyclePosition(size_t led) const { return led < kMaxFrameLeds ? cyclePosition_[led] : 0; }
    bool RecordFlashOn(size_t led) const { return led < kMaxFrameLeds && flashOn_[led] != 0; }
    uint8_t PassCounter() const { return passCounter_; }
    const CustomEffectSequence& Sequence() const { return sequence_; }

    // New settings: the next pass renders the mode at once instead of at the
    // end of the current frame interval, so that the change shows with the
    // next frame. Takes the frame lock.
    void RenderAtNextPass();
  private:
    bool PassLocked(uint8_t modeIndex, uint8_t speed, uint32_t nowMs);
    size_t RecordCount() const;
    void InitBreathing();
    void RenderBreathingRecords();
    void RenderStaticRecords();
    void InitCycle();
    void RenderCycleRecords();
    void InitFlash();
    void RenderFlashRecords(uint32_t nowMs);
    void RenderOffRecords();
    // The colour of a running-light place: wheel (phase advanced by 12) or
    // the fixed colour; a lit lead keeps the LED's present colour.
    Rgb RunningColour(size_t led, bool leadLit);

    LightingEngine& engine_;
    CustomEffectSequence sequence_{kPadIntervalTable};
    uint8_t passCounter_ = 0;
    uint32_t ticks_ = 0;
    bool renderNow_ = false;
    PassReplay replay_;

    std::vector<LightSetting> records_;
    std::array<uint8_t, kMaxFrameLeds> breathCounter_{};
    std::array<uint8_t, kMaxFrameLeds> breathHue_{};
    std::array<uint8_t, kMaxFrameLeds> cycleCounter_{};
    std::array<uint8_t, kMaxFrameLeds> cyclePosition_{};
    std::array<uint8_t, kMaxFrameLeds> cycleLimit_{};
    std::array<uint8_t, kMaxFrameLeds> flashOn_{};
    std::array<uint8_t, kMaxFrameLeds> flashPosition_{};
    std::array<uint32_t, kMaxFrameLeds> flashTime_{};
    std::array<uint32_t, kMaxFrameLeds> flashInterval_{};
};

}  // namespace nx::devices
