// SendLightFrame: the frame bytes, the LED limit, the receiver link, the
// host-lighting switch and the pause after a failed send.
#include <gtest/gtest.h>

#include <vector>

#include "devices/LightFrame.h"

namespace nx::devices {
namespace {

class RecordingLink : public LightFrameLink {
  public:
    link::LinkResult WriteLightFrame(std::span<const uint8_t> frame) override {
        frames.emplace_back(frame.begin(), frame.end());
        return result;
    }
    std::vector<std::vector<uint8_t>> frames;
    link::LinkResult result = link::LinkResult::kOk;
};


TEST(LightFrame, BytesAreColourTimesIntensityOver256) {
    LightingEngine engine;
    engine.SetLedCount(4);
    engine.SetLedColor(0, {255, 128, 1, 255});
    engine.SetLedColor(1, {200, 100, 50, 128});
    engine.SetLedColor(2, {255, 255, 255, 0});
    engine.SetLedColor(3, {255, 255, 255, 1});
    RecordingLink link;
    LightFrameSender sender;
    EXPECT_EQ(sender.Send(engine, &link, false, 0), LightFrameSender::Outcome::kSent);
    ASSERT_EQ(link.frames.size(), 1u);
    EXPECT_EQ(link.frames[0],
              (std::vector<uint8_t>{254, 127, 0, 100, 50, 25, 0, 0, 0, 0, 0, 0}));
}

TEST(LightFrame, OnlyTheFirst170LedsTakePart) {
    for (int count : {169, 170, 171, 200}) {
        LightingEngine engine;
        engine.SetLedCount(count);
        for (int i = 0; i < count; ++i) engine.SetLedColor(i, {255, 255, 255, 255});
        engine.SetLedColor(169, {0, 0, 255, 255});
        engine.SetLedColor(170, {255, 0, 0, 255});  // ignored when there is no LED 170
        RecordingLink link;
        LightFrameSender sender;
        sender.Send(engine, &link, false, 0);
        ASSERT_EQ(link.frames.size(), 1u);
        const auto& frame = link.frames[0];
        const size_t leds = std::min(count, 170);
        ASSERT_EQ(frame.size(), 3 * leds) << count;
        if (count >= 170) {
            EXPECT_EQ(frame[3 * 169], 0);
            EXPECT_EQ(frame[3 * 169 + 2], 254);
        }
    }
}

TEST(LightFrame, ZeroLedsSendAnEmptyFrame) {
    LightingEngine engine;
    engine.SetLedCount(0);
    RecordingLink link;
    ShownFrame picture;
    LightFrameSender sender;
    EXPECT_EQ(sender.Send(engine, &link, false, 0, &picture), LightFrameSender::Outcome::kSent);
    ASSERT_EQ(link.frames.size(), 1u);
    EXPECT_TRUE(link.frames[0].empty());
    LedWord words[1];
    size_t count = 9;
    EXPECT_EQ(picture.CopyIfNewer(0, words, 1, &count), 1u);
    EXPECT_EQ(count, 0u);
}

TEST(LightFrame, HostLightingOffSendsNothingAndLeavesThePicture) {
    LightingEngine engine;
    engine.SetLedCount(2);
    engine.SetHostLighting(false);
    RecordingLink link;
    ShownFrame picture;
    LightFrameSender sender;
    EXPECT_EQ(sender.Send(engine, &link, false, 0, &picture),
              LightFrameSender::Outcome::kHostLightingOff);
    EXPECT_TRUE(link.frames.empty());
    EXPECT_EQ(picture.Sequence(), 0u);
}

TEST(LightFrame, ReceiverLinkUpdatesThePictureButSendsNoFrame) {
    LightingEngine engine;
    engine.SetLedCount(2);
    engine.SetLedColor(1, {1, 2, 3, 4});
    RecordingLink link;
    ShownFrame picture;
    LightFrameSender sender;
    for (uint32_t t : {0u, 500u, 1000u})
        EXPECT_EQ(sender.Send(engine, &link, true, t, &picture),
                  LightFrameSender::Outcome::kReceiverLink);
    EXPECT_TRUE(link.frames.empty());
    LedWord words[4];
    size_t count = 0;
    EXPECT_EQ(picture.CopyIfNewer(0, words, 4, &count), 3u);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(words[1], (LedWord{1, 2, 3, 4}));
    // Nothing newer than what the reader has: nothing copied.
    count = 0;
    EXPECT_EQ(picture.CopyIfNewer(3, words, 4, &count), 3u);
    EXPECT_EQ(count, 0u);
}

TEST(LightFrame, AFailedSendHoldsFramesBackFor200Ms) {
    using O = LightFrameSender::Outcome;
    LightingEngine engine;
    engine.SetLedCount(1);
    RecordingLink link;
    LightFrameSender sender;
    link.result = link::LinkResult::kNoAnswer;
    const uint32_t start = 0xFFFFFF00u;  // the pause runs across the clock's wrap
    EXPECT_EQ(sender.Send(engine, &link, false, start), O::kFailed);
    EXPECT_EQ(sender.HoldRemaining(start + 5), 195u);
    EXPECT_EQ(sender.Send(engine, &link, false, start + 5), O::kThrottled);
    EXPECT_EQ(sender.Send(engine, &link, false, start + 199), O::kThrottled);
    EXPECT_EQ(link.frames.size(), 1u);
    link.result = link::LinkResult::kWriteFailed;
    EXPECT_EQ(sender.Send(engine, &link, false, start + 200), O::kFailed);
    link.result = link::LinkResult::kOk;
    EXPECT_EQ(sender.Send(engine, &link, false, start + 300), O::kThrottled);
    EXPECT_EQ(sender.Send(engine, &link, false, start + 400), O::kSent);
    EXPECT_EQ(sender.Send(engine, &link, false, start + 405), O::kSent);
    EXPECT_EQ(link.frames.size(), 4u);
    EXPECT_EQ(sender.Send(engine, nullptr, false, start + 410), O::kFailed);
}

// A frame the device already shows goes out again only every 500 ms; the
// looks in between back off while nothing changes, and a change goes out at
// the first look after it. A failed send, or a kick (Forget), sends the next
// frame whatever it holds. Without the rule every frame goes out.
TEST(LightFrame, AnUnchangedFrameGoesOutEvery500MsAndAChangeAtOnce) {
    using O = LightFrameSender::Outcome;
    LightingEngine engine;
    engine.SetLedCount(2);
    engine.SetLedColor(0, {10, 20, 30, 255});
    RecordingLink link;
    LightFrameSender sender;
    sender.SetUnchangedRepeatMs(500);
    const uint32_t t = 0xFFFFFF00u;  // across the clock's wrap
    EXPECT_EQ(sender.Send(engine, &link, false, t), O::kSent);
    uint32_t look = t + LightFrameSender::kCheckMs, looks = 0;
    while (look - t < 500) {
        ASSERT_EQ(sender.Send(engine, &link, false, look), O::kUnchanged);
        const uint32_t wait = sender.NextLookMs(look);
        EXPECT_GE(wait, 1u);
        EXPECT_LE(look - t + wait, 500u) << "a look past the frame's time";
        look += wait;
        ++looks;
    }
    EXPECT_LE(looks, 9u) << "the looks do not back off";
    EXPECT_EQ(link.frames.size(), 1u);
    EXPECT_EQ(sender.Send(engine, &link, false, t + 500), O::kSent);  // due again
    EXPECT_EQ(link.frames.size(), 2u);

    // A change between two repeats goes out at once, and the looks start
    // short again.
    engine.SetLedColor(1, {1, 2, 3, 255});
    EXPECT_EQ(sender.Send(engine, &link, false, t + 520), O::kSent);
    EXPECT_EQ(link.frames.back()[3], 0u);
    EXPECT_NE(link.frames.back(), link.frames.front());
    EXPECT_EQ(sender.Send(engine, &link, false, t + 525), O::kUnchanged);
    EXPECT_EQ(sender.NextLookMs(t + 525), LightFrameSender::kCheckMs);

    // After a failure, and after a kick, the same frame goes out.
    link.result = link::LinkResult::kNoAnswer;
    EXPECT_EQ(sender.Send(engine, &link, false, t + 530), O::kUnchanged);
    sender.Forget();
    EXPECT_EQ(sender.Send(engine, &link, false, t + 531), O::kFailed);
    link.result = link::LinkResult::kOk;
    EXPECT_EQ(sender.Send(engine, &link, false, t + 731), O::kSent);

    // Without the rule, as before: every frame.
    sender.SetUnchangedRepeatMs(0);
    const size_t sent = link.frames.size();
    for (uint32_t i = 1; i <= 3; ++i) EXPECT_EQ(sender.Send(engine, &link, false, t + 731 + 5 * i), O::kSent);
    EXPECT_EQ(link.frames.size(), sent + 3);
}

// A moving effect keeps its frame rate under the rule: once its period is
// learnt (a few frames), every change goes out within one look's cadence of
// it and the looks cost under three a frame, not one every 5 ms; a period
// that becomes shorter or longer is learnt again.
TEST(LightFrame, TheLooksFollowAMovingEffect) {
    using O = LightFrameSender::Outcome;
    struct Case {
        uint32_t periodMs;
        uint32_t laterPeriodMs;
    };
    for (const Case c : {Case{18, 18}, Case{7, 7}, Case{28, 9}, Case{9, 28}}) {
        SCOPED_TRACE(::testing::Message() << c.periodMs << " then " << c.laterPeriodMs);
        LightingEngine engine;
        engine.SetLedCount(1);
        RecordingLink link;
        LightFrameSender sender;
        sender.SetUnchangedRepeatMs(500);
        const uint32_t start = 0xFFFFF000u;  // across the clock's wrap
        uint32_t now = start, changedAt = start, step = 0;
        // Counted once each period has been learnt.
        uint32_t looks = 0, changes = 0, sent = 0, worstDelay = 0;
        while (now - start < 2000) {
            const uint32_t elapsed = now - start;
            const uint32_t period = elapsed < 1000 ? c.periodMs : c.laterPeriodMs;
            const bool counted = (elapsed >= 300 && elapsed < 1000) || elapsed >= 1300;
            while (now - changedAt >= period) {
                changedAt += period;
                ++step;
                if (counted) ++changes;
            }
            engine.SetLedColor(0, {uint8_t(step * 40), 0, 0, 255});
            const size_t before = link.frames.size();
            const O outcome = sender.Send(engine, &link, false, now);
            ASSERT_TRUE(outcome == O::kSent || outcome == O::kUnchanged);
            if (counted) {
                ++looks;
                if (link.frames.size() > before) {
                    ++sent;
                    worstDelay = std::max(worstDelay, now - changedAt);
                }
            }
            now += sender.NextLookMs(now);
        }
        EXPECT_LE(worstDelay, LightFrameSender::kCheckMs) << "a change waited past its look";
        EXPECT_GE(sent + 2, changes) << "changes that never went out";
        EXPECT_LE(looks, changes * 3) << "looks at the 5 ms cadence";
    }
}

TEST(LightFrame, TheRepeatComesFromTheSettingsFile) {
    struct Case {
        const char* every;
        const char* ms;
        uint32_t repeat;
    };
    const Case cases[] = {
        {"", "", kUnchangedFrameRepeatMs},      {"1", "2000", 0},       {"true", "", 0},
        {"0", "2000", 2000},                     {"", "100", 100},       {"", "10000", 10000},
        {"", "99", kUnchangedFrameRepeatMs},     {"", "10001", kUnchangedFrameRepeatMs},
        {"", "-5", kUnchangedFrameRepeatMs},     {"", "1e3", kUnchangedFrameRepeatMs},
        {"", "99999999999999999999", kUnchangedFrameRepeatMs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnchangedRepeatFromSettings(c.every, c.ms), c.repeat) << c.every << " / " << c.ms;
}

}  // namespace
}  // namespace nx::devices
