// Discovery and the device list end to end: the main window with its scan
// thread over the device simulator. Products are plugged and unplugged, and
// wireless devices switched on and off, as a user does.
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/ThreadWakes.h"
#include "tests/support/ShellTestSetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/ControlRegistration.h"
#include "app/DeviceDiscovery.h"
#include "app/DeviceList.h"
#include "app/MainWnd.h"
#include "app/WindowMessages.h"
#include "app/DeviceOptionUI.h"
#include "link/DeviceLink.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx {
namespace {

using link::LinkSide;
using sim::SimDevice;
using sim::SimLink;

using test::WaitFor;

void Pump(int ms) { WaitFor([] { return false; }, ms); }

// Sees the arrivals before the window handles them.
class ArrivalRecorder : public ui::IMessageFilterUI {
public:
    ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM, bool& handled) override {
        if (msg == UM_DEVICE_ARRIVED) arrivals.push_back(wParam);
        handled = false;
        return 0;
    }
    std::vector<ui::WPARAM> arrivals;
};

struct Plug {
    SimDevice device;
    SimLink link;
};

class Discovery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::PrepareWindowTests();
    }

    // Starts the window with only the given products plugged in.
    void Start(std::vector<Plug> plugged, std::function<void(sim::DeviceSimulator&)> prepare = {}) {
        g_systemAwake = true;
        simulator_ = sim::InstallSimulator({{}, true});
        test::PlugOnly(*simulator_, {});
        for (const Plug& p : plugged) simulator_->SetPlugged(p.device, p.link, true);
        if (prepare) prepare(*simulator_);
        window_ = std::make_unique<CMainWnd>(nullptr);
        window_->PaintManager().AddMessageFilter(&recorder_);
        window_->SetQuitFunction([] {});
        window_->SetRouteObserver([this](std::string_view h) {
            if (h == "CMainWnd::ShowFromInstanceMessage") ++shows_;
        });
        ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 800, 572));
        // The first show initialises the main page, which hides the window
        // until the scan's first pass.
        window_->ShowWindow();
        ASSERT_TRUE(WaitFor([this] { return shows_ > 0; })) << "the window never came up";
    }

    void TearDown() override {
        window_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
    }

    DeviceList& List() { return DeviceList::Of(*window_); }
    DeviceEntry& Entry(size_t i) { return List().Entries().at(i); }
    bool Shown(size_t i) { return i < List().Entries().size() && Entry(i).entry->IsVisibleFlag(); }
    QWidget* Control(const char* name) { return window_->PaintManager().FindControl(QString::fromLatin1(name)); }
    bool NoticeShown() { return ui::IsVisible(Control("No_device_Link")); }
    uint64_t Frames(SimDevice d) { return simulator_->Firmware(d)->LightFrameCount(); }
    // Frames keep reaching the device.
    bool Streaming(SimDevice d, int ms = 10000) {
        const uint64_t before = Frames(d);
        return WaitFor([&] { return Frames(d) > before + 10; }, ms);
    }
    // Pumps until the scan has been still (no pass, no wake) for 200 ms:
    // what a change set going has run its course. Only a scan that never
    // rests takes the 10 s.
    void Settle() {
        QElapsedTimer total, still;
        total.start();
        still.start();
        uint64_t passes = simulator_->EnumerationCount();
        long wakes = nx::testing::ThreadWakes()["nx-scan"];
        while (still.elapsed() < 200 && total.elapsed() < 10000) {
            Pump(20);
            const uint64_t p = simulator_->EnumerationCount();
            const long w = nx::testing::ThreadWakes()["nx-scan"];
            if (p != passes || w != wakes) still.restart();
            passes = p;
            wakes = w;
        }
    }
    void Click(const char* name) {
        ui::TNotifyUI msg;
        msg.sType = QStringLiteral("click");
        msg.senderName = QString::fromLatin1(name);
        window_->Notify(msg);
    }

    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
    ArrivalRecorder recorder_;
    int shows_ = 0;
};

constexpr size_t kMouse = 0, kKeyboard = 1;

using nx::testing::ThreadWakes;

