// The device pages in the main window with the simulated mouse behind them:
// the page objects of the entry rows, the DPI, polling and pointer handlers
// down to what the mouse's memory holds, and the picture following the
// lighting while frames reach the mouse.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/ShellTestSetup.h"
#include "tests/support/DeviceWritesWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/ControlRegistration.h"
#include "app/DeviceList.h"
#include "app/DeviceOptionUI.h"
#include "app/DevicePages.h"
#include "app/LanguageStore.h"
#include "app/MainWnd.h"
#include "app/MpDevicePowerUI.h"
#include "panels/performance/PerformanceControllers.h"
#include "app/WindowMessages.h"
#include "controls/DeviceKeyButton.h"
#include "devices/DeviceSession.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/ui/MouseDevicePageUI.h"
#include "devices/ui/PageTexts.h"
#include "link/CommandReport.h"
#include "link/DeviceLink.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "update/UpdateService.h"

namespace nx {
namespace {

using sim::SimArea;
using sim::SimDevice;
using sim::SimLink;

using test::WaitFor;

class PagesInWindow : public ::testing::Test {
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
        test::PlugOnly(*simulator_, {{sim::SimDevice::kMouse, sim::SimLink::kCable}});
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(WaitFor([this] { return Mouse() && Mouse()->GetDeviceInfo().keySlots != 0; }))
            << "the mouse never connected";
        page_ = qobject_cast<pages::CMouseDevicePageUI*>(FindDevicePage(*window_, Mouse()));
        ASSERT_NE(page_, nullptr);
    }

    void TearDown() override {
        window_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
    }

    devices::CNadrelMouseDevice* Mouse() {
        return dynamic_cast<devices::CNadrelMouseDevice*>(CurrentDevice(*window_));
    }
    template <typename T = QWidget>
    T* Control(const QString& name) {
        return page_->FindControl<T>(name);
    }
    static QString Stage(const char* prefix, int i) { return QString::fromLatin1(prefix) + QString::number(i); }
    std::vector<uint8_t> Settings(size_t offset, size_t length) {
        std::vector<uint8_t> bytes(length);
        EXPECT_TRUE(test::WaitForDeviceWrites(*window_));
        EXPECT_TRUE(simulator_->Firmware(SimDevice::kMouse)->ReadArea(SimArea::kSettings, offset, bytes.data(), length));
        return bytes;
    }
    // The focus leaves a field, as a click elsewhere takes it.
    static void Leave(QWidget* edit) {
        ASSERT_NE(edit, nullptr);
        QFocusEvent left(QEvent::FocusOut);
        QApplication::sendEvent(edit, &left);
    }
    // Saves the window with a function tab chosen when NXRB31_SCREENSHOT_DIR names a folder.
    void Screenshot(const char* name, const char* tab, int view = 0) {
        const QByteArray folder = qgetenv("NXRB31_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        ui::Selected(Control(QString::fromLatin1(tab)), true);
        ui::Selected(Control(QStringLiteral("mouse_device_seting_option_") + QString::number(view)), true);
        WaitFor([] { return false; }, 600);
        window_->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name));
    }

    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
    pages::CMouseDevicePageUI* page_ = nullptr;
};

TEST_F(PagesInWindow, EveryEntryRowHasOneObjectAndPage) {
    const DeviceObject mouse = GetDeviceObject(*window_, 0);
    EXPECT_EQ(mouse.device, Mouse());
    EXPECT_EQ(mouse.page, page_);
    EXPECT_EQ(GetDeviceObject(*window_, 0).page, mouse.page);  // built once
    auto* pages = window_->PaintManager().FindControl<QStackedWidget>(QStringLiteral("device_switch"));
    ASSERT_NE(pages, nullptr);
    EXPECT_GE(pages->indexOf(mouse.page), 0);
    for (size_t row : {1u, 2u, 3u}) {
        const DeviceObject object = GetDeviceObject(*window_, row);
        ASSERT_NE(object.device, nullptr) << row;
        EXPECT_EQ(dynamic_cast<devices::CNadrelMouseDevice*>(object.device), nullptr) << row;
        EXPECT_EQ(object.device->GetDeviceRow(), int(row));
        EXPECT_GE(pages->indexOf(object.page), 0);
        ShowDevicePage(*window_, row);
        EXPECT_EQ(pages->currentWidget(), object.page);
    }
    const DeviceObject none = GetDeviceObject(*window_, 4);
    EXPECT_EQ(none.device, nullptr);
    EXPECT_EQ(none.page, nullptr);
}

