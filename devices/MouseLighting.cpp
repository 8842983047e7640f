/*
 * Renders the mouse's lighting frames into the shared LightingEngine and paces them. Each loop
 * pass counts clock ticks and, once the speed's interval is reached or a render was requested,
 * dispatches the mode either to the engine's common renderers or to the wave, marquee or reactive
 * code here. AdvanceTo replays those passes up to the present time through PassReplay under a
 * single frame lock. Effect levels and phase live in the engine's EffectState. The reactive
 * phases, tick count and random state live in this object and are touched only under the frame
 * lock.
 */
#include "devices/MouseLighting.h"

#include <algorithm>

namespace nx::devices {

MouseLighting::MouseLighting(LightingEngine& engine) : engine_(engine) {
    auto lock = engine_.LockFrame();
    // The marquee ring starts with one marked entry at position 0, the same state RestartEffect
    // leaves.
    engine_.State().ring[0] = 1;
}

void MouseLighting::RenderWave() {
    EffectState& s = engine_.State();
    const LightSetting& light = engine_.Light();
    const bool forward = light.direction != 0;
    const uint8_t brightness = engine_.Brightness();
    const bool multi = light.multiColor != 0;
    // The phase cycles over the colour wheel in multi-colour mode and over the short brightness
    // curve otherwise.
    s.phase = StepPhase(forward, multi ? kWheelColours : kShortCurve.size(), s.phase, 1);
    for (size_t c = 0; c < kMouseColumns.size(); ++c) {
        // Each column sits 7 places further along the wheel or curve than the one before, so the
        // seven columns show a spread that moves as the phase steps.
        const size_t position = s.phase + 1 + 7 * c;
        Rgb colour;
        uint8_t alpha;
        if (multi) {
            colour = kColourWheel[position % kWheelColours];
            alpha = brightness;
        } else {
            colour = engine_.Colour();
            alpha = Scale(kShortCurve[position % kShortCurve.size()], brightness);
        }
        for (uint8_t led : kMouseColumns[c])
            if (led != kNoLed) engine_.SetLed(led, colour, alpha);
    }
}

void MouseLighting::RenderMarquee() {
    EffectState& s = engine_.State();
    const LightSetting& light = engine_.Light();
    const uint8_t brightness = engine_.Brightness();
    s.phase = StepPhase(light.direction != 0, kWheelColours, s.phase, 1);
    engine_.LightMarkedLeds();
    engine_.RotateLedRing(light.direction);
    // The marquee's lead column is column 0 when the direction is non-zero and column 6 otherwise.
    const size_t leadColumn = light.direction ? 0 : 6;
    for (size_t c = 0; c < kMouseColumns.size(); ++c) {
        engine_.FadeLedStep(int(c), kMouseMarquee);
        Rgb colour = engine_.Colour();
        if (light.multiColor) {
            // The phase moves 12 wheel places per column, so adjacent columns differ by 12 and one
            // frame advances the phase by 84 on top of StepPhase's step.
            s.phase = uint8_t((s.phase + 12) % kWheelColours);
            colour = kColourWheel[s.phase];
            const uint8_t first = kMouseColumns[c][0];
            // While the lead column is lit, each column keeps the colour its first LED already
            // shows instead of the new wheel colour. The bounds check keeps this read within the
            // engine's LEDs.
            if (s.ledLevel[leadColumn] != 0 && first < size_t(engine_.LedCount())) {
                const LedWord& present = engine_.Leds()[first];
                colour = {present.r, present.g, present.b};
            }
        }
        const uint8_t alpha = Scale(s.ledLevel[c], brightness);
        for (uint8_t led : kMouseColumns[c])
            if (led != kNoLed) engine_.SetLed(led, colour, alpha);
    }
}

void MouseLighting::RenderReactive() {
    EffectState& s = engine_.State();
    const bool multi = engine_.Light().multiColor != 0;
    const uint8_t brightness = engine_.Brightness();
    const size_t n = std::min(size_t(engine_.LedCount()), kMaxFrameLeds);
    for (size_t i = 0; i < n; ++i) {
        uint8_t& level = s.ledLevel[i];
        if (reactive_[i] == kReactiveRising) {
            // The level climbs 15 per frame and reaches 255 in 17 frames, then falls 15 per frame
            // to 0 and goes idle. After TriggerReactive sets 255, the first frame already switches
            // the LED to falling.
            level = uint8_t(std::min(255, level + 15));
            if (level == 255) reactive_[i] = kReactiveFalling;
        } else if (reactive_[i] == kReactiveFalling) {
            level = uint8_t(std::max(0, level - 15));
            if (level == 0) reactive_[i] = kReactiveIdle;
        }
        // Idle LEDs are still written, at their last level, which is 0 once a fall has finished.
        engine_.SetLed(i, multi ? kColourWheel[s.ledHue[i]] : engine_.Colour(), Scale(level, brightness));
    }
}

void MouseLighting::RenderMode(uint8_t modeIndex, uint32_t nowMs) {
    switch (modeIndex) {
        case kMouseWave: return RenderWave();
        case kMouseSpectrum: return engine_.RenderSpectrum();
        case kMouseBreathing: return engine_.RenderBreathing();
        case kMouseStatic: return engine_.RenderStatic();
        case kMouseFlash: return engine_.RenderFlash(nowMs);
        case kMouseMarquee: return RenderMarquee();
        case kMouseReactive: return RenderReactive();
        case kMouseBreathingFourColours: return engine_.RenderBreathingFourColours();
        case kMouseFlashFourColours: return engine_.RenderFlashFourColours(nowMs);
        case kMouseAllOff: return engine_.RenderAllOff();
        default: return sequence_.Run(engine_, nowMs);
    }
}

bool MouseLighting::Pass(uint8_t modeIndex, uint8_t speed, uint32_t nowMs) {
    auto lock = engine_.LockFrame();
    return PassLocked(modeIndex, speed, nowMs);
}

unsigned MouseLighting::AdvanceTo(uint8_t modeIndex, uint8_t speed, uint32_t nowMs) {
    auto lock = engine_.LockFrame();
    // Every replayed pass runs under this one lock, each with its own replayed time t, so no other
    // thread sees a half-advanced effect.
    return replay_.AdvanceTo(nowMs, [&](uint32_t t) { return PassLocked(modeIndex, speed, t); });
}

bool MouseLighting::PassLocked(uint8_t modeIndex, uint8_t speed, uint32_t nowMs) {
    if (modeIndex >= kMouseModeCount) {
        // Custom effects skip the tick counting and always report a frame.
        sequence_.Run(engine_, nowMs);
        return true;
    }
    // Unsigned subtraction keeps this right across the clock's wrap. Example: with the mark at
    // 100, a pass at 101 counts nothing, while one at 102 counts a tick and moves the mark to 102.
    // Passes 1 ms apart thus give a tick every 2 ms. A time before the mark wraps to a large value
    // and also counts.
    const uint32_t moved = nowMs - lastCounted_;
    if (moved != 0 && moved != 1) {
        ++ticks_;
        lastCounted_ = nowMs;
    }
    // Speeds past 4 use the last entry, 7 ticks. At speed 0 a frame needs 28 ticks.
    if (!renderNow_ && ticks_ < kMouseFrameIntervals[std::min<size_t>(speed, kMouseFrameIntervals.size() - 1)])
        return false;
    // Both are cleared here, so a forced render also starts a fresh interval.
    ticks_ = 0;
    renderNow_ = false;
    RenderMode(modeIndex, nowMs);
    return true;
}

uint32_t MouseLighting::NextRandom() {
    // xorshift32: cheap, thread-confined (called under the frame lock).
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
}

void MouseLighting::TriggerReactive() {
    auto lock = engine_.LockFrame();
    EffectState& s = engine_.State();
    // All kMaxFrameLeds entries are reset, although RenderReactive walks only the first LedCount
    // of them.
    for (size_t i = 0; i < kMaxFrameLeds; ++i) {
        reactive_[i] = kReactiveRising;
        s.ledLevel[i] = 255;
        // RenderReactive uses this random hue in multi-colour mode.
        s.ledHue[i] = uint8_t(NextRandom() % kWheelColours);
    }
}

void MouseLighting::RenderAtNextPass() {
    auto lock = engine_.LockFrame();
    renderNow_ = true;
}

void MouseLighting::RestartEffect() {
    auto lock = engine_.LockFrame();
    engine_.ResetEffectState();
    engine_.State().ring[0] = 1;
}

}  // namespace nx::devices
