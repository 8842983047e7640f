// Lighting synchronisation and game events in the main window, with the
// simulated keyboard, mouse and pad behind it and other programs on a private
// session bus (run under dbus-run-session). Timer 1066 is fired by the test
// instead of waiting five seconds.
#include <gtest/gtest.h>

#include "tests/support/ShellTestSetup.h"
#include "tests/support/DeviceWritesWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/LightingSyncCommands.h"
#include "app/MainWnd.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/NadrelMousePadDevice.h"
#include "link/DeviceLink.h"
#include "panels/LightControlUI.h"
#include "platform/qt/MessageBus.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/Controls.h"

namespace nx {
namespace {

using sim::SimArea;
using sim::SimDevice;
using sim::SimLink;

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

QDBusConnection Connect(const QString& name) {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

class SyncAndGameEvents : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        test::PrepareWindowTests();
    }

    void SetUp() override {
        g_systemAwake = true;
        simulator_ = sim::InstallSimulator({{}, true});
        for (size_t d = 0; d < sim::kSimDeviceCount; ++d)
            for (SimLink l : {SimLink::kCable, SimLink::kReceiver})
                simulator_->SetPlugged(SimDevice(d), l, l == SimLink::kCable);
        bus_ = std::make_unique<MessageBus>(Connect("main"));
        peer_ = std::make_unique<MessageBus>(Connect("game"));
        window_ = std::make_unique<CMainWnd>(bus_.get());
        window_->SetQuitFunction([] {});
        ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 1000, 640));
        ASSERT_TRUE(bus_->Open(QStringLiteral("NX-RB31")));
        window_->show();
        ASSERT_TRUE(WaitFor([this] {
            return Device<devices::CNadrelMouseDevice>(kKindMouse) &&
                   Device<devices::CNadrelKeyboardDevice>(kKindKeyboard) &&
                   Device<devices::CNadrelMousePadDevice>(kKindMousePad) &&
                   Device<devices::CNadrelUSBDevice>(kKindHeadset) &&
                   Firmware(SimDevice::kPad).LightFrameCount() > 3 &&
                   Firmware(SimDevice::kMouse).LightFrameCount() > 3;
        })) << "the devices never connected";
        Select(kKindMousePad);
    }

    void TearDown() override {
        window_.reset();
        bus_.reset();
        peer_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
    }

    int EntryOf(uint16_t kind) {
        auto& entries = DeviceList::Of(*window_).Entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].kind == kind && entries[i].link && entries[i].link->CommandLinkOpen()) return int(i);
        return -1;
    }
    template <typename T>
    T* Device(uint16_t kind) {
        const int e = EntryOf(kind);
        return e < 0 ? nullptr : dynamic_cast<T*>(DeviceList::Of(*window_).Entries()[size_t(e)].device);
    }
    devices::CNadrelMousePadDevice* Pad() { return Device<devices::CNadrelMousePadDevice>(kKindMousePad); }
    void Select(uint16_t kind) {
        ShowDeviceEntry(*window_, EntryOf(kind), true, true);
        ASSERT_EQ(CurrentDevice(*window_), DeviceList::Of(*window_).Entries()[size_t(EntryOf(kind))].device);
    }
    sim::SimFirmware& Firmware(SimDevice d) { return *simulator_->Firmware(d); }
    uint8_t Memory(SimDevice d, size_t offset) {
        uint8_t b = 0;
        EXPECT_TRUE(test::WaitForDeviceWrites(*window_));
        EXPECT_TRUE(Firmware(d).ReadArea(SimArea::kSettings, offset, &b, 1));
        return b;
    }
    // The pad's profile in one mode, on the device too.
    void PadMode(uint8_t mode, devices::Rgb colour = {0, 0, 255}) {
        LightSetting light = Pad()->Profile().GetLightInfo();
        light.effect = mode;
        light.brightness = 4;
        light.speed = 4;
        light.multiColor = 0;
        light.red = colour.r;
        light.green = colour.g;
        light.blue = colour.b;
        Pad()->Profile().SetLightInfo(light);
        static_cast<void>(Pad()->ApplyLightSettings());
        ASSERT_EQ(Pad()->WriteDeviceSettings(0), devices::DeviceResult::kOk);
    }
    void ClickSameMode() {
        QPushButton button;
        button.setObjectName(QStringLiteral("deng_same_mode"));
        ui::TNotifyUI msg;
        msg.sType = QStringLiteral("click");
        msg.pSender = &button;
        msg.senderName = button.objectName();
        window_->Notify(msg);
    }
    // Whether the last frame that reached a device shows the colour on its first LED.
    bool FrameShows(SimDevice d, uint8_t r, uint8_t g, uint8_t b) {
        const std::vector<uint8_t> frame = Firmware(d).LastLightFrame();
        return frame.size() >= 3 && frame[0] == r && frame[1] == g && frame[2] == b;
    }
    void Screenshot(const char* name) {
        const QByteArray folder = qgetenv("NXRB31_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        WaitFor([] { return false; }, 600);
        window_->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name));
    }

    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<MessageBus> bus_, peer_;
    std::unique_ptr<CMainWnd> window_;
};

