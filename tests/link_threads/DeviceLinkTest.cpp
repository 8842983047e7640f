// A device's links on the simulator: attaching, switching and detaching the
// command channel, the reader threads and their dispatch of notification
// codes, and the lighting thread's loop.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/link_threads/LinkFixture.h"
#include "tests/support/ThreadWakes.h"

namespace nx::test {
namespace {

using link::LinkSide;
using sim::SimDevice;
using sim::SimLink;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kReportTrace = "接收到自动添加设备的同步信息要求  TEST";
constexpr const char* kRereadTrace = "接收到自动添加设备的同步信息要求";
constexpr const char* kLinkQueryFailedTrace = "获取2.4G模式失败";
constexpr const char* kLinkQueryDoneTrace = "获取2";
constexpr const char* kEndedTrace = "线程退出：：对象处于激发状态\n";
constexpr const char* kTimedOutTrace = "线程退出：：对象处于非激发状态，超时\n";

// Waits for what a thread of the link does; only a fault reaches the limit.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// --- command channel -------------------------------------------------------

TEST(CommandLink, AttachOpensTheChosenLinkAndCommandsRun) {
    for (const bool receiver : {false, true}) {
        LinkFixture f(SimDevice::kMouse);
        ASSERT_TRUE(f.link->AttachCommandLink(f.CommandPath(receiver ? SimLink::kReceiver : SimLink::kCable), receiver));
        link::HidChannel& c = f.link->CommandChannel();
        EXPECT_TRUE(f.link->CommandLinkOpen());
        EXPECT_EQ(f.link->OnReceiverLink(), receiver);
        EXPECT_EQ(c.ChunkSize(), receiver ? 24 : 56);
        EXPECT_EQ(c.EndpointA().IsOpen(), !receiver);
        EXPECT_EQ(c.EndpointB().IsOpen(), receiver);
        uint8_t info[34] = {};
        EXPECT_EQ(c.ReadDeviceInfo(info), link::LinkResult::kOk);
    }
}

TEST(CommandLink, AttachingAnOpenChannelChangesNothing) {
    LinkFixture f(SimDevice::kKeyboard);
    ASSERT_TRUE(f.link->AttachCommandLink(f.CommandPath(SimLink::kCable), false));
    EXPECT_FALSE(f.link->AttachCommandLink(f.CommandPath(SimLink::kReceiver), true));
    link::HidChannel& c = f.link->CommandChannel();
    EXPECT_FALSE(f.link->OnReceiverLink());
    EXPECT_EQ(c.ChunkSize(), 56);
    EXPECT_FALSE(c.EndpointB().IsOpen());
    EXPECT_EQ(c.EndpointA().Path(), f.CommandPath(SimLink::kCable));
    EXPECT_EQ(c.BeginConfig(), link::LinkResult::kOk);
    EXPECT_EQ(c.EndConfig(), link::LinkResult::kOk);
}

TEST(CommandLink, FailedAttachOrSwitchLeavesTheChannelClosed) {
    LinkFixture f(SimDevice::kMouse);
    EXPECT_FALSE(f.link->AttachCommandLink("sim:nothing/1#vid_320f&pid_0000&mi_01&col04", false));
    EXPECT_FALSE(f.link->CommandLinkOpen());
    EXPECT_EQ(f.link->CommandChannel().BeginConfig(), link::LinkResult::kNoAnswer);

    ASSERT_TRUE(f.link->AttachCommandLink(f.CommandPath(SimLink::kCable), false));
    f.simulator.SetPlugged(SimDevice::kMouse, SimLink::kReceiver, false);
    EXPECT_FALSE(f.link->SwitchCommandLink(f.CommandPath(SimLink::kReceiver)));
    EXPECT_FALSE(f.link->CommandLinkOpen());
    EXPECT_EQ(f.link->CommandChannel().BeginConfig(), link::LinkResult::kNoAnswer);
    EXPECT_TRUE(f.host.Timers().empty());
}

TEST(CommandLink, SwitchToReceiverWithTheWirelessDeviceOffPollsThenReadsPower) {
    LinkFixture f(SimDevice::kMouse, /*powerSupported=*/true);
    ASSERT_TRUE(f.link->AttachCommandLink(f.CommandPath(SimLink::kCable), false));
    f.simulator.SetWirelessOn(SimDevice::kMouse, false);

    const auto start = Clock::now();
    ASSERT_TRUE(f.link->SwitchCommandLink(f.CommandPath(SimLink::kReceiver)));
    const auto took = Clock::now() - start;

    EXPECT_GE(took, 1250ms);  // 26 queries, 50 ms after each
    EXPECT_LT(took, 10s);     // and no query waits out its exchange's time-out
    EXPECT_EQ(f.trace.Count(kLinkQueryFailedTrace), 25);
    EXPECT_EQ(f.trace.Count(kLinkQueryDoneTrace), 1);
    // The channel stays on the receiver link; the power status is read anyway and fails.
    EXPECT_TRUE(f.link->CommandLinkOpen());
    EXPECT_TRUE(f.link->OnReceiverLink());
    EXPECT_EQ(f.link->CommandChannel().ChunkSize(), 24);
    ASSERT_EQ(f.owner.powerResults.size(), 1u);
    EXPECT_EQ(f.owner.powerResults[0], link::LinkResult::kUnreachable);
    EXPECT_EQ(f.host.Timers(), (std::vector<TimerStart>{{1007, 2000}}));
    EXPECT_TRUE(f.host.Messages().empty());
}

TEST(CommandLink, SwitchToReceiverWithTheDeviceOnAndBackToCable) {
    LinkFixture f(SimDevice::kKeyboard, /*powerSupported=*/true);
    f.owner.row = 1;
    ASSERT_TRUE(f.link->AttachCommandLink(f.CommandPath(SimLink::kCable), false));

    ASSERT_TRUE(f.link->SwitchCommandLink(f.CommandPath(SimLink::kReceiver)));
    EXPECT_TRUE(f.link->OnReceiverLink());
    EXPECT_EQ(f.trace.Count(kLinkQueryFailedTrace), 0);
    EXPECT_EQ(f.owner.powerResults, (std::vector<link::LinkResult>{link::LinkResult::kOk}));
    EXPECT_EQ(f.host.Timers(), (std::vector<TimerStart>{{1007, 2000}}));

    // The cable came back: the connect sequence runs again.
    ASSERT_TRUE(f.link->SwitchCommandLink(f.CommandPath(SimLink::kCable)));
    EXPECT_FALSE(f.link->OnReceiverLink());
    EXPECT_EQ(f.link->CommandChannel().ChunkSize(), 56);
    EXPECT_EQ(f.owner.powerResults, (std::vector<link::LinkResult>{link::LinkResult::kOk, link::LinkResult::kOk}));
    EXPECT_EQ(f.host.Timers(), (std::vector<TimerStart>{{1007, 2000}, {1001, 500}}));
    EXPECT_EQ(f.host.Messages(), (std::vector<MainWindowMessage>{{0x0D03, 1, 1}}));
}

TEST(CommandLink, SwitchWithoutPowerStatusSendsNoLinkQuery) {
    LinkFixture f(SimDevice::kMouse);
    ASSERT_TRUE(f.link->AttachCommandLink(f.CommandPath(SimLink::kCable), false));
    f.simulator.SetWirelessOn(SimDevice::kMouse, false);
    const auto start = Clock::now();
    ASSERT_TRUE(f.link->SwitchCommandLink(f.CommandPath(SimLink::kReceiver)));
    EXPECT_LT(Clock::now() - start, 1000ms);  // the link queries alone take 1.25 s
    EXPECT_TRUE(f.owner.powerResults.empty());
    EXPECT_EQ(f.trace.Count(kLinkQueryFailedTrace), 0);
    EXPECT_EQ(f.trace.Count(kLinkQueryDoneTrace), 0);
}

TEST(CommandLink, DetachClosesBothEndpoints) {
    LinkFixture f(SimDevice::kMouse);
    ASSERT_TRUE(f.link->AttachCommandLink(f.CommandPath(SimLink::kCable), false));
    ASSERT_TRUE(f.link->SwitchCommandLink(f.CommandPath(SimLink::kReceiver)));
    link::HidChannel& c = f.link->CommandChannel();
    EXPECT_TRUE(c.EndpointA().IsOpen());  // the switch reopens only the new link's endpoint
    f.link->DetachCommandLink();
    EXPECT_FALSE(f.link->CommandLinkOpen());
    EXPECT_FALSE(c.EndpointA().IsOpen());
    EXPECT_FALSE(c.EndpointB().IsOpen());
    EXPECT_EQ(c.BeginConfig(), link::LinkResult::kNoAnswer);
    // Attaching works again afterwards.
    EXPECT_TRUE(f.link->AttachCommandLink(f.CommandPath(SimLink::kCable), false));
}

// --- notification dispatch -------------------------------------------------

struct DispatchCase {
    const char* name;
    SimDevice device;
    LinkSide link;
    uint16_t code;
    std::vector<TimerStart> timers;            // before the sentinel's
    std::vector<Notification> handled;
    int reactive;
};

std::ostream& operator<<(std::ostream& os, const DispatchCase& c) { return os << c.name; }

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, CodeReachesWhatItShould) {
    const DispatchCase& c = GetParam();
    LinkFixture f(c.device);
    if (c.link == LinkSide::kReceiver) {
        // Without its cable the device talks through the receiver.
        f.simulator.SetPlugged(c.device, SimLink::kCable, false);
    }
    ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(LinkFixture::Sim(c.link)), c.link));
    ASSERT_TRUE(f.WaitReaderBlocked(c.link));

    f.simulator.SendNotification(c.device, c.code);
    // Reports are handled in order: once the sentinel's re-read request is
    // in, the code before it has had all its effect.
    f.simulator.SendNotification(c.device, link::kNotifyReread);
    const uint32_t sentinelMs = (c.device == SimDevice::kPad || c.device == SimDevice::kHeadset) ? 500 : 50;
    std::vector<TimerStart> timers = c.timers;
    timers.push_back({1002, sentinelMs});
    ASSERT_TRUE(f.host.WaitForTimers(timers.size()));
    ASSERT_TRUE(f.trace.WaitFor(kReportTrace, 2));

    EXPECT_EQ(f.host.Timers(), timers);
    EXPECT_EQ(f.owner.Notifications(), c.handled);
    EXPECT_EQ(f.owner.reactiveTriggers.load(), c.reactive);
    EXPECT_EQ(f.trace.Count(kRereadTrace), int(timers.size()));
}

