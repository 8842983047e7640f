// The keyboard page in the main window with the simulated keyboard behind
// it: one key button per key of the picture, lit by the live frame; the
// function tabs; the system settings and the key texts from the model.
#include <gtest/gtest.h>

#include "tests/support/ShellTestSetup.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <set>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/LanguageStore.h"
#include "app/MainWnd.h"
#include "controls/SelectPanel.h"
#include "devices/KeyTexts.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/ui/KeyboardDevicePageUI.h"
#include "devices/ui/KeyboardPicture.h"
#include "link/DeviceLink.h"
#include "profiles/DataFolders.h"
#include "protocol/PowerStatusLayout.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/Controls.h"
#include "ui/ResourceManager.h"
#include "update/UpdateService.h"

namespace nx {
namespace {

using sim::SimDevice;
using sim::SimLink;

using test::WaitFor;

class KeyboardPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::PrepareWindowTests();
        // Screenshots for docs/ show the English texts: the windows start in English.
        if (!qgetenv("NXRB31_SCREENSHOT_DIR").isEmpty())
            static_cast<void>(language::SaveLanguageId(update::SettingsFilePath(), 1033));
    }

    void SetUp() override {
        g_systemAwake = true;
        simulator_ = sim::InstallSimulator({{}, true});
        test::PlugOnly(*simulator_, {{sim::SimDevice::kKeyboard, sim::SimLink::kCable}});
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(WaitFor([this] { return Keyboard() && Keyboard()->GetDeviceInfo().keySlots != 0; }))
            << "the keyboard never connected";
        page_ = qobject_cast<pages::CKeyboardDevicePageUI*>(FindDevicePage(*window_, Keyboard()));
        ASSERT_NE(page_, nullptr);
    }

    void TearDown() override {
        window_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
    }

    devices::CNadrelKeyboardDevice* Keyboard() {
        return dynamic_cast<devices::CNadrelKeyboardDevice*>(CurrentDevice(*window_));
    }
    void Screenshot(const char* name, const char* tab) {
        const QByteArray folder = qgetenv("NXRB31_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        ui::Selected(page_->FindControl(QString::fromLatin1(tab)), true);
        WaitFor([] { return false; }, 600);
        window_->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name));
    }

    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
    pages::CKeyboardDevicePageUI* page_ = nullptr;
};

TEST_F(KeyboardPage, EveryPlacedKeyHasOneButtonLitByItsLed) {
    std::set<int> placed;
    for (const pages::KeyboardKeyPlace& place : pages::KeyboardKeyPlaces()) {
        placed.insert(place.key);
        auto* button = page_->KeyButton(place.key);
        ASSERT_NE(button, nullptr) << int(place.key);
        EXPECT_EQ(page_->LightButtons()[place.key], button) << int(place.key);
        EXPECT_TRUE(button->isVisible()) << int(place.key);
    }
    // The keys inside the picture, none on top of another (as placed, and as
    // scaled to the panel within the pixel the scaling rounds to).
    const QRect panel = page_->SelectPanel()->rect();
    const QRect picture(QPoint(0, 0), pages::KeyboardPictureSize());
    std::vector<std::pair<QRect, QRect>> rects;
    for (const pages::KeyboardKeyPlace& place : pages::KeyboardKeyPlaces()) {
        const QRect laid = pages::KeyboardKeyRect(place);
        const QRect shown = page_->KeyButton(place.key)->geometry();
        EXPECT_TRUE(picture.contains(laid)) << int(place.key);
        EXPECT_TRUE(panel.contains(shown)) << int(place.key);
        for (const auto& [otherLaid, otherShown] : rects) {
            EXPECT_FALSE(otherLaid.intersects(laid)) << int(place.key);
            EXPECT_FALSE(otherShown.intersects(shown.adjusted(1, 1, -1, -1))) << int(place.key);
        }
        rects.emplace_back(laid, shown);
    }
    // Every key the simulated keyboard has a slot for, except the regional
    // ones and the empty places, is on the picture.
    const devices::KeyboardKeyMap keySlots = Keyboard()->GetKeyIndexMap();
    const std::set<int> regional = {18, 19, 20, 62, 79, 80, 81, 82, 83, 100, 101, 102, 103, 104};
    for (int k = 0; k < int(devices::kKeyboardCodedKeys); ++k)
        if (keySlots[size_t(k)] != devices::kKeyboardNone && !regional.count(k)) EXPECT_TRUE(placed.count(k)) << k;
}

TEST_F(KeyboardPage, ThePictureFollowsTheEffectWhileFramesReachTheKeyboard) {
    sim::SimFirmware& firmware = *simulator_->Firmware(SimDevice::kKeyboard);
    const uint64_t frames = firmware.LightFrameCount();
    auto* esc = page_->KeyButton(0);
    auto* space = page_->KeyButton(108);
    ASSERT_TRUE(esc && space);
    const QColor escFirst = esc->ShownColor(), spaceFirst = space->ShownColor();
    // The simulated keyboard starts on the wave: the keys change colour.
    EXPECT_TRUE(WaitFor([&] { return esc->ShownColor() != escFirst && space->ShownColor() != spaceFirst; }));
    EXPECT_TRUE(WaitFor([&] { return firmware.LightFrameCount() > frames + 10; }));
    ASSERT_NE(esc->GetColor(), 0u);
    Screenshot("keyboard-lighting-page.png", "deng_Op_tab");
    Screenshot("keyboard-settings-page.png", "system_Op_tab");
    // The same at 150 %.
    window_->Scale(144);
    window_->resize(1500, 960);
    Screenshot("keyboard-lighting-page-150.png", "deng_Op_tab");
}