TEST_F(PagesInWindow, StageChangesReachTheMouseMemory) {
    constexpr size_t kStage = 14, kStageSize = 9, kCurrent = 12, kPolling = 11;
    // Slider of stage 1 released at step 20.
    auto* slider = Control<QSlider>(Stage("DPI_slider_", 1));
    ASSERT_NE(slider, nullptr);
    slider->setValue(20);  // a release: the slider reports "valuechanged"
    EXPECT_EQ(ui::GetText(Control(Stage("DPI_edit_", 1))), QStringLiteral("2100"));
    EXPECT_EQ(Settings(kStage + kStageSize + 2, 2), (std::vector<uint8_t>{20, 0}));

    // A DPI typed into stage 3's edit.
    auto* edit = Control<QLineEdit>(Stage("DPI_edit_", 3));
    edit->setText(QStringLiteral("5400"));
    Leave(edit);
    EXPECT_EQ(page_->GetStageSliderStep(3), 50);
    EXPECT_EQ(Settings(kStage + 3 * kStageSize + 2, 2), (std::vector<uint8_t>{50, 0}));

    // Stage 2 made the active one; the mark of the old one reports too.
    ui::Selected(Control(Stage("DPI_select_check_", 2)), true);
    EXPECT_EQ(Settings(kCurrent, 1), std::vector<uint8_t>{2});
    EXPECT_TRUE(Control(Stage("DPI_enable_check_", 2))->isHidden());
    EXPECT_EQ(Mouse()->Profile().GetActiveStage(), 2);

    // Stage 4 switched off.
    ui::Selected(Control(Stage("DPI_enable_check_", 4)), false);
    EXPECT_EQ(Settings(kStage + 4 * kStageSize, 1), std::vector<uint8_t>{0});
    EXPECT_TRUE(Control(Stage("DPI_layout_", 4))->isHidden());

    // Polling rate 1.
    ui::Selected(Control(QStringLiteral("polling_rate_option_1")), true);
    EXPECT_EQ(Settings(kPolling, 1), std::vector<uint8_t>{1});
    EXPECT_EQ(MouseSystemSettings::FromWords(Mouse()->GetSystemWords()).reportRate, 1);
}

// A DPI typed into a stage's field and Return: the mouse gets it at once,
// X and Y alike while the stage does not keep them apart; the field shows
// the DPI stored, and the status line says when the mouse's scale rounded
// what was typed. Leaving the field afterwards writes nothing more.
TEST_F(PagesInWindow, ADpiTypedWithReturnIsWrittenToXAndYAndShownAsStored) {
    constexpr size_t kStage = 14, kStageSize = 9;
    QWidget* status = window_->PaintManager().FindControl(QStringLiteral("status_text"));
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(Mouse()->GetDpiStages().at(1).separateXY, 0);
    ASSERT_EQ(Mouse()->GetDpiStages().at(2).separateXY, 0);
    struct Case {
        int stage;
        const char* typed;
        const char* shown;
        uint8_t step;
        bool said;  // the status line tells of the rounding
    };
    const Case cases[] = {
        {1, "5000", "4900", 48, true},   // above the knee the scale climbs 200 a step
        {2, "2100", "2100", 20, false},  // on the scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* edit = Control<QLineEdit>(Stage("DPI_edit_", c.stage));
        ASSERT_NE(edit, nullptr);
        const QString before = ui::GetText(status);
        edit->setFocus();
        edit->setText(QLatin1String(c.typed));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        // X (bytes 2, 3) and Y (bytes 4, 5) of the stage.
        EXPECT_EQ(Settings(kStage + size_t(c.stage) * kStageSize + 2, 4), (std::vector<uint8_t>{c.step, 0, c.step, 0}));
        EXPECT_EQ(edit->text(), QLatin1String(c.shown));
        EXPECT_EQ(Mouse()->GetDpiStages().at(size_t(c.stage)).dpiY, c.step);
        if (c.said) {
            EXPECT_TRUE(ui::GetText(status).contains(QLatin1String(c.typed))) << ui::GetText(status).toStdString();
            EXPECT_TRUE(ui::GetText(status).contains(QLatin1String(c.shown))) << ui::GetText(status).toStdString();
        } else {
            EXPECT_EQ(ui::GetText(status), before);
        }
        const uint32_t writes = simulator_->Firmware(SimDevice::kMouse)->CommandCount(link::CMD_WRITE_SETTINGS);
        Leave(edit);
        ASSERT_TRUE(test::WaitForDeviceWrites(*window_));
        EXPECT_EQ(simulator_->Firmware(SimDevice::kMouse)->CommandCount(link::CMD_WRITE_SETTINGS), writes);
    }
    // The slider moves X and Y together too.
    auto* slider = Control<QSlider>(Stage("DPI_slider_", 3));
    ASSERT_NE(slider, nullptr);
    slider->setValue(30);
    EXPECT_EQ(Settings(kStage + 3 * kStageSize + 2, 4), (std::vector<uint8_t>{30, 0, 30, 0}));
}