const TimerStart kReread50{1002, 50};
const TimerStart kReread500{1002, 500};

INSTANTIATE_TEST_SUITE_P(
    ByKindAndLink, Dispatch,
    ::testing::Values(
        DispatchCase{"mouse_cable_0401", SimDevice::kMouse, LinkSide::kCable, 0x0401, {kReread50}, {}, 0},
        DispatchCase{"mouse_cable_0402", SimDevice::kMouse, LinkSide::kCable, 0x0402, {}, {{0x0402, LinkSide::kCable}}, 0},
        DispatchCase{"mouse_cable_0403", SimDevice::kMouse, LinkSide::kCable, 0x0403, {}, {}, 1},
        DispatchCase{"mouse_cable_1003", SimDevice::kMouse, LinkSide::kCable, 0x1003, {}, {{0x1003, LinkSide::kCable}}, 0},
        DispatchCase{"mouse_cable_0400", SimDevice::kMouse, LinkSide::kCable, 0x0400, {}, {}, 0},
        DispatchCase{"mouse_receiver_0401", SimDevice::kMouse, LinkSide::kReceiver, 0x0401, {kReread50}, {}, 0},
        DispatchCase{"mouse_receiver_0403", SimDevice::kMouse, LinkSide::kReceiver, 0x0403, {}, {{0x0403, LinkSide::kReceiver}}, 0},
        DispatchCase{"mouse_receiver_1123", SimDevice::kMouse, LinkSide::kReceiver, 0x1123, {}, {{0x1123, LinkSide::kReceiver}}, 0},
        DispatchCase{"keyboard_cable_0402", SimDevice::kKeyboard, LinkSide::kCable, 0x0402, {kReread50}, {}, 0},
        DispatchCase{"keyboard_cable_0403", SimDevice::kKeyboard, LinkSide::kCable, 0x0403, {}, {{0x0403, LinkSide::kCable}}, 0},
        DispatchCase{"keyboard_receiver_1002", SimDevice::kKeyboard, LinkSide::kReceiver, 0x1002, {}, {{0x1002, LinkSide::kReceiver}}, 0},
        DispatchCase{"headset_0401", SimDevice::kHeadset, LinkSide::kCable, 0x0401, {kReread500}, {}, 0},
        DispatchCase{"headset_0404", SimDevice::kHeadset, LinkSide::kCable, 0x0404, {}, {}, 0},
        DispatchCase{"pad_0403", SimDevice::kPad, LinkSide::kCable, 0x0403, {}, {}, 0},
        DispatchCase{"pad_0404", SimDevice::kPad, LinkSide::kCable, 0x0404, {}, {}, 0}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

TEST(NotificationDispatch, CommandRepliesOnASharedCollectionAreNoNotifications) {
    // The headset's command reports and notifications share one collection,
    // so its reader also receives every command reply.
    LinkFixture f(SimDevice::kHeadset);
    ASSERT_TRUE(f.link->AttachCommandLink(f.CommandPath(SimLink::kCable), false));
    ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kCable), LinkSide::kCable));
    ASSERT_TRUE(f.WaitReaderBlocked(LinkSide::kCable));
    f.simulator.RequestResync(SimDevice::kHeadset);
    ASSERT_TRUE(f.host.WaitForTimers(1));

    // The re-read that the request leads to.
    link::HidChannel& c = f.link->CommandChannel();
    uint8_t block[27] = {};
    EXPECT_EQ(c.BeginConfig(), link::LinkResult::kOk);
    EXPECT_EQ(c.ReadSettingsBlock(block, 0), link::LinkResult::kOk);
    EXPECT_EQ(c.EndConfig(), link::LinkResult::kOk);
    ASSERT_TRUE(f.trace.WaitFor(kReportTrace, 4));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(f.host.Timers(), (std::vector<TimerStart>{kReread500}));
}