// At the window's own size the lighting tab shows its whole panel, colour
// picker included: nothing to scroll under the keyboard's picture.
TEST_F(KeyboardPage, TheLightingPanelFitsItsTabAtTheWindowsSize) {
    window_->show();
    window_->resize(1000, 640);
    ui::Selected(page_->FindControl(QStringLiteral("deng_Op_tab")), true);
    WaitFor([] { return false; }, 200);
    auto* scroll = page_->findChild<QAbstractScrollArea*>(QStringLiteral("light_control_scroll"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(scroll->isVisible());
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the panel's " << scroll->viewport()->height()
                                                         << " px show less than its content";
}

TEST_F(KeyboardPage, FunctionTabsShowTheirPagesAndTheFnKeyOnlyForLighting) {
    auto* fn = page_->KeyButton(pages::CKeyboardDevicePageUI::kLightingOnlyKey);
    ASSERT_NE(fn, nullptr);
    const struct {
        int page;
        int function;
        bool fnEnabled;
    } cases[] = {{2, 0, false}, {1, 0, true}, {3, 1, true}, {2, 0, false}, {4, 3, false}};
    for (const auto& c : cases) {
        page_->ShowFunctionSwitch(c.page);
        EXPECT_EQ(ui::GetCurSel(page_->FindControl(QStringLiteral("device_function_switch"))), c.function) << c.page;
        EXPECT_EQ(fn->isEnabled(), c.fnEnabled) << c.page;
    }
    EXPECT_EQ(ui::GetCurSel(page_->FindControl(QStringLiteral("device_key_function_switch"))), 1);
}

TEST_F(KeyboardPage, SystemSettingsAndKeyTextsComeFromTheModel) {
    KeyboardSystemSettings sys;
    sys.winFlag = 1;
    sys.key6Flag = 1;
    sys.repeat = 20;
    sys.repeatDelay = 2;
    sys.pollingRate = 7;  // out of range: the first choice
    const SystemWords words = sys.ToWords();
    Keyboard()->SetSystemWords(words[0], words[1], words[2]);
    std::vector<KeyAssignment> keys = Keyboard()->GetKeyList();
    ASSERT_GT(keys.size(), size_t(108));
    keys[64].current = KeyAction::FromPacked(64, 0x30CD00);  // A plays and pauses
    Keyboard()->SetKeyList(keys);
    page_->RefreshPanels();
    EXPECT_TRUE(page_->GetWinLock());
    EXPECT_FALSE(page_->GetWFlag());
    EXPECT_TRUE(page_->GetSixKeyFlag());
    EXPECT_EQ(page_->GetRepeatRate(), 20);
    EXPECT_EQ(page_->SelectedRepeatDelay(), 2);
    EXPECT_EQ(page_->SelectedPollingRate(), 0);

    const QString keySet = page_->Translate(QStringLiteral("Key_Set"));
    // A key that does its own job: flag 1; one given a media function: flag 0.
    EXPECT_EQ(page_->KeyToolTipTitle(108), page_->Translate(QStringLiteral("keyboard_key_Space")));
    EXPECT_EQ(page_->KeyToolTipText(108), keySet + page_->Translate(QStringLiteral("keyboard_key_Space")));
    EXPECT_EQ(page_->KeyButton(108)->GetKeyFlag(), 1);
    EXPECT_EQ(page_->KeyToolTipText(64), keySet + page_->Translate(QStringLiteral("media_play")));
    EXPECT_EQ(page_->KeyButton(64)->GetKeyFlag(), 0);
    // The cap says what the key does now.
    EXPECT_EQ(page_->KeyButton(64)->Assignment(), page_->Translate(QStringLiteral("media_play")));
    EXPECT_TRUE(page_->KeyButton(64)->toolTip().contains(page_->Translate(QStringLiteral("keyboard_key_A"))));
}

TEST_F(KeyboardPage, ThePowerBadgeShowsOnTheReceiverLink) {
    QWidget* badge = page_->FindControl(QStringLiteral("device_page_power"));
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisibleTo(page_));  // on the cable: no status yet
    using P = protocol::PowerStatusLayout;
    uint8_t block[P::kSize] = {};
    P::Battery::Put(block, 64);
    P::Charge::Put(block, uint8_t(protocol::ChargeState::kCharging));
    P::Wireless::Put(block, 1);
    page_->ShowPowerStatus(block, sizeof block);
    EXPECT_TRUE(badge->isVisibleTo(page_));
    EXPECT_EQ(page_->ShownBattery(), 64);
    EXPECT_TRUE(page_->ShownCharging());
    EXPECT_TRUE(ui::GetText(page_->FindControl(QStringLiteral("device_link_text"))).contains(QStringLiteral("2.4")));
}

}  // namespace
}  // namespace nx