TEST_F(SyncAndGameEvents, SameModePutsEveryConnectedDeviceIntoTheEffectOfItsKind) {
    PadMode(3, {0, 0, 255});  // the pad's static blue
    ClickSameMode();
    auto* keyboard = Device<devices::CNadrelKeyboardDevice>(kKindKeyboard);
    auto* mouse = Device<devices::CNadrelMouseDevice>(kKindMouse);
    for (devices::CNadrelUSBDevice* d : std::initializer_list<devices::CNadrelUSBDevice*>{keyboard, mouse, Pad()})
        EXPECT_TRUE(d->IsSynchronised()) << d->GetKind();
    // Static in each kind's own mode, in the profile and on the device.
    EXPECT_EQ(keyboard->Profile().GetLightInfo().effect, 6);
    EXPECT_EQ(mouse->Profile().GetLightInfo().effect, 3);
    EXPECT_EQ(Pad()->Profile().GetLightInfo().effect, 3);
    EXPECT_EQ(Memory(SimDevice::kKeyboard, 1), 6);  // profile 0's record: mode code
    EXPECT_EQ(Memory(SimDevice::kMouse, 1), 3);
    EXPECT_EQ(Memory(SimDevice::kPad, 1), 3);
    EXPECT_FALSE(Firmware(SimDevice::kKeyboard).InConfig());
    // The shared blue reaches the mouse and the pad with their frames.
    EXPECT_TRUE(WaitFor([&] { return FrameShows(SimDevice::kMouse, 0, 0, 254) && FrameShows(SimDevice::kPad, 0, 0, 254); }));
    Screenshot("sync-all-devices.png");

    // A mode without a counterpart (the pad's marquee) changes nothing.
    ASSERT_EQ(Pad()->ReadDeviceSettings(), devices::DeviceResult::kOk);
    PadMode(7);
    const uint32_t writes = Firmware(SimDevice::kMouse).CommandCount(0x06);
    ClickSameMode();
    EXPECT_FALSE(Pad()->IsSynchronised());
    EXPECT_EQ(Firmware(SimDevice::kMouse).CommandCount(0x06), writes);
}

