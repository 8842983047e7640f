/*
 * Advances a lighting effect one pass at a time. It reads the engine's current step, counts passes
 * against a per-mode, per-speed interval and draws breathing, static, flash, wave or spectrum
 * frames through the engine. Its counters persist between calls, and a per-step clock moves the
 * engine to the next step once the step's time has passed.
 */
#include "devices/CustomEffectSequence.h"

#include <algorithm>

namespace nx::devices {

uint8_t CustomEffectSequence::Interval(uint8_t mode, uint8_t speed) const {
    // An out-of-range mode or speed takes the table's last row or column; mode 9 with speed 7
    // reads row 5, column 4.
    const auto& row = intervals_[std::min<size_t>(mode, intervals_.size() - 1)];
    return row[std::min<size_t>(speed, row.size() - 1)];
}

void CustomEffectSequence::Run(LightingEngine& engine, uint32_t nowMs) {
    // The step clock starts at the first call's time, so the first step gets its full time.
    if (!clockStarted_) {
        clockStarted_ = true;
        stepClock_ = nowMs;
    }
    LightEffectStep step;
    if (!engine.CurrentEffectStep(step)) {
        engine.RenderAllOff();
        return;
    }

    ++ticks_;
    const uint8_t interval = Interval(step.mode, step.speed);
    const bool due = ticks_ >= interval;
    const uint8_t brightness = BrightnessOf(step.brightness);
    const Rgb colour{step.red, step.green, step.blue};
    const size_t leds = size_t(engine.LedCount());

    switch (step.mode) {
        case 0:  // breathing
            if (due) {
                // The breathing index wraps at 128 and indexes the curve every pass.
                breath_ = uint8_t((breath_ + 1) % 128);
                ticks_ = 0;
            }
            engine.FillAll(step.multiColor ? kColourWheel[0] : colour,
                           Scale(kBreathingCurve[breath_], brightness));
            break;
        case 1:  // static
            if (due) {
                engine.FillAll(colour, brightness);
                ticks_ = 0;
            }
            break;
        case 2:  // flash
            breath_ = uint8_t((breath_ + 1) % 128);
            // The flash toggles on wall time from the engine's light speed, not on the step
            // interval; unsigned subtraction keeps this right across a wrap of nowMs.
            if (nowMs - lastToggle_ >= FlashPeriodMs(engine.Light().speed)) {
                blinkOn_ = blinkOn_ ? 0 : 1;
                lastToggle_ = nowMs;
                flashPosition_ = uint8_t(breath_ + 14);
            }
            if (blinkOn_) {
                engine.FillAll(step.multiColor ? kColourWheel[flashPosition_] : colour, brightness);
            } else {
                engine.RenderAllOff();
            }
            if (due) ticks_ = 0;
            break;
        case 4: {  // wave
            if (due) {
                wave_ = uint8_t((wave_ + 1) % kWheelColours);
                ticks_ = 0;
            }
            unsigned start;
            if (step.direction == 0) {
                start = (wave_ + 1u) % kWheelColours;
            } else {
                start = std::min(unsigned(uint8_t(-int(wave_) - 64)), unsigned(kWheelColours - 1));
            }
            for (size_t n = 0; n < leds; ++n) {
                if (step.multiColor) {
                    // Neighbouring LEDs sit 12 wheel positions apart. With direction 0 and wave_
                    // 3, start is 4 and LED 2 takes position 28 (mod kWheelColours).
                    engine.SetLed(n, kColourWheel[(start + 12 * n) % kWheelColours], brightness);
                } else {
                    const uint8_t level = kShortCurve[(start + 12 * (n + 1)) % kShortCurve.size()];
                    engine.SetLed(n, colour, Scale(level, brightness));
                }
            }
            break;
        }
        case 5:  // spectrum
            if (due) {
                wave_ = uint8_t((wave_ + 1) % kWheelColours);
                ticks_ = 0;
                engine.FillAll(kColourWheel[wave_], brightness);
            }
            break;
        default:
            break;
    }
    // Resets the counter at 255 so that modes which never reset it on their own do not wrap it to
    // 0.
    if (ticks_ == 255) ticks_ = 0;

    // A negative step time counts as 0, so the step advances once at least 1 ms has passed.
    const uint32_t stepTime = step.time < 0 ? 0 : uint32_t(step.time);
    if (nowMs - stepClock_ > stepTime) {
        engine.AdvanceEffectStep();
        stepClock_ = nowMs;
    }
}

}  // namespace nx::devices
