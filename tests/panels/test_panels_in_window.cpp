// The key panel, the macro editor and the recoil panel in the main window
// with the simulated mouse: the window's routes from a click on the picture
// down to the mouse's key table, a macro recorded through the hook messages
// and assigned to a key down to the mouse's macro area.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>

#include "tests/support/ShellTestSetup.h"
#include "tests/support/DeviceWritesWait.h"

#include <QApplication>
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/KeyMacroControllers.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "link/CommandReport.h"
#include "panels/ShootControlUI.h"
#include "profiles/SequenceArea.h"
#include "app/WindowMessages.h"
#include "controls/DeviceKeyButton.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/ui/MouseDevicePageUI.h"
#include "link/DeviceLink.h"
#include "panels/DeviceHook.h"
#include "panels/HookKeys.h"
#include "panels/KeyPanels.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"
#include "platform/qt/MessageRegistry.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/Controls.h"

namespace nx {
namespace {

using sim::SimArea;
using sim::SimDevice;
using sim::SimLink;

using test::WaitFor;

class PanelsInWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::PrepareWindowTests();
    }
    void SetUp() override {
        g_systemAwake = true;
        simulator_ = sim::InstallSimulator({{}, true});
        test::PlugOnly(*simulator_, {{sim::SimDevice::kMouse, sim::SimLink::kCable}});
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(WaitFor([this] { return Mouse() && Mouse()->GetDeviceInfo().keySlots != 0; }));
        page_ = qobject_cast<pages::CMouseDevicePageUI*>(FindDevicePage(*window_, Mouse()));
        ASSERT_NE(page_, nullptr);
        keymacro::SetRecordingClock([this] { return now_; });
    }
    void TearDown() override {
        keymacro::SetRecordingClock(nullptr);
        window_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
    }
    devices::CNadrelMouseDevice* Mouse() { return dynamic_cast<devices::CNadrelMouseDevice*>(CurrentDevice(*window_)); }
    template <typename T = QWidget>
    T* Control(const char* name) {
        return page_->findChild<T*>(QLatin1String(name));
    }
    // What the user does to a panel that hears its own controls.
    static void ClickButton(QWidget* w) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        ASSERT_NE(button, nullptr);
        button->click();
    }
    void Click(const char* name) {
        auto* button = Control<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    void LeaveEdit(const char* name) {
        QWidget* edit = Control(name);
        ASSERT_NE(edit, nullptr) << name;
        QFocusEvent left(QEvent::FocusOut);
        QCoreApplication::sendEvent(edit, &left);
    }
    void Notify(const char* type, QWidget* sender, ui::WPARAM wParam = 0) {
        ASSERT_NE(sender, nullptr);
        ui::TNotifyUI msg;
        msg.sType = QString::fromLatin1(type);
        msg.pSender = sender;
        msg.senderName = sender->objectName();
        msg.wParam = wParam;
        window_->Notify(msg);
    }
    // The key's code in the mouse's table, once the writer sent what the
    // window queued.
    devices::KeyCode Slot(int key) {
        EXPECT_TRUE(test::WaitForDeviceWrites(Mouse()));
        const int slot = Mouse()->GetKeyIndexMap().at(key);
        uint8_t c[3] = {};
        EXPECT_TRUE(simulator_->Firmware(SimDevice::kMouse)->ReadArea(SimArea::kKeyTable, size_t(3 * slot), c, 3));
        return {c[0], c[1], c[2]};
    }
    // A key as the hook sees it while a recording runs.
    void HookKey(bool down, uint16_t evdev, uint32_t at) {
        now_ = at;
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, 0, Qt::NoModifier, evdev + 8u, 0, 0);
        QApplication::sendEvent(window_.get(), &e);
    }

    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
    pages::CMouseDevicePageUI* page_ = nullptr;
    uint32_t now_ = 1000;
};

TEST_F(PanelsInWindow, AClickedButtonTakesTheFunctionChosenInTheList) {
    ClickButton(page_->KeyButtons()[4]);
    panels::CKeySetControlUI* keys = panels::KeyPanelOf(page_);
    ASSERT_TRUE(keys);
    EXPECT_EQ(Mouse()->GetSelectedKey(), 4);
    EXPECT_TRUE(Control("keyset_layout")->isVisibleTo(keys));
    keys->SelectFunction(panels::kFunctionMedia);
    // The combo's selection reaches the window as "itemselect" and applies.
    Control<QComboBox>("keyset_media_combo")->setCurrentIndex(1);
    EXPECT_EQ(Slot(4), (devices::KeyCode{0x30, 0xCD, 0x00}));
    EXPECT_EQ(Mouse()->GetKeyList()[4].current.Packed(), 0x30CD00u);
    // Default puts the back button back.
    Click("key_butt_keydefalut");
    EXPECT_EQ(Slot(4), (devices::KeyCode{0x10, 0x08, 0x00}));
}

