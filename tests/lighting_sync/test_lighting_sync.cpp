// The shared synchronisation effect on its own: the mode tables of each kind,
// and frames of each effect worked out by hand from the tables (a clock count
// every 2 ms, a frame when the counts reach the speed's entry).
#include <gtest/gtest.h>

#include "devices/LightingSync.h"

namespace nx::devices {
namespace {

TEST(SyncModeTables, EachKindMapsItsModesBothWays) {
    struct Case {
        uint16_t kind;
        std::array<uint8_t, 5> modeOfEffect;  // breathing, static, flashing, colour cycle, off
    };
    const Case cases[] = {
        {1, {5, 6, 23, 4, 28}},
        {2, {2, 3, 4, 1, 9}},
        {3, {2, 3, 4, 1, 8}},
        {7, {2, 3, 4, 1, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (uint8_t effect = 0; effect < 5; ++effect) {
            EXPECT_EQ(ModeOfSyncEffect(c.kind, effect), c.modeOfEffect[effect]);
            EXPECT_EQ(SyncEffectOfMode(c.kind, c.modeOfEffect[effect]), effect);
        }
        EXPECT_EQ(ModeOfSyncEffect(c.kind, 5), std::nullopt);
    }
    // Modes without a counterpart: the keyboard's music and custom modes,
    // the mouse's wave, the pad's marquee; and a kind that has no table.
    EXPECT_EQ(SyncEffectOfMode(1, 29), std::nullopt);
    EXPECT_EQ(SyncEffectOfMode(1, 0), std::nullopt);
    EXPECT_EQ(SyncEffectOfMode(2, 0), std::nullopt);
    EXPECT_EQ(SyncEffectOfMode(3, 7), std::nullopt);
    EXPECT_EQ(SyncEffectOfMode(6, 1), std::nullopt);
    EXPECT_EQ(ModeOfSyncEffect(9, 0), std::nullopt);
}

SyncSettings Make(uint8_t effect, uint8_t brightness, uint8_t speed, uint8_t direction, uint8_t colourful,
                  Rgb colour = {10, 20, 30}) {
    SyncSettings s;
    s.effect = effect;
    s.brightness = brightness;
    s.speed = speed;
    s.direction = direction;
    s.colourful = colourful;
    s.colour = colour;
    return s;
}

constexpr uint32_t kStart = 100000;

TEST(LightingSync, ColourCycleStepsTheWheelEveryFrame) {
    LightingSync sync;
    sync.SetSettings(Make(kSyncColourCycle, 4, 4, 0, 0));
    EXPECT_EQ(sync.AdvanceTo(kStart), 0u);         // starts the clock
    EXPECT_EQ(sync.AdvanceTo(kStart + 13), 0u);    // six counts
    EXPECT_EQ(sync.AdvanceTo(kStart + 14), 1u);    // the seventh: a frame
    EXPECT_EQ(sync.Word(), (LedWord{255, 3, 0, 255}));  // wheel[1]
    // Speed 0: 28 counts, 56 ms a frame; brightness 1: 80.
    sync.SetSettings(Make(kSyncColourCycle, 1, 0, 0, 0));
    EXPECT_EQ(sync.AdvanceTo(kStart + 14 + 56 * 3), 3u);
    EXPECT_EQ(sync.WheelPosition(), 4);
    EXPECT_EQ(sync.Word(), (LedWord{255, 10, 0, 80}));  // wheel[4]
}

TEST(LightingSync, BreathingFollowsTheCurveAndMovesTheWheelAtTheBottom) {
    LightingSync sync;
    // Rising, colourful, brightness 3 (195): step 0 -> 1 is below 2, so the
    // wheel moves by 16; level 195 x curve[1] / 256 = 0.
    sync.SetSettings(Make(kSyncBreathing, 3, 4, 1, 1));
    sync.AdvanceTo(kStart);
    EXPECT_EQ(sync.AdvanceTo(kStart + 14), 1u);
    EXPECT_EQ(sync.BreathingStep(), 1);
    EXPECT_EQ(sync.WheelPosition(), 16);
    EXPECT_EQ(sync.Word(), (LedWord{255, 81, 0, 0}));  // wheel[16]
    // 63 frames later the step is 64: curve 255, level 195 x 255 / 256 = 194.
    sync.AdvanceTo(kStart + 14 + 63 * 14);
    EXPECT_EQ(sync.BreathingStep(), 64);
    EXPECT_EQ(sync.Word(), (LedWord{255, 81, 0, 194}));
    // Falling with one colour from 64: 63, curve[63] = 255.
    sync.SetSettings(Make(kSyncBreathing, 3, 4, 0, 0, {1, 2, 3}));
    sync.AdvanceTo(kStart + 14 + 64 * 14);
    EXPECT_EQ(sync.BreathingStep(), 63);
    EXPECT_EQ(sync.Word(), (LedWord{1, 2, 3, 194}));
    // Falling from 0 wraps to 127.
    LightingSync down;
    down.SetSettings(Make(kSyncBreathing, 4, 4, 0, 0));
    down.AdvanceTo(kStart);
    down.AdvanceTo(kStart + 14);
    EXPECT_EQ(down.BreathingStep(), 127);
    EXPECT_EQ(down.Word().a, 0);
}

TEST(LightingSync, FlashingTogglesEverySpeedEntryTimes200Ms) {
    LightingSync sync;
    sync.SetSettings(Make(kSyncFlashing, 2, 4, 0, 0, {9, 9, 9}));  // 7 x 200 ms
    sync.AdvanceTo(kStart);
    sync.AdvanceTo(kStart + 14);  // the first frame toggles: on, wheel 14
    EXPECT_TRUE(sync.FlashOn());
    EXPECT_EQ(sync.WheelPosition(), 14);
    EXPECT_EQ(sync.Word(), (LedWord{9, 9, 9, 135}));
    sync.AdvanceTo(kStart + 14 + 1386);  // still within 1400 ms
    EXPECT_TRUE(sync.FlashOn());
    sync.AdvanceTo(kStart + 14 + 1400);
    EXPECT_FALSE(sync.FlashOn());
    EXPECT_EQ(sync.Word(), LedWord{});
    EXPECT_EQ(sync.WheelPosition(), 28);
    // Colourful: the wheel's colour while on.
    sync.SetSettings(Make(kSyncFlashing, 2, 4, 0, 1));
    sync.AdvanceTo(kStart + 14 + 2100);  // (gaps over a second are not replayed)
    sync.AdvanceTo(kStart + 14 + 2800);
    EXPECT_TRUE(sync.FlashOn());
    EXPECT_EQ(sync.Word(), (LedWord{124, 255, 0, 135}));  // wheel[42]
}

TEST(LightingSync, StaticAndOffAndACallFromThePast) {
    LightingSync sync;
    sync.SetSettings(Make(kSyncStatic, 4, 4, 0, 0, {0, 0, 255}));
    sync.AdvanceTo(kStart);
    sync.AdvanceTo(kStart + 14);
    EXPECT_EQ(sync.Word(), (LedWord{0, 0, 255, 255}));
    // Another device's thread asking with an earlier time changes nothing.
    EXPECT_EQ(sync.AdvanceTo(kStart + 5), 0u);
    EXPECT_EQ(sync.AdvanceTo(kStart + 14), 0u);
    sync.SetSettings(Make(kSyncOff, 4, 4, 0, 0, {0, 0, 255}));
    EXPECT_EQ(sync.AdvanceTo(kStart + 28), 1u);
    EXPECT_EQ(sync.Word(), LedWord{});
}

}  // namespace
}  // namespace nx::devices