// --- reader lifecycle ------------------------------------------------------

struct StopCase {
    SimDevice device;
    std::chrono::milliseconds timeout;
    const char* exitTrace;
};

TEST(ReaderThread, StoppingAnIdleReaderReturnsWithinItsTimeout) {
    for (const StopCase& c : {StopCase{SimDevice::kMouse, 500ms, "MS 设备同步线程设定退出"},
                              StopCase{SimDevice::kKeyboard, 500ms, "MS 设备同步线程设定退出"},
                              StopCase{SimDevice::kPad, 1000ms, "MS设备同步线程设定退出"},
                              StopCase{SimDevice::kHeadset, 1000ms, "MS设备同步线程设定退出"}}) {
        LinkFixture f(c.device);
        EXPECT_EQ(f.link->ReaderStopTimeoutMs(), uint32_t(c.timeout.count()));
        ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kCable), LinkSide::kCable));
        ASSERT_TRUE(f.WaitReaderBlocked(LinkSide::kCable));
        const auto start = Clock::now();
        f.link->CloseNotificationLink(LinkSide::kCable);
        EXPECT_LT(Clock::now() - start, c.timeout);
        EXPECT_FALSE(f.link->ReaderRunning(LinkSide::kCable));
        EXPECT_FALSE(f.link->NotificationLinkOpen(LinkSide::kCable));
        EXPECT_EQ(f.trace.Count(kEndedTrace), 1);
        EXPECT_EQ(f.trace.Count(c.exitTrace), 1);
    }
}

