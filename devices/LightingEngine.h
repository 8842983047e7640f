// The host-side lighting engine that every device model shares: the frame
// (one LED word per LED), the light settings the effects read, the effect
// state, the per-LED records and the custom effect's step list.
//
// Locks:
//  - the frame lock guards the LED words, the light settings and the effect
//    state. The lighting thread holds it for one rendering pass (LockFrame),
//    the UI thread for a frame copy or a settings change; the operations
//    below marked "under the frame lock" expect the caller to hold it.
//  - the records lock guards the per-LED records, the steps lock the step
//    list and its position. Neither is ever held while taking the frame lock,
//    and the UI thread never holds the two together.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "devices/LightTables.h"
#include "profiles/ProfileRecords.h"

namespace nx::devices {

// One LED of the frame: R, G, B and the intensity A (0..255).
struct LedWord {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr bool operator==(const LedWord&) const = default;
    // Bytes R, G, B, A from the low byte up.
    constexpr uint32_t Pack() const {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }
    static constexpr LedWord Unpack(uint32_t w) {
        return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
    }
};
static_assert(sizeof(LedWord) == 4);

// At most this many LEDs (indices 0..169) take part in a light frame.
inline constexpr size_t kMaxFrameLeds = 170;
inline constexpr size_t kRingSize = 23;

// The shared counter of the effects. Forward: value + step, 0 once it reaches
// limit. Backward: value - step (mod 256), limit - step when that is limit or
// more. The result is always below limit.
constexpr uint8_t StepPhase(bool forward, unsigned limit, uint8_t value, uint8_t step) {
    if (forward) {
        const uint8_t next = uint8_t(value + step);
        return next >= limit ? 0 : next;
    }
    const uint8_t next = uint8_t(value - step);
    return next >= limit ? uint8_t(limit - step) : next;
}

// Position of the running effect.
struct EffectState {
    uint8_t phase = 0;
    uint8_t hueIndex = 0;  // four-colour table or wheel position
    uint8_t blinkOn = 0;
    uint32_t lastToggle = 0;  // ms of the last flash toggle
    std::array<uint8_t, kMaxFrameLeds> ledLevel{};
    std::array<uint8_t, kMaxFrameLeds> ledHue{};
    std::array<uint8_t, kRingSize> ring{};
};

// The lighting loop's passes, one per millisecond, replayed up to a given
// time in one call: the streaming thread advances an effect once per frame
// instead of waking every millisecond. The first call, and a call after a gap
// longer than kMaxCatchUpMs (the stream was paused), run one pass at that
// time: the effect goes on from where it stood. Returns the passes that
// rendered a frame.
class PassReplay {
public:
    static constexpr uint32_t kMaxCatchUpMs = 1000;

    template <class PassAt>
    unsigned AdvanceTo(uint32_t nowMs, PassAt&& passAt) {
        if (!advanced_ || nowMs - last_ > kMaxCatchUpMs) {
            advanced_ = true;
            last_ = nowMs;
            return passAt(nowMs) ? 1 : 0;
        }
        unsigned frames = 0;
        while (last_ != nowMs) {
            ++last_;
            frames += passAt(last_) ? 1 : 0;
        }
        return frames;
    }

private:
    bool advanced_ = false;
    uint32_t last_ = 0;
};

class LightingEngine {
  public:
    LightingEngine();
    LightingEngine(const LightingEngine&) = delete;
    LightingEngine& operator=(const LightingEngine&) = delete;

    // Resizes the frame and the records when n differs; clears every LED word
    // and record in any case. Negative counts are 0.
    void SetLedCount(int n);
    int LedCount() const { return int(leds_.size()); }

    // Out-of-range indices are ignored; Get returns the zero word.
    void SetLedColor(int index, LedWord word);
    LedWord GetLedColor(int index) const;
    // Copies up to capacity LED words; returns how many.
    size_t CopyFrame(LedWord* out, size_t capacity) const;

    void SetLightInfo(const LightSetting& info);
    LightSetting GetLightInfo() const;

    // While false no frame is sent.
    void SetHostLighting(bool on) { hostLighting_.store(on ? 1 : 0); }
    bool HostLighting() const { return hostLighting_.load() != 0; }

    // Locks the frame for one rendering pass.
    std::unique_lock<std::mutex> LockFrame() const { return std::unique_lock(frameMutex_); }

    // --- Under the frame lock -------------------------------------------------
    EffectState& State() { return state_; }
    const EffectState& State() const { return state_; }
    const LightSetting& Light() const { return light_; }
    LedWord* Leds() { return leds_.data(); }
    const LedWord* Leds() const { return leds_.data(); }
    void FillAll(Rgb colour, uint8_t alpha);
    void SetLed(size_t index, Rgb colour, uint8_t alpha) {
        if (index < leds_.size()) leds_[index] = {colour.r, colour.g, colour.b, alpha};
    }
    uint8_t Brightness() const { return BrightnessOf(light_.brightness); }
    Rgb Colour() const { return {light_.red, light_.green, light_.blue}; }

    void RenderBreathing();
    void RenderBreathingFourColours();
    void RenderStatic();
    void RenderSpectrum();
    void RenderFlash(uint32_t nowMs);
    void RenderFlashFourColours(uint32_t nowMs);
    void RenderAllOff();

    // Lowers ledLevel[index] by a step chosen from its bits (see the .cpp).
    void FadeLedStep(int index, int mode);
    // ledLevel[i] = 255 for the first nine ring places that are marked.
    void LightMarkedLeds();
    // Non-zero: every entry one place up, the last becomes the first; zero:
    // one place down, the first becomes the last.
    void RotateLedRing(int direction);
    // All levels and ring places 0.
    void ResetEffectState();
    // One pass over the per-LED records: entries without their present flag
    // are skipped; modes 0 (breathing), 2 (flash) and 3 (wheel) advance their
    // own per-LED counter, every other mode shows the record's colour.
    void RenderLedRecords(uint32_t nowMs);
    // ---------------------------------------------------------------------------

    // Per-LED records (records lock). The list is cut or padded to the LED count.
    void SetLedRecords(const std::vector<LightSetting>& records);
    std::vector<LightSetting> GetLedRecords() const;

    // The custom effect's steps (steps lock): stepCount = size, stepIndex = 0.
    void SetEffectSteps(std::vector<LightEffectStep> steps);
    // Wraps the position to 0 when past the end and copies the current step;
    // false when the list is empty.
    bool CurrentEffectStep(LightEffectStep& step);
    // Moves to the next step (0 after the last).
    void AdvanceEffectStep();
    size_t EffectStepIndex() const;

  private:
    void Toggle(uint32_t nowMs, bool fourColours);

    mutable std::mutex frameMutex_;
    std::vector<LedWord> leds_;
    LightSetting light_{};
    EffectState state_{};
    std::atomic<int> hostLighting_{1};

    mutable std::mutex recordsMutex_;
    std::vector<LightSetting> records_;
    std::array<uint8_t, kMaxFrameLeds> recordCounter_{};
    std::array<uint32_t, kMaxFrameLeds> recordToggle_{};

    mutable std::mutex stepsMutex_;
    std::vector<LightEffectStep> steps_;
    size_t stepIndex_ = 0;
    size_t stepCount_ = 0;
};

}  // namespace nx::devices
