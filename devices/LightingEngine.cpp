/*
 * Renders the host-side light frame. Each Render call is made while the caller holds the frame
 * lock. It advances counters in state_ and writes one LedWord per LED, taken from the colour
 * wheel, the breathing curve or the four-colour table. The whole-device effects share phase and
 * hueIndex, so an effect first brings a value another effect left back into its own range. Per-LED
 * records use their own counters and toggle times under the records lock. The step list keeps its
 * own lock and a wrapping position.
 */
#include "devices/LightingEngine.h"

#include <algorithm>

namespace nx::devices {

namespace {

// The four-colour effects index their table with a counter that other effects
// leave anywhere in 0..255; out of range means the first colour.
uint8_t FourColourIndex(uint8_t index) { return index < kFourColours.size() ? index : 0; }

}  // namespace

LightingEngine::LightingEngine() = default;

void LightingEngine::SetLedCount(int n) {
    const size_t count = n < 0 ? 0 : size_t(n);
    {
        std::lock_guard lock(frameMutex_);
        leds_.assign(count, LedWord{});
    }
    // The frame lock is released before the records lock is taken, so the two are never held
    // together here; assign clears every entry even when the count is unchanged.
    std::lock_guard lock(recordsMutex_);
    records_.assign(count, LightSetting{});
}

void LightingEngine::SetLedColor(int index, LedWord word) {
    std::lock_guard lock(frameMutex_);
    if (index >= 0 && size_t(index) < leds_.size()) leds_[size_t(index)] = word;
}

LedWord LightingEngine::GetLedColor(int index) const {
    std::lock_guard lock(frameMutex_);
    if (index >= 0 && size_t(index) < leds_.size()) return leds_[size_t(index)];
    return {};
}

size_t LightingEngine::CopyFrame(LedWord* out, size_t capacity) const {
    std::lock_guard lock(frameMutex_);
    const size_t n = std::min(capacity, leds_.size());
    std::copy_n(leds_.begin(), n, out);
    return n;
}

void LightingEngine::SetLightInfo(const LightSetting& info) {
    std::lock_guard lock(frameMutex_);
    light_ = info;
}

LightSetting LightingEngine::GetLightInfo() const {
    std::lock_guard lock(frameMutex_);
    return light_;
}

void LightingEngine::FillAll(Rgb colour, uint8_t alpha) {
    const LedWord word{colour.r, colour.g, colour.b, alpha};
    std::fill(leds_.begin(), leds_.end(), word);
}

void LightingEngine::RenderBreathing() {
    // The phase runs over the 128 curve entries, and backward from 0 it goes to 127; the hue moves
    // once per breath, when the phase lands on 0.
    state_.phase = StepPhase(light_.direction != 0, 128, state_.phase, 1);
    if (state_.phase == 0) {
        state_.hueIndex = uint8_t(state_.hueIndex + 16);
        // 192 is shown (it is wheel entry 0 again), the step after it is 0.
        if (state_.hueIndex > kWheelColours) state_.hueIndex = 0;
    }
    const Rgb colour = light_.multiColor ? kColourWheel[state_.hueIndex] : Colour();
    // At phase 63 (curve 255) and brightness level 3 (195), alpha is 255 x 195 / 256 = 194.
    FillAll(colour, Scale(kBreathingCurve[state_.phase], Brightness()));
}

void LightingEngine::RenderBreathingFourColours() {
    // hueIndex may still hold a wheel position from RenderBreathing; any value from 4 up restarts
    // at the first colour.
    state_.hueIndex = FourColourIndex(state_.hueIndex);
    state_.phase = StepPhase(light_.direction != 0, 128, state_.phase, 1);
    if (state_.phase == 0) state_.hueIndex = FourColourIndex(uint8_t(state_.hueIndex + 1));
    FillAll(kFourColours[state_.hueIndex], Scale(kBreathingCurve[state_.phase], Brightness()));
}

void LightingEngine::RenderStatic() { FillAll(Colour(), Brightness()); }

void LightingEngine::RenderSpectrum() {
    // A phase of 192 or more left by another effect goes to 0 forward or 191 backward.
    state_.phase = StepPhase(light_.direction != 0, kWheelColours, state_.phase, 1);
    FillAll(kColourWheel[state_.phase], Brightness());
}

void LightingEngine::Toggle(uint32_t nowMs, bool fourColours) {
    // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond clock;
    // speed 0 waits 28 x 200 = 5600 ms.
    if (nowMs - state_.lastToggle < FlashPeriodMs(light_.speed)) return;
    state_.blinkOn = state_.blinkOn ? 0 : 1;
    state_.lastToggle = nowMs;
    if (fourColours) {
        // The colour moves on every toggle, the switch to off included, so from phase 0 the lit
        // flashes show 16, 48, 80.
        state_.phase = FourColourIndex(uint8_t(state_.phase + 1));
    } else {
        state_.phase = uint8_t(state_.phase + 16);
        // The test here is >=, so 176 + 16 = 192 goes straight to 0, while RenderBreathing shows
        // 192.
        if (state_.phase >= kWheelColours) state_.phase = 0;
    }
}

void LightingEngine::RenderFlash(uint32_t nowMs) {
    Toggle(nowMs, false);
    if (!state_.blinkOn) return RenderAllOff();
    FillAll(light_.multiColor ? kColourWheel[state_.phase] : Colour(), Brightness());
}

void LightingEngine::RenderFlashFourColours(uint32_t nowMs) {
    // phase may hold a wheel position from another effect, so it is brought into 0..3 before
    // Toggle adds one.
    state_.phase = FourColourIndex(state_.phase);
    Toggle(nowMs, true);
    if (!state_.blinkOn) return RenderAllOff();
    FillAll(kFourColours[state_.phase], Brightness());
}

void LightingEngine::RenderAllOff() { std::fill(leds_.begin(), leds_.end(), LedWord{}); }

void LightingEngine::FadeLedStep(int index, int mode) {
    // The bound is kMaxFrameLeds, the size of ledLevel, not the LED count.
    if (index < 0 || size_t(index) >= kMaxFrameLeds) return;
    uint8_t& level = state_.ledLevel[size_t(index)];
    uint8_t step = 0;
    if (mode == 0) {
        // Higher levels fade faster, and no step exceeds the level it is taken from: 255 falls to
        // 215, 175, 135, 95, 65, 35, 20, 12 and then by 1 to 0.
        step = (level & 0x80) ? 40 : (level & 0x40) ? 30 : (level & 0x20) ? 15 : level > 16 ? 8 : level > 0 ? 1 : 0;
    } else if (mode == 29) {
        // The audio effect's fade: byte arithmetic, so that a low level with
        // bit 4 set wraps to a high one.
        step = (level & 0x90) ? 45 : (level & 0x60) ? 35 : level > 0 ? 1 : 0;
    } else {
        // This is mode 0 except that bit 5 takes 10, so 35 goes on to 25, 17, 9 and then by 1.
        step = (level & 0x80) ? 40 : (level & 0x40) ? 30 : (level & 0x20) ? 10 : level > 16 ? 8 : level > 0 ? 1 : 0;
    }
    level = uint8_t(level - step);
}

void LightingEngine::LightMarkedLeds() {
    for (size_t i = 0; i < 9; ++i)
        if (state_.ring[i]) state_.ledLevel[i] = 255;
}

void LightingEngine::RotateLedRing(int direction) {
    auto& ring = state_.ring;
    if (direction) {
        std::rotate(ring.rbegin(), ring.rbegin() + 1, ring.rend());
    } else {
        std::rotate(ring.begin(), ring.begin() + 1, ring.end());
    }
}

void LightingEngine::ResetEffectState() {
    // Only levels and ring places are cleared; phase, hueIndex, blinkOn and ledHue keep their
    // values.
    state_.ledLevel.fill(0);
    state_.ring.fill(0);
}

void LightingEngine::RenderLedRecords(uint32_t nowMs) {
    // The caller holds the frame lock for the pass, so the records lock nests inside it.
    std::lock_guard lock(recordsMutex_);
    // recordCounter_ and recordToggle_ hold kMaxFrameLeds entries, so every index stays in all
    // three arrays.
    const size_t n = std::min({records_.size(), leds_.size(), kMaxFrameLeds});
    for (size_t i = 0; i < n; ++i) {
        const LightSetting& r = records_[i];
        if (!r.valid) continue;
        const Rgb colour{r.red, r.green, r.blue};
        const uint8_t brightness = BrightnessOf(r.brightness);
        // One counter per LED serves every mode: a phase for breathing and the wheel, an on/off
        // flag for flash, so a mode change starts from what the last mode left.
        uint8_t& counter = recordCounter_[i];
        switch (r.effect) {
            case 0:
                counter = StepPhase(r.direction != 0, 128, counter, 1);
                SetLed(i, colour, Scale(kBreathingCurve[counter], brightness));
                break;
            case 2:
                if (nowMs - recordToggle_[i] >= FlashPeriodMs(r.speed)) {
                    recordToggle_[i] = nowMs;
                    counter = counter ? 0 : 1;
                }
                SetLed(i, colour, counter ? brightness : 0);
                break;
            case 3:
                counter = StepPhase(r.direction != 0, kWheelColours, counter, 1);
                SetLed(i, kColourWheel[counter], brightness);
                break;
            default:
                SetLed(i, colour, brightness);
                break;
        }
    }
}

void LightingEngine::SetLedRecords(const std::vector<LightSetting>& records) {
    std::lock_guard lock(recordsMutex_);
    const size_t n = records_.size();
    // The LED count fixes the length: with 10 LEDs, 12 records keep the first 10, and 3 records
    // are followed by 7 default-built ones.
    records_ = records;
    records_.resize(n);
}

std::vector<LightSetting> LightingEngine::GetLedRecords() const {
    std::lock_guard lock(recordsMutex_);
    return records_;
}

void LightingEngine::SetEffectSteps(std::vector<LightEffectStep> steps) {
    std::lock_guard lock(stepsMutex_);
    steps_ = std::move(steps);
    stepCount_ = steps_.size();
    stepIndex_ = 0;
}

bool LightingEngine::CurrentEffectStep(LightEffectStep& step) {
    std::lock_guard lock(stepsMutex_);
    // The index wraps before the empty check, so an empty list leaves it at 0 and step untouched.
    if (stepIndex_ >= stepCount_) stepIndex_ = 0;
    if (steps_.empty()) return false;
    step = steps_[stepIndex_];
    return true;
}

void LightingEngine::AdvanceEffectStep() {
    std::lock_guard lock(stepsMutex_);
    // With no steps, ++ gives 1, which is past a count of 0, so the index stays 0.
    if (++stepIndex_ >= stepCount_) stepIndex_ = 0;
}

size_t LightingEngine::EffectStepIndex() const {
    std::lock_guard lock(stepsMutex_);
    return stepIndex_;
}

}  // namespace nx::devices
