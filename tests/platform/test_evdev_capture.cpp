// The /dev/input capture on fake nodes: which nodes it reads and grabs, the
// events it hands over, the lock keys it re-sends, and that every grab and
// descriptor is given back when it stops.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/EvdevCapture.h"
#include "tests/support/FakeEvdev.h"

using namespace nx::platform;
using nx::test::FakeEvdev;

namespace {

// Collects what the capture hands over on its reader thread; the mutex guards inputs, and changed
// wakes WaitFor each time one is added.
struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<EvdevInput> inputs;

    // The callback captures this, so the Received must outlive every capture that may still call
    // it; in the fixture the capture is a local of the test and is stopped or destroyed first.
    EvdevCapture::Handler Handler() {
        return [this](const EvdevInput& input) {
            std::lock_guard lock(mutex);
            inputs.push_back(input);
            changed.notify_all();
        };
    }
    // Waits up to 30 seconds for at least count inputs and returns false on timeout, so an ASSERT
    // fails instead of hanging; the predicate also covers inputs that came before the wait began.
    bool WaitFor(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return inputs.size() >= count; });
    }
};

class EvdevCaptureTest : public ::testing::Test {
protected:
    // Four nodes: a readable keyboard, a pointer, a keyboard that cannot be opened and a node of
    // neither class, so only event3 and event4 are expected to be used.
    void SetUp() override {
        fake.Add("/dev/input/event3", kEvdevKeyboard);
        fake.Add("/dev/input/event4", kEvdevPointer);
        fake.Add("/dev/input/event5", kEvdevKeyboard, /*readable=*/false);
        fake.Add("/dev/input/event6", kEvdevNone);  // a power button
    }
    FakeEvdev fake;
    Received received;
};

TEST_F(EvdevCaptureTest, GrabsKeyboardsReadsMiceAndGivesEverythingBackOnStop) {
    EvdevCapture capture(fake.Ops());
    // Start counts the nodes it reads: 2 here, since event5 cannot be read and event6 is neither
    // keyboard nor pointer.
    ASSERT_EQ(capture.Start(received.Handler()), 2);
    EXPECT_TRUE(capture.Running());
    EXPECT_EQ(capture.Keyboards(), 1);
    EXPECT_EQ(capture.Pointers(), 1);
    EXPECT_TRUE(fake.Grabbed("/dev/input/event3"));
    EXPECT_FALSE(fake.Grabbed("/dev/input/event4"));  // the pointer keeps moving
    EXPECT_EQ(fake.OpenFds(), 2);                     // the power button was closed again

    // The press, repeat (value 2) and release of A, then a left click on the pointer; the explicit
    // times let the check below compare timeMs exactly.
    fake.Key("/dev/input/event3", KEY_A, 1, 1500);
    fake.Key("/dev/input/event3", KEY_A, 2, 1530);
    fake.Key("/dev/input/event3", KEY_A, 0, 1620);
    fake.Key("/dev/input/event4", BTN_LEFT, 1, 1700);
    // All four are awaited before Stop, so nothing still queued on the reader is lost by stopping.
    ASSERT_TRUE(received.WaitFor(4));

    capture.Stop();
    EXPECT_FALSE(capture.Running());
    EXPECT_FALSE(fake.Grabbed("/dev/input/event3"));
    EXPECT_EQ(fake.OpenFds(), 0);

    struct Want {
        uint16_t code;
        int value;
        uint32_t ms;
        bool pointer;
    };
    // The times given to Key come through unchanged as timeMs, and fromPointer is true only for
    // the input from event4.
    const Want want[] = {{KEY_A, 1, 1500, false}, {KEY_A, 2, 1530, false}, {KEY_A, 0, 1620, false},
                         {BTN_LEFT, 1, 1700, true}};
    ASSERT_EQ(received.inputs.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received.inputs[i].code, want[i].code);
        EXPECT_EQ(received.inputs[i].value, want[i].value);
        EXPECT_EQ(received.inputs[i].timeMs, want[i].ms);
        EXPECT_EQ(received.inputs[i].fromPointer, want[i].pointer);
    }
}

