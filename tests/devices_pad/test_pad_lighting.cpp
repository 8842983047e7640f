// The mouse pad's lighting on its own: how often each mode renders, its wave
// worked out by hand from the tables, the custom sequence's every-pass run,
// and the per-LED records.
#include <gtest/gtest.h>

#include <vector>

#include "devices/PadLighting.h"

namespace nx::devices {
namespace {

constexpr int kLeds = 15;

class PadLightingTest : public ::testing::Test {
  protected:
    PadLightingTest() { engine.SetLedCount(kLeds); }
    void SetLight(uint8_t mode, uint8_t brightness, uint8_t speed, uint8_t direction, uint8_t multi,
                  Rgb colour = {10, 20, 30}) {
        LightSetting light;
        light.effect = mode;
        light.brightness = brightness;
        light.speed = speed;
        light.direction = direction;
        light.multiColor = multi;
        light.red = colour.r;
        light.green = colour.g;
        light.blue = colour.b;
        engine.SetLightInfo(light);
    }
    LedWord Led(int i) const { return engine.GetLedColor(i); }

    LightingEngine engine;
    PadLighting pad{engine};
};

TEST_F(PadLightingTest, ModesRenderAtTheIntervalOfTheirSpeed) {
    struct Case {
        uint8_t speed;
        unsigned framesIn280Ms;
    };
    // 28, 23, 18, 13, 7 passes a frame; speeds from 5 on render every pass.
    const Case cases[] = {{0, 10}, {1, 12}, {2, 15}, {3, 21}, {4, 40}, {5, 280}, {14, 280}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.speed));
        LightingEngine e;
        e.SetLedCount(kLeds);
        PadLighting lighting(e);
        const uint32_t start = 1000;
        lighting.AdvanceTo(kPadStatic, c.speed, start);  // the first pass only starts the clock
        EXPECT_EQ(lighting.AdvanceTo(kPadStatic, c.speed, start + 280), c.framesIn280Ms);
    }
}

// New settings render at the next pass instead of at the end of the
// interval under way.
TEST_F(PadLightingTest, NewSettingsRenderAtTheNextPass) {
    SetLight(kPadStatic, 4, 0, 0, 0, {10, 20, 30});
    pad.AdvanceTo(kPadStatic, 0, 1000);
    EXPECT_EQ(pad.AdvanceTo(kPadStatic, 0, 1010), 0u);  // 28 passes a frame at speed 0
    SetLight(kPadStatic, 4, 0, 0, 0, {200, 0, 0});
    pad.RenderAtNextPass();
    EXPECT_EQ(pad.AdvanceTo(kPadStatic, 0, 1011), 1u);
    EXPECT_EQ(Led(0).r, 200);
    EXPECT_EQ(pad.AdvanceTo(kPadStatic, 0, 1011 + 27), 0u);
}

TEST_F(PadLightingTest, TheCustomSequenceRunsOnEveryPass) {
    for (uint8_t mode : {uint8_t(kPadCustom), uint8_t(9), uint8_t(200)}) {
        SCOPED_TRACE(int(mode));
        LightingEngine e;
        e.SetLedCount(kLeds);
        PadLighting lighting(e);
        lighting.AdvanceTo(mode, 0, 5000);
        EXPECT_EQ(lighting.AdvanceTo(mode, 0, 5100), 100u);
    }
    // Without steps the sequence turns every LED off.
    SetLight(kPadCustom, 4, 0, 0, 0);
    engine.SetLedColor(3, LedWord{1, 2, 3, 4});
    pad.Pass(kPadCustom, 0, 10);
    EXPECT_EQ(Led(3), LedWord{});
}

TEST_F(PadLightingTest, WaveFollowsTheWheelOrTheShortCurve) {
    // Forward, many colours: phase 0 -> 1; LED i shows wheel[(1 + 1 + 7 i) mod 192] at 255.
    SetLight(kPadWave, 4, 4, 1, 1);
    {
        auto lock = engine.LockFrame();
        pad.RenderWave();
    }
    EXPECT_EQ(Led(0), (LedWord{255, 5, 0, 255}));        // wheel[2]
    EXPECT_EQ(Led(5), (LedWord{182, 255, 0, 255}));      // wheel[37]
    // One colour, backward from 0: phase 95 (the short curve's last place);
    // LED 1 takes shortCurve[(95 + 1 + 7) mod 96] = shortCurve[7] = 42 at
    // brightness 135: 135 x 42 / 256 = 22.
    LightingEngine e;
    e.SetLedCount(kLeds);
    PadLighting other(e);
    LightSetting light;
    light.effect = kPadWave;
    light.brightness = 2;
    light.red = 200;
    e.SetLightInfo(light);
    {
        auto lock = e.LockFrame();
        other.RenderWave();
        EXPECT_EQ(e.State().phase, 95);
    }
    EXPECT_EQ(e.GetLedColor(1), (LedWord{200, 0, 0, 22}));
    // LED 0: shortCurve[0] = 22 -> 135 x 22 / 256 = 11.
    EXPECT_EQ(e.GetLedColor(0), (LedWord{200, 0, 0, 11}));
}

