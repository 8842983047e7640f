// A kind the program does not have, added the way a new kind is (its rows
// over the program's tables, its classes the pad's), in the main window with
// its simulated device behind its own product: it gets its list entry and
// its page, its lighting reaches the device, and its entry goes when it is
// unplugged.
#include <gtest/gtest.h>

#include "tests/support/ShellTestSetup.h"

#include <QApplication>
#include <memory>

#include "app/DeviceList.h"
#include "app/DeviceOptionUI.h"
#include "app/DevicePages.h"
#include "app/MainWnd.h"
#include "devices/NadrelMousePadDevice.h"
#include "devices/ui/MousePadDevicePageUI.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/AddedKind.h"
#include "tests/support/WindowTestSetup.h"

namespace nx {
namespace {

using test::WaitFor;

class AddedKindInWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::PrepareWindowTests(); }

    void SetUp() override {
        g_systemAwake = true;
        simulator_ = sim::InstallSimulator({{}, true, {test::AddedSimModel()}});
        test::PlugOnly(*simulator_, {{test::kAddedSimDevice, sim::SimLink::kCable}});
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override {
        window_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
    }

    const DeviceEntry* Entry() {
        for (const DeviceEntry& e : DeviceList::Of(*window_).Entries())
            if (e.kind == test::kAddedKind) return &e;
        return nullptr;
    }
    bool Shown() {
        const DeviceEntry* e = Entry();
        return e && e->entry->IsVisibleFlag();
    }
    sim::SimFirmware& Firmware() { return *simulator_->Firmware(test::kAddedSimDevice); }

    // In force before the simulator and the window are made, and until after.
    ScopedKindTables tables_{test::TablesWithAddedKind()};
    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
};

TEST_F(AddedKindInWindow, ItsEntryPageAndLightingWorkAsForTheKindsThereAre) {
    ASSERT_TRUE(WaitFor([&] { return Shown() && Firmware().LightFrameCount() > 5; }))
        << "the added kind never connected";
    const DeviceEntry* e = Entry();
    EXPECT_EQ(e->entryRow, kDeviceModels.size());
    EXPECT_STREQ(e->model->modelName, "MousePad2");
    auto* pad = dynamic_cast<devices::CNadrelMousePadDevice*>(e->device);
    ASSERT_NE(pad, nullptr);
    auto* page = qobject_cast<pages::CMousePadDevicePageUI*>(FindDevicePage(*window_, pad));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->LightButtons().size(), 15u);
    // The device was read through its own product.
    EXPECT_GT(Firmware().CommandCount(link::CMD_READ_DEVICE_INFO), 0u);

    // A static colour reaches the device.
    LightSetting light = pad->Profile().GetLightInfo();
    light.effect = devices::kPadStatic;
    light.brightness = 4;
    light.red = 0;
    light.green = 0;
    light.blue = 255;
    pad->Profile().SetLightInfo(light);
    ASSERT_EQ(pad->ApplyLightSettings(), devices::DeviceResult::kOk);
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<uint8_t> frame = Firmware().LastLightFrame();
        return frame.size() >= 45 && frame[2] == 254 && frame[44] == 254 && frame[0] == 0;
    }));

    simulator_->SetPlugged(test::kAddedSimDevice, sim::SimLink::kCable, false);
    EXPECT_TRUE(WaitFor([&] { return !Shown(); }));
}

}  // namespace
}  // namespace nx
