// The lighting engine: the shared counter, the fades, the base effects and
// the LED bookkeeping.
#include <gtest/gtest.h>

#include <vector>

#include "devices/LightingEngine.h"

namespace nx::devices {
namespace {

// One StepPhase call: its direction, its wrap limit, the starting value, the step and the expected
// result.
struct StepPhaseCase {
    bool forward;
    unsigned limit;
    uint8_t value;
    uint8_t step;
    uint8_t expected;
};

// StepPhase moves the value by `step` and wraps within [0, limit): 0 back one with limit 192 gives
// 191, and 0 back 16 gives 176. A value already past the limit lands in range, at 0 going forward
// or at limit - 1 going back.
TEST(StepPhase, WrapsAtItsLimitInBothDirections) {
    const StepPhaseCase cases[] = {
        {false, 128, 0, 1, 127}, {true, 128, 127, 1, 0},  {true, 128, 5, 1, 6},
        {false, 128, 5, 1, 4},   {true, 192, 190, 1, 191}, {true, 192, 191, 1, 0},
        {false, 192, 0, 1, 191}, {true, 96, 95, 1, 0},    {false, 96, 0, 1, 95},
        // A phase left past the limit by another effect comes back in range.
        {true, 128, 200, 1, 0},  {false, 128, 200, 1, 127}, {false, 192, 0, 16, 176},
        {true, 192, 176, 16, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepPhase(c.forward, c.limit, c.value, c.step), c.expected)
            << c.forward << " " << c.limit << " " << int(c.value) << " " << int(c.step);
}

// Each call uses a fresh engine, seeds LED 3's level and records the level after every
// FadeLedStep.
std::vector<int> FadeFrom(uint8_t start, int mode, size_t steps) {
    LightingEngine engine;
    engine.State().ledLevel[3] = start;
    std::vector<int> levels;
    for (size_t i = 0; i < steps; ++i) {
        engine.FadeLedStep(3, mode);
        levels.push_back(engine.State().ledLevel[3]);
    }
    return levels;
}

// Mode 0 fades by 40 down to 35, then 15 to 20, 8 to 12, then 1 a step. Mode 5 takes 10, then 8,
// 8, then 1s. Mode 29 takes 45 down to 5, then 1s. Level 0 stays 0.
TEST(FadeLedStep, SequencesPerMode) {
    struct Case {
        int mode;
        uint8_t start;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, 255, {215, 175, 135, 95, 65, 35, 20, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0}},
        {5, 255, {215, 175, 135, 95, 65, 35, 25, 17, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0}},
        {29, 255, {210, 165, 120, 75, 40, 5, 4, 3, 2, 1, 0, 0}},
        // The audio fade's byte arithmetic: a low level with bit 4 set wraps.
        {29, 20, {231}},
        {0, 0, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FadeFrom(c.start, c.mode, c.expected.size()), c.expected) << "mode " << c.mode;
}

// Indices below 0 or at or past 170 must leave every level untouched.
TEST(FadeLedStep, IndexOutsideTheLevelsIsIgnored) {
    LightingEngine engine;
    engine.FadeLedStep(-1, 0);
    engine.FadeLedStep(170, 0);
    engine.FadeLedStep(100000, 0);
    for (uint8_t level : engine.State().ledLevel) EXPECT_EQ(level, 0);
}

// Direction 1 shifts marks toward higher indices and direction 0 toward lower, wrapping over 23
// places: index 1 moved back twice lands on 22.
TEST(LedRing, RotatesBothWaysAndMarksTheFirstNine) {
    LightingEngine engine;
    auto& s = engine.State();
    s.ring[0] = 1;
    engine.RotateLedRing(1);
    EXPECT_EQ(s.ring[1], 1);
    EXPECT_EQ(s.ring[0], 0);
    engine.RotateLedRing(0);
    engine.RotateLedRing(0);
    EXPECT_EQ(s.ring[22], 1);  // the first became the last

    s.ring.fill(0);
    s.ring[2] = 1;
    s.ring[8] = 1;
    s.ring[9] = 1;  // beyond the nine marked places
    // Only ring places 0 to 8 light their LED, at level 255.
    engine.LightMarkedLeds();
    EXPECT_EQ(s.ledLevel[2], 255);
    EXPECT_EQ(s.ledLevel[8], 255);
    EXPECT_EQ(s.ledLevel[9], 0);

    engine.ResetEffectState();
    for (uint8_t v : s.ring) EXPECT_EQ(v, 0);
    for (uint8_t v : s.ledLevel) EXPECT_EQ(v, 0);
}

// Drops alpha so only the colour is compared.
Rgb ColourOf(const LedWord& w) { return {w.r, w.g, w.b}; }

LightSetting Light(uint8_t brightness, uint8_t speed, uint8_t direction, uint8_t multi, Rgb c) {
    LightSetting l;
    l.brightness = brightness;
    l.speed = speed;
    l.direction = direction;
    l.multiColor = multi;
    l.red = c.r;
    l.green = c.g;
    l.blue = c.b;
    return l;
}

// Phase runs 0 to 127. Each time it returns to 0, hueIndex moves up by 16 and wraps from 192 to 0,
// whichever the direction. Every frame shows kColourWheel[hueIndex] at the scaled curve value.
TEST(Breathing, MultiColorWalksTheWheelInSixteensUpTo192) {
    for (uint8_t direction : {1, 0}) {
        LightingEngine engine;
        engine.SetLedCount(3);
        engine.SetLightInfo(Light(4, 0, direction, 1, {}));
        std::vector<int> hues;
        for (int frame = 0; frame < 14 * 128; ++frame) {
            engine.RenderBreathing();
            const auto& s = engine.State();
            if (s.phase == 0) hues.push_back(s.hueIndex);
            const LedWord w = engine.GetLedColor(2);
            const Rgb wheel = kColourWheel[s.hueIndex];
            ASSERT_EQ(ColourOf(w), wheel);
            ASSERT_EQ(w.a, Scale(kBreathingCurve[s.phase], 255));
        }
        const std::vector<int> expected = {16,  32,  48,  64,  80, 96, 112,
                                           128, 144, 160, 176, 192, 0, 16};
        EXPECT_EQ(hues, expected) << "direction " << int(direction);
    }
}

// Brightness level 2 scales to 135. With four colours, a hue of 176 left by wheel breathing is
// read as entry 0, so the first finished breath shows entry 1.
TEST(Breathing, SingleColourAndFourColours) {
    LightingEngine engine;
    engine.SetLedCount(2);
    engine.SetLightInfo(Light(2, 0, 1, 0, {10, 20, 30}));
    for (int i = 0; i < 64; ++i) engine.RenderBreathing();
    EXPECT_EQ(engine.GetLedColor(0), (LedWord{10, 20, 30, Scale(kBreathingCurve[64], 135)}));

    // Four colours: one table entry per breath, back to the first after four;
    // a hue left by the wheel breathing counts as the first entry.
    engine.State().hueIndex = 176;
    std::vector<int> hues;
    for (int frame = 0; frame < 5 * 128; ++frame) {
        engine.RenderBreathingFourColours();
        const auto& s = engine.State();
        ASSERT_LT(s.hueIndex, 4);
        const LedWord w = engine.GetLedColor(1);
        ASSERT_EQ(ColourOf(w), kFourColours[s.hueIndex]);
        if (s.phase == 0) hues.push_back(s.hueIndex);
    }
    EXPECT_EQ(hues, (std::vector<int>{1, 2, 3, 0, 1}));
}

// Speed 4 toggles at every 1400 ms boundary. The first on-state shows wheel[16], and the phase is
// 32 after the second toggle, so each toggle adds 16.
TEST(Flash, TogglesAfterTheSpeedsPeriodAndStepsTheWheel) {
    LightingEngine engine;
    engine.SetLedCount(1);
    engine.SetLightInfo(Light(4, 4, 0, 1, {}));  // speed 4: 7 x 200 ms
    engine.RenderFlash(1399);
    EXPECT_EQ(engine.GetLedColor(0), LedWord{});
    engine.RenderFlash(1400);
    const Rgb on = kColourWheel[16];
    EXPECT_EQ(engine.GetLedColor(0), (LedWord{on.r, on.g, on.b, 255}));
    engine.RenderFlash(2799);
    EXPECT_EQ(engine.GetLedColor(0).a, 255);
    engine.RenderFlash(2800);
    EXPECT_EQ(engine.GetLedColor(0), LedWord{});
    EXPECT_EQ(engine.State().phase, 32);

    LightingEngine four;
    four.SetLedCount(1);
    // Phase 100 is past the four-colour range; at the 5600 ms toggle it is taken as entry 0 and
    // the step shows kFourColours[1].
    four.SetLightInfo(Light(4, 0, 0, 0, {}));  // speed 0: 28 x 200 ms
    four.State().phase = 100;                  // left by another effect
    four.RenderFlashFourColours(5600);
    const Rgb c = kFourColours[1];
    EXPECT_EQ(four.GetLedColor(0), (LedWord{c.r, c.g, c.b, 255}));
}

TEST(Effects, StaticSpectrumAndOff) {
    LightingEngine engine;
    engine.SetLedCount(4);
    engine.SetLightInfo(Light(9, 0, 1, 0, {1, 2, 3}));  // a level past the table is the top one
    engine.RenderStatic();
    EXPECT_EQ(engine.GetLedColor(3), (LedWord{1, 2, 3, 255}));
    // Spectrum steps phase 191 forward before drawing; with limit 192 it wraps to 0, so wheel[0]
    // is shown.
    engine.State().phase = 191;
    engine.RenderSpectrum();
    const Rgb w = kColourWheel[0];
    EXPECT_EQ(engine.GetLedColor(0), (LedWord{w.r, w.g, w.b, 255}));
    engine.RenderAllOff();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(engine.GetLedColor(i), LedWord{});
}

// With no LEDs every render call draws nothing, a write to index 0 is dropped and reads give an
// all-zero word.
TEST(Engine, ZeroLedsRenderNothingAndStaySafe) {
    LightingEngine engine;
    engine.SetLedCount(0);
    engine.SetLightInfo(Light(4, 4, 1, 1, {9, 9, 9}));
    engine.RenderBreathing();
    engine.RenderBreathingFourColours();
    engine.RenderStatic();
    engine.RenderSpectrum();
    engine.RenderFlash(100000);
    engine.RenderFlashFourColours(200000);
    engine.RenderAllOff();
    engine.RenderLedRecords(0);
    engine.SetLedColor(0, {1, 1, 1, 1});
    EXPECT_EQ(engine.GetLedColor(0), LedWord{});
    EXPECT_EQ(engine.LedCount(), 0);
}

// SetLedCount clears the colour words and records even when the count is unchanged. SetLedRecords
// keeps only as many records as there are LEDs (4 cut to 3). Writes and reads outside 0 to count -
// 1 do nothing and return zeros.
TEST(Engine, SetLedCountClearsWordsAndRecordsEvenWhenUnchanged) {
    LightingEngine engine;
    engine.SetLedCount(3);
    engine.SetLedColor(1, {5, 6, 7, 8});
    LightSetting record;
    record.valid = 1;
    record.red = 4;
    engine.SetLedRecords({record, record, record, record});  // cut to the LED count
    EXPECT_EQ(engine.GetLedRecords().size(), 3u);
    engine.SetLedCount(3);
    EXPECT_EQ(engine.GetLedColor(1), LedWord{});
    for (const LightSetting& r : engine.GetLedRecords()) EXPECT_EQ(r.valid, 0);

    engine.SetLedColor(-1, {1, 1, 1, 1});
    engine.SetLedColor(3, {1, 1, 1, 1});
    EXPECT_EQ(engine.GetLedColor(3), LedWord{});
    EXPECT_EQ(engine.GetLedColor(-5), LedWord{});
}

// Only records with valid set are drawn: effect 1 at brightness 1 gives red 200 at alpha 80. LED
// 1's absent record and LED 2, which has no record, keep their words.
TEST(Engine, LedRecordsRenderOnlyPresentEntries) {
    LightingEngine engine;
    engine.SetLedCount(3);
    LightSetting shown;
    shown.valid = 1;
    shown.effect = 1;
    shown.brightness = 1;
    shown.red = 200;
    LightSetting absent = shown;
    absent.valid = 0;
    engine.SetLedRecords({shown, absent});
    engine.SetLedColor(1, {9, 9, 9, 9});
    engine.RenderLedRecords(0);
    EXPECT_EQ(engine.GetLedColor(0), (LedWord{200, 0, 0, 80}));
    EXPECT_EQ(engine.GetLedColor(1), (LedWord{9, 9, 9, 9}));
}

}  // namespace
}  // namespace nx::devices