// A plug reaches the list at once, an unplug leaves it at once, and between
// changes the scan sleeps: no pass and no wake of its thread.
TEST_F(Discovery, ScanWakesOnlyForChanges) {
    Start({});
    Settle();  // the first pass is over
    const uint64_t passes = simulator_->EnumerationCount();
    const long wakes = ThreadWakes()["nx-scan"];
    Pump(500);
    EXPECT_EQ(simulator_->EnumerationCount(), passes) << "the scan listed without a change";
    // One wake at most: a thread held off the processor may go back to its
    // wait only now; a scan on a timer wakes every 100 ms.
    EXPECT_LE(ThreadWakes()["nx-scan"] - wakes, 1) << "the scan thread woke without a change";

    // The plug wakes the scan; it does not wait for a poll. (A loaded machine
    // stretches the time it takes, never to ten scan periods.)
    QElapsedTimer plugged;
    plugged.start();
    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kCable, true);
    ASSERT_TRUE(WaitFor([&] { return !recorder_.arrivals.empty(); }, 10000));
    EXPECT_LT(plugged.elapsed(), 10 * kScanPeriodMs) << "a plug must reach the list on its change";
    ASSERT_TRUE(WaitFor([&] { return Shown(kMouse); }, 10000));

    // Quiet again once the arrival is handled.
    Settle();
    const uint64_t afterPlug = simulator_->EnumerationCount();
    EXPECT_GT(afterPlug, passes);
    Pump(500);
    EXPECT_EQ(simulator_->EnumerationCount(), afterPlug);

    QElapsedTimer unplugged;
    unplugged.start();
    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kCable, false);
    ASSERT_TRUE(WaitFor([&] { return !Shown(kMouse); }, 10000));
    EXPECT_LT(unplugged.elapsed(), 10 * kScanPeriodMs);
    // The entry goes with the first of its interfaces; the scan frees the
    // others one message after another.
    auto allFree = [this] {
        const auto& all = window_->DeviceSlots();
        return std::all_of(all.begin(), all.end(), [](const DeviceSlot& s) { return s.IsFree(); });
    };
    EXPECT_TRUE(WaitFor(allFree, 10000));
    EXPECT_TRUE(NoticeShown());
}

// The simulator, whose first probe opens fail (a node whose access is not
// given yet, a device still starting).
class RefusingProbes : public link::HidBackend {
public:
    RefusingProbes(sim::DeviceSimulator& simulator, int refusals) : simulator_(simulator), refusals_(refusals) {}
    bool Enumerate(std::vector<std::string>& paths) override { return simulator_.Enumerate(paths); }
    int Open(const std::string& path, bool forRead, bool forWrite, bool exclusive) override {
        if (forRead && !forWrite && refusals_.fetch_sub(1) > 0) {
            errno = EACCES;
            return -1;
        }
        return simulator_.Open(path, forRead, forWrite, exclusive);
    }
    bool Describe(int fd, const std::string& path, link::HidInterfaceDescription& out) override {
        return simulator_.Describe(fd, path, out);
    }
    int ChangeNotifierFd() override { return simulator_.ChangeNotifierFd(); }
    void DrainChangeNotifier() override { simulator_.DrainChangeNotifier(); }

private:
    sim::DeviceSimulator& simulator_;
    std::atomic<int> refusals_;
};

// An interface that cannot be opened yet is tried again at the polling pace
// without waiting for another change; once it is in, the scan sleeps again.
TEST_F(Discovery, UnopenedInterfaceIsTriedAgainWithoutAnotherChange) {
    Start({}, [](sim::DeviceSimulator& s) { link::SetDefaultHidBackend(std::make_shared<RefusingProbes>(s, 3)); });
    Pump(100);
    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kCable, true);
    ASSERT_TRUE(WaitFor([&] { return Shown(kMouse); }, 10000)) << "the refused interface was never tried again";
    Settle();
    const uint64_t passes = simulator_->EnumerationCount();
    Pump(500);
    EXPECT_EQ(simulator_->EnumerationCount(), passes);
}

// Every thread the program starts carries its name: the scan, the worker
// slots, the simulator's products and the I/O thread that reads a device's
// two links.
TEST_F(Discovery, ThreadsCarryTheirNames) {
    Start({{SimDevice::kMouse, SimLink::kCable}, {SimDevice::kMouse, SimLink::kReceiver}});
    link::DeviceLink* mouse = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        mouse = Entry(kMouse).link;
        return mouse->ReaderRunning(LinkSide::kCable) && mouse->ReaderRunning(LinkSide::kReceiver);
    }));
    std::set<std::string> names;
    for (const auto& [name, wakes] : ThreadWakes()) names.insert(name);
    for (const char* expected : {"nx-scan", "nx-slot-8", "sim-mouse", "sim-mouse-rx", "sim-keyboard",
                                 "sim-keyboard-rx", "sim-pad", "sim-headset", "io-mouse"})
        EXPECT_TRUE(names.count(expected)) << expected;
}

