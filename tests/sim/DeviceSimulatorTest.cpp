// The simulator as a HID back end: what it lists, how its products answer
// through endpoints, notifications, plugging and USB timing.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <cstring>
#include <set>
#include <span>
#include <thread>

#include "app/DeviceListing.h"
#include "kinds/DeviceKinds.h"
#include "link/HidChannel.h"
#include "link/HidEndpoint.h"
#include "link/HidPath.h"
#include "sim/DeviceSimulator.h"

namespace nx::sim {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// An empty device list simulates every device: the first test lists every table row from
// Untimed(), and all four devices have a cable link there. The second field is the one
// UsbTimingAllowsOneReportPerMillisecond sets to true to pace exchanges, so false keeps these
// tests from waiting on bus frames.
DeviceSimulator::Options Untimed(std::vector<SimDevice> devices = {}) {
    return DeviceSimulator::Options{std::move(devices), false};
}

// The channel on the device's command collection, on its cable; false when
// the collection does not open.
bool OpenOnCable(DeviceSimulator& simulator, link::HidChannel& channel, SimDevice device) {
    // The open flag and the cable link mode are set after the endpoint opens, the same steps the
    // other tests take before sending channel commands; false comes back before either is set.
    if (!channel.EndpointA().OpenEndpoint(simulator.CommandPath(device), true, true, true, false)) return false;
    channel.SetOpenFlag(1);
    channel.SetLinkMode(link::LinkSide::kCable);
    return true;
}

// Each listed interface must name a distinct row of kDeviceInterfaceTable, agree with that row's
// usage page and usage, and carry a "sim:" path; the full simulation must cover all
// kInterfaceRowCount rows.
TEST(DeviceSimulator, ListsExactlyTheInterfaceTable) {
    DeviceSimulator simulator(Untimed());
    std::set<size_t> rows;
    for (const ListedInterface& e : ListSupportedInterfaces(&simulator)) {
        // set::insert reports false in .second for a row already seen, so a row listed twice fails
        // here with its path.
        EXPECT_TRUE(rows.insert(e.row).second) << e.path;
        const DeviceInterfaceRow& row = kDeviceInterfaceTable[e.row];
        EXPECT_EQ(e.usagePage, row.usagePage) << e.path;
        EXPECT_EQ(e.usage, row.usage) << e.path;
        // rfind with start position 0 returns 0 only when the path begins with "sim:", so this is
        // a prefix test.
        EXPECT_EQ(e.path.rfind("sim:", 0), 0u);
    }
    EXPECT_EQ(rows.size(), kInterfaceRowCount);

    // A subset lists its own rows only: the mouse with its receiver.
    DeviceSimulator mouse(Untimed({SimDevice::kMouse}));
    rows.clear();
    for (const ListedInterface& e : ListSupportedInterfaces(&mouse)) rows.insert(e.row);
    // Four rows appear for the mouse alone, one pair more than its cable collections would give,
    // because its receiver's interfaces are listed with it.
    EXPECT_EQ(rows, (std::set<size_t>{4, 5, 6, 7}));
}

// Parsing drops repeats and keeps first-seen order: {"pad", "headset", "pad"} yields two devices,
// kPad then kHeadset. An unknown name makes the parse fail and is quoted in the error text.
TEST(DeviceSimulator, ParsesDeviceLists) {
    std::vector<SimDevice> devices;
    std::string error;
    EXPECT_TRUE(DeviceSimulator::ParseDeviceList({"pad", "headset", "pad"}, devices, error));
    EXPECT_EQ(devices, (std::vector<SimDevice>{SimDevice::kPad, SimDevice::kHeadset}));
    EXPECT_FALSE(DeviceSimulator::ParseDeviceList({"mouse", "toaster"}, devices, error));
    EXPECT_NE(error.find("toaster"), std::string::npos);
}

// Each table pairs a name with the enum value it must parse to, or -1 when it must be refused.
// Accepted names must also come back unchanged from the matching Name function. The refused
// entries show that matching is exact: case ("Cable", "status-FF"), separator ("no_reply"), a
// trailing space, the empty string and an unlisted word all fail.
TEST(DeviceSimulator, NamesOfLinksFaultKindsAndChargeStates) {
    struct Case {
        const char* name;
        int value;  // -1: refused
    };
    const Case links[] = {{"cable", int(SimLink::kCable)}, {"receiver", int(SimLink::kReceiver)},
                          {"Cable", -1}, {"", -1}, {"wireless", -1}};
    for (const Case& c : links) {
        SimLink link{};
        EXPECT_EQ(LinkFromName(c.name, &link), c.value >= 0) << c.name;
        if (c.value >= 0) {
            EXPECT_EQ(int(link), c.value) << c.name;
            EXPECT_STREQ(LinkName(link), c.name);
        }
    }
    const Case faults[] = {{"no-reply", int(SimFaultKind::kNoReply)},
                           {"late-reply", int(SimFaultKind::kLateReply)},
                           {"status-ff", int(SimFaultKind::kStatusFF)},
                           {"status-fe", int(SimFaultKind::kStatusFE)},
                           {"lost-write", int(SimFaultKind::kLostWrite)},
                           {"status-FF", -1}, {"no_reply", -1}, {"late-reply ", -1}};
    for (const Case& c : faults) {
        SimFaultKind kind{};
        EXPECT_EQ(FaultKindFromName(c.name, &kind), c.value >= 0) << c.name;
        if (c.value >= 0) {
            EXPECT_EQ(int(kind), c.value) << c.name;
            EXPECT_STREQ(FaultKindName(kind), c.name);
        }
    }
    const Case charges[] = {{"on-battery", int(ChargeState::kOnBattery)},
                            {"charging", int(ChargeState::kCharging)},
                            {"full", int(ChargeState::kFull)}, {"discharging", -1}};
    for (const Case& c : charges) {
        ChargeState state{};
        EXPECT_EQ(ChargeStateFromName(c.name, &state), c.value >= 0) << c.name;
        if (c.value >= 0) {
            EXPECT_EQ(int(state), c.value) << c.name;
            EXPECT_STREQ(ChargeStateName(state), c.name);
        }
    }
}

// Every device has a cable, but only the mouse and the keyboard also answer through a receiver.
TEST(DeviceSimulator, OnlyTheMouseAndTheKeyboardHaveAReceiver) {
    DeviceSimulator simulator(Untimed());
    for (SimDevice d : {SimDevice::kMouse, SimDevice::kKeyboard, SimDevice::kPad, SimDevice::kHeadset})
        EXPECT_TRUE(simulator.HasLink(d, SimLink::kCable)) << int(d);
    EXPECT_TRUE(simulator.HasLink(SimDevice::kMouse, SimLink::kReceiver));
    EXPECT_TRUE(simulator.HasLink(SimDevice::kKeyboard, SimLink::kReceiver));
    EXPECT_FALSE(simulator.HasLink(SimDevice::kPad, SimLink::kReceiver));
    EXPECT_FALSE(simulator.HasLink(SimDevice::kHeadset, SimLink::kReceiver));

    // A device left out of the simulation has no links at all.
    DeviceSimulator pad(Untimed({SimDevice::kPad}));
    // Options restricted to the pad: HasLink answers false for the mouse's cable rather than
    // reporting a link on a product that is not simulated.
    EXPECT_TRUE(pad.HasLink(SimDevice::kPad, SimLink::kCable));
    EXPECT_FALSE(pad.HasLink(SimDevice::kMouse, SimLink::kCable));
}

// Reads one notification from an endpoint and decodes its code.
uint16_t ReadNotification(link::HidEndpoint& ep, uint32_t timeoutMs = 1000) {
    uint8_t buffer[64] = {};
    uint32_t got = 0;
    // The read asks for the collection's full input report length from its caps. A timeout, an
    // unpack failure or an empty usage list all give 0, which none of the expected codes is, so a
    // missing notification fails the comparison instead of hanging.
    if (!ep.ReadReport(buffer, ep.Caps().inputReportByteLength, &got, timeoutMs)) return 0;
    if (!ep.UnpackInputReport(buffer, got)) return 0;
    const auto& data = ep.InputData();
    if (data.empty() || data[0].usageList.empty()) return 0;
    return data[0].usageList[0];
}

// Each user action sends one notification code and also changes settings memory. After profile 3
// is selected, the stage switch lands in block 3: 128 * 3 + 12 = 396, byte 12 of that 128-byte
// block.
TEST(DeviceSimulator, UserActionsArriveAsNotifications) {
    DeviceSimulator simulator(Untimed());
    link::HidEndpoint ep(&simulator);
    ASSERT_TRUE(ep.OpenEndpoint(simulator.NotificationPath(SimDevice::kMouse), true, false, true, false));
    EXPECT_EQ(ep.Caps().usagePage, 0x0C);

    simulator.SwitchProfile(SimDevice::kMouse, 3);
    EXPECT_EQ(ReadNotification(ep), 0x1003);
    simulator.SwitchDpiStage(SimDevice::kMouse, 2);
    EXPECT_EQ(ReadNotification(ep), 0x1123);
    simulator.PressButton(SimDevice::kMouse);
    EXPECT_EQ(ReadNotification(ep), 0x0403);
    simulator.RequestResync(SimDevice::kMouse);
    EXPECT_EQ(ReadNotification(ep), 0x0401);
    const auto settings = simulator.Firmware(SimDevice::kMouse)->Area(SimArea::kSettings);
    EXPECT_EQ(settings[0], 3);
    EXPECT_EQ(settings[128 * 3 + 12], 2);

    // Without the cable the device notifies through its receiver.
    link::HidEndpoint viaReceiver(&simulator);
    ASSERT_TRUE(viaReceiver.OpenEndpoint(
        simulator.NotificationPath(SimDevice::kMouse, SimLink::kReceiver), true, false, true, false));
    // The receiver endpoint is opened while the cable is still in. After the cable is pulled, the
    // same resync request must arrive through the receiver path.
    simulator.SetPlugged(SimDevice::kMouse, SimLink::kCable, false);
    simulator.RequestResync(SimDevice::kMouse);
    EXPECT_EQ(ReadNotification(viaReceiver), 0x0401);

    // The headset's single collection carries its notifications too.
    link::HidEndpoint headset(&simulator);
    // The headset has no separate notification path, so its command collection is opened readable
    // and the resync code is read from it.
    ASSERT_TRUE(headset.OpenEndpoint(simulator.CommandPath(SimDevice::kHeadset), true, true, true, false));
    simulator.RequestResync(SimDevice::kHeadset);
    EXPECT_EQ(ReadNotification(headset), 0x0401);
}

// BeginConfig's reply goes to the command endpoint. The first report the notification reader sees
// is still the resync code, which shows replies are not copied onto the notification collection.
TEST(DeviceSimulator, CommandRepliesDoNotReachTheNotificationReader) {
    DeviceSimulator simulator(Untimed());
    link::HidEndpoint notifications(&simulator);
    ASSERT_TRUE(notifications.OpenEndpoint(simulator.NotificationPath(SimDevice::kPad), true, false,
                                           true, false));
    link::HidChannel channel(&simulator);
    ASSERT_TRUE(channel.EndpointA().OpenEndpoint(simulator.CommandPath(SimDevice::kPad), true, true,
                                                 true, false));
    channel.SetOpenFlag(1);
    channel.SetLinkMode(link::LinkSide::kCable);
    EXPECT_EQ(channel.BeginConfig(), link::LinkResult::kOk);
    simulator.RequestResync(SimDevice::kPad);
    EXPECT_EQ(ReadNotification(notifications), 0x0401);
}

// A reader blocked with kInfinite must be woken by the unplug, with a failed read well within 1 s.
// The 50 ms sleep lets it block before the cable is pulled. After that, writes fail, the
// keyboard's product id 0x5078 drops out of enumeration, and the path refuses to open until the
// cable returns.
TEST(DeviceSimulator, UnplugReleasesABlockedReadAndHidesTheProduct) {
    DeviceSimulator simulator(Untimed());
    link::HidEndpoint ep(&simulator);
    const std::string path = simulator.NotificationPath(SimDevice::kKeyboard);
    ASSERT_TRUE(ep.OpenEndpoint(path, true, false, true, false));
    bool readOk = true;
    Clock::duration blocked{};
    std::thread reader([&] {
        const auto t0 = Clock::now();
        uint8_t buffer[64];
        uint32_t got;
        readOk = ep.ReadReport(buffer, sizeof buffer, &got, link::kInfinite);
        blocked = Clock::now() - t0;
    });
    std::this_thread::sleep_for(50ms);
    simulator.SetPlugged(SimDevice::kKeyboard, SimLink::kCable, false);
    reader.join();
    EXPECT_FALSE(readOk);
    EXPECT_LT(blocked, 1s);

    uint8_t report[64] = {4};
    uint32_t n;
    EXPECT_FALSE(ep.WriteReport(report, sizeof report, &n, 100));
    std::vector<std::string> paths;
    simulator.Enumerate(paths);
    for (const auto& p : paths) EXPECT_NE(link::ProductIdFromPath(p), 0x5078) << p;
    link::HidEndpoint again(&simulator);
    EXPECT_FALSE(again.OpenEndpoint(path, true, false, true, false));

    simulator.SetPlugged(SimDevice::kKeyboard, SimLink::kCable, true);
    // After replugging, the same path string opens again on the same endpoint object that failed
    // before.
    EXPECT_TRUE(again.OpenEndpoint(path, true, false, true, false));
}

bool Readable(int fd) {
    // A zero timeout makes poll return at once, so this only tests whether data is already pending
    // and never blocks the test.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// Every change of what is listed, what opens or what a receiver reaches fires
// the notifier once; repeating a state, or what happens on a device, does not.
TEST(DeviceSimulator, ChangeNotifierFiresOnPlugUnplugAndWirelessSwitches) {
    // Only the mouse is simulated, so the keyboard case at the end changes nothing that can be
    // listed or opened.
    DeviceSimulator simulator(Untimed({SimDevice::kMouse}));
    const int notifier = simulator.ChangeNotifierFd();
    ASSERT_GE(notifier, 0);
    EXPECT_FALSE(Readable(notifier));
    // Both factories copy link and on into the lambda they return, because the std::function in
    // each Case runs after the factory call has ended; only the simulator, which outlives the
    // loop, is taken by reference.
    const auto plug = [&](SimLink link, bool on) { return [&simulator, link, on] { simulator.SetPlugged(SimDevice::kMouse, link, on); }; };
    const auto wireless = [&](bool on) { return [&simulator, on] { simulator.SetWirelessOn(SimDevice::kMouse, on); }; };
    struct Case {
        const char* what;
        std::function<void()> act;
        bool fires;
    };
    const Case cases[] = {
        {"cable unplugged", plug(SimLink::kCable, false), true},
        {"cable unplugged again", plug(SimLink::kCable, false), false},
        {"cable plugged", plug(SimLink::kCable, true), true},
        {"receiver unplugged", plug(SimLink::kReceiver, false), true},
        {"receiver plugged", plug(SimLink::kReceiver, true), true},
        {"wireless off", wireless(false), true},
        {"wireless off again", wireless(false), false},
        {"wireless on", wireless(true), true},
        {"button pressed", [&] { simulator.PressButton(SimDevice::kMouse); }, false},
        {"keyboard plugged (not simulated)", [&] { simulator.SetPlugged(SimDevice::kKeyboard, SimLink::kCable, true); }, false},
    };
    // Cases run in order on one simulator, so "again" cases repeat the state the case before them
    // set. After each action the descriptor must be readable exactly when the case fires, and a
    // drain must leave it quiet so the next case starts clean.
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(Readable(notifier), c.fires) << c.what;
        simulator.DrainChangeNotifier();
        EXPECT_FALSE(Readable(notifier)) << c.what;
    }

    // Two changes before a drain: one drain takes both, and a change after
    // the drain fires again (a watcher drains before it lists).
    simulator.SetPlugged(SimDevice::kMouse, SimLink::kCable, false);
    simulator.SetPlugged(SimDevice::kMouse, SimLink::kReceiver, false);
    simulator.DrainChangeNotifier();
    EXPECT_FALSE(Readable(notifier));
    simulator.SetPlugged(SimDevice::kMouse, SimLink::kCable, true);
    EXPECT_TRUE(Readable(notifier));
}

// The receiver path is opened on the channel's second endpoint with the receiver link side.
// Battery 57 on battery shows up as status byte 0.
TEST(DeviceSimulator, ReceiverForwardsOnlyWhileTheDeviceIsOn) {
    DeviceSimulator simulator(Untimed());
    link::HidChannel channel(&simulator);
    ASSERT_TRUE(channel.EndpointB().OpenEndpoint(
        simulator.CommandPath(SimDevice::kMouse, SimLink::kReceiver), true, true, true, false));
    channel.SetOpenFlag(1);
    channel.SetLinkMode(link::LinkSide::kReceiver);

    simulator.SetBattery(SimDevice::kMouse, 57, ChargeState::kOnBattery);
    uint8_t status[6] = {};
    ASSERT_EQ(channel.ReadStatusBlock(status, 0), link::LinkResult::kOk);
    EXPECT_EQ(status[0], 57);
    EXPECT_EQ(status[3], 1);  // answered through the receiver
    EXPECT_TRUE(channel.QueryLink());

    // With the mouse's radio off the receiver stays open but can't reach it: the link query fails,
    // and reads and writes report kUnreachable.
    simulator.SetWirelessOn(SimDevice::kMouse, false);
    EXPECT_FALSE(channel.QueryLink());
    EXPECT_EQ(channel.ReadStatusBlock(status, 0), link::LinkResult::kUnreachable);
    uint8_t settings[4] = {9, 9, 9, 9};
    EXPECT_EQ(channel.WriteSettingsBlock(std::span(settings, 4), 0), link::LinkResult::kUnreachable);
    // Settings byte 1 is the mode and starts at 0, so any value but 9 proves the refused write
    // never reached memory.
    EXPECT_NE(simulator.Firmware(SimDevice::kMouse)->Area(SimArea::kSettings)[1], 9);
}

TEST(DeviceSimulator, HeadsetTakesCommandsAndLightingReportsOnItsOneCollection) {
    DeviceSimulator simulator(Untimed({SimDevice::kHeadset}));
    link::HidChannel channel(&simulator);
    ASSERT_TRUE(OpenOnCable(simulator, channel, SimDevice::kHeadset));
    uint8_t info[34] = {};
    ASSERT_EQ(channel.ReadDeviceInfo(info), link::LinkResult::kOk);
    // The product id is read little-endian from info bytes 2 and 3.
    EXPECT_EQ(info[2] | info[3] << 8, 0x1630);

    // Twelve 17-byte output reports make one frame; all LEDs at 0xF7.
    const uint8_t groups[2] = {0x22, 0x44};
    // Six registers times two groups makes the twelve reports. The registers are sent out of
    // ascending order, and the frame is still expected to be complete.
    for (uint8_t reg : {0xAA, 0xAD, 0xAB, 0xAE, 0xAC, 0xAF}) {
        for (uint8_t g : groups) {
            uint8_t report[17] = {0xFF, g, reg, 0};
            std::memset(report + 4, 0xF7, 7);
            EXPECT_TRUE(channel.EndpointA().SetOutputReport(report, sizeof report));
        }
    }
    const SimFirmware& fw = *simulator.Firmware(SimDevice::kHeadset);
    // The loop waits up to 10 s for the frame count to move instead of checking as soon as
    // SetOutputReport returns. Exactly one frame must then be counted, with all 39 bytes equal to
    // 0xF7.
    const auto deadline = Clock::now() + 10s;
    while (fw.LightFrameCount() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(fw.LightFrameCount(), 1u);
    EXPECT_EQ(fw.LastLightFrame(), std::vector<uint8_t>(39, 0xF7));
}

TEST(DeviceSimulator, FaultHitsCountOnlyTheCommandsAFaultStruck) {
    DeviceSimulator simulator(Untimed({SimDevice::kMouse}));
    link::HidChannel channel(&simulator);
    ASSERT_TRUE(OpenOnCable(simulator, channel, SimDevice::kMouse));
    // The first status read let through, the next two refused; begin-config
    // never matches.
    simulator.InjectFault(SimDevice::kMouse, SimLink::kCable,
                          {SimFaultKind::kStatusFF, link::CMD_READ_STATUS, 1, 2, 0});
    uint8_t status[6];
    EXPECT_EQ(channel.BeginConfig(), link::LinkResult::kOk);
    EXPECT_EQ(channel.ReadStatusBlock(status, 0), link::LinkResult::kOk);
    // The let-through read is not a hit; only reads the fault actually refused are counted.
    EXPECT_EQ(simulator.FaultHits(SimDevice::kMouse, SimLink::kCable), 0u);
    EXPECT_EQ(channel.ReadStatusBlock(status, 0), link::LinkResult::kStatusFF);
    EXPECT_EQ(channel.ReadStatusBlock(status, 0), link::LinkResult::kStatusFF);
    EXPECT_EQ(channel.ReadStatusBlock(status, 0), link::LinkResult::kOk);  // used up
    EXPECT_EQ(simulator.FaultHits(SimDevice::kMouse, SimLink::kCable), 2u);
    EXPECT_EQ(simulator.FaultHits(SimDevice::kMouse, SimLink::kReceiver), 0u);
    // A device outside the simulation reports 0 hits rather than failing the call.
    EXPECT_EQ(simulator.FaultHits(SimDevice::kPad, SimLink::kCable), 0u);  // not simulated
}

TEST(DeviceSimulator, UsbTimingAllowsOneReportPerMillisecond) {
    // Same single mouse, but with the second option field set to true so exchanges are paced.
    DeviceSimulator simulator(DeviceSimulator::Options{{SimDevice::kMouse}, true});
    link::HidChannel channel(&simulator);
    ASSERT_TRUE(OpenOnCable(simulator, channel, SimDevice::kMouse));
    constexpr int kExchanges = 40;
    uint8_t status[6];
    auto t0 = Clock::now();
    for (int i = 0; i < kExchanges; ++i) ASSERT_EQ(channel.ReadStatusBlock(status, 0), link::LinkResult::kOk);
    // One request per 1 ms bus frame; the first may start late in its frame.
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(kExchanges - 2));

    // Turning timing off on the running simulator must bring the same 40 exchanges under 38 ms.
    simulator.SetUsbTiming(false);
    t0 = Clock::now();
    for (int i = 0; i < kExchanges; ++i) ASSERT_EQ(channel.ReadStatusBlock(status, 0), link::LinkResult::kOk);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(kExchanges - 2));
}

}  // namespace
}  // namespace nx::sim