// The local fake and received shadow the fixture's, so each pass starts with a fresh node and an
// empty list.
TEST_F(EvdevCaptureTest, LockKeysOfGrabbedKeyboardsAreReSent) {
    for (const bool forwarder : {true, false}) {
        SCOPED_TRACE(forwarder);
        FakeEvdev fake;
        fake.Add("/dev/input/event3", kEvdevKeyboard);
        fake.withForwarder = forwarder;
        Received received;
        EvdevCapture capture(fake.Ops());
        ASSERT_EQ(capture.Start(received.Handler()), 1);
        // With a forwarder the lock keys' press and release are re-sent, so 3 lock keys times 2
        // values give 6 forwarded pairs; KEY_A and the repeats are not re-sent, and without a
        // forwarder nothing is.
        EXPECT_EQ(capture.LocksForwarded(), forwarder);
        for (uint16_t code : {uint16_t(KEY_CAPSLOCK), uint16_t(KEY_A), uint16_t(KEY_NUMLOCK), uint16_t(KEY_SCROLLLOCK)}) {
            fake.Key("/dev/input/event3", code, 1);
            fake.Key("/dev/input/event3", code, 2);  // a repeat is not re-sent
            fake.Key("/dev/input/event3", code, 0);
        }
        // 4 codes times 3 values give 12 inputs, all of them handed over whether or not a
        // forwarder exists.
        ASSERT_TRUE(received.WaitFor(12));  // every key is reported in any case
        capture.Stop();
        const std::vector<std::pair<uint16_t, int>> want =
            forwarder ? std::vector<std::pair<uint16_t, int>>{{KEY_CAPSLOCK, 1}, {KEY_CAPSLOCK, 0}, {KEY_NUMLOCK, 1},
                                                              {KEY_NUMLOCK, 0}, {KEY_SCROLLLOCK, 1}, {KEY_SCROLLLOCK, 0}}
                      : std::vector<std::pair<uint16_t, int>>{};
        EXPECT_EQ(fake.Forwarded(), want);
    }
}

// event0 cannot be read, event1 can be read but its grab is refused and event2 has no class, so
// ReadableNodes counts 1 while Start uses none.
TEST_F(EvdevCaptureTest, NothingRunsWhenNoNodeCanBeRead) {
    FakeEvdev none;
    none.Add("/dev/input/event0", kEvdevKeyboard, /*readable=*/false);
    none.Add("/dev/input/event1", kEvdevKeyboard, true, /*grabRefused=*/true);  // held by another program
    none.Add("/dev/input/event2", kEvdevNone);
    EvdevCapture capture(none.Ops());
    EXPECT_EQ(EvdevCapture::ReadableNodes(none.Ops()), 1);
    EXPECT_EQ(capture.Start(received.Handler()), 0);
    EXPECT_FALSE(capture.Running());
    EXPECT_EQ(none.OpenFds(), 0);
    // Counting readable nodes on the fixture's fake leaves none of its descriptors open.
    EXPECT_EQ(EvdevCapture::ReadableNodes(fake.Ops()), 2);
    EXPECT_EQ(fake.OpenFds(), 0);
}