TEST_F(Discovery, NothingPluggedListsHiddenEntriesAndTheNotice) {
    Start({});
    EXPECT_TRUE(window_->isVisible());
    ASSERT_EQ(List().Entries().size(), 2u);
    EXPECT_EQ(Entry(kMouse).kind, kKindMouse);
    EXPECT_EQ(Entry(kKeyboard).kind, kKindKeyboard);
    EXPECT_FALSE(Shown(kMouse));
    EXPECT_FALSE(Shown(kKeyboard));
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(ui::GetCurSel(Control("device_switch")), 0);
    EXPECT_EQ(ui::GetCurSel(Control("device_power_switch")), 0);
    EXPECT_EQ(CurrentDevice(*window_), nullptr);
    EXPECT_TRUE(recorder_.arrivals.empty());
    for (const DeviceSlot& slot : window_->DeviceSlots()) EXPECT_TRUE(slot.IsFree());
}

// A kind whose lighting has no model of its own yet gets no frames: frames of
// its unset LED words would switch the device's own lighting off.
TEST_F(Discovery, OnlyKindsWithALightingModelStreamFrames) {
    // Every kind has its lighting model now, the headset included.
    Start({{SimDevice::kMouse, SimLink::kCable},
           {SimDevice::kKeyboard, SimLink::kCable},
           {SimDevice::kPad, SimLink::kCable},
           {SimDevice::kHeadset, SimLink::kCable}});
    auto open = [&](uint16_t kind) {
        for (size_t i = 0; i < List().Entries().size(); ++i)
            if (Entry(i).kind == kind) return Shown(i) && Entry(i).link->CommandLinkOpen();
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return Shown(kMouse) && Shown(kKeyboard) && open(kKindMousePad) && open(kKindHeadset); }));
    EXPECT_TRUE(Streaming(SimDevice::kMouse));
    EXPECT_TRUE(Streaming(SimDevice::kKeyboard));
    EXPECT_TRUE(Streaming(SimDevice::kPad));
    EXPECT_TRUE(WaitFor([&] { return Frames(SimDevice::kHeadset) > 0; }));
}

TEST_F(Discovery, MouseMovesBetweenCableAndReceiverWithoutLeavingTheList) {
    Start({{SimDevice::kMouse, SimLink::kCable}});
    ASSERT_TRUE(WaitFor([&] { return Shown(kMouse) && Entry(kMouse).link->CommandLinkOpen(); }));
    link::DeviceLink& mouse = *Entry(kMouse).link;
    EXPECT_FALSE(mouse.OnReceiverLink());
    EXPECT_TRUE(Entry(kMouse).entry->IsSelected());
    EXPECT_FALSE(NoticeShown());
    EXPECT_TRUE(Streaming(SimDevice::kMouse));
    EXPECT_TRUE(mouse.NotificationLinkOpen(LinkSide::kCable));

    // The receiver comes: the cable link stays.
    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kReceiver, true);
    ASSERT_TRUE(WaitFor([&] { return mouse.NotificationLinkOpen(LinkSide::kReceiver); }));
    Pump(300);
    EXPECT_FALSE(mouse.OnReceiverLink());
    EXPECT_TRUE(Shown(kMouse));

    // The cable goes: on to the receiver, still listed; no frames there.
    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kCable, false);
    ASSERT_TRUE(WaitFor([&] { return mouse.OnReceiverLink() && mouse.CommandLinkOpen(); }));
    ASSERT_TRUE(WaitFor([&] { return !mouse.NotificationLinkOpen(LinkSide::kCable); }));
    EXPECT_TRUE(Shown(kMouse));
    EXPECT_TRUE(Entry(kMouse).entry->IsSelected());
    Pump(600);
    EXPECT_FALSE(Streaming(SimDevice::kMouse, 2000));
    EXPECT_TRUE(Shown(kMouse)) << "the online check hid a mouse that answers";

    // The cable comes back: back to it, frames again.
    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kCable, true);
    ASSERT_TRUE(WaitFor([&] { return !mouse.OnReceiverLink() && mouse.CommandLinkOpen(); }));
    EXPECT_TRUE(Shown(kMouse));
    EXPECT_TRUE(Streaming(SimDevice::kMouse));
    EXPECT_TRUE(mouse.NotificationLinkOpen(LinkSide::kCable));

    // The receiver goes while the cable is in use: nothing changes but its
    // notification link; it comes back and is taken again.
    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kReceiver, false);
    ASSERT_TRUE(WaitFor([&] { return !mouse.NotificationLinkOpen(LinkSide::kReceiver); }));
    EXPECT_FALSE(mouse.OnReceiverLink());
    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kReceiver, true);
    EXPECT_TRUE(WaitFor([&] { return mouse.NotificationLinkOpen(LinkSide::kReceiver); }));
    EXPECT_FALSE(mouse.OnReceiverLink());
    EXPECT_TRUE(Shown(kMouse));
}