TEST_F(PagesInWindow, AStageBeyondAShortListGrowsIt) {
    Mouse()->SetDpiStages({DpiStage{1, 0, 4, 4, 255, 0, 0}, DpiStage{1, 0, 8, 8, 0, 255, 0}});
    Mouse()->RefreshPanels();
    EXPECT_FALSE(page_->IsStageEnabled(4));
    ui::Selected(Control(Stage("DPI_enable_check_", 4)), true);
    const std::vector<DpiStage> stages = Mouse()->GetDpiStages();
    ASSERT_EQ(stages.size(), 5u);
    EXPECT_EQ(stages[4].active, 1);
    EXPECT_EQ(stages[2].active, 0);  // the stages between come in empty
    EXPECT_EQ(Settings(14 + 4 * 9, 1), std::vector<uint8_t>{1});
}

TEST_F(PagesInWindow, DraggingShowsTheDpiWithoutWriting) {
    const std::vector<uint8_t> before = Settings(0, 66);
    emit Control<QSlider>(Stage("DPI_slider_", 0))->sliderMoved(9);
    EXPECT_EQ(ui::GetText(Control(Stage("DPI_edit_", 0))), QStringLiteral("1000"));
    EXPECT_EQ(Settings(0, 66), before);
}

TEST_F(PagesInWindow, PointerValuesGoToTheProfileOnly) {
    const std::vector<uint8_t> before = Settings(0, 66);
    ui::SetValue(Control(QStringLiteral("pointer_speed_slider")), 14);
    ui::Selected(Control(QStringLiteral("pointer_precision_check")), true);
    ui::SetValue(Control(QStringLiteral("double_click_slider")), 650);
    ui::SetValue(Control(QStringLiteral("scroll_speed_slider")), 7);
    ui::Selected(Control(QStringLiteral("scrolls_page_check")), true);
    const MouseSystemSettings s = MouseSystemSettings::FromWords(Mouse()->GetSystemWords());
    EXPECT_EQ(s.mouseSpeed, 14);
    EXPECT_EQ(s.pointerPrecision, 1);
    EXPECT_EQ(s.doubleClickTime, 650);
    EXPECT_EQ(s.wheelScrollLines, 7);
    EXPECT_EQ(s.scrollPage, 1);
    EXPECT_FALSE(Control(QStringLiteral("scroll_speed_slider"))->isEnabled());
    EXPECT_EQ(Settings(0, 66), before);
}

TEST_F(PagesInWindow, AWriteTheMouseRefusesIsSaidOnTheStatusLine) {
    QWidget* status = window_->PaintManager().FindControl(QStringLiteral("status_text"));
    ASSERT_NE(status, nullptr);
    const QString before = ui::GetText(status);
    simulator_->InjectFault(SimDevice::kMouse, SimLink::kCable,
                            {sim::SimFaultKind::kStatusFF, link::CMD_WRITE_SETTINGS, 0, 1, 0});
    // A rate other than the profile's, so that the option really changes.
    const int rate = (MouseSystemSettings::FromWords(Mouse()->GetSystemWords()).reportRate + 1) % 5;
    ui::Selected(Control(QStringLiteral("polling_rate_option_") + QString::number(rate)), true);
    ASSERT_TRUE(test::WaitForDeviceWrites(*window_));
    EXPECT_NE(ui::GetText(status), before);
    EXPECT_EQ(status->property("textid").toString(), QStringLiteral("device_result_refused_text"));
    EXPECT_FALSE(simulator_->Firmware(SimDevice::kMouse)->InConfig());
    // The profile keeps the choice for the next write.
    EXPECT_EQ(MouseSystemSettings::FromWords(Mouse()->GetSystemWords()).reportRate, rate);
}