TEST(ReaderThread, ClosingTheKeyboardReceiverLinkLeavesTheCableReaderRunning) {
    LinkFixture f(SimDevice::kKeyboard);
    ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kCable), LinkSide::kCable));
    ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kReceiver), LinkSide::kReceiver));
    ASSERT_TRUE(f.WaitReaderBlocked(LinkSide::kReceiver));

    f.link->CloseNotificationLink(LinkSide::kReceiver);
    EXPECT_FALSE(f.link->ReaderRunning(LinkSide::kReceiver));
    EXPECT_FALSE(f.link->NotificationLinkOpen(LinkSide::kReceiver));
    EXPECT_TRUE(f.link->ReaderRunning(LinkSide::kCable));
    EXPECT_TRUE(f.link->NotificationLinkOpen(LinkSide::kCable));

    f.simulator.SwitchProfile(SimDevice::kKeyboard, 2);
    f.simulator.RequestResync(SimDevice::kKeyboard);
    ASSERT_TRUE(f.host.WaitForTimers(1));
    EXPECT_EQ(f.owner.Notifications(), (std::vector<Notification>{{0x1002, LinkSide::kCable}}));
}

TEST(ReaderThread, UnplugEndsAWaitingReadAtOnceAndTheLinkReopens) {
    LinkFixture f(SimDevice::kMouse);
    ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kCable), LinkSide::kCable));
    ASSERT_TRUE(f.WaitReaderBlocked(LinkSide::kCable));
    link::HidEndpoint& ep = f.link->NotificationChannel().EndpointA();

    f.simulator.SetPlugged(SimDevice::kMouse, SimLink::kCable, false);
    // The reader is back in its loop: between its failing reads it waits on
    // its stop event, with no read pending.
    EXPECT_TRUE(WaitUntil([&] { return !ep.ReadPending(); }));
    EXPECT_TRUE(f.link->ReaderRunning(LinkSide::kCable));

    // Discovery finds the interface again and reopens the link.
    f.simulator.SetPlugged(SimDevice::kMouse, SimLink::kCable, true);
    ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kCable), LinkSide::kCable));
    f.simulator.RequestResync(SimDevice::kMouse);
    ASSERT_TRUE(f.host.WaitForTimers(1));
    EXPECT_EQ(f.host.Timers(), (std::vector<TimerStart>{kReread50}));
}

