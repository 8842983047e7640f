// The mouse pad page in the main window with the simulated pad behind it:
// the drawn pad's LEDs follow the frames that reach the pad, and the phone
// lying on it shows in the power indicator after the pad asks to be read.
#include <gtest/gtest.h>

#include "tests/support/ShellTestSetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/MainWnd.h"
#include "controls/DeviceKeyButton.h"
#include "devices/NadrelMousePadDevice.h"
#include "devices/ui/MousePadDevicePageUI.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/Controls.h"

namespace nx {
namespace {

using sim::SimDevice;
using sim::SimLink;

using test::WaitFor;

// The fixture gives each test a fresh simulator with the pad plugged by cable through PlugOnly, a
// new main window, and the pad's page taken from that window.
class PadPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::PrepareWindowTests();
    }

    void SetUp() override {
        g_systemAwake = true;
        simulator_ = sim::InstallSimulator({{}, true});
        test::PlugOnly(*simulator_, {{sim::SimDevice::kPad, sim::SimLink::kCable}});
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
        sim::SimFirmware& firmware = *simulator_->Firmware(SimDevice::kPad);
        // Setup waits until the window's current device is the pad and its firmware has received
        // more than five light frames, so streaming is under way before any test reads the LEDs.
        ASSERT_TRUE(WaitFor([&] { return Pad() && firmware.LightFrameCount() > 5; })) << "the pad never connected";
        page_ = qobject_cast<pages::CMousePadDevicePageUI*>(FindDevicePage(*window_, Pad()));
        ASSERT_NE(page_, nullptr);
    }

    void TearDown() override {
        // The window is reset before the simulator, the reverse of the order they were made in,
        // and the default HID backend is cleared last.
        window_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
    }

    devices::CNadrelMousePadDevice* Pad() {
        // This is null while the current device is not a pad, which lets the WaitFor in SetUp poll
        // it safely.
        return dynamic_cast<devices::CNadrelMousePadDevice*>(CurrentDevice(*window_));
    }
    void Screenshot(const char* name) {
        const QByteArray folder = qgetenv("NXRB31_SCREENSHOT_DIR");
        // With NXRB31_SCREENSHOT_DIR unset, no picture is saved.
        if (folder.isEmpty()) return;
        // The condition never holds, so WaitFor spends the full 600 ms and the window can settle
        // before it is grabbed.
        WaitFor([] { return false; }, 600);
        window_->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name));
    }

    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
    pages::CMousePadDevicePageUI* page_ = nullptr;
};

TEST_F(PadPage, TheLedsFollowTheFramesThatReachThePad) {
    ASSERT_EQ(page_->LightButtons().size(), 15u);
    for (auto* led : page_->LightButtons()) {
        ASSERT_NE(led, nullptr);
        EXPECT_TRUE(led->isVisible());
    }
    // The default profile's wave runs: the LEDs change colour.
    auto* first = page_->LightButtons()[1];
    // The colour of LED 1 is kept so that the default profile's wave can be seen changing it.
    const QColor before = first->ShownColor();
    EXPECT_TRUE(WaitFor([&] { return first->ShownColor() != before; }));
    Screenshot("mousepad-page.png");

    // A static colour in the profile reaches the pad and the picture.
    LightSetting light = Pad()->Profile().GetLightInfo();
    // The effect is static blue (0, 0, 255) at brightness 4, written to the profile and then
    // applied to the pad.
    light.effect = devices::kPadStatic;
    light.brightness = 4;
    light.red = 0;
    light.green = 0;
    light.blue = 255;
    Pad()->Profile().SetLightInfo(light);
    ASSERT_EQ(Pad()->ApplyLightSettings(), devices::DeviceResult::kOk);
    sim::SimFirmware& firmware = *simulator_->Firmware(SimDevice::kPad);
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<uint8_t> frame = firmware.LastLightFrame();
        // A frame of 45 bytes holds three for each of the 15 LEDs; byte 0 must be 0, and bytes 2
        // and 44, the third byte of the first and last LED, must be 254.
        return frame.size() >= 45 && frame[2] == 254 && frame[44] == 254 && frame[0] == 0;
    }));
    EXPECT_TRUE(WaitFor([&] {
        // Every LED button's colour word must match pure blue, not only the first one.
        for (auto* led : page_->LightButtons())
            if (led->GetColor() != controls::CDeviceKeyButtonUI::MakeColorWord(0, 0, 255)) return false;
        return true;
    }));
}

TEST_F(PadPage, ThePhoneOnThePadShowsAfterThePadAsksToBeRead) {
    // Phone type 2 should show as the samsung text, but only once the resync makes the pad ask to
    // be read.
    simulator_->Firmware(SimDevice::kPad)->SetPhoneType(2);
    simulator_->RequestResync(SimDevice::kPad);
    auto shows = [&](const char* text) {
        // Any widget named device_phone_type whose phonetext property matches counts as a match.
        for (QWidget* w : window_->findChildren<QWidget*>(QStringLiteral("device_phone_type")))
            if (w->property("phonetext").toString() == QLatin1String(text)) return true;
        return false;
    };
    EXPECT_TRUE(WaitFor([&] { return shows("Phone_type_samsung"); }));
    // Type 0 with a second resync brings the indicator back to the no-device text.
    simulator_->Firmware(SimDevice::kPad)->SetPhoneType(0);
    simulator_->RequestResync(SimDevice::kPad);
    EXPECT_TRUE(WaitFor([&] { return shows("Phone_type_no_device"); }));
}

}  // namespace
}  // namespace nx