// A device that goes away says so on the status line, by its name, and
// the list moves on to a device that is still there: the keyboard's entry
// and page, the only entry shown and selected. A cable that goes while the
// receiver stays moves the mouse and says nothing.
TEST_F(PagesInWindow, ADeviceThatGoesAwayIsSaidOnTheStatusLine) {
    QWidget* status = window_->PaintManager().FindControl(QStringLiteral("status_text"));
    ASSERT_NE(status, nullptr);
    DeviceList& list = DeviceList::Of(*window_);
    auto entryOf = [&](uint16_t kind) -> DeviceEntry* {
        for (DeviceEntry& e : list.Entries())
            if (e.kind == kind) return &e;
        return nullptr;
    };
    DeviceEntry* mouse = entryOf(2);
    DeviceEntry* keyboard = entryOf(1);
    ASSERT_TRUE(mouse && keyboard);
    simulator_->SetPlugged(SimDevice::kKeyboard, SimLink::kCable, true);
    ASSERT_TRUE(WaitFor([&] {
        return keyboard->entry->IsVisibleFlag() && keyboard->session->GetState() == devices::DeviceSession::State::kConnected;
    }));
    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kReceiver, true);
    ASSERT_TRUE(WaitFor([&] { return mouse->link && mouse->link->OnReceiverLink() == false; }));
    ASSERT_EQ(CurrentDevice(*window_), mouse->device);
    const QString connected = ui::CResourceManager::GetInstance().GetText(QStringLiteral("status_connected_text"));

    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kCable, false);
    ASSERT_TRUE(WaitFor([&] { return mouse->link->OnReceiverLink(); }));
    test::WaitFor([] { return false; }, 200);
    EXPECT_TRUE(mouse->entry->IsVisibleFlag());
    EXPECT_EQ(ui::GetText(status), connected);

    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kReceiver, false);
    ASSERT_TRUE(WaitFor([&] { return !mouse->entry->IsVisibleFlag(); }));
    // "Mouse disconnected" in English.
    const ui::CResourceManager& texts = ui::CResourceManager::GetInstance();
    QString gone = texts.GetText(QStringLiteral("status_device_disconnected_text"));
    gone.replace(QStringLiteral("%s"), texts.GetText(QStringLiteral("ms_device_name_text")));
    EXPECT_EQ(ui::GetText(status), gone);
    EXPECT_TRUE(ui::GetText(status).contains(texts.GetText(QStringLiteral("ms_device_name_text"))));
    EXPECT_EQ(CurrentDevice(*window_), keyboard->device);
    EXPECT_EQ(list.Entry(list.SelectedIndex()), keyboard);
    EXPECT_TRUE(keyboard->entry->IsSelected());
    EXPECT_FALSE(mouse->entry->IsSelected());
    EXPECT_EQ(CountVisibleEntries(*window_), 1);
    EXPECT_EQ(FindDevicePage(*window_, CurrentDevice(*window_)), keyboard->page);

    // Back again: the status line says the devices are connected.
    simulator_->SetPlugged(SimDevice::kMouse, SimLink::kCable, true);
    ASSERT_TRUE(WaitFor([&] { return mouse->entry->IsVisibleFlag(); }));
    EXPECT_EQ(ui::GetText(status), connected);
}