TEST(ReaderThread, FailedOpenStillRunsAnIdleReaderUntilClosed) {
    LinkFixture f(SimDevice::kPad);
    f.simulator.SetPlugged(SimDevice::kPad, SimLink::kCable, false);
    EXPECT_FALSE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kCable), LinkSide::kCable));
    EXPECT_FALSE(f.link->NotificationLinkOpen(LinkSide::kCable));
    EXPECT_TRUE(f.link->ReaderRunning(LinkSide::kCable));
    // It sleeps until it is stopped: no wakes while it has nothing to read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const long before = nx::testing::ThreadWakes()["io-mousepad"];
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(nx::testing::ThreadWakes()["io-mousepad"] - before, 1);
    // Closing a link that never opened still ends its reader.
    f.link->CloseNotificationLink(LinkSide::kCable);
    EXPECT_FALSE(f.link->ReaderRunning(LinkSide::kCable));
}

TEST(ReaderThread, PadAndHeadsetHaveNoReceiverLink) {
    for (SimDevice device : {SimDevice::kPad, SimDevice::kHeadset}) {
        LinkFixture f(device);
        EXPECT_FALSE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kCable), LinkSide::kReceiver));
        EXPECT_FALSE(f.link->ReaderRunning(LinkSide::kReceiver));
        EXPECT_FALSE(f.link->NotificationLinkOpen(LinkSide::kReceiver));
    }
}

TEST(ReaderThread, ReopeningALinkRepeatedlyNeverLosesAReader) {
    LinkFixture f(SimDevice::kMouse);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kCable), LinkSide::kCable));
        if (i % 2) f.link->CloseNotificationLink(LinkSide::kCable);
    }
    ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kCable), LinkSide::kCable));
    ASSERT_TRUE(f.WaitReaderBlocked(LinkSide::kCable));
    f.simulator.RequestResync(SimDevice::kMouse);
    ASSERT_TRUE(f.host.WaitForTimers(1));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(f.host.Timers().size(), 1u);  // one reader, one request
}

TEST(ReaderThread, DestroyingTheDeviceStopsEveryThread) {
    LinkFixture f(SimDevice::kKeyboard);
    ASSERT_TRUE(f.link->AttachCommandLink(f.CommandPath(SimLink::kCable), false));
    ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kCable), LinkSide::kCable));
    ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kReceiver), LinkSide::kReceiver));
    ASSERT_TRUE(f.link->StartLightingThread());
    ASSERT_TRUE(f.WaitReaderBlocked(LinkSide::kCable));
    ASSERT_TRUE(f.WaitReaderBlocked(LinkSide::kReceiver));
    const auto start = Clock::now();
    f.link.reset();
    EXPECT_LT(Clock::now() - start, 500ms);
    EXPECT_EQ(f.trace.Count(kEndedTrace), 1);  // one I/O thread for the three roles
    EXPECT_EQ(f.trace.Count("MS 设备同步线程设定退出"), 2);
    EXPECT_EQ(f.trace.Count("MS灯光线程设定退出"), 1);
}

// --- lighting thread -------------------------------------------------------

