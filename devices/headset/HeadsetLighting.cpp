/*
 * Renders the headset's lighting through a shared LightingEngine. Pass and AdvanceTo take the
 * frame lock. PassLocked counts ticks against the speed's interval and calls RenderMode when the
 * interval is reached, then has the engine draw its per-LED records on every pass. The marquee and
 * reactive effects first call StepRing, which steps the shared phase and, on every second call
 * after the first two, relights the marked ring places and turns the ring. WheelAfterStep then
 * moves the phase 12 places for each LED or column drawn.
 */
#include "devices/headset/HeadsetLighting.h"

#include <algorithm>

#include "devices/LightTables.h"

namespace nx::audio {

using devices::kColourWheel;
using devices::kRingSize;
using devices::kShortCurve;
using devices::kWheelColours;
using devices::Rgb;
using devices::Scale;
using devices::StepPhase;

namespace {

// Six copies of the same intervals, so every slot of the custom sequence is paced alike.
constexpr devices::FrameIntervalTable kHeadsetIntervalTable = {kHeadsetFrameIntervals, kHeadsetFrameIntervals,
                                                              kHeadsetFrameIntervals, kHeadsetFrameIntervals,
                                                              kHeadsetFrameIntervals, kHeadsetFrameIntervals};

}  // namespace

HeadsetLighting::HeadsetLighting(devices::LightingEngine& engine)
    : engine_(engine), sequence_(kHeadsetIntervalTable) {}

void HeadsetLighting::LightMarkedLeds() {
    auto& s = engine_.State();
    const size_t n = std::min({kRingSize, devices::kMaxFrameLeds, size_t(engine_.LedCount())});
    for (size_t i = 0; i < n; ++i)
        if (s.ring[i]) s.ledLevel[i] = 255;
}

void HeadsetLighting::RenderWave() {
    auto& s = engine_.State();
    const auto& light = engine_.Light();
    const bool forward = light.direction != 0;
    const uint8_t brightness = engine_.Brightness();
    const size_t n = size_t(engine_.LedCount());
    if (light.multiColor) {
        s.phase = StepPhase(forward, kWheelColours, s.phase, 1);
        // b moves 16 places per LED, and values from 176 to 239 take 80 more in uint8 arithmetic.
        // From b = 1 the LEDs take 1, 17, … 161, then 177 + 80 wraps to 1, so the twelfth LED
        // repeats the first.
        uint8_t b = uint8_t(s.phase + 1);
        for (size_t i = 0; i < n; ++i) {
            engine_.SetLed(i, kColourWheel[b], brightness);
            b = uint8_t(b + 16);
            if (b >= 176 && b <= 239) b = uint8_t(b + 80);
        }
        return;
    }
    // A single colour steps the phase 3 places, and LEDs sit 10 curve positions apart: with phase
    // 0 they take 0, 10, … 80, then 4.
    s.phase = StepPhase(forward, kShortCurve.size(), s.phase, 3);
    unsigned c = s.phase;
    for (size_t i = 0; i < n; ++i) {
        engine_.SetLed(i, engine_.Colour(), Scale(kShortCurve[c], brightness));
        c += 10;
        // Positions from 86 on wrap to the start of the curve. A phase of 86
        // or more puts the next position past the curve's 96 entries; it
        // wraps the same way instead of reading beyond the table.
        if (c >= 86) c -= 86;
    }
}

Rgb HeadsetLighting::WheelAfterStep() {
    auto& s = engine_.State();
    s.phase = uint8_t(s.phase + 12);
    if (s.phase >= kWheelColours) s.phase = uint8_t(s.phase - kWheelColours);
    return kColourWheel[s.phase];
}

void HeadsetLighting::StepRing(bool wholeRing) {
    auto& s = engine_.State();
    const bool fx = engine_.Light().direction != 0;
    s.phase = StepPhase(fx, kWheelColours, s.phase, 1);
    // Starting from 0, the counter first passes 1 on the third call, and after each reset it
    // passes 1 again every second call.
    if (counter_ > 1) {
        counter_ = 0;
        LightMarkedLeds();
        if (wholeRing) {
            // Up when Fx is set.
            engine_.RotateLedRing(fx ? 1 : 0);
        } else {
            // The first eight entries; up when Fx is clear.
            auto first = s.ring.begin();
            auto last = s.ring.begin() + 8;
            if (!fx) std::rotate(first, last - 1, last);
            else std::rotate(first, first + 1, last);
        }
    }
    ++counter_;
}

void HeadsetLighting::RenderMarquee(uint8_t modeIndex) {
    // The ring and phase step before the empty-headset check, so they advance even with no LEDs.
    StepRing(false);
    auto& s = engine_.State();
    const auto& light = engine_.Light();
    const uint8_t brightness = engine_.Brightness();
    const size_t n = size_t(engine_.LedCount());
    if (n == 0) return;
    for (size_t k = 0; k < kHeadsetColumns.size(); ++k) {
        // Fade and level go by column index k, so both LEDs of a column share them.
        engine_.FadeLedStep(int(k), modeIndex);
        const uint8_t lead = light.direction ? s.ledLevel[0] : s.ledLevel[n - 1];
        Rgb colour = engine_.Colour();
        if (light.multiColor) {
            // The wheel steps even when a lit lead replaces its colour with the present colour of
            // the column's first LED.
            colour = WheelAfterStep();
            const uint8_t first = kHeadsetColumns[k][0];
            if (lead != 0 && first < n) {
                const auto& present = engine_.Leds()[first];
                colour = {present.r, present.g, present.b};
            }
        }
        const uint8_t alpha = Scale(s.ledLevel[k], brightness);
        for (uint8_t led : kHeadsetColumns[k])
            if (led < n) engine_.SetLed(led, colour, alpha);
    }
}

void HeadsetLighting::RenderReactive(uint8_t modeIndex) {
    StepRing(true);
    auto& s = engine_.State();
    const auto& light = engine_.Light();
    const uint8_t brightness = engine_.Brightness();
    const size_t n = std::min(size_t(engine_.LedCount()), devices::kMaxFrameLeds);
    if (n == 0) return;
    for (size_t i = 0; i < n; ++i) {
        engine_.FadeLedStep(int(i), modeIndex);
        const uint8_t lead = light.direction ? s.ledLevel[0] : s.ledLevel[n - 1];
        Rgb colour = engine_.Colour();
        if (light.multiColor) {
            colour = WheelAfterStep();
            // In this effect a lit lead keeps each LED's own present colour.
            if (lead != 0) {
                const auto& present = engine_.Leds()[i];
                colour = {present.r, present.g, present.b};
            }
        }
        engine_.SetLed(i, colour, Scale(s.ledLevel[i], brightness));
    }
}

void HeadsetLighting::RenderMode(uint8_t modeIndex, uint32_t nowMs) {
    switch (modeIndex) {
        case kHeadsetWave: return RenderWave();
        case kHeadsetSpectrum: return engine_.RenderSpectrum();
        case kHeadsetBreathing: return engine_.RenderBreathing();
        case kHeadsetStatic: return engine_.RenderStatic();
        case kHeadsetFlash: return engine_.RenderFlash(nowMs);
        case kHeadsetReactive: return RenderReactive(modeIndex);
        case kHeadsetMarquee: return RenderMarquee(modeIndex);
        case kHeadsetAllOff: return engine_.RenderAllOff();
        default: return sequence_.Run(engine_, nowMs);
    }
}

bool HeadsetLighting::Pass(uint8_t modeIndex, uint8_t speed, uint32_t nowMs) {
    auto lock = engine_.LockFrame();
    return PassLocked(modeIndex, speed, nowMs);
}

unsigned HeadsetLighting::AdvanceTo(uint8_t modeIndex, uint8_t speed, uint32_t nowMs) {
    auto lock = engine_.LockFrame();
    return replay_.AdvanceTo(nowMs, [&](uint32_t t) { return PassLocked(modeIndex, speed, t); });
}

bool HeadsetLighting::PassLocked(uint8_t modeIndex, uint8_t speed, uint32_t nowMs) {
    bool rendered = false;
    // The custom index and every index past kHeadsetAllOff run the sequence on every pass,
    // whatever the speed.
    if (modeIndex == kHeadsetCustom || modeIndex > kHeadsetAllOff) {
        sequence_.Run(engine_, nowMs);
        rendered = true;
    } else if (++ticks_ >= kHeadsetFrameIntervals[std::min<size_t>(speed, kHeadsetFrameIntervals.size() - 1)]) {
        ticks_ = 0;
        RenderMode(modeIndex, nowMs);
        rendered = true;
    }
    // The engine's records are drawn on every pass, rendered or not, after the mode's output.
    engine_.RenderLedRecords(nowMs);
    return rendered;
}

}  // namespace nx::audio