// The mouse's battery as the window shows it, polled as the session's
// power timer does: the device's low-battery flag (15 % or less) turns the
// header's icon and bar and the page's badge to the low state together and
// is said once on the status line; charging shows in both places, and a
// battery charged again above the flag brings the normal state back.
TEST_F(PagesInWindow, ALowBatteryShowsInBothPlacesAndIsSaidOnce) {
    QWidget* status = window_->PaintManager().FindControl(QStringLiteral("status_text"));
    ASSERT_NE(status, nullptr);
    DeviceEntry* entry = nullptr;
    for (DeviceEntry& e : DeviceList::Of(*window_).Entries())
        if (e.device == Mouse()) entry = &e;
    ASSERT_NE(entry, nullptr);
    QLabel* icon = entry->power->findChild<QLabel*>(QStringLiteral("device_power_status"));
    QWidget* bar = entry->power->findChild<QWidget*>(QStringLiteral("device_Power_progress"));
    ASSERT_TRUE(icon && bar);
    const ui::CResourceManager& texts = ui::CResourceManager::GetInstance();
    QString warning = texts.GetText(QStringLiteral("status_battery_low_text"));
    warning.replace(QStringLiteral("%s"), texts.GetText(QStringLiteral("ms_device_name_text")));
    int said = 0;
    auto poll = [&](uint8_t percent, sim::ChargeState charge) {
        simulator_->SetBattery(SimDevice::kMouse, percent, charge);
        entry->session->QueryPowerStatus();
        const bool charging = charge == sim::ChargeState::kCharging;
        EXPECT_TRUE(WaitFor([&] { return page_->ShownBattery() == percent && page_->ShownCharging() == charging; }));
        if (ui::GetText(status) == QString(warning).replace(QStringLiteral("%d"), QString::number(percent))) ++said;
        ui::SetText(status, QString());
    };
    struct Case {
        uint8_t percent;
        sim::ChargeState charge;
        bool low;
        const char* image;
        int said;  // status-line warnings so far
    };
    const Case cases[] = {
        {40, sim::ChargeState::kOnBattery, false, "power/power.png", 0},
        {10, sim::ChargeState::kOnBattery, true, "power/power_low.png", 1},
        {9, sim::ChargeState::kOnBattery, true, "power/power_low.png", 1},  // still low: not said again
        {9, sim::ChargeState::kCharging, false, "power/powering.png", 1},
        {30, sim::ChargeState::kOnBattery, false, "power/power.png", 1},
        {12, sim::ChargeState::kOnBattery, true, "power/power_low.png", 2},  // raised again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + (c.charge == sim::ChargeState::kCharging ? " charging" : ""));
        poll(c.percent, c.charge);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(page_->ShownLow(), c.low);
        EXPECT_EQ(bar->property("low").toBool(), c.low);
        EXPECT_TRUE(ui::IsVisible(icon));
        EXPECT_TRUE(icon->property("bkimage").toString().contains(QLatin1String(c.image)))
            << icon->property("bkimage").toString().toStdString();
        EXPECT_EQ(page_->ShownCharging(), c.charge == sim::ChargeState::kCharging);
    }
}

TEST_F(PagesInWindow, FunctionTabsAndViewsFollowTheirOptions) {
    auto* functions = Control<QStackedWidget>(QStringLiteral("device_function_switch"));
    ui::Selected(Control(QStringLiteral("system_Op_tab")), true);
    EXPECT_EQ(functions->currentWidget()->objectName(), QStringLiteral("mouse_performance_page"));
    EXPECT_EQ(Mouse()->GetFunctionSwitch(), 4);
    ui::Selected(Control(QStringLiteral("cursor_Op_tab")), true);
    EXPECT_EQ(functions->currentWidget()->objectName(), QStringLiteral("mouse_pointer_page"));
    ui::Selected(Control(QStringLiteral("mouse_device_seting_option_1")), true);
    EXPECT_EQ(ui::GetCurSel(Control(QStringLiteral("mouse_device_seting_layout"))), 1);
}

TEST_F(PagesInWindow, ThePictureFollowsTheLightingWhileFramesReachTheMouse) {
    sim::SimFirmware& firmware = *simulator_->Firmware(SimDevice::kMouse);
    const uint64_t frames = firmware.LightFrameCount();
    // The profile's wave: the LEDs' colours change from frame to frame.
    std::vector<QColor> first;
    for (auto* led : page_->LightButtons()) first.push_back(led->ShownColor());
    EXPECT_TRUE(WaitFor([&] {
        for (size_t i = 0; i < first.size(); ++i)
            if (page_->LightButtons()[i]->ShownColor() != first[i]) return true;
        return false;
    }));
    EXPECT_TRUE(WaitFor([&] { return firmware.LightFrameCount() > frames + 20; }));
    // What the picture shows is what the last frame carried (within a frame).
    Screenshot("mouse-lighting-page.png", "deng_Op_tab");
    Screenshot("mouse-dpi-page.png", "system_Op_tab");
    Screenshot("mouse-buttons-page.png", "key_Op_tab");
    Screenshot("mouse-macros-page.png", "macro_Op_tab", 1);
    Screenshot("mouse-pointer-page.png", "cursor_Op_tab");
}