// On the macros tab, at the size the window takes, what a first macro
// needs is in sight without scrolling: the name field, New, Record and the
// row moves (they sat below a list taller than the tab).
TEST_F(PanelsInWindow, TheMacroEditorsButtonsAreInSightOnItsTab) {
    window_->show();
    Click("macro_Op_tab");
    QApplication::processEvents();
    auto* scroll = Control<QAbstractScrollArea>("macro_control_scroll");
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(scroll->isVisible());
    const QRect sight = scroll->viewport()->rect();
    for (const char* name : {"macro_edit_macroname", "macro_btn_name_add", "macro_btn_starredio", "macro_btn_uptop",
                             "macro_btn_delete"}) {
        QWidget* w = Control(name);
        ASSERT_NE(w, nullptr) << name;
        const QRect at(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(sight.contains(at)) << name << " at y " << at.y() << ".." << at.bottom() << " in a sight of "
                                        << sight.height();
    }
}

TEST_F(PanelsInWindow, ARecordedMacroOnAButtonReachesTheMousesMacroArea) {
    Click("macro_btn_name_add");
    panels::CMacroControlUI* macros = panels::MacroPanelOf(page_);
    ASSERT_EQ(macros->Library().Count(), 1u);
    Click("macro_btn_starredio");
    EXPECT_TRUE(keymacro::RecordingRuns(*window_));
    HookKey(true, 30, 1100);
    HookKey(false, 30, 1180);
    Click("macro_btn_stopredio");
    EXPECT_FALSE(keymacro::RecordingRuns(*window_));
    ASSERT_EQ(macros->Library().LoadMacro(0).size(), 2u);

    ClickButton(page_->KeyButtons()[3]);
    panels::CKeySetControlUI* keys = panels::KeyPanelOf(page_);
    // Macro chosen in the function list starts on the first macro and applies it.
    Control<QComboBox>("keyset_function_combo")->setCurrentIndex(keys->FindFunctionItem(panels::kFunctionMacro));
    EXPECT_EQ(Control<QComboBox>("keyset_macro_combo")->currentIndex(), 0);
    EXPECT_EQ(Slot(3), (devices::KeyCode{0x70, 0x00, 0x00}));
    // The macro area holds the one macro: A down (80 ms), A up.
    uint8_t area[16 + 6 + 8] = {};
    ASSERT_TRUE(simulator_->Firmware(SimDevice::kMouse)->ReadArea(SimArea::kMacros, 0, area, sizeof area));
    EXPECT_EQ(area[0], 0xAA);
    EXPECT_EQ(area[1], 0x55);
    EXPECT_EQ(area[4], 1);
    const uint8_t events[8] = {80, 0, 0x8A, 0x04, 0, 0, 0x0A, 0x04};
    EXPECT_EQ(std::vector<uint8_t>(area + 22, area + 30), std::vector<uint8_t>(events, events + 8));
}

// The mouse's own functions (DPI, gun key) through the window's list
// routes, down to the mouse's key table.
TEST_F(PanelsInWindow, DpiAndGunKeysReachTheMousesKeyTable) {
    panels::CKeySetControlUI* keys = panels::KeyPanelOf(page_);
    struct Case {
        int function;
        const char* combo;
        int index;
        devices::KeyCode code;
    };
    const Case cases[] = {
        {panels::kFunctionDpi, "keyset_mousedpi_combo", 2, {0x13, 0x03, 0x00}},
        {panels::kFunctionGunKey, "keyset_gunkey_combo", 2, {0x72, 0x02, 0x00}},
    };
    for (const Case& c : cases) {
        ClickButton(page_->KeyButtons()[2]);
        keys->SelectFunction(c.function);
        Control<QComboBox>(c.combo)->setCurrentIndex(c.index);
        EXPECT_EQ(Slot(2), c.code) << c.combo;
    }
    EXPECT_FALSE(simulator_->Firmware(SimDevice::kMouse)->InConfig());
}

// A bullet edited on the panel (gun and bullet options, the edit's focus
// loss) reaches its pattern file and, with the save button,
// the mouse's recoil area; a refused write is told and ends the
// configuration.
TEST_F(PanelsInWindow, AnEditedRecoilPatternReachesTheMouse) {
    static std::vector<QString> boxes;
    boxes.clear();
    SetMessageBoxResponder([](const QString&, const QString& text, int) {
        boxes.push_back(text);
        return 1;
    });
    panels::CShootControlUI* shoot = panels::ShootPanelOf(page_);
    ASSERT_TRUE(shoot);
    auto select = [this](const char* name) {
        auto* option = Control<QAbstractButton>(name);
        ASSERT_TRUE(option);
        option->setChecked(true);
    };
    select("shoot_gun_op_2");
    select("bullet_op_4");
    ASSERT_EQ(shoot->CurrentGun(), 2);
    ASSERT_EQ(shoot->CurrentBullet(), 4);
    Control<QAbstractButton>("bullet_y_check")->setChecked(false);
    Control<QLineEdit>("bullet_y_eidt")->setText(QStringLiteral("7"));
    Control<QLineEdit>("bullet_delay_eidt")->setText(QStringLiteral("90"));
    LeaveEdit("bullet_delay_eidt");

    sim::SimFirmware& mouse = *simulator_->Firmware(SimDevice::kMouse);
    const std::vector<uint8_t> before = mouse.Area(sim::SimArea::kRecoil);
    simulator_->InjectFault(SimDevice::kMouse, SimLink::kCable, {sim::SimFaultKind::kStatusFF, link::CMD_WRITE_RECOIL, 0, 1, 0});
    Click("shootdate_save_btn");
    ASSERT_TRUE(test::WaitForDeviceWrites(Mouse()));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(mouse.InConfig());
    simulator_->ClearFaults(SimDevice::kMouse, SimLink::kCable);

    Click("shootdate_save_btn");
    ASSERT_TRUE(test::WaitForDeviceWrites(Mouse()));
    EXPECT_EQ(boxes.size(), 1u);
    const std::vector<uint8_t> area = mouse.Area(sim::SimArea::kRecoil);
    EXPECT_NE(area, before);
    const auto sequences = ParseSequenceArea(area.data(), area.size());
    ASSERT_TRUE(sequences);
    ASSERT_EQ(sequences->size(), 4u);
    // Bullet 4 of gun 2: the vertical move down by 7, then its 90 ms.
    const PackedMacroEvent move = (*sequences)[2].at(6 * 4 + 3);
    EXPECT_EQ(move.typeAndAction, 0x05);
    EXPECT_EQ(move.button, 7);
    EXPECT_EQ(move.Delay(), 90);
    EXPECT_FALSE(mouse.InConfig());
    SetMessageBoxResponder(nullptr);
}

// A write the mouse does not answer (the reply to its command never comes):
// the handler only queues it and returns, and the failure is told once,
// after the writer gave up, never taken for success.
TEST_F(PanelsInWindow, UnansweredKeyAndRecoilWritesLeaveTheHandlerAtOnceAndAreTold) {
    static std::vector<QString> boxes;
    SetMessageBoxResponder([](const QString&, const QString& text, int) {
        boxes.push_back(text);
        return 1;
    });
    // Bullet 0 of gun 0 saved: a pattern for the recoil write to send.
    Click("bullet_selected_next");
    LeaveEdit("bullet_delay_eidt");
    panels::CKeySetControlUI* keys = panels::KeyPanelOf(page_);
    ASSERT_TRUE(keys);
    struct Case {
        const char* what;
        uint8_t command;
        std::function<void()> act;
        QString told;
    };
    const Case cases[] = {
        {"key assignment", link::CMD_WRITE_KEY_TABLE,
         [&] {
             ClickButton(page_->KeyButtons()[4]);
             keys->SelectFunction(panels::kFunctionMedia);
             auto* media = Control<QComboBox>("keyset_media_combo");
             const QSignalBlocker quiet(media);
             media->setCurrentIndex(1);
             Click("key_butt_keysave");
         },
         TranslateTextId(QStringLiteral("message_key_table_failed_text"))},
        {"recoil patterns", link::CMD_WRITE_RECOIL, [&] { Click("shootdate_save_btn"); },
         TranslateTextId(QString::fromLatin1(devices::DeviceResultTextId(devices::DeviceResult::kNoAnswer)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::WaitForDeviceWrites(Mouse()));
        boxes.clear();
        const uint32_t sent = simulator_->Firmware(SimDevice::kMouse)->CommandCount(c.command);
        simulator_->InjectFault(SimDevice::kMouse, SimLink::kCable, {sim::SimFaultKind::kNoReply, c.command, 0, 1, 0});
        c.act();
        // Back from the handler: the write waits on the writer, nothing told.
        EXPECT_FALSE(Mouse()->Jobs().Idle());
        EXPECT_TRUE(boxes.empty());
        ASSERT_TRUE(test::WaitForDeviceWrites(Mouse()));
        simulator_->ClearFaults(SimDevice::kMouse, SimLink::kCable);
        EXPECT_EQ(simulator_->Firmware(SimDevice::kMouse)->CommandCount(c.command), sent + 1);
        EXPECT_EQ(boxes, std::vector<QString>{c.told});
        EXPECT_FALSE(simulator_->Firmware(SimDevice::kMouse)->InConfig());
    }
    SetMessageBoxResponder(nullptr);
}

}  // namespace
}  // namespace nx