TEST_F(Discovery, ReceiverShowsTheMouseOnlyWhileItAnswers) {
    Start({{SimDevice::kMouse, SimLink::kReceiver}},
          [](sim::DeviceSimulator& s) { s.SetWirelessOn(SimDevice::kMouse, false); });
    link::DeviceLink& mouse = *Entry(kMouse).link;
    ASSERT_TRUE(WaitFor([&] { return mouse.CommandLinkOpen(); }));
    EXPECT_TRUE(mouse.OnReceiverLink());
    // The connect sequence asks and waits.
    Pump(1200);
    EXPECT_FALSE(Shown(kMouse));
    EXPECT_TRUE(NoticeShown());
    EXPECT_TRUE(Entry(kMouse).entry->HasEntryTimer(CDeviceOptionUI::kTimerConnect));

    simulator_->SetWirelessOn(SimDevice::kMouse, true);
    ASSERT_TRUE(WaitFor([&] { return Shown(kMouse); }, 15000));
    EXPECT_TRUE(Entry(kMouse).entry->IsSelected());
    EXPECT_FALSE(NoticeShown());

    // The online check hides it when it stops answering, and shows it again.
    simulator_->SetWirelessOn(SimDevice::kMouse, false);
    ASSERT_TRUE(WaitFor([&] { return !Shown(kMouse); }, 15000));
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(ui::GetCurSel(Control("device_switch")), 0);
    simulator_->SetWirelessOn(SimDevice::kMouse, true);
    EXPECT_TRUE(WaitFor([&] { return Shown(kMouse); }, 15000));
}

TEST_F(Discovery, HeadsetEntryKeepsItsPlace) {
    Start({{SimDevice::kMouse, SimLink::kCable}});
    ASSERT_TRUE(WaitFor([&] { return Shown(kMouse); }));
    ASSERT_EQ(List().Entries().size(), 2u);

    simulator_->SetPlugged(SimDevice::kHeadset, SimLink::kCable, true);
    ASSERT_TRUE(WaitFor([&] { return Shown(2); }));
    CDeviceOptionUI* headset = Entry(2).entry;
    EXPECT_EQ(Entry(2).kind, kKindHeadset);
    EXPECT_TRUE(Entry(2).link->CommandLinkOpen());
    EXPECT_FALSE(headset->IsSelected()) << "the mouse was visible and stays selected";

    simulator_->SetPlugged(SimDevice::kHeadset, SimLink::kCable, false);
    ASSERT_TRUE(WaitFor([&] { return !Shown(2); }));
    EXPECT_FALSE(Entry(2).link->CommandLinkOpen());
    simulator_->SetPlugged(SimDevice::kPad, SimLink::kCable, true);
    ASSERT_TRUE(WaitFor([&] { return Shown(3); }));
    EXPECT_EQ(Entry(3).kind, kKindMousePad);

    simulator_->SetPlugged(SimDevice::kHeadset, SimLink::kCable, true);
    ASSERT_TRUE(WaitFor([&] { return Shown(2); }));
    EXPECT_EQ(Entry(2).entry, headset);
    EXPECT_EQ(List().Entries().size(), 4u);
    // The entries stand in the list in creation order.
    QLayout* items = Control("device_select_layout")->layout();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(items->itemAt(i)->widget(), Entry(size_t(i)).entry) << i;
}

