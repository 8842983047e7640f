// The mouse's effects, its lighting loop's pacing and the custom effect
// sequence.
#include <gtest/gtest.h>

#include <vector>

#include "devices/MouseLighting.h"

namespace nx::devices {
namespace {

constexpr int kMouseLeds = 15;

Rgb RgbOf(const LedWord& w) { return {w.r, w.g, w.b}; }

struct MouseFixture : ::testing::Test {
    MouseFixture() { engine.SetLedCount(kMouseLeds); }
    void SetLight(uint8_t direction, uint8_t multi, Rgb colour = {10, 20, 30}, uint8_t brightness = 4,
                  uint8_t speed = 4) {
        LightSetting l;
        l.brightness = brightness;
        l.speed = speed;
        l.direction = direction;
        l.multiColor = multi;
        l.red = colour.r;
        l.green = colour.g;
        l.blue = colour.b;
        engine.SetLightInfo(l);
    }
    LightingEngine engine;
    MouseLighting mouse{engine};
};

TEST_F(MouseFixture, WaveRunsOverTheSevenColumns) {
    SetLight(1, 1);
    mouse.RenderWave();  // phase 0 -> 1
    for (size_t c = 0; c < kMouseColumns.size(); ++c) {
        for (uint8_t led : kMouseColumns[c]) {
            if (led == kNoLed) continue;
            const LedWord w = engine.GetLedColor(led);
            EXPECT_EQ(RgbOf(w), kColourWheel[(2 + 7 * c) % 192]) << "led " << int(led);
            EXPECT_EQ(w.a, 255);
        }
    }

    SetLight(0, 0, {10, 20, 30}, 2);
    engine.State().phase = 0;
    mouse.RenderWave();  // backward over the short curve: phase 95
    for (size_t c = 0; c < kMouseColumns.size(); ++c) {
        const LedWord w = engine.GetLedColor(kMouseColumns[c][0]);
        EXPECT_EQ(RgbOf(w), (Rgb{10, 20, 30}));
        EXPECT_EQ(w.a, Scale(kShortCurve[(96 + 7 * c) % 96], 135)) << "column " << c;
    }
}

TEST_F(MouseFixture, MarqueeCarriesTheMarkerAcrossTheColumns) {
    SetLight(1, 0);
    for (size_t frame = 0; frame < kMouseColumns.size(); ++frame) {
        mouse.RenderMarquee();
        const auto& level = engine.State().ledLevel;
        EXPECT_EQ(level[frame], 215) << frame;  // marked this frame, faded once
        if (frame > 0) {
            EXPECT_EQ(level[frame - 1], 175) << frame;
        }
        for (uint8_t led : kMouseColumns[frame]) {
            if (led != kNoLed) {
                EXPECT_EQ(engine.GetLedColor(led), (LedWord{10, 20, 30, 214}));
            }
        }
    }
    // Backward the marker leaves ring place 0 for the far end first.
    mouse.RestartEffect();
    SetLight(0, 0);
    mouse.RenderMarquee();
    EXPECT_EQ(engine.State().ring[22], 1);
    EXPECT_EQ(engine.State().ledLevel[0], 215);
}

TEST_F(MouseFixture, MarqueeWithMultiColorUsesTheWheel) {
    SetLight(1, 1);
    mouse.RenderMarquee();
    // Column 0 is lit with the lead lit too: it keeps its (still unset) colour.
    EXPECT_EQ(RgbOf(engine.GetLedColor(0)), (Rgb{0, 0, 0}));
    engine.State().ledLevel.fill(0);
    engine.State().ring.fill(0);
    engine.State().phase = 0;
    mouse.RenderMarquee();  // lead dark: phase 1, then +12 per column
    EXPECT_EQ(RgbOf(engine.GetLedColor(0)), kColourWheel[13]);
    EXPECT_EQ(RgbOf(engine.GetLedColor(6)), kColourWheel[85]);
}

TEST_F(MouseFixture, ReactiveFlashesUpAndFadesBy15) {
    SetLight(0, 1);
    mouse.TriggerReactive();
    std::vector<int> alphas;
    for (int frame = 0; frame < 19; ++frame) {
        mouse.RenderReactive();
        alphas.push_back(engine.GetLedColor(14).a);
    }
    EXPECT_EQ(alphas.front(), 254);
    EXPECT_EQ(alphas[1], Scale(240, 255));
    EXPECT_EQ(alphas[17], 0);
    EXPECT_EQ(mouse.ReactiveStateOf(14), kReactiveIdle);
    for (int i = 0; i < kMouseLeds; ++i) {
        EXPECT_LT(engine.State().ledHue[i], 192);
        EXPECT_EQ(RgbOf(engine.GetLedColor(i)), kColourWheel[engine.State().ledHue[i]]);
    }
}

TEST_F(MouseFixture, ZeroLedsRenderEveryModeSafely) {
    engine.SetLedCount(0);
    SetLight(1, 1);
    mouse.TriggerReactive();
    for (uint8_t mode = 0; mode < 14; ++mode)
        for (uint32_t t = 0; t < 100; ++t) mouse.RenderMode(mode, t * 300);
    EXPECT_EQ(engine.LedCount(), 0);
}

// A tick is counted when the clock moved by 2 ms or more since the last
// counted value; the frame comes at the speed's tick count.
TEST_F(MouseFixture, LoopRendersAtTheSpeedsInterval) {
    const struct {
        uint8_t speed;
        uint32_t firstFrameMs;
    } cases[] = {{0, 56}, {1, 46}, {2, 36}, {3, 26}, {4, 14}, {200, 14}};
    for (const auto& c : cases) {
        MouseLighting loop(engine);
        uint32_t first = 0;
        int frames = 0;
        for (uint32_t now = 1; now <= 10 * c.firstFrameMs; ++now) {
            if (loop.Pass(kMouseStatic, c.speed, now)) {
                if (!frames++) first = now;
            }
        }
        EXPECT_EQ(first, c.firstFrameMs) << int(c.speed);
        EXPECT_EQ(frames, 10) << int(c.speed);
    }
    // Passes 3 ms apart count a tick each.
    MouseLighting loop(engine);
    int frames = 0;
    for (uint32_t now = 3; now <= 3 * 28; now += 3) frames += loop.Pass(kMouseWave, 0, now);
    EXPECT_EQ(frames, 1);
}

// New settings show with the next pass, whatever the speed, and the
// interval then starts from that render: a slow effect does not keep the old
// colour for most of its interval.
TEST_F(MouseFixture, NewSettingsRenderAtTheNextPass) {
    for (uint8_t speed : {0, 4}) {
        MouseLighting loop(engine);
        SetLight(0, 0, {10, 20, 30});
        uint32_t now = 1;
        while (!loop.Pass(kMouseStatic, speed, now)) ++now;  // one render at the old cadence
        SetLight(0, 0, {200, 0, 0});
        loop.RenderAtNextPass();
        EXPECT_TRUE(loop.Pass(kMouseStatic, speed, now + 2)) << int(speed);
        EXPECT_EQ(engine.GetLedColor(0).r, 200) << int(speed);
        // Then the speed's interval again.
        int frames = 0;
        for (uint32_t t = now + 3; t < now + 2 + 2 * kMouseFrameIntervals[speed] - 2; ++t)
            frames += loop.Pass(kMouseStatic, speed, t);
        EXPECT_EQ(frames, 0) << int(speed);
    }
}

// The streaming thread advances the effect once per frame by the time that
// passed; the frames it sends over one second are those the loop's pass of
// every millisecond had at the same moments, for every mode, speed, direction
// and colour choice. Frames are taken 5 to 9 ms apart, as the cable link's
// cadence (5 ms after an exchange of varying length) takes them.
TEST(MouseLightingStream, FramesMatchThePerPassSteppingForEveryMode) {
    for (uint8_t mode = 0; mode < kMouseModeCount; ++mode)
        for (uint8_t speed : {0, 2, 4})
            for (uint8_t direction : {0, 1})
                for (uint8_t multi : {0, 1}) {
                    LightSetting l;
                    l.brightness = 3;
                    l.speed = speed;
                    l.direction = direction;
                    l.multiColor = multi;
                    l.red = 200;
                    l.green = 40;
                    l.blue = 90;
                    LightingEngine perPass, streamed;
                    for (LightingEngine* e : {&perPass, &streamed}) {
                        e->SetLedCount(kMouseLeds);
                        e->SetLightInfo(l);
                    }
                    MouseLighting loop(perPass), stream(streamed);
                    const uint32_t start = 1000;
                    uint32_t next = start;
                    int frames = 0;
                    for (uint32_t now = start; now <= start + 1000; ++now) {
                        loop.Pass(mode, speed, now);
                        if (now != next) continue;
                        stream.AdvanceTo(mode, speed, now);
                        LedWord a[kMouseLeds], b[kMouseLeds];
                        perPass.CopyFrame(a, kMouseLeds);
                        streamed.CopyFrame(b, kMouseLeds);
                        for (int i = 0; i < kMouseLeds; ++i)
                            ASSERT_TRUE(a[i].r == b[i].r && a[i].g == b[i].g && a[i].b == b[i].b && a[i].a == b[i].a)
                                << "mode " << int(mode) << " speed " << int(speed) << " direction " << int(direction)
                                << " multi " << int(multi) << " at " << now - start << " ms, LED " << i;
                        ++frames;
                        next = now + 5 + (now % 5);
                    }
                    EXPECT_GT(frames, 100);
                }
}

// A stream paused for longer than the catch-up limit goes on at once
// instead of replaying the pause.
TEST(MouseLightingStream, APauseIsNotReplayed) {
    LightingEngine engine;
    engine.SetLedCount(kMouseLeds);
    MouseLighting stream(engine);
    stream.AdvanceTo(kMouseWave, 4, 0);
    EXPECT_GT(stream.AdvanceTo(kMouseWave, 4, 500), 30u);  // 500 ms at 14 ms a frame
    EXPECT_LE(stream.AdvanceTo(kMouseWave, 4, 500 + 3600 * 1000), 1u);
}

TEST_F(MouseFixture, CustomSequencePlaysEachStepForItsTime) {
    LightEffectStep stat;
    stat.mode = 1;
    stat.brightness = 4;
    stat.speed = 4;
    stat.red = 7;
    stat.time = 50;
    LightEffectStep spectrum;
    spectrum.mode = 5;
    spectrum.brightness = 1;
    spectrum.speed = 4;
    spectrum.time = 20;
    engine.SetEffectSteps({stat, spectrum});

    std::vector<size_t> stepAt;
    std::vector<LedWord> ledAt;
    for (uint32_t now = 1000; now <= 1080; ++now) {
        mouse.Pass(12, 0, now);  // a custom mode index: every pass
        stepAt.push_back(engine.EffectStepIndex());
        ledAt.push_back(engine.GetLedColor(3));
    }
    // Static shows on the 7th pass (speed 4).
    EXPECT_EQ(ledAt[5], LedWord{});
    EXPECT_EQ(ledAt[6], (LedWord{7, 0, 0, 255}));
    EXPECT_EQ(stepAt[50], 0u);
    EXPECT_EQ(stepAt[51], 1u);  // more than 50 ms since the clock started
    // The spectrum step's first frame, at the next 7th pass.
    EXPECT_EQ(ledAt[54], (LedWord{7, 0, 0, 255}));
    const Rgb first = kColourWheel[1];
    EXPECT_EQ(ledAt[55], (LedWord{first.r, first.g, first.b, 80}));
    EXPECT_EQ(stepAt[71], 1u);
    EXPECT_EQ(stepAt[72], 0u);  // more than 20 ms of the second step

    engine.SetEffectSteps({});
    engine.SetLedColor(0, {1, 1, 1, 1});
    mouse.Pass(12, 0, 2000);
    EXPECT_EQ(engine.GetLedColor(0), LedWord{});
}

TEST_F(MouseFixture, CustomWaveStartsByDirection) {
    LightEffectStep wave;
    wave.mode = 4;
    wave.brightness = 4;
    wave.speed = 4;
    wave.multiColor = 1;
    wave.time = 100000;
    engine.SetEffectSteps({wave});
    mouse.Pass(10, 0, 0);
    EXPECT_EQ(RgbOf(engine.GetLedColor(0)), kColourWheel[1]);
    EXPECT_EQ(RgbOf(engine.GetLedColor(2)), kColourWheel[25]);
    EXPECT_EQ(RgbOf(engine.GetLedColor(14)), kColourWheel[(1 + 12 * 14) % 192]);

    wave.direction = 1;
    engine.SetEffectSteps({wave});
    mouse.Pass(10, 0, 1);
    // (-0 - 64) mod 256 = 192, limited to 191.
    EXPECT_EQ(RgbOf(engine.GetLedColor(0)), kColourWheel[191]);
    EXPECT_EQ(RgbOf(engine.GetLedColor(1)), kColourWheel[(191 + 12) % 192]);
}

}  // namespace
}  // namespace nx::devices