// Over 200 ms without input the reader does not wake at all; a single key then costs it at most
// two wakes.
TEST_F(EvdevCaptureTest, TheReaderSleepsWhileNoInputComes) {
    EvdevCapture capture(fake.Ops());
    ASSERT_EQ(capture.Start(received.Handler()), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(capture.Wakes(), 0u);
    fake.Key("/dev/input/event3", KEY_B, 1);
    ASSERT_TRUE(received.WaitFor(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(capture.Wakes(), 2u);
}

// Nodes read in one wake hand over their events in time order: the first
// event holds the reader until both nodes have input waiting.
TEST_F(EvdevCaptureTest, EventsOfSeveralNodesComeInTimeOrder) {
    EvdevCapture capture(fake.Ops());
    // The test holds gate while the handler, after recording, waits on it, so the reader stays
    // inside the first event's handler until the test unlocks.
    std::mutex gate;
    std::unique_lock hold(gate);
    EvdevCapture::Handler record = received.Handler();
    ASSERT_EQ(capture.Start([&](const EvdevInput& in) {
        record(in);
        std::lock_guard wait(gate);
    }), 2);
    fake.Key("/dev/input/event3", KEY_X, 1, 1000);
    ASSERT_TRUE(received.WaitFor(1));
    // Written while the reader is held: KEY_A first, at 4000, then BTN_LEFT at 3000, so the
    // expected order BTN_LEFT, KEY_A shows a sort by time rather than by arrival.
    fake.Key("/dev/input/event3", KEY_A, 1, 4000);
    fake.Key("/dev/input/event4", BTN_LEFT, 1, 3000);
    hold.unlock();
    ASSERT_TRUE(received.WaitFor(3));
    capture.Stop();
    std::vector<uint16_t> codes;
    for (const EvdevInput& in : received.inputs) codes.push_back(in.code);
    EXPECT_EQ(codes, (std::vector<uint16_t>{KEY_X, BTN_LEFT, KEY_A}));
}

TEST_F(EvdevCaptureTest, AnUnpluggedKeyboardLeavesTheOthersReading) {
    EvdevCapture capture(fake.Ops());
    ASSERT_EQ(capture.Start(received.Handler()), 2);
    // The reader closes event3's descriptor; the loop polls up to 500 times 10 ms, so 5 s, for the
    // count to fall to 1.
    fake.Unplug("/dev/input/event3");
    // Its descriptor is closed by the reader once the end shows.
    for (int i = 0; i < 500 && fake.OpenFds() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(fake.OpenFds(), 1);
    fake.Key("/dev/input/event4", BTN_RIGHT, 1);
    ASSERT_TRUE(received.WaitFor(1));
    // The first input is the pointer's, so unplugging the keyboard handed over no input of its
    // own.
    EXPECT_EQ(received.inputs[0].code, BTN_RIGHT);
    capture.Stop();
    EXPECT_EQ(fake.OpenFds(), 0);
}

// The kernel's buffer overflowed (SYN_DROPPED) on a node read as raw
// records: the rest of the torn packet is skipped and the keys still down
// are released, so no key stays down and none is reported twice.
TEST_F(EvdevCaptureTest, ADroppedStretchLeavesNoKeyDownAndNothingTwice) {
    EvdevCapture capture(fake.Ops());
    ASSERT_EQ(capture.Start(received.Handler()), 2);
    const std::string keyboard = "/dev/input/event3";
    // After A down and B down, SYN_DROPPED tears the packet: B up up to the next SYN_REPORT is
    // skipped, the still-down A and B are released, then C's press and release follow.
    fake.Raw(keyboard, {{EV_KEY, KEY_A, 1}, {EV_SYN, SYN_REPORT, 0}, {EV_KEY, KEY_B, 1}, {EV_SYN, SYN_REPORT, 0},
                        {EV_SYN, SYN_DROPPED, 0}, {EV_KEY, KEY_B, 0}, {EV_SYN, SYN_REPORT, 0},
                        {EV_KEY, KEY_C, 1}, {EV_SYN, SYN_REPORT, 0}, {EV_KEY, KEY_C, 0}, {EV_SYN, SYN_REPORT, 0}});
    ASSERT_TRUE(received.WaitFor(6));
    // A short wait after the six inputs gives any duplicate the time to arrive before the list is
    // compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    capture.Stop();
    std::vector<std::pair<uint16_t, int>> keys;
    for (const EvdevInput& in : received.inputs) keys.emplace_back(in.code, in.value);
    EXPECT_EQ(keys, (std::vector<std::pair<uint16_t, int>>{
                        {KEY_A, 1}, {KEY_B, 1}, {KEY_A, 0}, {KEY_B, 0}, {KEY_C, 1}, {KEY_C, 0}}));
}

}  // namespace