TEST_F(Discovery, UnpluggingTheSelectedDeviceSelectsAnotherAndTheLastShowsTheNotice) {
    Start({{SimDevice::kMouse, SimLink::kCable}, {SimDevice::kKeyboard, SimLink::kCable},
           {SimDevice::kPad, SimLink::kCable}});
    ASSERT_TRUE(WaitFor([&] { return Shown(kMouse) && Shown(kKeyboard) && Shown(2); }));
    // The first device found was selected; page through the list.
    const int first = List().SelectedIndex();
    ASSERT_GE(first, 0);
    ShowDeviceEntry(*window_, 0, true, true);
    ASSERT_EQ(List().SelectedIndex(), 0);
    Click("device_select_prev");
    EXPECT_EQ(List().SelectedIndex(), 0) << "nothing before the first";
    Click("device_select_next");
    EXPECT_EQ(List().SelectedIndex(), 1);
    Click("device_select_next");
    EXPECT_EQ(List().SelectedIndex(), 2);
    Click("device_select_next");
    EXPECT_EQ(List().SelectedIndex(), 2) << "nothing after the last";
    EXPECT_EQ(CurrentDevice(*window_), Entry(2).device);
    EXPECT_EQ(ui::GetCurSel(Control("device_switch")), Entry(2).entry->BoundPageIndex());
    EXPECT_EQ(ui::GetCurSel(Control("device_power_switch")), Entry(2).entry->PageSwitchIndex());
    Click("device_select_prev");
    EXPECT_EQ(List().SelectedIndex(), 1);

    // The keyboard (selected) goes: the first other visible entry takes over.
    simulator_->SetPlugged(SimDevice::kKeyboard, SimLink::kCable, false);
    ASSERT_TRUE(WaitFor([&] { return !Shown(kKeyboard); }));
    EXPECT_EQ(List().SelectedIndex(), 0);
    EXPECT_TRUE(Entry(kMouse).entry->IsSelected());
    EXPECT_EQ(ui::GetCurSel(Control("device_switch")), Entry(kMouse).entry->BoundPageIndex());
    EXPECT_EQ(ui::GetCurSel(Control("device_power_switch")), Entry(kMouse).entry->PageSwitchIndex());

    // A device that is not selected goes: the selection stays.
    simulator_->SetPlugged(SimDevice::kPad, SimLink::kCable, false);
    ASSERT_TRUE(WaitFor([&] { return !Shown(2); }));
    EXPECT_EQ(List().SelectedIndex(), 0);
    EXPECT_FALSE(NoticeShown());

    // The last one goes.
    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kCable, false);
    ASSERT_TRUE(WaitFor([&] { return !Shown(kMouse); }));
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(ui::GetCurSel(Control("device_switch")), 0);
    EXPECT_EQ(ui::GetCurSel(Control("device_power_switch")), 0);
    EXPECT_EQ(CurrentDevice(*window_), nullptr);
    EXPECT_FALSE(Entry(kMouse).link->CommandLinkOpen());
}

TEST_F(Discovery, NotificationInterfaceBeforeTheCommandInterfaceOpensItsLink) {
    Start({{SimDevice::kPad, SimLink::kCable}});
    ASSERT_TRUE(WaitFor([&] { return Shown(2); }));
    // The pad's notification collection (slot 9) is listed before its
    // command collection (slot 8), and its entry did not exist before.
    ASSERT_EQ(recorder_.arrivals, (std::vector<ui::WPARAM>{9, 8}));
    link::DeviceLink& pad = *Entry(2).link;
    EXPECT_TRUE(pad.NotificationLinkOpen(LinkSide::kCable));
    EXPECT_TRUE(pad.ReaderRunning(LinkSide::kCable));
    EXPECT_TRUE(pad.CommandLinkOpen());
    // Its reader hears the pad: a re-read request starts the entry's timer.
    // Past the connect sequence.
    ASSERT_TRUE(WaitFor([&] { return !Entry(2).entry->HasEntryTimer(CDeviceOptionUI::kTimerConnect); }, 10000));
    simulator_->RequestResync(SimDevice::kPad);
    EXPECT_TRUE(WaitFor([&] { return Entry(2).entry->HasEntryTimer(CDeviceOptionUI::kTimerReread); }, 10000));
    // It fires once.
    EXPECT_TRUE(WaitFor([&] { return !Entry(2).entry->HasEntryTimer(CDeviceOptionUI::kTimerReread); }, 10000));
}

