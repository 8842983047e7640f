// Every device's life runs on its own thread: the window over the device
// simulator never reads, writes or waits on a device itself, and what the
// program owns of a device (its lighting) comes back after a re-plug and
// after the system resumes. Runs on a private bus (dbus-run-session) that
// stands in for the system bus the sleep signal comes from.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/DeviceList.h"
#include "app/DeviceOptionUI.h"
#include "app/DeviceWrites.h"
#include "app/MainWnd.h"
#include "app/WindowMessages.h"
#include "devices/DeviceSession.h"
#include "devices/NadrelUSBDevice.h"
#include "link/CommandReport.h"
#include "link/DeviceLink.h"
#include "link/HidEndpoint.h"
#include "platform/qt/SleepWatcher.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/DeviceWritesWait.h"
#include "tests/support/WindowTestSetup.h"

namespace nx {
namespace {

using sim::SimDevice;
using sim::SimLink;
using test::WaitFor;

void Pump(int ms) { WaitFor([] { return false; }, ms); }

class Sessions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        test::PrepareWindowTests();
    }

    void Start(std::initializer_list<std::pair<SimDevice, SimLink>> plugged) {
        g_systemAwake = true;
        simulator_ = sim::InstallSimulator({{}, true});
        test::PlugOnly(*simulator_, plugged);
        // From here on the test's thread is the window's: a device exchange
        // on it is counted.
        link::ForbidDeviceIoOn(std::this_thread::get_id());
        ioBefore_ = link::ForbiddenDeviceIoCount();
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override {
        window_.reset();
        link::ForbidDeviceIoOn({});
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
        g_systemAwake = true;
    }

    DeviceEntry* Of(SimDevice d) {
        const uint16_t kind = d == SimDevice::kMouse ? 2 : d == SimDevice::kKeyboard ? 1 : d == SimDevice::kPad ? 3 : 7;
        for (DeviceEntry& e : DeviceList::Of(*window_).Entries())
            if (e.kind == kind) return &e;
        return nullptr;
    }
    bool Shown(SimDevice d) {
        DeviceEntry* e = Of(d);
        return e && e->entry->IsVisibleFlag();
    }
    bool Connected(SimDevice d) {
        DeviceEntry* e = Of(d);
        return e && e->entry->IsVisibleFlag() && e->session->GetState() == devices::DeviceSession::State::kConnected;
    }
    uint64_t Frames(SimDevice d) { return simulator_->Firmware(d)->LightFrameCount(); }
    bool Streaming(SimDevice d) {
        const uint64_t before = Frames(d);
        return WaitFor([&] { return Frames(d) > before + 10; }, 10000);
    }
    uint32_t HostLightingCommands() { return simulator_->Firmware(SimDevice::kKeyboard)->CommandCount(link::CMD_HOST_LIGHTING); }
    // Waits for the keyboard to be told again; prints how long it took.
    bool ToldAgain(uint32_t after, const char* what, uint32_t times = 1) {
        QElapsedTimer t;
        t.start();
        const bool told = WaitFor([&] { return HostLightingCommands() >= after + times; }, 10000);
        std::printf("  %s: the keyboard took the host lighting again after %lld ms\n", what, t.elapsed());
        return told;
    }
    uint64_t UiThreadExchanges() { return link::ForbiddenDeviceIoCount() - ioBefore_; }

    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
    uint64_t ioBefore_ = 0;
};

constexpr SimDevice kAll[] = {SimDevice::kMouse, SimDevice::kKeyboard, SimDevice::kPad, SimDevice::kHeadset};

TEST_F(Sessions, TheWindowNeverTalksToADevice) {
    Start({{SimDevice::kMouse, SimLink::kCable},
           {SimDevice::kMouse, SimLink::kReceiver},
           {SimDevice::kKeyboard, SimLink::kCable},
           {SimDevice::kKeyboard, SimLink::kReceiver},
           {SimDevice::kPad, SimLink::kCable},
           {SimDevice::kHeadset, SimLink::kCable}});
    for (SimDevice d : kAll) ASSERT_TRUE(WaitFor([&] { return Connected(d); })) << "product " << int(d);
    for (SimDevice d : {SimDevice::kMouse, SimDevice::kKeyboard, SimDevice::kPad}) EXPECT_TRUE(Streaming(d));

    // Every page in turn, a settings write to each device (what the lighting
    // panel queues) and a re-read each device asks for.
    auto& entries = DeviceList::Of(*window_).Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].entry->IsVisibleFlag()) continue;
        ShowDeviceEntry(*window_, int(i), true, true);
        Pump(50);
        writes::QueueSettings(*window_, *entries[i].device, writes::Failure::kShow);
    }
    for (SimDevice d : kAll) simulator_->SendNotification(d, link::kNotifyReread);
    simulator_->SwitchProfile(SimDevice::kMouse, 2);
    ASSERT_TRUE(test::WaitForDeviceWrites(*window_));
    Pump(700);  // the re-reads (500 ms for the pad and the headset)

    // The cables go and come back: the mouse and the keyboard move to their
    // receivers and back, the pad and the headset leave and return.
    for (SimDevice d : kAll) simulator_->SetPlugged(d, SimLink::kCable, false);
    ASSERT_TRUE(WaitFor([&] { return !Shown(SimDevice::kPad) && !Shown(SimDevice::kHeadset); }));
    ASSERT_TRUE(WaitFor([&] { return Of(SimDevice::kMouse)->link->OnReceiverLink(); }));
    ASSERT_TRUE(WaitFor([&] { return Of(SimDevice::kKeyboard)->link->OnReceiverLink(); }));
    // The keyboard's wireless goes and comes back while it is on its receiver.
    simulator_->SetWirelessOn(SimDevice::kKeyboard, false);
    ASSERT_TRUE(WaitFor([&] { return !Shown(SimDevice::kKeyboard); }, 15000));
    simulator_->SetWirelessOn(SimDevice::kKeyboard, true);
    ASSERT_TRUE(WaitFor([&] { return Shown(SimDevice::kKeyboard); }, 15000));
    for (SimDevice d : kAll) simulator_->SetPlugged(d, SimLink::kCable, true);
    for (SimDevice d : kAll) ASSERT_TRUE(WaitFor([&] { return Connected(d) && !Of(d)->link->OnReceiverLink(); }));
    for (SimDevice d : {SimDevice::kMouse, SimDevice::kKeyboard, SimDevice::kPad}) EXPECT_TRUE(Streaming(d));
    ASSERT_TRUE(test::WaitForDeviceWrites(*window_));

    EXPECT_EQ(UiThreadExchanges(), 0u) << "the UI thread read, wrote or waited on a device (see the trace)";
    for (SimDevice d : kAll) EXPECT_FALSE(simulator_->Firmware(d)->InConfig()) << "product " << int(d);
}

