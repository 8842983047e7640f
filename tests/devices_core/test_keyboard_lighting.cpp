// The keyboard's lighting: frames of each mode after a few renderings,
// compared with values worked out by hand from the tables (wheel, curves,
// geometry) — not by running the code; the start actions; the ripple and
// the reactive keys; the audio inputs; the frame intervals of the loop.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "devices/KeyboardLighting.h"

namespace nx::devices {
namespace {

struct Rig {
    LightingEngine engine;
    KeyboardLighting lighting{engine};

    explicit Rig(uint8_t mode, uint8_t fx = 1, uint8_t multi = 1) {
        engine.SetLedCount(170);
        LightSetting light;
        light.effect = mode;
        light.brightness = 4;  // 255
        light.speed = 0;
        light.direction = fx;
        light.multiColor = multi;
        light.red = 200;
        light.green = 100;
        light.blue = 40;
        engine.SetLightInfo(light);
        lighting.Start(mode);
    }
    void Frames(uint8_t mode, int n) {
        auto lock = engine.LockFrame();
        for (int i = 0; i < n; ++i) lighting.RenderMode(mode, 0);
    }
    LedWord Key(int key) const { return engine.GetLedColor(key); }
    uint8_t Level(int key) {
        auto lock = engine.LockFrame();
        return engine.State().ledLevel[size_t(key)];
    }
    uint8_t Hue(int key) {
        auto lock = engine.LockFrame();
        return engine.State().ledHue[size_t(key)];
    }
};

struct FrameCase {
    const char* what;
    uint8_t mode, fx, multi;
    int frames;
    int key;
    LedWord expected;
};

// Brightness level 4 is 255; colour (200, 100, 40).
TEST(KeyboardLightingTest, FramesOfEachModeMatchTheHandWorkedValues) {
    const FrameCase cases[] = {
        // Column wave: phase 1, key 0 in column 2: wheel[1 + 1 + 14].
        {"column wave", 1, 1, 1, 1, 0, {255, 81, 0, 255}},
        // One colour, backwards: phase 95, shortCurve[(95 + 1 + 14) % 96] = 69 -> 68.
        {"column wave, one colour", 1, 0, 0, 1, 0, {200, 100, 40, 68}},
        // Fine wave: wheel[1 + 2 x 2].
        {"fine column wave", 2, 1, 1, 1, 0, {255, 14, 0, 255}},
        // Snake: key 0 is the 16th of the order: wheel[1 + 5 x 15].
        {"snake wave", 3, 1, 1, 1, 0, {0, 255, 50, 255}},
        {"snake wave head", 3, 1, 1, 1, 15, {255, 3, 0, 255}},
        {"spectrum", 4, 1, 1, 1, 77, {255, 3, 0, 255}},
        // Column breathing after 64 frames: curve[64] = 255 -> 254; column 2: wheel[14].
        {"column breathing", 5, 1, 1, 64, 0, {255, 65, 0, 254}},
        // Rings: key 51 is ring 0: wheel[138]; key 30 ring 1: wheel[126].
        {"rings centre", 6, 1, 1, 1, 51, {38, 0, 255, 255}},
        {"rings first", 6, 1, 1, 1, 30, {0, 2, 255, 255}},
        {"static", 6, 1, 0, 1, 30, {200, 100, 40, 255}},
        // Rainbow: hue spread gives key 0 hue 33, one frame 34.
        {"per-key rainbow", 11, 1, 1, 1, 0, {220, 255, 0, 255}},
        // Row wave: key 22 in row 1: wheel[1 + 1 + 24].
        {"row wave", 12, 1, 1, 1, 22, {255, 188, 0, 255}},
        {"fixed hue Fx 2", 17, 2, 1, 1, 5, {0, 255, 18, 255}},
        {"fixed hue Fx 0", 17, 0, 1, 1, 5, {255, 0, 85, 255}},
        // Ring wave: ring 0: wheel[1 + 7].
        {"ring wave", 18, 1, 1, 1, 51, {255, 26, 0, 255}},
        // Fill trail: first mark on key 0 at level 254 -> 253.
        {"fill trail up", 21, 1, 0, 1, 0, {200, 100, 40, 253}},
        {"fill trail down", 21, 0, 0, 1, 0, {200, 100, 40, 253}},
        // Second frame up: key 0 fades by 40 to 214 -> 213; key 1 marked.
        {"fill trail fades", 21, 1, 0, 2, 0, {200, 100, 40, 213}},
        {"fill trail moves", 21, 1, 0, 2, 1, {200, 100, 40, 253}},
        // Column pulses: key 41 (column 22, row 1) starts at 16 - 35 + 63 = 44,
        // one frame 45: pulse[45] = 124 -> 123, hue 7 x 22 = 154.
        {"column pulses", 22, 1, 1, 1, 41, {188, 0, 255, 123}},
        // Per-key pulse: key 0 starts at 8 x 2 = 16, one frame 18: pulse 175 -> 174, hue 14.
        {"per-key pulse", 15, 1, 1, 1, 0, {255, 65, 0, 174}},
        // Rain: row 1's first key is key 120 (column 0, row 1), level 255 -> 254.
        {"rain", 24, 1, 0, 1, 120, {200, 100, 40, 254}},
        {"rain falls", 24, 1, 0, 2, 120, {200, 100, 40, 249}},
        {"all off", 28, 1, 1, 1, 64, {0, 0, 0, 0}},
        {"constant", 30, 1, 1, 1, 64, {255, 255, 255, 255}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.mode, c.fx, c.multi);
        rig.Frames(c.mode, c.frames);
        EXPECT_EQ(rig.Key(c.key), c.expected);
    }
}

TEST(KeyboardLightingTest, CustomColoursOnlySetTheIntensityOfKeys0To125) {
    Rig rig(20);
    rig.engine.SetLedColor(5, {1, 2, 3, 0});
    rig.engine.SetLedColor(126, {4, 5, 6, 7});
    rig.Frames(20, 1);
    EXPECT_EQ(rig.Key(5), (LedWord{1, 2, 3, 255}));
    EXPECT_EQ(rig.Key(126), (LedWord{4, 5, 6, 7}));
}

TEST(KeyboardLightingTest, StartActionsSetHuesAndRippleSeeds) {
    {
        SCOPED_TRACE("column pulses: hues 0, 7, 14 ... by column before the first frame");
        Rig rig(22);
        EXPECT_EQ(rig.Hue(120), 0);   // column 0
        EXPECT_EQ(rig.Hue(21), 7);    // column 1
        EXPECT_EQ(rig.Hue(0), 14);    // column 2
        EXPECT_EQ(rig.Hue(131), 154); // column 22
        EXPECT_EQ(rig.lighting.PulseCounterOf(0), 176);   // 192 - 16
        EXPECT_EQ(rig.lighting.PulseCounterOf(22), 141);  // 176 - 35
    }
    {
        SCOPED_TRACE("hue spread: steps of 33, 97 from 160 to 222");
        Rig rig(1);
        EXPECT_EQ(rig.Hue(0), 33);
        EXPECT_EQ(rig.Hue(1), 66);
        EXPECT_EQ(rig.Hue(4), 165);
        EXPECT_EQ(rig.Hue(5), 6);  // 165 + 97 - 256
    }
    {
        SCOPED_TRACE("bouncing ripple: bit 6 of column 9; ripple loop: bit 0 of column 1");
        Rig bounce(13);
        Rig loop(16);
        for (size_t m = 0; m < 4; ++m) {
            EXPECT_EQ(bounce.lighting.Matrix(m, 9), 0x40);
            EXPECT_EQ(loop.lighting.Matrix(m, 1), 0x01);
        }
    }
}

TEST(KeyboardLightingTest, APressStartsARippleThatSpreadsDiagonally) {
    Rig rig(8, 1, 0);
    rig.lighting.KeyTrigger(8, 51, kKeyPress);  // column 10, row 2
    rig.Frames(8, 1);
    EXPECT_EQ(rig.Level(51), 215);  // lit 255, faded by 40
    rig.Frames(8, 1);
    EXPECT_EQ(rig.Level(51), 175);
    // One row up to the left and right, one row down to the left and right.
    for (int key : {29, 30, 31, 71, 72, 73}) EXPECT_EQ(rig.Level(key), 215) << key;
    for (int key : {50, 52, 9, 92}) EXPECT_EQ(rig.Level(key), 0) << key;
    EXPECT_EQ(rig.Key(30), (LedWord{200, 100, 40, 214}));
}

TEST(KeyboardLightingTest, ReactiveKeysRiseWhileHeldAndFallAfterRelease) {
    Rig rig(7, 1, 0);
    rig.lighting.KeyTrigger(7, 10, kKeyPress);
    rig.Frames(7, 3);
    EXPECT_EQ(rig.Level(10), 255);
    EXPECT_EQ(rig.lighting.ReactiveStateOf(10), kKeyRising);
    rig.lighting.KeyTrigger(7, 10, kKeyRelease);
    rig.Frames(7, 2);
    EXPECT_EQ(rig.Level(10), 245);
    EXPECT_EQ(rig.lighting.ReactiveStateOf(10), kKeyFalling);

    // Neighbourhood: the pressed key rises from 0, its direct neighbours from
    // +60, keys two places away keep +60.
    Rig near(25, 1, 0);
    near.lighting.KeyTrigger(25, 51, kKeyPress);
    near.Frames(25, 1);
    EXPECT_EQ(near.Level(51), 15);
    for (int key : {50, 52, 30, 72}) EXPECT_EQ(near.Level(key), 75) << key;
    for (int key : {49, 53, 7, 92}) EXPECT_EQ(near.Level(key), 60) << key;
    near.lighting.KeyTrigger(25, 51, kKeyRelease);
    EXPECT_EQ(near.Level(50), 60);  // 75 - 15
    EXPECT_EQ(near.Level(49), 0);   // 60 - 90
    EXPECT_EQ(near.lighting.ReactiveStateOf(51), kKeyFalling);
}

TEST(KeyboardLightingTest, LoudAudioLightsBarsAndStartsARippleOnTheBeat) {
    Rig rig(29, 1, 0);
    AudioLightSetting audio;
    audio.audioMode = 0;
    audio.bkRed = 1, audio.bkGreen = 2, audio.bkBlue = 3;
    audio.fgRed = 10, audio.fgGreen = 20, audio.fgBlue = 30;
    rig.lighting.SetAudioLight(audio);
    std::vector<int> bands(25, 2000);  // level 600 - 600 = 0: a one-row bar
    rig.lighting.SetAudioSpectrum(bands.data(), bands.size());
    rig.Frames(29, 1);
    EXPECT_EQ(rig.lighting.AudioTotal(), 25);
    EXPECT_EQ(rig.Key(0), (LedWord{10, 20, 30, 254}));    // row 0, above the bar
    EXPECT_EQ(rig.Key(106), (LedWord{1, 2, 3, 255}));     // row 5, the bar
    rig.Frames(29, 2);                                    // 75 reaches 71
    EXPECT_EQ(rig.lighting.AudioTotal(), 0);
    EXPECT_NE(rig.lighting.ColumnOr(10) & 0x04, 0);       // key 51's place
}

// After another mode lit every key, each audio visualisation in silence
// shows the background on every key, those outside its tables included.
TEST(KeyboardLightingTest, AudioModesInSilenceLeaveNoKeyOnTheColourOfTheModeBefore) {
    for (uint8_t visualisation = 0; visualisation <= 6; ++visualisation) {
        SCOPED_TRACE(int(visualisation));
        Rig rig(6);
        rig.Frames(6, 3);
        rig.lighting.Start(29);
        AudioLightSetting audio;
        audio.audioMode = visualisation;
        audio.bkRed = 1, audio.bkGreen = 2, audio.bkBlue = 3;
        audio.fgRed = 10, audio.fgGreen = 20, audio.fgBlue = 30;
        rig.lighting.SetAudioLight(audio);
        rig.Frames(29, 3);
        std::vector<int> stale;
        for (int key = 0; key < 170; ++key)
            if (rig.Key(key) != (LedWord{1, 2, 3, 255})) stale.push_back(key);
        EXPECT_TRUE(stale.empty()) << stale.size() << " keys, the first " << stale.front();
    }
}

// New settings render at the next pass instead of at the end of the
// interval under way; then the interval runs from that render.
TEST(KeyboardLightingTest, NewSettingsRenderAtTheNextPass) {
    Rig rig(1);
    rig.lighting.AdvanceTo(1, 0, 1000);
    EXPECT_EQ(rig.lighting.AdvanceTo(1, 0, 1004), 0u);  // 8 ticks a frame at speed 0
    rig.lighting.RenderAtNextPass();
    EXPECT_EQ(rig.lighting.AdvanceTo(1, 0, 1005), 1u);
    EXPECT_EQ(rig.lighting.AdvanceTo(1, 0, 1005 + 13), 0u);
    EXPECT_EQ(rig.lighting.AdvanceTo(1, 0, 1005 + 17), 1u);
}

TEST(KeyboardLightingTest, FrameIntervalsPerModeAndSpeed) {
    struct Case {
        uint8_t mode, speed;
        uint32_t ms;
        unsigned frames;
    };
    // A tick every 2 ms when the passes run every millisecond.
    const Case cases[] = {
        {1, 0, 160, 10},   // 8 ticks
        {1, 4, 20, 10},    // 1 tick
        {16, 0, 80, 10},   // row 16: 4 ticks at every speed
        {18, 4, 40, 10},   // row 18: 2 ticks
        {30, 2, 10, 10},   // row 30: 0 ticks, every pass
        {0, 0, 10, 10},    // custom sequence, every pass
        {19, 3, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Rig rig(c.mode);
        rig.lighting.AdvanceTo(c.mode, c.speed, 1000);
        EXPECT_EQ(rig.lighting.AdvanceTo(c.mode, c.speed, 1000 + c.ms), c.frames);
    }
    EXPECT_EQ(KeyboardFrameInterval(30, 0), 1);
    EXPECT_EQ(KeyboardFrameInterval(26, 2), 4);
}

TEST(KeyboardLightingTest, EveryModeRendersFrom170KeysWithoutTouchingPastTheFrame) {
    for (uint8_t mode = 0; mode <= kKeyboardLastMode; ++mode) {
        SCOPED_TRACE(int(mode));
        Rig rig(mode);
        rig.lighting.KeyTrigger(mode, 51, kKeyPress);
        rig.Frames(mode, 300);
        EXPECT_EQ(rig.engine.LedCount(), 170);
    }
}

}  // namespace
}  // namespace nx::devices