// The streaming thread asks its owner for a frame when one is due, never
// sooner than the owner's cadence, and sleeps without a tick while none is.
// (The frame rate it reaches: bench/link_threads.)
TEST(LightingThread, StreamsAtTheOwnersCadenceAndSleepsWhileNothingIsDue) {
    LinkFixture f(SimDevice::kPad);
    ASSERT_TRUE(f.link->StartLightingThread());
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(f.owner.frames.load(), 0);  // closed channel: no frame

    // A link attached wakes it; then a frame every 5 ms, none sooner (one
    // more when the start's kick is taken only once the link is open).
    const auto attached = Clock::now();
    ASSERT_TRUE(f.link->AttachCommandLink(f.CommandPath(SimLink::kCable), false));
    ASSERT_TRUE(WaitUntil([&] { return f.owner.frames.load() >= 20; }));
    const int streamed = f.owner.frames.load();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - attached);
    EXPECT_LE(streamed, 2 + int(elapsed.count() / 5)) << "over " << elapsed.count() << " ms";

    // Nothing due (host lighting taken away, say): no frame until a kick.
    f.owner.streamDelayMs.store(link::DeviceLinkOwner::kStreamIdle);
    ASSERT_TRUE(WaitUntil([&] { return f.owner.idleAnswers.load() == 1; }));
    const int idle = f.owner.frames.load();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(f.owner.frames.load(), idle);
    f.link->KickStream();
    ASSERT_TRUE(WaitUntil([&] { return f.owner.idleAnswers.load() == 2; }));
    EXPECT_EQ(f.owner.frames.load(), idle + 1);

    // A synchronised device (its own effect paused) still streams: its
    // frames carry the shared effect.
    f.owner.streamDelayMs.store(5);
    f.link->CommandChannel().SetLightPause(1);
    f.link->KickStream();
    EXPECT_TRUE(WaitUntil([&] { return f.owner.frames.load() > idle + 5; }));

    // With the channel closed the thread sleeps until it is kicked or
    // stopped: no wake of its own, and the stop wakes it.
    f.link->CommandChannel().SetLightPause(0);
    f.link->DetachCommandLink();
    f.link->KickStream();
    const long before = nx::testing::ThreadWakes()["io-mousepad"];
    std::this_thread::sleep_for(300ms);
    // At most the kick's wake and one for a frame that was due at the detach.
    EXPECT_LE(nx::testing::ThreadWakes()["io-mousepad"] - before, 2);
    f.link->StopLightingThread();
    EXPECT_FALSE(f.link->LightingRunning());
    EXPECT_EQ(f.trace.Count(kEndedTrace), 1);
    EXPECT_EQ(f.trace.Count(kTimedOutTrace), 0);
    EXPECT_EQ(f.trace.Count("MS灯光线程设定退出"), 1);
}

// --- one I/O thread for reading and streaming ----------------------------------

namespace io {

// The mouse on its cable: command and notification links open, real frame
// exchanges streaming.
void StartStreamingMouse(LinkFixture& f) {
    ASSERT_TRUE(f.link->AttachCommandLink(f.CommandPath(SimLink::kCable), false));
    ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kCable), LinkSide::kCable));
    sim::SimFirmware& firmware = *f.simulator.Firmware(SimDevice::kMouse);
    f.owner.frameBytes = firmware.AreaSize(sim::SimArea::kLightFrame);  // one whole frame
    f.owner.sendFrames.store(true);
    ASSERT_TRUE(f.link->StartLightingThread());
    ASSERT_TRUE(WaitUntil([&] { return firmware.LightFrameCount() >= 10; }));
}

}  // namespace io