// Light frames go out on the device's streaming thread, never on the UI
// thread; the lighting hand-over (and suspend, which uses it) stops them and
// giving the lighting back starts them again at once.
TEST_F(PagesInWindow, FramesStreamOffTheUiThreadAndStopWhileTheLightingIsHandedOver) {
    sim::SimFirmware& firmware = *simulator_->Firmware(SimDevice::kMouse);
    link::DeviceLink* mouseLink = nullptr;
    for (const DeviceEntry& d : DeviceList::Of(*window_).Entries())
        if (d.device == Mouse()) mouseLink = d.link;
    ASSERT_NE(mouseLink, nullptr);
    const uint64_t before = firmware.LightFrameCount();
    ASSERT_TRUE(WaitFor([&] { return firmware.LightFrameCount() > before + 10; }));
    const std::thread::id sender = mouseLink->CommandChannel().LastLightFrameThread();
    EXPECT_NE(sender, std::thread::id());
    EXPECT_NE(sender, std::this_thread::get_id());

    GiveHostLighting(*window_, 0);
    const uint64_t handedOver = firmware.LightFrameCount();
    WaitFor([] { return false; }, 250);
    const uint64_t stopped = firmware.LightFrameCount();
    EXPECT_LE(stopped, handedOver + 1);  // the frame under way, if any

    GiveHostLighting(*window_, 1);
    EXPECT_TRUE(WaitFor([&] { return firmware.LightFrameCount() > stopped + 5; }));
}

// What every button does, as its tooltip and as a row of the key list.
TEST_F(PagesInWindow, KeyTextsFollowTheKeyList) {
    auto tr = [this](const char* key) { return pages::TranslateOnPage(page_, QString::fromLatin1(key)); };
    page_->RefreshKeyInfo();
    // Button 2 is the wheel button and does what it is named after.
    EXPECT_EQ(page_->KeyToolTipTitle(2), tr("mouse_key_middle"));
    EXPECT_EQ(page_->KeyToolTipText(2), tr("mouse_key_middle"));
    const QString before = page_->KeyToolTipText(3);

    std::vector<KeyAssignment> keys = Mouse()->GetKeyList();
    ASSERT_EQ(keys.size(), size_t(11));
    keys[0].current = KeyAction::FromPacked(0, 0x200104);  // LCtrl + A
    keys[3].current = KeyAction::FromPacked(3, 0x700500);  // a macro the library does not hold
    keys[5].current = KeyAction::FromPacked(5, 0x550000);  // a type without a name
    Mouse()->SetKeyList(keys);
    page_->RefreshKeyInfo();
    EXPECT_EQ(page_->KeyToolTipText(0), tr("keyboard_key_LCtrl") + QLatin1Char('+') + tr("keyboard_key_A"));
    EXPECT_EQ(page_->KeyToolTipText(3), before);  // no text: the tooltip stays
    EXPECT_EQ(page_->KeyToolTipText(5), QString::fromUtf8("\xE5\x85\xB3\xE9\x97\xAD"));
    // The rows are made again up to the last key with a text; the macro
    // key's row is an empty hidden one.
    const auto& rows = page_->KeyInfoRows();
    ASSERT_EQ(rows.size(), size_t(11));
    EXPECT_TRUE(rows[3]->property("function").toString().isEmpty());
    EXPECT_FALSE(rows[3]->isVisibleTo(page_));
    EXPECT_EQ(rows[0]->property("function").toString(), page_->KeyToolTipText(0));
    // A row is no dead link: a click on it is a click on its key in the
    // picture (which opens the key's panel).
    int clicked = 0;
    QObject::connect(page_->KeyButtons()[0], &QAbstractButton::clicked, page_, [&clicked] { ++clicked; });
    auto* row = qobject_cast<QAbstractButton*>(rows[0]);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isEnabled());
    row->click();
    EXPECT_EQ(clicked, 1);
}

TEST(FreeDpiPair, EditValuesAreClamped) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"50", 200}, {"9000", 6500}, {"abc", 200}, {"", 200}, {" 1600 ", 1600}, {"6500", 6500}};
    for (const auto& c : cases) EXPECT_EQ(panels::ClampFreeDpi(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(SystemMouseSettings, TheDesktopChoosesTheProgram) {
    const struct {
        const char* desktops;
        QStringList command;
    } cases[] = {
        {"GNOME", {"gnome-control-center", "mouse"}},
        {"ubuntu:GNOME", {"gnome-control-center", "mouse"}},
        {"KDE", {"systemsettings", "kcm_mouse"}},
        {"xfce", {"xfce4-mouse-settings"}},
        {"", {}},
        {"Hyprland", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panels::SystemMouseSettingsCommand(QString::fromLatin1(c.desktops)), c.command) << c.desktops;
}

}  // namespace
}  // namespace nx