// The panel's own button on each kind's page, pressed as a user does: every
// connected device follows in the effect of its kind. A change on one
// device's panel ends only that device's synchronisation, going to another
// device's page ends none; with one device left shown, it ends for all and
// the button goes.
TEST_F(SyncAndGameEvents, ThePanelButtonOnEveryPageSynchronisesEveryDeviceUntilItIsSwitchedOff) {
    auto* keyboard = Device<devices::CNadrelKeyboardDevice>(kKindKeyboard);
    auto* mouse = Device<devices::CNadrelMouseDevice>(kKindMouse);
    auto* pad = Pad();
    auto* headset = Device<devices::CNadrelUSBDevice>(kKindHeadset);
    ASSERT_NE(headset, nullptr);
    const std::initializer_list<devices::CNadrelUSBDevice*> all = {keyboard, mouse, pad, headset};
    auto panelOf = [&](devices::CNadrelUSBDevice* d) {
        QWidget* page = FindDevicePage(*window_, d);
        return page ? page->findChild<panels::CLightControlUI*>() : nullptr;
    };
    const struct {
        uint16_t kind;
        int mode;                 // chosen on that device's panel
        int keyboard, mouse, pad;  // the modes every device ends in
    } cases[] = {
        {kKindKeyboard, 6, 6, 3, 3},   // static
        {kKindMouse, 2, 5, 2, 2},      // breathing
        {kKindMousePad, 4, 23, 4, 4},  // flashing
    };
    for (const auto& c : cases) {
        Select(c.kind);
        // Going to another page changes no device (the colour edit that
        // loses its focus included).
        if (c.kind != kKindKeyboard)
            for (devices::CNadrelUSBDevice* d : all) EXPECT_TRUE(d->IsSynchronised()) << "kind " << d->GetKind();
        devices::CNadrelUSBDevice* current = CurrentDevice(*window_);
        panels::CLightControlUI* panel = panelOf(current);
        ASSERT_NE(panel, nullptr) << "kind " << c.kind;
        auto* modes = qobject_cast<QComboBox*>(panel->Control("light_combo_modeSelect"));
        ASSERT_NE(modes, nullptr);
        modes->setCurrentIndex(c.mode);
        EXPECT_FALSE(current->IsSynchronised()) << "kind " << c.kind;
        for (devices::CNadrelUSBDevice* d : all)
            if (d != current && c.kind != kKindKeyboard) EXPECT_TRUE(d->IsSynchronised()) << "kind " << d->GetKind();
        auto* button = qobject_cast<QAbstractButton*>(panel->Control("deng_same_mode"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(ui::IsVisible(button)) << "kind " << c.kind;
        button->click();
        for (devices::CNadrelUSBDevice* d : all) EXPECT_TRUE(d->IsSynchronised()) << "kind " << d->GetKind();
        EXPECT_EQ(keyboard->Profile().GetLightInfo().effect, c.keyboard) << "kind " << c.kind;
        EXPECT_EQ(mouse->Profile().GetLightInfo().effect, c.mouse) << "kind " << c.kind;
        EXPECT_EQ(pad->Profile().GetLightInfo().effect, c.pad) << "kind " << c.kind;
        EXPECT_EQ(Memory(SimDevice::kMouse, 1), c.mouse) << "kind " << c.kind;
        EXPECT_EQ(Memory(SimDevice::kPad, 1), c.pad) << "kind " << c.kind;
        // Each page's panel shows its own kind's mode.
        EXPECT_EQ(panelOf(keyboard)->GetSelectedMode(), c.keyboard);
        EXPECT_EQ(panelOf(mouse)->GetSelectedMode(), c.mouse);
        EXPECT_EQ(panelOf(pad)->GetSelectedMode(), c.pad);
        for (SimDevice d : {SimDevice::kKeyboard, SimDevice::kMouse, SimDevice::kPad})
            EXPECT_FALSE(Firmware(d).InConfig());
    }

    // The others go: the pad alone ends following.
    for (SimDevice d : {SimDevice::kKeyboard, SimDevice::kMouse, SimDevice::kHeadset})
        simulator_->SetPlugged(d, SimLink::kCable, false);
    ASSERT_TRUE(WaitFor([&] { return EntryOf(kKindKeyboard) < 0 && EntryOf(kKindMouse) < 0 && EntryOf(kKindHeadset) < 0; }));
    EXPECT_TRUE(WaitFor([&] { return !pad->IsSynchronised(); }));
    EXPECT_FALSE(ui::IsVisible(panelOf(pad)->Control("deng_same_mode")));
}

TEST_F(SyncAndGameEvents, AGameEventFromTheBusShowsItsModeForFiveSecondsThenTheOldOne) {
    PadMode(3);
    ASSERT_TRUE(peer_->Broadcast(QStringLiteral("Game_Start"), 0, 4));  // flash
    ASSERT_TRUE(WaitFor([&] { return Pad()->Profile().GetLightInfo().effect == 4 && Memory(SimDevice::kPad, 1) == 4; }));
    EXPECT_EQ(Pad()->Profile().GetLightInfo().oldMode, 3);
    EXPECT_TRUE(window_->HasTimer(sync::kGameEventTimer));
    // Posted to us alone: w 1 switches without remembering.
    ASSERT_TRUE(peer_->Post(QStringLiteral("NX-RB31"), QStringLiteral("Game_Kill"), 1, 2));
    ASSERT_TRUE(WaitFor([&] { return Memory(SimDevice::kPad, 1) == 2; }));
    EXPECT_EQ(Pad()->Profile().GetLightInfo().oldMode, 3);
    // Another w (3) changes nothing but restarts the timer.
    ASSERT_TRUE(peer_->Broadcast(QStringLiteral("Game_Death"), 3, 8));
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(Memory(SimDevice::kPad, 1), 2);

    window_->SendMessage(ui::WM_TIMER, sync::kGameEventTimer);
    ASSERT_TRUE(WaitFor([&] { return Memory(SimDevice::kPad, 1) == 3; }));
    EXPECT_EQ(Pad()->Profile().GetLightInfo().effect, 3);
    EXPECT_FALSE(Firmware(SimDevice::kPad).InConfig());
}

TEST_F(SyncAndGameEvents, ABurstOfEventsWritesOnceAndEndsOnTheModeFromBefore) {
    PadMode(0);  // the pad's wave: remembered as it is
    const uint32_t writes = Firmware(SimDevice::kPad).CommandCount(0x06);
    QObject counter;
    int arrived = 0;
    QObject::connect(bus_.get(), &MessageBus::MessageArrived, &counter,
                     [&](const QString& name, quint64, qint64) { arrived += name == QStringLiteral("Game_Start"); });
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(peer_->Broadcast(QStringLiteral("Game_Start"), 0, 4));
    peer_->Flush();
    ASSERT_TRUE(WaitFor([&] { return Memory(SimDevice::kPad, 1) == 4; }));
    // Every event arrives: they restart the timer and write nothing more.
    ASSERT_TRUE(WaitFor([&] { return arrived == 100; }));
    EXPECT_EQ(Firmware(SimDevice::kPad).CommandCount(0x06) - writes, 1u);
    EXPECT_EQ(sync::PendingLightWrites(*window_), 0);
    EXPECT_EQ(Pad()->Profile().GetLightInfo().oldMode, 0);
    window_->SendMessage(ui::WM_TIMER, sync::kGameEventTimer);
    ASSERT_TRUE(WaitFor([&] { return Memory(SimDevice::kPad, 1) == 0; }));
    EXPECT_EQ(Firmware(SimDevice::kPad).CommandCount(0x06) - writes, 2u);
}

TEST_F(SyncAndGameEvents, AGameEventEndsTheSynchronisationOfTheCurrentDevice) {
    PadMode(2);  // breathing
    ClickSameMode();
    ASSERT_TRUE(Pad()->IsSynchronised());
    ASSERT_TRUE(peer_->Broadcast(QStringLiteral("Game_End"), 2, 3));
    ASSERT_TRUE(WaitFor([&] { return !Pad()->IsSynchronised(); }));
    EXPECT_TRUE(Device<devices::CNadrelMouseDevice>(kKindMouse)->IsSynchronised());
    EXPECT_TRUE(WaitFor([&] { return FrameShows(SimDevice::kPad, 0, 0, 254); }));  // its own static blue
}

}  // namespace
}  // namespace nx