// Every frame's reply also reaches the notification file; the notifications
// in between must still be read and dispatched, and the replies must not be
// taken for notifications.
TEST(IoThread, NotificationsReachTheDeviceWhileFramesStream) {
    LinkFixture f(SimDevice::kMouse);
    io::StartStreamingMouse(f);
    sim::SimFirmware& firmware = *f.simulator.Firmware(SimDevice::kMouse);

    f.simulator.SendNotification(SimDevice::kMouse, 0x1003);
    f.simulator.PressButton(SimDevice::kMouse);
    f.simulator.RequestResync(SimDevice::kMouse);
    ASSERT_TRUE(f.host.WaitForTimers(1));
    ASSERT_TRUE(WaitUntil([&] { return f.owner.reactiveTriggers.load() == 1; }));
    EXPECT_EQ(f.owner.Notifications(), (std::vector<Notification>{{0x1003, LinkSide::kCable}}));
    EXPECT_EQ(f.host.Timers(), (std::vector<TimerStart>{kReread50}));

    // And the stream goes on.
    const uint64_t frames = firmware.LightFrameCount();
    EXPECT_TRUE(WaitUntil([&] { return firmware.LightFrameCount() >= frames + 10; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(f.host.Timers().size(), 1u);
    EXPECT_EQ(f.owner.Notifications().size(), 1u);
}

// The two roles of the thread end on their own: streaming stopped leaves the
// notifications read, a notification link closed leaves the frames going.
TEST(IoThread, EachRoleStopsWithoutTheOther) {
    {
        LinkFixture f(SimDevice::kMouse);
        io::StartStreamingMouse(f);
        f.link->StopLightingThread();
        EXPECT_FALSE(f.link->LightingRunning());
        EXPECT_TRUE(f.link->ReaderRunning(LinkSide::kCable));
        const int frames = f.owner.frames.load();
        f.simulator.RequestResync(SimDevice::kMouse);
        ASSERT_TRUE(f.host.WaitForTimers(1));
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(f.owner.frames.load(), frames);  // no frame after the stop returned
        f.link->KickStream();
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(f.owner.frames.load(), frames);
        // Streaming again on the same thread.
        ASSERT_TRUE(f.link->StartLightingThread());
        EXPECT_TRUE(WaitUntil([&] { return f.owner.frames.load() >= frames + 5; }));
    }
    {
        LinkFixture f(SimDevice::kMouse);
        io::StartStreamingMouse(f);
        f.link->CloseNotificationLink(LinkSide::kCable);
        EXPECT_FALSE(f.link->ReaderRunning(LinkSide::kCable));
        EXPECT_TRUE(f.link->LightingRunning());
        const int frames = f.owner.frames.load();
        EXPECT_TRUE(WaitUntil([&] { return f.owner.frames.load() >= frames + 10; }));
        f.simulator.RequestResync(SimDevice::kMouse);
        std::this_thread::sleep_for(30ms);
        EXPECT_TRUE(f.host.Timers().empty());
    }
}

// A wake for a notification or for a command reply on the notification file
// never brings the next frame forward: the frame comes when the owner said.
struct CadenceCase {
    const char* name;
    uint32_t delayMs;  // what the owner answers after each frame
};

std::ostream& operator<<(std::ostream& os, const CadenceCase& c) { return os << c.name; }

class IoCadence : public ::testing::TestWithParam<CadenceCase> {};

TEST_P(IoCadence, NotificationsBringNoFrameForward) {
    const CadenceCase& c = GetParam();
    LinkFixture f(SimDevice::kMouse);
    f.owner.streamDelayMs.store(c.delayMs);
    ASSERT_TRUE(f.link->AttachCommandLink(f.CommandPath(SimLink::kCable), false));
    // Every frame comes after this, and after the first one each waits its
    // delay, however slowly the machine runs.
    const auto start = Clock::now();
    ASSERT_TRUE(f.link->StartLightingThread());
    ASSERT_TRUE(WaitUntil([&] { return f.owner.frames.load() >= 1; }));
    ASSERT_TRUE(f.link->OpenNotificationLink(f.NotificationPath(SimLink::kCable), LinkSide::kCable));
    link::HidChannel& channel = f.link->CommandChannel();
    for (int i = 0; i < 8; ++i) {
        f.simulator.SendNotification(SimDevice::kMouse, 0x1003);
        uint8_t status[6] = {};
        EXPECT_EQ(channel.ReadStatusBlock(status, 0), link::LinkResult::kOk);  // a reply on both files
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(WaitUntil([&] { return f.owner.Notifications().size() == 8; }));
    const int frames = f.owner.frames.load();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (c.delayMs == link::DeviceLinkOwner::kStreamIdle) {
        EXPECT_EQ(frames, 1);
    } else {
        EXPECT_LE(frames, 1 + int(elapsed.count() / c.delayMs)) << "over " << elapsed.count() << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(
    OwnersCadence, IoCadence,
    ::testing::Values(CadenceCase{"held_back_after_a_failure_200ms", 200},
                      CadenceCase{"receiver_link_500ms", 500},
                      CadenceCase{"nothing_due", link::DeviceLinkOwner::kStreamIdle}),
    [](const ::testing::TestParamInfo<CadenceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nx::test
