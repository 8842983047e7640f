/*
 * Renders the pad's lighting frames into a shared LightingEngine and then draws per-LED records
 * over them. Pass and AdvanceTo take the engine's frame lock and call PassLocked. PassLocked
 * counts ticks and calls RenderMode when the speed's interval is reached or RenderAtNextPass has
 * set its flag. After that it draws the records on every pass. The wave, marquee and reactive
 * effects share the engine's EffectState (phase, ring marks, LED levels), and passCounter_ sets
 * how often marked ring places relight and turn. SetRecords copies the profile's records and
 * restarts the counters that the record renderers step once per pass.
 */
#include "devices/PadLighting.h"

#include <algorithm>

namespace nx::devices {

namespace {

// Brings a phase that has run past the wheel back by one wheel length; a phase below kWheelColours
// passes through unchanged.
uint8_t Wheel192(uint8_t phase) { return phase >= kWheelColours ? uint8_t(phase - kWheelColours) : phase; }

}  // namespace

PadLighting::PadLighting(LightingEngine& engine) : engine_(engine) {
    // The running lights need a marked place to start from.
    auto lock = engine_.LockFrame();
    engine_.State().ring[0] = 1;
}

// Steps the shared phase one place in the light's direction, then gives LED i the entry (phase + 1
// + 7·i) modulo the table size, so neighbouring LEDs sit seven entries apart: with phase 0, LEDs
// 0, 1 and 2 take entries 1, 8 and 15. Multi-colour walks the wheel at full brightness; a single
// colour keeps the fixed colour and scales brightness by the short curve.
void PadLighting::RenderWave() {
    EffectState& s = engine_.State();
    const LightSetting& light = engine_.Light();
    const bool forward = light.direction != 0;
    const uint8_t brightness = engine_.Brightness();
    const size_t n = std::min(size_t(engine_.LedCount()), kMaxFrameLeds);
    if (light.multiColor) {
        s.phase = StepPhase(forward, kWheelColours, s.phase, 1);
        for (size_t i = 0; i < n; ++i)
            engine_.SetLed(i, kColourWheel[(s.phase + 1 + 7 * i) % kWheelColours], brightness);
    } else {
        s.phase = StepPhase(forward, kShortCurve.size(), s.phase, 1);
        for (size_t i = 0; i < n; ++i)
            engine_.SetLed(i, engine_.Colour(),
                           Scale(brightness, kShortCurve[(s.phase + 1 + 7 * i) % kShortCurve.size()]));
    }
}

void PadLighting::LightMarkedLeds() {
    EffectState& s = engine_.State();
    // The three bounds keep both the ring and ledLevel indexes in range; a level set to 255 here
    // is then lowered by FadeLedStep on each render.
    const size_t n = std::min({size_t(engine_.LedCount()), kMaxFrameLeds, kRingSize});
    for (size_t i = 0; i < n; ++i)
        if (s.ring[i]) s.ledLevel[i] = 255;
}

// A single-colour light returns the fixed colour and leaves the phase alone. In multi-colour the
// phase moves 12 places on every call, even when a lit lead keeps the LED's present colour, so
// each column or LED drawn in one frame moves the wheel further.
Rgb PadLighting::RunningColour(size_t led, bool leadLit) {
    EffectState& s = engine_.State();
    if (!engine_.Light().multiColor) return engine_.Colour();
    s.phase = Wheel192(uint8_t(s.phase + 12));
    if (leadLit && led < size_t(engine_.LedCount())) {
        const LedWord& present = engine_.Leds()[led];
        return {present.r, present.g, present.b};
    }
    return kColourWheel[s.phase];
}

void PadLighting::RenderMarquee() {
    EffectState& s = engine_.State();
    const LightSetting& light = engine_.Light();
    const bool fx = light.direction != 0;
    const uint8_t brightness = engine_.Brightness();
    const size_t leds = size_t(engine_.LedCount());
    s.phase = StepPhase(fx, kWheelColours, s.phase, 1);
    // Starting from 0, the counter first reaches 2 on the third render, and after each reset it
    // reaches 2 again every second render.
    if (passCounter_ >= 2) {
        passCounter_ = 0;
        LightMarkedLeds();
        // The first eight places turn: up while the direction is 0.
        auto first = s.ring.begin(), last = s.ring.begin() + 8;
        // With direction 0 the last of the eight places moves to the front, so a mark at place 0
        // goes to place 1; otherwise the first moves to the back, so it goes to place 7.
        if (!fx)
            std::rotate(first, last - 1, last);
        else
            std::rotate(first, first + 1, last);
    }
    ++passCounter_;
    // The lead is LED 0 when the direction is set, otherwise the last LED, and 0 on an empty pad.
    const size_t lead = fx ? 0 : (leds ? leds - 1 : 0);
    for (size_t k = 0; k < kPadColumns.size(); ++k) {
        // Fade and level are indexed by column k, not by LED, so both LEDs of a column share one
        // level; the colour is taken from the column's first LED.
        engine_.FadeLedStep(int(k), light.effect);
        const bool leadLit = lead < kMaxFrameLeds && s.ledLevel[lead] != 0;
        const Rgb colour = RunningColour(kPadColumns[k][0], leadLit);
        const uint8_t alpha = Scale(brightness, s.ledLevel[k]);
        for (uint8_t led : kPadColumns[k])
            if (led < leds) engine_.SetLed(led, colour, alpha);
    }
}

// Paced like the marquee, but the engine turns the whole ring and every LED fades and is drawn
// with its own level.
void PadLighting::RenderReactive() {
    EffectState& s = engine_.State();
    const LightSetting& light = engine_.Light();
    const bool fx = light.direction != 0;
    const uint8_t brightness = engine_.Brightness();
    const size_t leds = std::min(size_t(engine_.LedCount()), kMaxFrameLeds);
    s.phase = StepPhase(fx, kWheelColours, s.phase, 1);
    if (passCounter_ >= 2) {
        passCounter_ = 0;
        LightMarkedLeds();
        engine_.RotateLedRing(fx ? 1 : 0);
    }
    ++passCounter_;
    const size_t lead = fx ? 0 : (leds ? leds - 1 : 0);
    for (size_t i = 0; i < leds; ++i) {
        engine_.FadeLedStep(int(i), light.effect);
        const Rgb colour = RunningColour(i, s.ledLevel[lead] != 0);
        engine_.SetLed(i, colour, Scale(brightness, s.ledLevel[i]));
    }
}

void PadLighting::RenderMode(uint8_t modeIndex, uint32_t nowMs) {
    switch (modeIndex) {
        case kPadWave: return RenderWave();
        case kPadSpectrum: return engine_.RenderSpectrum();
        case kPadBreathing: return engine_.RenderBreathing();
        case kPadStatic: return engine_.RenderStatic();
        case kPadFlash: return engine_.RenderFlash(nowMs);
        case kPadReactive: return RenderReactive();
        case kPadMarquee: return RenderMarquee();
        case kPadAllOff: return engine_.RenderAllOff();
        default: return sequence_.Run(engine_, nowMs);
    }
}

// --- Per-LED records ---------------------------------------------------------------

size_t PadLighting::RecordCount() const {
    // Every record loop runs over the smallest of the three sizes.
    return std::min({records_.size(), size_t(engine_.LedCount()), kMaxFrameLeds});
}

void PadLighting::InitBreathing() {
    breathCounter_.fill(0);
    breathHue_.fill(0);
}

void PadLighting::RenderBreathingRecords() {
    for (size_t i = 0, n = RecordCount(); i < n; ++i) {
        const LightSetting& r = records_[i];
        if (r.effect != 0 || !r.valid) continue;
        // The colour is picked before the counter steps, so a hue change shows one pass later.
        const Rgb colour = r.multiColor ? kColourWheel[breathHue_[i]] : Rgb{r.red, r.green, r.blue};
        uint8_t& counter = breathCounter_[i];
        // Grows by speed + 4 in uint8 arithmetic: at speed 0 it goes 4, 8, … 124, and then 128
        // resets it to 0, so one breath lasts 32 passes and moves the hue one place.
        counter = uint8_t(counter + r.speed + 4);
        if (counter >= 128) {
            counter = 0;
            // Once past the wheel the hue stays on its last two (red) places.
            breathHue_[i] = breathHue_[i] + 1 > int(kWheelColours) ? uint8_t(kWheelColours - 1)
                                                                   : uint8_t(breathHue_[i] + 1);
        }
        engine_.SetLed(i, colour, Scale(kBreathingCurve[counter], BrightnessOf(r.brightness)));
    }
}

void PadLighting::RenderStaticRecords() {
    for (size_t i = 0, n = RecordCount(); i < n; ++i) {
        const LightSetting& r = records_[i];
        // Static records draw on every pass and are not checked for validity.
        if (r.effect == 1) engine_.SetLed(i, {r.red, r.green, r.blue}, BrightnessOf(r.brightness));
    }
}

// Speeds past the interval table are clamped to its last entry; speed 9 gives entry 4, a limit of
// 7 passes.
void PadLighting::InitCycle() {
    cycleCounter_.fill(0);
    cyclePosition_.fill(0);
    for (size_t i = 0; i < records_.size() && i < kMaxFrameLeds; ++i)
        cycleLimit_[i] = kPadFrameIntervals[std::min<size_t>(records_[i].speed, kPadFrameIntervals.size() - 1)];
}

void PadLighting::RenderCycleRecords() {
    for (size_t i = 0, n = RecordCount(); i < n; ++i) {
        const LightSetting& r = records_[i];
        if (r.effect != 3 || !r.valid) continue;
        // At speed 0 (limit 28) the position moves every 28th pass and returns to 0 at the wheel's
        // end.
        if (++cycleCounter_[i] >= cycleLimit_[i]) {
            cycleCounter_[i] = 0;
            cyclePosition_[i] = cyclePosition_[i] + 1 >= int(kWheelColours) ? 0 : uint8_t(cyclePosition_[i] + 1);
        }
        engine_.SetLed(i, kColourWheel[cyclePosition_[i]], BrightnessOf(r.brightness));
    }
}

void PadLighting::InitFlash() {
    flashTime_.fill(0);
    flashOn_.fill(0);
    flashPosition_.fill(0);
    for (size_t i = 0; i < records_.size() && i < kMaxFrameLeds; ++i)
        flashInterval_[i] = FlashPeriodMs(records_[i].speed);
}

void PadLighting::RenderFlashRecords(uint32_t nowMs) {
    const size_t n = RecordCount();
    // Every record keeps its flash going, whatever its mode.
    for (size_t i = 0; i < n; ++i) {
        // The unsigned subtraction keeps the elapsed time right across a wrap of the millisecond
        // counter.
        if (nowMs - flashTime_[i] < flashInterval_[i]) continue;
        flashOn_[i] = flashOn_[i] ? 0 : 1;
        flashTime_[i] = nowMs;
        // The position jumps 14 places per toggle and restarts at 0 once it would leave the wheel,
        // rather than wrapping by modulo.
        flashPosition_[i] = uint8_t(flashPosition_[i] + 14);
        if (flashPosition_[i] > kWheelColours - 1) flashPosition_[i] = 0;
    }
    for (size_t i = 0; i < n; ++i) {
        const LightSetting& r = records_[i];
        if (r.effect != 2) continue;
        if (!flashOn_[i]) {
            engine_.SetLed(i, {}, 0);
            continue;
        }
        const Rgb colour = r.multiColor ? kColourWheel[flashPosition_[i]] : Rgb{r.red, r.green, r.blue};
        engine_.SetLed(i, colour, BrightnessOf(r.brightness));
    }
}

void PadLighting::RenderOffRecords() {
    for (size_t i = 0, n = RecordCount(); i < n; ++i)
        if (records_[i].effect == 4) engine_.SetLed(i, {}, 0);
}

// Runs after the mode has rendered, so these records overwrite the mode's output on their LEDs.
void PadLighting::RenderRecords(uint32_t nowMs) {
    RenderBreathingRecords();
    RenderStaticRecords();
    RenderCycleRecords();
    RenderFlashRecords(nowMs);
    RenderOffRecords();
}

void PadLighting::SetRecords(const std::vector<LightSetting>& records, uint32_t nowMs) {
    auto lock = engine_.LockFrame();
    records_ = records;
    // Records past the LED count are dropped and missing ones are default LightSettings; a
    // negative count gives an empty list.
    records_.resize(size_t(std::max(engine_.LedCount(), 0)));
    // Static and off records are not drawn here; they appear on the next pass.
    InitBreathing();
    RenderBreathingRecords();
    InitFlash();
    RenderFlashRecords(nowMs);
    InitCycle();
    RenderCycleRecords();
}

std::vector<LightSetting> PadLighting::Records() const {
    auto lock = engine_.LockFrame();
    return records_;
}

// --- The loop ---------------------------------------------------------------------------

bool PadLighting::Pass(uint8_t modeIndex, uint8_t speed, uint32_t nowMs) {
    auto lock = engine_.LockFrame();
    return PassLocked(modeIndex, speed, nowMs);
}

unsigned PadLighting::AdvanceTo(uint8_t modeIndex, uint8_t speed, uint32_t nowMs) {
    auto lock = engine_.LockFrame();
    // The lock is held for every pass replay_ runs, and each pass gets its own timestamp t rather
    // than nowMs.
    return replay_.AdvanceTo(nowMs, [&](uint32_t t) { return PassLocked(modeIndex, speed, t); });
}

void PadLighting::RenderAtNextPass() {
    auto lock = engine_.LockFrame();
    // The flag is read and cleared only in PassLocked's ticking branch, so it has no effect while
    // the custom sequence plays.
    renderNow_ = true;
}

bool PadLighting::PassLocked(uint8_t modeIndex, uint8_t speed, uint32_t nowMs) {
    bool rendered = false;
    // The custom index and every index past the mode list run the sequence on every pass, whatever
    // the speed and ticks.
    if (modeIndex == kPadCustom || modeIndex >= kPadModeCount) {
        sequence_.Run(engine_, nowMs);
        rendered = true;
    } else if (++ticks_ >= PadFrameInterval(speed) || renderNow_) {
        ticks_ = 0;
        renderNow_ = false;
        RenderMode(modeIndex, nowMs);
        rendered = true;
    }
    RenderRecords(nowMs);
    return rendered;
}

}  // namespace nx::devices