LightSetting Record(uint8_t mode, uint8_t valid, uint8_t speed = 0, uint8_t multi = 0, Rgb c = {9, 8, 7}) {
    LightSetting r;
    r.effect = mode;
    r.valid = valid;
    r.speed = speed;
    r.brightness = 4;
    r.multiColor = multi;
    r.red = c.r;
    r.green = c.g;
    r.blue = c.b;
    return r;
}

TEST_F(PadLightingTest, RecordsWithoutTheirValidFlag) {
    // LED 0: flash without the flag still flashes; LEDs 1 and 2: breathing
    // and colour cycle without it are left to the mode; LED 3: static.
    std::vector<LightSetting> records(kLeds);
    records[0] = Record(2, 0);
    records[1] = Record(0, 0);
    records[2] = Record(3, 0);
    records[3] = Record(1, 0, 0, 0, {1, 2, 3});
    records[4] = Record(4, 1);
    SetLight(kPadStatic, 1, 0, 0, 0, {50, 60, 70});
    const uint32_t t0 = 100000;
    pad.SetRecords(records, t0);
    pad.Pass(kPadStatic, 5, t0);  // speed 5: the mode renders on this pass
    EXPECT_TRUE(pad.RecordFlashOn(0));
    EXPECT_EQ(Led(0), (LedWord{9, 8, 7, 255}));
    EXPECT_EQ(Led(1), (LedWord{50, 60, 70, 80}));
    EXPECT_EQ(Led(2), (LedWord{50, 60, 70, 80}));
    EXPECT_EQ(Led(3), (LedWord{1, 2, 3, 255}));
    EXPECT_EQ(Led(4), LedWord{});
    // Speed 0 flashes every 28 x 200 ms: off after that, not before.
    pad.Pass(kPadStatic, 5, t0 + 5599);
    EXPECT_EQ(Led(0).a, 255);
    pad.Pass(kPadStatic, 5, t0 + 5600);
    EXPECT_EQ(Led(0), LedWord{});
}

TEST_F(PadLightingTest, RecordBreathingHueEndsAlternatingBetween191And192) {
    std::vector<LightSetting> records(kLeds);
    records[0] = Record(0, 1, 0, 1);
    SetLight(kPadAllOff, 4, 0, 0, 0);
    pad.SetRecords(records, 1);
    // Speed 0 adds 4 a pass: one breath every 32 passes.
    std::vector<uint8_t> hues;
    for (uint32_t t = 2; t < 2 + 32 * 200; ++t) {
        pad.Pass(kPadAllOff, 0, t);
        if (hues.empty() || hues.back() != pad.RecordHue(0)) hues.push_back(pad.RecordHue(0));
    }
    ASSERT_GT(hues.size(), 196u);
    for (size_t i = 0; i <= 192; ++i) ASSERT_EQ(hues[i], i);
    for (size_t i = 193; i < hues.size(); ++i) EXPECT_EQ(hues[i], i % 2 ? 191 : 192) << i;
    // Both are red on the wheel.
    EXPECT_EQ(kColourWheel[191], (Rgb{255, 0, 0}));
    EXPECT_EQ(kColourWheel[192], (Rgb{255, 1, 0}));
}

TEST_F(PadLightingTest, RecordColourCycleStepsAtItsSpeed) {
    std::vector<LightSetting> records(kLeds);
    records[2] = Record(3, 1, 4);  // limit 7
    SetLight(kPadAllOff, 4, 0, 0, 0);
    pad.SetRecords(records, 1);  // renders once: counter 1
    for (uint32_t t = 2; t < 2 + 6; ++t) pad.Pass(kPadAllOff, 0, t);
    EXPECT_EQ(pad.RecordCyclePosition(2), 1);
    EXPECT_EQ(Led(2), (LedWord{255, 3, 0, 255}));  // wheel[1]
    for (uint32_t t = 8; t < 8 + 7 * 191; ++t) pad.Pass(kPadAllOff, 0, t);
    EXPECT_EQ(pad.RecordCyclePosition(2), 0);  // 0 after 191
}

TEST_F(PadLightingTest, MarqueeLightsColumnsFromTheMarkedRing) {
    SetLight(kPadMarquee, 4, 4, 0, 0, {0, 0, 255});
    // Two passes without the marker, the third lights the marked place 0
    // (column (1, 14)) and turns the first eight ring places.
    for (int i = 0; i < 3; ++i) {
        auto lock = engine.LockFrame();
        pad.RenderMarquee();
    }
    EXPECT_EQ(pad.PassCounter(), 1);
    // Column 0 faded once from 255: 215.
    EXPECT_EQ(Led(1), (LedWord{0, 0, 255, 214}));
    EXPECT_EQ(Led(14), (LedWord{0, 0, 255, 214}));
    EXPECT_EQ(Led(0), LedWord{});  // not in any column
    auto lock = engine.LockFrame();
    EXPECT_EQ(engine.State().ring[1], 1);  // turned up with direction 0
    EXPECT_EQ(engine.State().ring[0], 0);
}

}  // namespace
}  // namespace nx::devices