// The headset has one collection for commands and notifications: its link
// reads notifications on the command interface as well, so a re-read request
// starts the entry's timer as the pad's does; unplugged, the link is closed.
TEST_F(Discovery, TheHeadsetsNotificationsComeOnItsCommandInterface) {
    Start({{SimDevice::kHeadset, SimLink::kCable}});
    size_t h = 0;
    while (h < List().Entries().size() && Entry(h).kind != kKindHeadset) ++h;
    ASSERT_LT(h, List().Entries().size());
    ASSERT_TRUE(WaitFor([&] { return Shown(h) && Entry(h).link->CommandLinkOpen(); }));
    link::DeviceLink& headset = *Entry(h).link;
    EXPECT_TRUE(headset.NotificationLinkOpen(LinkSide::kCable));
    ASSERT_TRUE(WaitFor([&] { return !Entry(h).entry->HasEntryTimer(CDeviceOptionUI::kTimerConnect); }, 10000));
    simulator_->RequestResync(SimDevice::kHeadset);
    EXPECT_TRUE(WaitFor([&] { return Entry(h).entry->HasEntryTimer(CDeviceOptionUI::kTimerReread); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return !Entry(h).entry->HasEntryTimer(CDeviceOptionUI::kTimerReread); }, 10000));
    simulator_->SetPlugged(SimDevice::kHeadset, SimLink::kCable, false);
    EXPECT_TRUE(WaitFor([&] { return !headset.CommandLinkOpen() && !headset.NotificationLinkOpen(LinkSide::kCable); }));
}

// A back end whose listing fails a number of times before it works.
class FlakyBackend : public link::HidBackend {
public:
    FlakyBackend(std::shared_ptr<link::HidBackend> real, int failures) : real_(std::move(real)), failures_(failures) {}
    bool Enumerate(std::vector<std::string>& paths) override {
        if (failures_ > 0) {
            --failures_;
            paths.clear();
            return false;
        }
        return real_->Enumerate(paths);
    }
    int Open(const std::string& p, bool r, bool w, bool x) override { return real_->Open(p, r, w, x); }
    bool Describe(int fd, const std::string& p, link::HidInterfaceDescription& out) override {
        return real_->Describe(fd, p, out);
    }
    std::atomic<int> failures_;

private:
    std::shared_ptr<link::HidBackend> real_;
};

TEST_F(Discovery, FailedListingShowsTheWindowAndTheScanTriesAgain) {
    g_systemAwake = true;
    simulator_ = sim::InstallSimulator({{}, true});
    test::PlugOnly(*simulator_, {{sim::SimDevice::kMouse, sim::SimLink::kCable}});
    auto flaky = std::make_shared<FlakyBackend>(simulator_, 5);
    link::SetDefaultHidBackend(flaky);
    window_ = std::make_unique<CMainWnd>(nullptr);
    window_->SetQuitFunction([] {});
    window_->SetRouteObserver([this](std::string_view h) {
        if (h == "CMainWnd::ShowFromInstanceMessage") ++shows_;
    });
    ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 800, 572));
    window_->ShowWindow();
    // The first pass fails: the window comes up with the notice...
    EXPECT_TRUE(WaitFor([this] { return shows_ > 0; }));
    EXPECT_TRUE(NoticeShown());
    // ...and the scan goes on and finds the mouse once listing works again.
    EXPECT_TRUE(WaitFor([&] { return Shown(kMouse); }, 10000));
    EXPECT_EQ(flaky->failures_.load(), 0);
    EXPECT_TRUE(window_->Workers().IsRunning(0));
    EXPECT_FALSE(NoticeShown());
}

TEST_F(Discovery, WindowGoesWhileTheScanWaitsForIt) {
    // Everything plugged; the window is destroyed before the UI thread has
    // handled a single arrival, with the scan thread waiting on it.
    g_systemAwake = true;
    simulator_ = sim::InstallSimulator({{}, true});
    window_ = std::make_unique<CMainWnd>(nullptr);
    window_->SetQuitFunction([] {});
    ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 800, 572));
    window_->ShowWindow();
    // Main-page initialisation starts the scan; then the UI thread stops
    // listening while the scan finds the first interface.
    ASSERT_TRUE(WaitFor([this] { return window_->Workers().IsRunning(0); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QElapsedTimer t;
    t.start();
    window_.reset();
    EXPECT_LT(t.elapsed(), 1500);
}

TEST_F(Discovery, ArrivalAndRemovalOutsideTheSlotTableAreIgnored) {
    Start({});
    window_->SendMessage(UM_DEVICE_ARRIVED, 11, 0);
    window_->SendMessage(UM_DEVICE_REMOVED, 1000, 0);
    window_->SendMessage(UM_DEVICE_ENTRY_STATE, 7, 1);
    EXPECT_EQ(List().Entries().size(), 2u);
    EXPECT_TRUE(NoticeShown());
}

}  // namespace
}  // namespace nx