// The device keeps the program's lighting only while told: a keyboard plugged
// again and a system that wakes up get it again, once more when the device
// does not answer the first time.
TEST_F(Sessions, HostLightingComesBackAfterAPlugAndAfterTheSystemWakes) {
    Start({{SimDevice::kKeyboard, SimLink::kCable}});
    ASSERT_TRUE(WaitFor([&] { return Connected(SimDevice::kKeyboard); }));
    ASSERT_TRUE(Streaming(SimDevice::kKeyboard));

    simulator_->SetPlugged(SimDevice::kKeyboard, SimLink::kCable, false);
    ASSERT_TRUE(WaitFor([&] { return !Shown(SimDevice::kKeyboard); }));
    const uint32_t beforePlug = HostLightingCommands();
    simulator_->SetPlugged(SimDevice::kKeyboard, SimLink::kCable, true);
    EXPECT_TRUE(ToldAgain(beforePlug, "plugged again"));
    EXPECT_TRUE(Streaming(SimDevice::kKeyboard));

    SleepWatcher watcher;
    ASSERT_TRUE(watcher.Start(QDBusConnection::sessionBus(), QString()));
    window_->WatchSleep(&watcher);
    QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "logind");
    auto prepare = [&](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                         "PrepareForSleep");
        signal << sleeping;
        return logind.send(signal);
    };

    // Before the sleep the frames stop.
    ASSERT_TRUE(prepare(true));
    ASSERT_TRUE(WaitFor([] { return !g_systemAwake.load(); }));
    Pump(100);
    const uint64_t asleep = Frames(SimDevice::kKeyboard);
    Pump(400);
    EXPECT_EQ(Frames(SimDevice::kKeyboard), asleep) << "frames went out while the system slept";

    // The first word after the wake goes unanswered: it is said once more.
    simulator_->InjectFault(SimDevice::kKeyboard, SimLink::kCable,
                            {sim::SimFaultKind::kNoReply, link::CMD_HOST_LIGHTING, 0, 1, 0});
    const uint32_t beforeWake = HostLightingCommands();
    ASSERT_TRUE(prepare(false));
    EXPECT_TRUE(ToldAgain(beforeWake, "woken"));
    EXPECT_TRUE(ToldAgain(beforeWake, "woken, the first word unanswered, once more", 2));
    EXPECT_TRUE(Streaming(SimDevice::kKeyboard));
    EXPECT_FALSE(simulator_->Firmware(SimDevice::kKeyboard)->InConfig());
    EXPECT_EQ(UiThreadExchanges(), 0u);
}

}  // namespace
}  // namespace nx
