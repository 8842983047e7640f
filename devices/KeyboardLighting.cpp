/*
 * Draws the keyboard's own lighting modes frame by frame through a LightingEngine, whose
 * EffectState (phase, per-key level and hue) it shares with the engine's fade and fill helpers.
 * Start resets every piece of per-mode state and seeds the chosen mode; Pass, or AdvanceTo for a
 * run of times, counts ticks and calls RenderMode once enough have passed, and RenderMode hands
 * the frame to one renderer per mode. Key presses arrive through KeyTrigger and feed the reactive,
 * neighbour and ripple modes; the ripple modes share four bit matrices, one bit per column and
 * row. Public entry points take the engine's frame lock and the Locked variants expect it held,
 * while audio spectrum and level values are atomics stored without it.
 */
#include "devices/KeyboardLighting.h"

#include <algorithm>

namespace nx::devices {

namespace {

// Seven row bits; masking after a left shift drops a bit moved past the last of them, which ends a
// downward ripple there.
constexpr uint8_t kRowMask = 0x7F;  // six key rows and the seventh below them
constexpr uint8_t kTopBit = 0x01;
constexpr uint8_t kBottomBit = 0x40;

// Saturating helpers: Sub(3, 5) gives 0 and Add(250, 15) gives 255, so levels never wrap.
uint8_t Sub(uint8_t v, unsigned d) { return uint8_t(v > d ? v - d : 0); }
uint8_t Add(uint8_t v, unsigned d) { return uint8_t(std::min(255u, v + d)); }

}  // namespace

// The number of counted ticks between rendered frames. Three modes use fixed rows: the ripple loop
// always waits 4 and the ring wave 2, and the constant colour waits 1 at speed 0 and 0 otherwise,
// which renders on every pass because ticks_ >= 0 always holds.
uint8_t KeyboardFrameInterval(uint8_t modeIndex, uint8_t speed) {
    static constexpr std::array<uint8_t, 5> kRow16 = {4, 4, 4, 4, 4};
    static constexpr std::array<uint8_t, 5> kRow18 = {2, 2, 2, 2, 2};
    static constexpr std::array<uint8_t, 5> kRow30 = {1, 0, 0, 0, 0};
    // Speeds past the end of the shared table use its last entry.
    const size_t s = std::min<size_t>(speed, kKeyboardFrameIntervals.size() - 1);
    // Modes 26 and 27 share the rows of 5 and 23, which hold the common values.
    switch (modeIndex) {
        case kKbRippleLoop: return kRow16[s];
        case kKbRingWave: return kRow18[s];
        case kKbConstantColour: return kRow30[s];
        default: return kKeyboardFrameIntervals[s];
    }
}

// The same starting values StartLocked sets, so state read before the first Start matches a
// freshly started mode.
KeyboardLighting::KeyboardLighting(LightingEngine& engine) : engine_(engine) {
    for (auto& v : spectrum_) v.store(0);
    for (auto& v : levels_) v.store(0);
    smoothed_.fill(1);
}

// A zero state would stay zero under these shifts, so random_ must start nonzero.
uint32_t KeyboardLighting::NextRandom() {
    // xorshift32: cheap, called under the frame lock.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
}

// In multi-colour the key's own hue picks a wheel entry; otherwise every key gets the engine's
// single colour.
Rgb KeyboardLighting::HueColour(size_t key) const {
    return engine_.Light().multiColor ? kColourWheel[engine_.State().ledHue[key]] : engine_.Colour();
}

// The key's stored level, scaled by the brightness, becomes its alpha.
void KeyboardLighting::DrawLevel(size_t key) {
    DrawKey(key, HueColour(key), Scale(engine_.State().ledLevel[key], engine_.Brightness()));
}

// --- Start actions ------------------------------------------------------------

void KeyboardLighting::Start(uint8_t modeIndex) {
    // Callers already holding the frame lock use StartLocked directly.
    auto lock = engine_.LockFrame();
    StartLocked(modeIndex);
}

// Traced: 0 -> 33 -> 66 -> 99 -> 132 -> 165, and 165 lies in 160..222, so the next value is (165 +
// 97) % 256 = 6, then 39, 72 and so on.
void KeyboardLighting::HueSpread() {
    // Steps of 33 that jump over the wheel's repeated end (192..255).
    unsigned sum = 0;
    for (size_t i = 0; i < kMaxFrameLeds; ++i) {
        sum = (sum + (sum >= 160 && sum <= 222 ? 97 : 33)) % 256;
        engine_.State().ledHue[i] = uint8_t(sum);
    }
}

// Clears every level, hue, pulse counter, ripple bit, stage counter and audio value, so a new mode
// never starts from what the previous one left, then seeds the modes that need a starting shape.
void KeyboardLighting::StartLocked(uint8_t modeIndex) {
    EffectState& s = engine_.State();
    s.phase = 0;
    frameCounter_ = 0;
    s.ledLevel.fill(0);
    s.ledHue.fill(0);
    reactive_.fill(kKeyIdle);
    pressed_.fill(0);
    pulse_.fill(0);
    for (Matrix23& m : matrices_) m.fill(0);
    fillStep_ = 0;
    rainRow_ = 0;
    showStage_ = 0;
    showStep_ = 0;
    // Audio state.
    for (auto& v : spectrum_) v.store(0);
    for (auto& v : levels_) v.store(0);
    smoothed_.fill(1);
    audioTotal_ = 0;
    audioWindow_ = 0;

    switch (modeIndex) {
        case kKbBouncingRipple:
            // The bouncing ripple starts from the bottom row of column 9 in all four matrices, so
            // it spreads in all four directions.
            for (Matrix23& m : matrices_) m[9] |= kBottomBit;
            break;
        case kKbKeyPulse:
        case kKbColumnPulses:
            for (size_t c = 0; c < kKeyboardColumns; ++c) {
                // Each column's counter starts 8 lower than the one to its left and drops 35 per
                // row, wrapping by 63 once negative: column 0 gives 192, 157, 122, 87, 52, 17,
                // then -18 + 63 = 45.
                int counter = 192 - 8 * int(c);
                for (size_t r = 0; r < kSecondTableRows; ++r) {
                    const uint8_t key = kSecondColumnTable[c][r];
                    // Table entries with no key are skipped, but the counter still advances for
                    // them.
                    if (key < kMaxFrameLeds) {
                        pulse_[key] = modeIndex == kKbKeyPulse ? kSecondTableStartLevels[c][r] : uint8_t(counter);
                        s.ledHue[key] = uint8_t(7 * c);
                    }
                    counter -= 35;
                    if (counter < 0) counter += 63;
                }
            }
            break;
        case kKbRippleLoop:
            // The ripple loop starts from the top row of column 1.
            for (Matrix23& m : matrices_) m[1] |= kTopBit;
            break;
        default:
            // Every other mode starts with the hues spread over the keys.
            HueSpread();
            break;
    }
}

// --- The loop -------------------------------------------------------------------

bool KeyboardLighting::Pass(uint8_t modeIndex, uint8_t speed, uint32_t nowMs) {
    auto lock = engine_.LockFrame();
    return PassLocked(modeIndex, speed, nowMs);
}

unsigned KeyboardLighting::AdvanceTo(uint8_t modeIndex, uint8_t speed, uint32_t nowMs) {
    auto lock = engine_.LockFrame();
    // replay_ decides which times up to nowMs get a pass; each runs PassLocked at its own time,
    // all under one hold of the frame lock.
    return replay_.AdvanceTo(nowMs, [&](uint32_t t) { return PassLocked(modeIndex, speed, t); });
}

void KeyboardLighting::RenderAtNextPass() {
    auto lock = engine_.LockFrame();
    // The next pass then renders whatever the tick count is, and the count restarts from zero.
    renderNow_ = true;
}

bool KeyboardLighting::PassLocked(uint8_t modeIndex, uint8_t speed, uint32_t nowMs) {
    bool rendered = false;
    // Modes 0, 19 and those past kKeyboardLastMode belong to the sequence runner, which runs on
    // every pass without tick counting.
    const bool ownMode = modeIndex != 0 && modeIndex != 19 && modeIndex <= kKeyboardLastMode;
    if (!ownMode) {
        sequence_.Run(engine_, nowMs);
        rendered = true;
    } else {
        // The unsigned difference survives nowMs wrapping. A pass 0 or 1 ms after the last counted
        // one adds no tick: with lastCounted_ at 1000, a pass at 1001 counts nothing, and one at
        // 1005 counts a tick and moves lastCounted_ to 1005.
        const uint32_t moved = nowMs - lastCounted_;
        if (moved != 0 && moved != 1) {
            ++ticks_;
            lastCounted_ = nowMs;
        }
        // The audio mode renders on every pass where more than one tick was counted.
        const uint8_t interval = modeIndex == kKbAudio ? 2 : KeyboardFrameInterval(modeIndex, speed);
        // ticks_ restarts at zero after each frame, so with an interval of 4 a frame is drawn on
        // the fourth counted pass after the last one.
        if (renderNow_ || ticks_ >= interval) {
            ticks_ = 0;
            renderNow_ = false;
            RenderMode(modeIndex, nowMs);
            rendered = true;
        }
    }
    // The engine's LED records are rendered on every pass, whether or not a frame was drawn.
    engine_.RenderLedRecords(nowMs);
    return rendered;
}

void KeyboardLighting::RenderMode(uint8_t modeIndex, uint32_t nowMs) {
    // frameCounter_ counts rendered frames; the bouncing ripple spreads only on even ones.
    ++frameCounter_;
    // The waves that leave keys alone (126 and up have no place in their
    // tables) start from unlit keys: those keys would otherwise keep the
    // colour of the mode before, and a key of the device's frame that shares
    // its position with one of them would show it. The other modes draw
    // every key, or build on what the keys hold (the custom colours).
    if (modeIndex != renderedMode_) {
        renderedMode_ = modeIndex;
        switch (modeIndex) {
            case kKbColumnWave:
            case kKbFineColumnWave:
            case kKbSnakeWave:
            case kKbColumnBreathing:
            case kKbRowWave:
            case kKbRingWave: engine_.RenderAllOff(); break;
            default: break;
        }
    }
    switch (modeIndex) {
        case kKbColumnWave: return RenderColumnWave();
        case kKbFineColumnWave: return RenderFineColumnWave();
        case kKbSnakeWave: return RenderSnakeWave();
        case kKbSpectrum: return engine_.RenderSpectrum();
        case kKbColumnBreathing: return RenderColumnBreathing();
        case kKbStaticRings: return RenderStaticRings();
        case kKbKeyReactive:
        case kKbNeighbourReactive: return RenderKeyReactive();
        case kKbRippleReactive:
        case kKbBouncingRipple:
        case kKbRippleLoop: return RenderRipple(modeIndex);
        case kKbStreak: return RenderStreak();
        case kKbSparkle: return RenderSparkle();
        case kKbKeyRainbow: return RenderKeyRainbow();
        case kKbRowWave: return RenderRowWave();
        case kKbScriptedShow: return RenderScriptedShow();
        case kKbKeyPulse: return RenderKeyPulse(2);
        case kKbFixedHue: return RenderFixedHue();
        case kKbRingWave: return RenderRingWave();
        case kKbCustomColours: return RenderCustomColours();
        case kKbFillTrail: return RenderFillTrail();
        case kKbColumnPulses: return RenderKeyPulse(1);
        case kKbFlash: return engine_.RenderFlash(nowMs);
        case kKbRain: return RenderRain();
        case kKbBreathingFourColours: return engine_.RenderBreathingFourColours();
        case kKbFlashFourColours: return engine_.RenderFlashFourColours(nowMs);
        case kKbAllOff: return engine_.RenderAllOff();
        case kKbAudio: return RenderAudio();
        case kKbConstantColour: return RenderConstantColour();
        // Indices in the keyboard's own range that no case names also go to the sequence runner.
        default: return sequence_.Run(engine_, nowMs);
    }
}

// --- Waves ------------------------------------------------------------------------

void KeyboardLighting::RenderColumnWave() {
    EffectState& s = engine_.State();
    const bool multi = engine_.Light().multiColor != 0;
    const uint8_t brightness = engine_.Brightness();
    // The phase's period is the colour wheel in multi-colour and the curve's length otherwise, so
    // it also depends on multiColor.
    s.phase = StepPhase(engine_.Light().direction != 0, multi ? kWheelColours : kShortCurve.size(), s.phase, 1);
    for (size_t c = 0; c < kKeyboardColumns; ++c) {
        // Columns sit 7 steps apart: at phase 0, column 2 reads position 15 of the wheel or the
        // curve.
        const size_t position = s.phase + 1 + 7 * c;
        const Rgb colour = multi ? kColourWheel[position % kWheelColours] : engine_.Colour();
        const uint8_t alpha = multi ? brightness : Scale(kShortCurve[position % kShortCurve.size()], brightness);
        for (uint8_t key : kKeyColumns[c])
            if (key != kNoKey) DrawKey(key, colour, alpha);
    }
}

void KeyboardLighting::RenderFineColumnWave() {
    EffectState& s = engine_.State();
    const bool multi = engine_.Light().multiColor != 0;
    const uint8_t brightness = engine_.Brightness();
    // A period of 96 matches the pulse curve indexed below; colours step 2 per column and
    // intensities 1.
    s.phase = StepPhase(engine_.Light().direction != 0, multi ? kWheelColours : 96, s.phase, 1);
    for (size_t c = 0; c < kKeyboardColumns; ++c) {
        const Rgb colour = multi ? kColourWheel[(s.phase + 2 * c) % kWheelColours] : engine_.Colour();
        const uint8_t alpha = multi ? brightness : Scale(kPulseCurve[(s.phase + c) % 96], brightness);
        for (uint8_t key : kKeyColumns[c])
            if (key != kNoKey) DrawKey(key, colour, alpha);
    }
}

void KeyboardLighting::RenderSnakeWave() {
    EffectState& s = engine_.State();
    const bool multi = engine_.Light().multiColor != 0;
    const uint8_t brightness = engine_.Brightness();
    s.phase = StepPhase(engine_.Light().direction != 0, multi ? kWheelColours : kShortCurve.size(), s.phase, 1);
    for (size_t k = 0; k < kSnakeKeys; ++k) {
        // Each key along the snake order runs 5 steps behind the one before it.
        const size_t position = s.phase + 5 * k;
        if (multi)
            DrawKey(kSnakeOrder[k], kColourWheel[position % kWheelColours], brightness);
        else
            DrawKey(kSnakeOrder[k], engine_.Colour(), Scale(kShortCurve[position % kShortCurve.size()], brightness));
    }
}

void KeyboardLighting::RenderColumnBreathing() {
    EffectState& s = engine_.State();
    // One phase for all keys: only the intensity breathes, while each column keeps a fixed wheel
    // colour 7 entries from its neighbour.
    s.phase = uint8_t((s.phase + 1) % kBreathingCurve.size());
    const uint8_t alpha = Scale(kBreathingCurve[s.phase], engine_.Brightness());
    for (size_t c = 0; c < kKeyboardColumns; ++c) {
        const Rgb colour = engine_.Light().multiColor ? kColourWheel[7 * c] : engine_.Colour();
        for (uint8_t key : kKeyColumns[c])
            if (key != kNoKey) DrawKey(key, colour, alpha);
    }
}

void KeyboardLighting::RenderStaticRings() {
    const uint8_t brightness = engine_.Brightness();
    // The base fill stays on keys outside the rings; in multi-colour the rings then overwrite
    // their own keys.
    engine_.FillAll(engine_.Colour(), brightness);
    if (!engine_.Light().multiColor) return;
    // Ring colours step down the wheel 12 entries per ring from 138 (138, 126, ..., 6) and restart
    // at 150 once below zero.
    int n = 150;
    for (const auto& ring : kKeyRingTable) {
        n -= 12;
        if (n < 0) n = 150;
        for (uint8_t key : ring)
            if (key != kNoKey) DrawKey(key, kColourWheel[size_t(n)], brightness);
    }
}

void KeyboardLighting::RenderKeyRainbow() {
    EffectState& s = engine_.State();
    const uint8_t brightness = engine_.Brightness();
    for (size_t key = 0; key < kMaxFrameLeds; ++key) {
        uint8_t& hue = s.ledHue[key];
        // Every key's hue advances one wheel entry a frame and wraps to 0 after the last, keeping
        // the offsets HueSpread gave at start.
        hue = hue >= kWheelColours - 1 ? 0 : uint8_t(hue + 1);
        DrawKey(key, kColourWheel[hue], brightness);
    }
}

void KeyboardLighting::RenderRowWave() {
    EffectState& s = engine_.State();
    const uint8_t brightness = engine_.Brightness();
    s.phase = StepPhase(engine_.Light().direction != 0, kWheelColours, s.phase, 1);
    for (size_t r = 0; r < kKeyboardRows; ++r) {
        // Rows sit 24 wheel entries apart and move together with the phase.
        const Rgb colour = kColourWheel[(s.phase + 1 + 24 * r) % kWheelColours];
        for (size_t c = 0; c < kKeyboardColumns; ++c)
            if (kKeyColumns[c][r] != kNoKey) DrawKey(kKeyColumns[c][r], colour, brightness);
    }
}

void KeyboardLighting::RenderFixedHue() {
    const uint8_t fx = engine_.Light().direction;
    // Direction picks one of four fixed wheel entries; any value other than 1, 2 or 3 gives entry
    // 174.
    const size_t index = fx == 1 ? 25 : fx == 2 ? 70 : fx == 3 ? 95 : 174;
    engine_.FillAll(kColourWheel[index], engine_.Brightness());
}

void KeyboardLighting::RenderRingWave() {
    EffectState& s = engine_.State();
    const uint8_t brightness = engine_.Brightness();
    s.phase = StepPhase(engine_.Light().direction != 0, kWheelColours, s.phase, 1);
    for (size_t i = 0; i < kKeyRings; ++i)
        for (uint8_t key : kKeyRingTable[i])
            if (key != kNoKey) DrawKey(key, kColourWheel[(s.phase + 7 * (i + 1)) % kWheelColours], brightness);
}

void KeyboardLighting::RenderCustomColours() {
    // R, G, B come from the custom group; only the intensity is the effect's.
    const uint8_t brightness = engine_.Brightness();
    LedWord* leds = engine_.Leds();
    // At most the first 126 LED words get the new alpha; their colour bytes are not touched.
    const size_t n = std::min<size_t>(size_t(engine_.LedCount()), 126);
    for (size_t key = 0; key < n; ++key) leds[key].a = brightness;
}

void KeyboardLighting::RenderConstantColour() { engine_.FillAll(constantColour_, engine_.Brightness()); }

void KeyboardLighting::SetConstantColour(Rgb colour) {
    // Taken under the frame lock because RenderConstantColour reads the colour while drawing.
    auto lock = engine_.LockFrame();
    constantColour_ = colour;
}

// --- Per-key effects ------------------------------------------------------------------

void KeyboardLighting::RenderKeyReactive() {
    // A rising key gains 15 a frame and holds at 255 until released; a falling key loses 5 a frame
    // and turns idle at zero, so a fall from 255 takes 51 frames.
    EffectState& s = engine_.State();
    for (size_t key = 0; key < kMaxFrameLeds; ++key) {
        uint8_t& level = s.ledLevel[key];
        if (reactive_[key] == kKeyRising) {
            level = Add(level, 15);
        } else if (reactive_[key] == kKeyFalling) {
            level = Sub(level, 5);
            if (level == 0) reactive_[key] = kKeyIdle;
        }
        DrawLevel(key);
    }
}

void KeyboardLighting::RenderSparkle() {
    EffectState& s = engine_.State();
    // All keys fade first, so the six new sparkles each frame start at full while older ones dim;
    // one key can be picked more than once.
    for (size_t key = 0; key < kMaxFrameLeds; ++key) engine_.FadeLedStep(int(key), kKbSparkle);
    for (int i = 0; i < 6; ++i) {
        const uint8_t key = kSparkleIndexTable[NextRandom() % kSparkleIndexes];
        s.ledLevel[key] = 255;
        s.ledHue[key] = RandomHue();
    }
    for (size_t key = 0; key < kMaxFrameLeds; ++key) DrawLevel(key);
}

void KeyboardLighting::RenderKeyPulse(uint8_t step) {
    EffectState& s = engine_.State();
    const uint8_t brightness = engine_.Brightness();
    for (size_t key = 0; key < kMaxFrameLeds; ++key) {
        // step is 2 for the key pulse and 1 for the column pulses. A counter reaching 192 restarts
        // at 0 with a new random hue: 191 + 2 = 193 becomes 0.
        unsigned counter = pulse_[key] + step;
        if (counter >= 192) {
            counter = 0;
            s.ledHue[key] = RandomHue();
        }
        pulse_[key] = uint8_t(counter);
        DrawKey(key, HueColour(key), Scale(kPulseCurve[counter], brightness));
    }
}

void KeyboardLighting::RenderFillTrail() {
    // Steps 0..169 mark a key, step 170 marks none; Fx set walks the fill
    // order up from 0, Fx clear down from 170 (which is key 0 again).
    EffectState& s = engine_.State();
    for (size_t key = 0; key < kMaxFrameLeds; ++key) engine_.FadeLedStep(int(key), kKbFillTrail);
    // Step 170 lights nothing and is followed by step 0, so each walk ends with one frame of pure
    // fading.
    if (fillStep_ < 170) {
        const size_t position = engine_.Light().direction ? fillStep_ : 170 - fillStep_;
        const uint8_t key = kFillOrder[position % kFillOrder.size()];
        // A newly filled key starts at 254 and then fades under FadeLedStep.
        if (key != kNoKey) s.ledLevel[key] = 254;
    }
    fillStep_ = fillStep_ >= 170 ? 0 : uint8_t(fillStep_ + 1);
    for (size_t key = 0; key < kMaxFrameLeds; ++key) DrawLevel(key);
}

void KeyboardLighting::RenderRain() {
    EffectState& s = engine_.State();
    const uint8_t brightness = engine_.Brightness();
    const bool multi = engine_.Light().multiColor != 0;
    // All keys fade by 5 and their hue rises by 3 each frame, holding at 255 rather than wrapping;
    // the keys of the current rain row then restart at full level with hue 0.
    rainRow_ = StepPhase(engine_.Light().direction != 0, kRainRows, rainRow_, 1);
    for (size_t key = 0; key < kMaxFrameLeds; ++key) {
        s.ledLevel[key] = Sub(s.ledLevel[key], 5);
        s.ledHue[key] = Add(s.ledHue[key], 3);
    }
    for (uint8_t key : kRainTable[rainRow_]) {
        if (key == kNoKey) continue;
        s.ledLevel[key] = 255;
        s.ledHue[key] = 0;
    }
    for (size_t key = 0; key < kMaxFrameLeds; ++key) {
        // Multi-colour draws the hue at full brightness and ignores the level; single colour shows
        // the level as intensity.
        if (multi)
            DrawKey(key, kColourWheel[s.ledHue[key]], brightness);
        else
            DrawKey(key, engine_.Colour(), Scale(s.ledLevel[key], brightness));
    }
}

// --- Ripple engine ---------------------------------------------------------------------

uint8_t KeyboardLighting::ColumnOr(size_t column) const {
    // The union of the four matrices' bits for one column: every row where some ripple front
    // stands.
    return uint8_t(matrices_[0][column] | matrices_[1][column] | matrices_[2][column] | matrices_[3][column]);
}

bool KeyboardLighting::RippleEmpty() const {
    for (size_t c = 0; c < kKeyboardColumns; ++c)
        if (ColumnOr(c)) return false;
    return true;
}

void KeyboardLighting::StartRipple(uint8_t key) {
    // Keys outside kKeyPlaces, or placed without a column, start no ripple.
    if (key >= kKeyPlaces.size() || kKeyPlaces[key].column == kNoKey) return;
    const KeyPlace place = kKeyPlaces[key];
    // The bit goes into all four matrices, so one press spreads in all four diagonal directions at
    // once.
    for (Matrix23& m : matrices_) m[place.column] |= uint8_t(1u << place.row);
}

// Each row bit of a column lights the key at that column and row to full; the fade and draw that
// follow make the trail behind it.
void KeyboardLighting::LightRippleFront() {
    EffectState& s = engine_.State();
    const bool multi = engine_.Light().multiColor != 0;
    for (size_t c = 0; c < kKeyboardColumns; ++c) {
        const uint8_t bits = ColumnOr(c);
        if (!bits) continue;
        for (size_t r = 0; r < kKeyboardRows; ++r) {
            const uint8_t key = kKeyColumns[c][r];
            if (!(bits & (1u << r)) || key == kNoKey) continue;
            s.ledLevel[key] = 255;
            if (multi) s.ledHue[key] = RandomHue();
        }
    }
}

void KeyboardLighting::SpreadRipple() {
    // M1 and M4 run left, M2 and M3 right; M1 and M2 up, M3 and M4 down.
    for (size_t m : {size_t(0), size_t(3)})
        for (size_t c = 1; c < kKeyboardColumns; ++c) matrices_[m][c - 1] |= matrices_[m][c];
    for (size_t m : {size_t(1), size_t(2)})
        for (size_t c = kKeyboardColumns - 1; c-- > 0;) matrices_[m][c + 1] |= matrices_[m][c];
    // The horizontal spread runs before the row shift. Bits shifted past the first row, or masked
    // out past the last, are gone, which is how a ripple dies out.
    for (size_t c = 0; c < kKeyboardColumns; ++c) {
        matrices_[0][c] = uint8_t(matrices_[0][c] >> 1);
        matrices_[1][c] = uint8_t(matrices_[1][c] >> 1);
        matrices_[2][c] = uint8_t((matrices_[2][c] << 1) & kRowMask);
        matrices_[3][c] = uint8_t((matrices_[3][c] << 1) & kRowMask);
    }
}

void KeyboardLighting::SeedIfExactly(size_t column, uint8_t bit) {
    // Acts only when `bit` is the only row bit left in the column across all four matrices;
    // copying it back into each matrix starts the spread again from that edge.
    if (ColumnOr(column) != bit) return;
    for (Matrix23& m : matrices_) m[column] |= bit;
}

void KeyboardLighting::RenderRipple(uint8_t mode) {
    EffectState& s = engine_.State();
    LightRippleFront();
    if (mode == kKbBouncingRipple) {
        const uint8_t held = ColumnOr(9);
        // A front that has reached row 0 or row 6 alone in column 9 is reflected back into all
        // four matrices.
        if (held == kTopBit || held == kBottomBit) SeedIfExactly(9, held);
        // Spreading on even frames only runs this ripple at half the speed of the others.
        if (frameCounter_ % 2 == 0) SpreadRipple();
        // A ripple that ran out starts again where the mode started it.
        if (RippleEmpty())
            for (Matrix23& m : matrices_) m[9] |= kBottomBit;
    } else {
        SpreadRipple();
    }
    // The loop keeps fronts alive at the top of column 1 and the bottom of column 22, and restarts
    // from column 1 when nothing is left.
    if (mode == kKbRippleLoop) {
        SeedIfExactly(1, kTopBit);
        SeedIfExactly(22, kBottomBit);
        if (RippleEmpty())
            for (Matrix23& m : matrices_) m[1] |= kTopBit;
    }
    for (size_t key = 0; key < kMaxFrameLeds; ++key) {
        // The ripple-reactive hue rises 7 a frame and wraps past 255, since the sum is cut to
        // eight bits.
        engine_.FadeLedStep(int(key), mode);
        if (mode == kKbRippleReactive) s.ledHue[key] = uint8_t(s.ledHue[key] + 7);
        DrawLevel(key);
    }
}

void KeyboardLighting::RenderStreak() {
    LightRippleFront();
    // Only the second matrix is kept: its bits move one column right each frame and drop off after
    // the last column, while the other three are cleared, so a press becomes a single moving
    // column without vertical spread.
    Matrix23& m2 = matrices_[1];
    for (size_t c = kKeyboardColumns - 1; c > 0; --c) m2[c] = m2[c - 1];
    m2[0] = 0;
    matrices_[0].fill(0);
    matrices_[2].fill(0);
    matrices_[3].fill(0);
    for (size_t key = 0; key < kMaxFrameLeds; ++key) {
        engine_.FadeLedStep(int(key), kKbStreak);
        DrawLevel(key);
    }
}

void KeyboardLighting::RenderScriptedShow() {
    // Four stages: a sweep of six keys a frame, key pairs closing in, a
    // ripple from key 52, then its spreading until key 125 lights and key
    // 124 is dark again.
    EffectState& s = engine_.State();
    auto light = [&](uint8_t key) {
        if (key == kNoKey) return;
        s.ledLevel[key] = 255;
        s.ledHue[key] = RandomHue();
    };
    ++showStep_;
    switch (showStage_) {
        case 0:
            // Steps past the sweep's frame count keep reading its last frame.
            for (uint8_t key : kShowSweep[std::min<size_t>(showStep_ - 1, kShowSweepFrames - 1)]) light(key);
            if (showStep_ >= kShowSweepFrames) {
                showStage_ = 1;
                showStep_ = 0;
            }
            break;
        case 1:
            // After the last pair, the stage waits until key 72 is dark and more than 30 steps
            // have passed.
            if (showStep_ <= kShowPairs)
                for (uint8_t key : kShowPairTable[showStep_ - 1]) light(key);
            else if (s.ledLevel[72] == 0 && showStep_ > 30) {
                showStage_ = 2;
                showStep_ = 0;
            }
            break;
        case 2:
            StartRipple(52);
            showStage_ = 3;
            showStep_ = 0;
            break;
        default:
            SpreadRipple();
            if (s.ledLevel[125] != 0 && showStage_ == 3) showStage_ = 4;
            // The show restarts, with the matrices cleared, when key 124 goes dark after key 125
            // lit, or after 400 steps, whichever comes first.
            if ((showStage_ == 4 && s.ledLevel[124] == 0) || showStep_ > 400) {
                for (Matrix23& m : matrices_) m.fill(0);
                showStage_ = 0;
                showStep_ = 0;
            }
            break;
    }
    LightRippleFront();
    for (size_t key = 0; key < kMaxFrameLeds; ++key) {
        engine_.FadeLedStep(int(key), kKbScriptedShow);
        DrawLevel(key);
    }
}

// --- Key triggers ---------------------------------------------------------------------

void KeyboardLighting::KeyTrigger(uint8_t modeIndex, uint8_t key, uint8_t action) {
    // Keys past the frame and other actions are dropped before the lock is taken.
    if (key >= kMaxFrameLeds || (action != kKeyPress && action != kKeyRelease)) return;
    auto lock = engine_.LockFrame();
    EffectState& s = engine_.State();
    switch (modeIndex) {
        case kKbNeighbourReactive:
            return action == kKeyPress ? NeighbourPress(key) : NeighbourRelease(key);
        case kKbRippleReactive:
        case kKbStreak:
            if (action == kKeyPress) StartRipple(key);
            return;
        case kKbKeyReactive:
            s.ledLevel[key] = 255;
            // The action itself becomes the key's state, which RenderKeyReactive compares with
            // kKeyRising and kKeyFalling.
            reactive_[key] = action;
            s.ledHue[key] = RandomHue();
            return;
        default:
            return;
    }
}

namespace {

// The keys at (dc, dr) from a key's place, when there is one.
uint8_t KeyAt(const KeyPlace& from, int dc, int dr) {
    // Positions off the column table return kNoKey, so callers need no bounds checks of their own.
    const int c = int(from.column) + dc, r = int(from.row) + dr;
    if (c < 0 || r < 0 || c >= int(kKeyboardColumns) || r >= int(kKeyboardRows)) return kNoKey;
    return kKeyColumns[size_t(c)][size_t(r)];
}

// kDirect holds the four direct neighbours; kOuter holds the four diagonals first, then the four
// places two away along a row or column.
constexpr int kDirect[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kOuter[8][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-2, 0}, {2, 0}, {0, -2}, {0, 2}};

}  // namespace

// The pressed key rises without a level bump here; its four direct neighbours gain 60 and rise
// too, and the keys two places away along the axes gain 60 but stay in their state. The diagonals
// are left alone on a press.
void KeyboardLighting::NeighbourPress(uint8_t key) {
    EffectState& s = engine_.State();
    pressed_[key] = 1;
    reactive_[key] = kKeyRising;
    const KeyPlace place = kKeyPlaces[key];
    if (place.column == kNoKey) return;
    for (const auto& d : kDirect) {
        const uint8_t n = KeyAt(place, d[0], d[1]);
        if (n == kNoKey) continue;
        s.ledLevel[n] = Add(s.ledLevel[n], 60);
        reactive_[n] = kKeyRising;
    }
    for (size_t i = 4; i < 8; ++i) {  // two places away
        const uint8_t n = KeyAt(place, kOuter[i][0], kOuter[i][1]);
        if (n != kNoKey) s.ledLevel[n] = Add(s.ledLevel[n], 60);
    }
}

// Neighbours that are held, or sit next to a held key, keep their state. Direct neighbours lose 15
// and the eight outer keys lose 90 before falling, and the released key falls only when no direct
// neighbour is still held.
void KeyboardLighting::NeighbourRelease(uint8_t key) {
    EffectState& s = engine_.State();
    pressed_[key] = 0;
    const KeyPlace place = kKeyPlaces[key];
    if (place.column == kNoKey) {
        reactive_[key] = kKeyFalling;
        return;
    }
    auto heldNearby = [&](uint8_t k) {
        const KeyPlace p = kKeyPlaces[k];
        if (p.column == kNoKey) return false;
        for (const auto& d : kDirect) {
            const uint8_t n = KeyAt(p, d[0], d[1]);
            if (n != kNoKey && pressed_[n]) return true;
        }
        return false;
    };
    for (const auto& d : kDirect) {
        const uint8_t n = KeyAt(place, d[0], d[1]);
        if (n == kNoKey || pressed_[n] || heldNearby(n)) continue;
        s.ledLevel[n] = Sub(s.ledLevel[n], 15);
        reactive_[n] = kKeyFalling;
    }
    for (const auto& d : kOuter) {
        const uint8_t n = KeyAt(place, d[0], d[1]);
        if (n == kNoKey || pressed_[n] || heldNearby(n)) continue;
        s.ledLevel[n] = Sub(s.ledLevel[n], 90);
        reactive_[n] = kKeyFalling;
    }
    if (!heldNearby(key)) reactive_[key] = kKeyFalling;
}

// --- Audio --------------------------------------------------------------------------------

void KeyboardLighting::SetAudioSpectrum(const int* values, size_t n) {
    if (!values) return;
    // Bands past n are stored as zero; relaxed stores without the frame lock, read once per frame
    // by AverageSpectrum.
    for (size_t i = 0; i < kAudioBands; ++i) spectrum_[i].store(i < n ? values[i] : 0, std::memory_order_relaxed);
}

void KeyboardLighting::SetAudioLevels(const int* values, size_t n) {
    if (!values) return;
    // Only the first n levels change; the rest keep their earlier values.
    n = std::min(n, kAudioLevels);
    for (size_t i = 0; i < n; ++i) levels_[i].store(values[i], std::memory_order_relaxed);
}

void KeyboardLighting::SetAudioLight(const AudioLightSetting& audio) {
    auto lock = engine_.LockFrame();
    audio_ = audio;
}

// The band index wraps, so the moving windows of the bar modes can run past the last band; lower
// values mean louder.
int KeyboardLighting::BandLevel(size_t band) const { return smoothed_[band % kAudioBands]; }

void KeyboardLighting::AverageSpectrum() {
    int sum = 0;
    for (size_t b = 0; b < kAudioBands; ++b) {
        const long long v = std::max(0, spectrum_[b].load(std::memory_order_relaxed));
        const long long p = v * 600 / 2000;
        // Each band maps to 600 - value x 600 / 2000: a value of 1000 gives 300, and anything
        // above 2000 gives 500 rather than 0.
        smoothed_[b] = p > 600 ? 500 : int(600 - p);
        sum += smoothed_[b];
    }
    const int mean = sum / int(kAudioBands);
    // Louder frames add more: a mean of 600 adds 0 and a mean of 300 adds 25 - 12 = 13; the
    // total's reaching kAudioBeatTotal counts as a beat and starts a ripple.
    audioTotal_ += 25 - 25 * mean / 600;
    if (audioTotal_ >= kAudioBeatTotal) {
        audioTotal_ = 0;
        StartRipple(kAudioRippleKey);
    }
}

// Records the key as drawn for RenderAudio's final pass. A level of zero shows the background
// colour at full brightness; otherwise the foreground, from the key's hue when sevenColor is set,
// is scaled by the level.
void KeyboardLighting::DrawAudioKey(size_t key, bool lit) {
    if (key >= kMaxFrameLeds) return;
    audioDrawn_[key] = true;
    EffectState& s = engine_.State();
    const uint8_t brightness = engine_.Brightness();
    if (lit) s.ledLevel[key] = 255;
    else engine_.FadeLedStep(int(key), kKbAudio);
    if (s.ledLevel[key] == 0) {
        DrawKey(key, {audio_.bkRed, audio_.bkGreen, audio_.bkBlue}, brightness);
        return;
    }
    const Rgb fg = audio_.sevenColor ? kColourWheel[s.ledHue[key]] : Rgb{audio_.fgRed, audio_.fgGreen, audio_.fgBlue};
    DrawKey(key, fg, Scale(s.ledLevel[key], brightness));
}

void KeyboardLighting::AudioColumnBars(size_t window, bool pairs) {
    for (size_t c = 0; c < kKeyboardColumns; ++c) {
        int level = BandLevel(window + c);
        // With pairs set, each column averages two neighbouring bands instead of one.
        if (pairs) level = (BandLevel(window + 2 * c) + BandLevel(window + 2 * c + 1)) / 2;
        // Levels run from 0 (loud) to 600, and keys in rows above kKeyboardRows - height are lit:
        // a level of 200 gives height (200 + 100) x 6 / 600 = 3, and a loud 0 gives height 1.
        const int height = std::clamp((level + 100) * 6 / 600, 0, int(kKeyboardRows));
        for (size_t r = 0; r < kKeyboardRows; ++r) {
            const uint8_t key = kKeyColumns[c][r];
            if (key != kNoKey) DrawAudioKey(key, int(r) < int(kKeyboardRows) - height);
        }
    }
}

void KeyboardLighting::AudioRowBars(const std::array<uint8_t, kKeyboardRows>& groups, bool alternate) {
    size_t band = 0;
    for (size_t r = 0; r < kKeyboardRows; ++r) {
        int sum = 0;
        // Bands are taken in order across rows, each row averaging its own count of them; std::max
        // keeps a group of zero from dividing by zero.
        for (size_t i = 0; i < groups[r]; ++i) sum += BandLevel(band++);
        const int level = sum / std::max<int>(1, groups[r]);
        const int lit = std::clamp((600 - level) * int(kKeyboardColumns) / 600, 0, int(kKeyboardColumns));
        for (size_t c = 0; c < kKeyboardColumns; ++c) {
            // With alternate set, odd rows fill from the right, so the bars grow from alternating
            // sides.
            const size_t at = alternate && (r % 2) ? kKeyboardColumns - 1 - c : c;
            const uint8_t key = kKeyColumns[at][r];
            if (key != kNoKey) DrawAudioKey(key, int(c) < lit);
        }
    }
}

void KeyboardLighting::AudioRings() {
    EffectState& s = engine_.State();
    int sum = 0;
    for (size_t b = 0; b < kAudioBands; ++b) sum += BandLevel(b);
    const int mean = sum / int(kAudioBands);
    // A louder mean lights more rings from the first one outward; every ring's hue still moves
    // with the phase.
    const int rings = std::clamp((600 - mean) * int(kKeyRings) / 600, 0, int(kKeyRings));
    s.phase = StepPhase(true, kWheelColours, s.phase, 1);
    for (size_t i = 0; i < kKeyRings; ++i)
        for (uint8_t key : kKeyRingTable[i]) {
            if (key == kNoKey) continue;
            s.ledHue[key] = uint8_t((s.phase + 7 * i) % kWheelColours);
            DrawAudioKey(key, int(i) < rings);
        }
}

void KeyboardLighting::AudioRipple() {
    EffectState& s = engine_.State();
    // No key is lit here directly: fronts come from the ripples that beats start in
    // AverageSpectrum.
    LightRippleFront();
    SpreadRipple();
    for (size_t key = 0; key < kMaxFrameLeds; ++key) {
        s.ledHue[key] = uint8_t(s.ledHue[key] + 9);
        DrawAudioKey(key, false);
    }
}

void KeyboardLighting::RenderAudio() {
    AverageSpectrum();
    // audioWindow_ counts audio frames; modes 0 and 4 shift their window of bands every 31 or 11
    // frames, and mode 1 shifts 3 bands each frame.
    ++audioWindow_;
    audioDrawn_.fill(false);
    switch (audio_.audioMode) {
        case 0: AudioColumnBars(audioWindow_ / 31, false); break;
        case 1: AudioColumnBars(3 * audioWindow_, true); break;
        case 2: AudioRipple(); break;
        case 3: AudioRings(); break;
        case 4: AudioColumnBars(audioWindow_ / 11, false); break;
        case 5: AudioRowBars({2, 3, 3, 4, 5, 7}, false); break;
        case 6: AudioRowBars({2, 2, 3, 4, 5, 5}, true); break;
        default: AudioColumnBars(audioWindow_ / 31, false); break;
    }
    // Keys without a place in the visualisation's table (keys 132 and up
    // have none in the column table, several keys none in the rings) are
    // drawn as its unlit keys: left alone they would keep the colour of the
    // mode before, and a key of the device's frame that shares its position
    // with one of them would show that old colour.
    for (size_t key = 0; key < kMaxFrameLeds; ++key)
        if (!audioDrawn_[key]) DrawAudioKey(key, false);
}

}  // namespace nx::devices
