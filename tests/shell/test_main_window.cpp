// The main window on the offscreen platform, without a message bus: start-up
// order, the routes of notifications, messages, timers and menu items, the
// lighting-control claim, suspend, auxiliary windows, fitting to the monitor
// and received data blocks.
#include <gtest/gtest.h>

#include "tests/support/ShellTestSetup.h"

#include <QApplication>
#include <QStringList>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/ControlRegistration.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/WindowMessages.h"
#include "platform/qt/MessageRegistry.h"
#include "ui/ControlFactory.h"
#include "ui/Controls.h"
#include "ui/MenuWnd.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "update/UpdateService.h"

namespace nx {
namespace {

using namespace ui;

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void Pump(int ms) { WaitFor([] { return false; }, ms); }

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::PrepareShellResources();
    }

    void SetUp() override {
        g_systemAwake = true;
        MakeWindow();
    }

    void MakeWindow() {
        window_.reset();
        routes_.clear();
        window_ = std::make_unique<CMainWnd>(nullptr);
        ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 800, 572));
        window_->SetQuitFunction([this] { ++quits_; });
        window_->SetRouteObserver([this](std::string_view h) { routes_.emplace_back(h); });
        window_->ShowWindow();
        // Main-page initialisation hides the window; the scan's first pass
        // brings it up again.
        ASSERT_TRUE(WaitFor([this] { return Routed("CMainWnd::ShowFromInstanceMessage"); }));
        ASSERT_TRUE(window_->isVisible());
        routes_.clear();
    }

    void TearDown() override {
        window_.reset();
        CPaintManagerUI::SetAllDPI(96);
        g_systemAwake = true;
    }

    bool Routed(const std::string& handler) const {
        return std::find(routes_.begin(), routes_.end(), handler) != routes_.end();
    }

    void Notify(const char* type, const char* sender) {
        TNotifyUI msg;
        msg.sType = QString::fromLatin1(type);
        msg.senderName = QString::fromLatin1(sender);
        msg.pSender = window_->PaintManager().FindControl(msg.senderName);
        window_->Notify(msg);
    }

    void MenuClick(const char* item) {
        auto* cmd = new MenuCmd;
        cmd->Fill(QString::fromLatin1(item), {}, {}, false);
        window_->SendMessage(UM_MENU_CLICK, reinterpret_cast<WPARAM>(cmd), 0);
    }

    QWidget* Control(const char* name) { return window_->PaintManager().FindControl(name); }

    std::unique_ptr<CMainWnd> window_;
    std::vector<std::string> routes_;
    int quits_ = 0;
};

TEST_F(MainWindowTest, StartUpFillsSlotsStartsWorkersAndShowsTheNoDeviceNotice) {
    EXPECT_EQ(g_mainWindow.load(), window_.get());
    EXPECT_EQ(window_->DeviceSlots()[4].row.productId, 0x221C);
    EXPECT_EQ(window_->DeviceSlots()[10].row.kind, kKindHeadset);
    EXPECT_TRUE(window_->Workers().IsRunning(0));
    EXPECT_TRUE(window_->Workers().IsRunning(8));
    EXPECT_FALSE(window_->Workers().IsRunning(1));
    EXPECT_TRUE(IsVisible(Control("No_device_Link")));
    EXPECT_EQ(window_->LightControlFlag(), 1);
    // The title-bar controls and the containers the device list fills.
    for (const char* name : {"closebtn", "minbtn", "maxbtn", "restorebtn", "skinbtn", "gamemodebtn",
                             "cloudbtn", "smarteyesbtn", "setbtn", "device_select_layout",
                             "device_switch", "device_power_switch", "setting_progress",
                             "control_light_status"})
        EXPECT_NE(Control(name), nullptr) << name;
    // Timer 1011 fits the window to its monitor.
    EXPECT_TRUE(WaitFor([this] { return window_->size() == QSize(1000, 640); }));
}

// The window routes only its own controls; the panels of the device pages
// reach their controllers, never the window's routes.
TEST_F(MainWindowTest, NotificationsReachTheHandlerOfTheirTypeAndName) {
    struct Case {
        const char* type;
        const char* sender;
        std::vector<std::string> handlers;
    };
    const Case cases[] = {
        {"click", "DEVICE_SELECT_NEXT", {"parts::DeviceSelectNext"}},  // names ignore case
        {"click", "MENUBTN", {}},  // this one is case-sensitive
        {"click", "device_select_next", {"parts::DeviceSelectNext"}},
        {"click", "skinbtn", {"parts::OpenSkinChooser"}},
        {"click", "no_such_button", {}},
        {"selectchanged", "device_select", {"parts::DeviceSelectionChanged"}},
        {"itemselect", "device_profile_combo", {}},
        {"click", "key_12", {}},
        {"click", "key_butt_keysave", {}},
        {"click", "macro_inset_movedownkey_btn", {}},
        {"selectchanged", "key_ComBox_check_4", {}},
        {"valuechanged", "deng_speed_slider", {}},
        {"itemselect", "keyset_function_combo", {}},
        {"killfocus", "keyset_mousefire_num_edit", {}},
        {"colorchanged", "deng_audioColor_Pallet", {}},
        {"timer", "key_1", {}},
    };
    for (const Case& c : cases) {
        routes_.clear();
        Notify(c.type, c.sender);
        EXPECT_EQ(routes_, c.handlers) << c.type << " from " << c.sender;
    }
}

TEST_F(MainWindowTest, MessagesTimersAndMenuItemsReachTheirHandlers) {
    auto named = [](const char* name) { return FindWindowMessage(name); };
    struct Case {
        const char* what;
        std::function<void()> send;
        std::vector<std::string> handlers;
    };
    const Case cases[] = {
        // The hook hands what it catches to the panel that asked for it.
        {"mouse macro", [&] { window_->SendMessage(named("WM_HOOK_KEY_MSMACROLATER_MSG")); }, {}},
        {"game", [&] { window_->SendMessage(named("Game_Kill")); }, {"sync::GameEventOverride"}},
        // The mouse's entry is shown (and selected, being the only one)
        // even though its slot has no path to open.
        {"arrival", [&] { window_->SendMessage(UM_DEVICE_ARRIVED, 4); },
         {"parts::DeviceArrived", "parts::DeviceSelectionChanged"}},
        {"entry state", [&] { window_->SendMessage(UM_DEVICE_ENTRY_STATE, 0, 1); }, {"parts::DeviceEntryState"}},
        {"hook on", [&] { window_->SendMessage(UM_HOOK_SWITCH, 1); }, {"own::OnHookSwitch", "keymacro::SwitchKeyCapture"}},
        {"language", [&] { window_->SendMessage(UM_LANGUAGE_APPLIED, 2); }, {"own::OnLanguageApplied"}},
        {"timer 1066", [&] { window_->SendMessage(WM_TIMER, 1066); }, {"sync::EndGameEventOverride"}},
        {"unknown timer", [&] { window_->SendMessage(WM_TIMER, 4242); }, {}},
        {"menu unknown", [&] { MenuClick("nothing_menu"); }, {}},
    };
    for (const Case& c : cases) {
        routes_.clear();
        c.send();
        EXPECT_EQ(routes_, c.handlers) << c.what;
    }

    // The settings badge is taken off "setbtn"; the progress bar is shown.
    SetForeImage(Control("setbtn"), QStringLiteral("common/badge.png"));
    window_->SendMessage(UM_CLEAR_SETTINGS_BADGE);
    EXPECT_EQ(GetForeImage(Control("setbtn")), QString());
    window_->SendMessage(UM_SHOW_SETTING_PROGRESS);
    EXPECT_TRUE(IsVisible(Control("setting_progress")));
}

TEST_F(MainWindowTest, LightControlRequestActsOnlyWithWParamOne) {
    const uint32_t request = Messages().lightControlRequest;
    SetText(Control("control_light_status"), QStringLiteral("start"));
    struct Step {
        WPARAM wParam;
        LPARAM lParam;
        int flag;
        const char* text;
    };
    const Step steps[] = {
        {0, 0, 1, "start"},  // other wParam values change nothing
        {2, 0, 1, "start"},
        {1, 0, 0, "不控制灯光"},
        {1, 7, 0, "不控制灯光"},  // other lParam values neither
        {1, 1, 1, "控制灯光"},
        {3, 0, 1, "控制灯光"},
    };
    for (const Step& s : steps) {
        window_->SendMessage(request, s.wParam, s.lParam);
        EXPECT_EQ(window_->LightControlFlag(), s.flag) << s.wParam << "/" << s.lParam;
        EXPECT_EQ(GetText(Control("control_light_status")), QString::fromUtf8(s.text));
    }

    // The user's own toggle flips the claim and the button's label.
    Notify("click", "control_light_status");
    EXPECT_EQ(window_->LightControlFlag(), 0);
    EXPECT_EQ(GetText(Control("control_light_status")), QStringLiteral("控制灯光"));
    Notify("click", "control_light_status");
    EXPECT_EQ(window_->LightControlFlag(), 1);
    EXPECT_EQ(GetText(Control("control_light_status")), QStringLiteral("不控制灯光"));
}

TEST_F(MainWindowTest, AfterSuspendTimersTrayAndMenuAreIgnoredUntilResume) {
    window_->SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND);
    EXPECT_FALSE(g_systemAwake.load());
    routes_.clear();
    window_->SendMessage(WM_TIMER, 1066);
    window_->SendMessage(UM_TRAY_NOTIFY, 0, WM_LBUTTONUP);
    MenuClick("about_menu");
    window_->SendMessage(Messages().lightControlRequest, 1, 0);  // handled before the check
    EXPECT_EQ(routes_, std::vector<std::string>{"CMainWnd::OnLightControlRequest"});
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->AuxiliaryWindowOf(CMainWnd::kAuxAbout), nullptr);

    window_->SendMessage(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
    EXPECT_TRUE(g_systemAwake.load());
    routes_.clear();
    window_->SendMessage(WM_TIMER, 1066);
    window_->SendMessage(UM_TRAY_NOTIFY, 0, WM_LBUTTONUP);
    EXPECT_EQ(routes_, (std::vector<std::string>{"sync::EndGameEventOverride",
                                                 "own::OnTrayNotify", "CMainWnd::ToggleFromTray"}));
    EXPECT_FALSE(window_->isVisible());  // the tray click hid it
}

TEST_F(MainWindowTest, TrayClickTogglesAndTheInstanceMessageBringsTheWindowBack) {
    window_->SendMessage(UM_TRAY_NOTIFY, 0, WM_LBUTTONUP);
    EXPECT_FALSE(window_->isVisible());
    window_->SendMessage(UM_TRAY_NOTIFY, 0, WM_LBUTTONUP);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->size(), QSize(1000, 640));

    window_->showMinimized();
    window_->SendMessage(Messages().instanceShow, 0, 1);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->isMinimized());
    window_->hide();
    window_->SendMessage(Messages().instanceShow, 0, 1);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(IsVisible(Control("No_device_Link")));

    // A right click asks for the menu 10 ms later.
    window_->SendMessage(UM_TRAY_NOTIFY, 0, WM_RBUTTONUP);
    EXPECT_TRUE(WaitFor([this] { return window_->TrayMenu() != nullptr; }));
    EXPECT_NE(window_->TrayMenu()->PaintManager().FindControl("exit"), nullptr);
}

// Without a tray nothing could bring a hidden or minimised window back:
// closing quits, after a note the user sees once. Declining it keeps the
// window as it was; once confirmed, later closes quit at once.
TEST_F(MainWindowTest, CloseButtonQuitsAfterAOneTimeNoteWhenThereIsNoTray) {
    ASSERT_FALSE(window_->Tray().IsShown());  // offscreen has no tray
    std::remove(update::SettingsFilePath().c_str());
    static int answer = 0;
    static QStringList notes;
    notes.clear();
    SetMessageBoxResponder([](const QString&, const QString& text, int mode) {
        notes << text;
        EXPECT_EQ(mode, kMessageQuestion);
        return answer;
    });

    answer = 0;
    Notify("click", "closebtn");
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0], TranslateTextId("quit_no_tray_text"));
    EXPECT_NE(notes[0], "quit_no_tray_text");
    Pump(50);
    EXPECT_FALSE(window_->IsDestroyed());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->isMinimized());
    EXPECT_EQ(quits_, 0);

    answer = 1;
    Notify("click", "closebtn");
    EXPECT_EQ(notes.size(), 2);
    EXPECT_TRUE(WaitFor([this] { return window_->IsDestroyed(); }));
    EXPECT_GT(quits_, 0);

    // The next start: no note, closing quits.
    MakeWindow();
    quits_ = 0;
    Notify("click", "closebtn");
    EXPECT_TRUE(WaitFor([this] { return window_->IsDestroyed(); }));
    EXPECT_EQ(notes.size(), 2);
    EXPECT_GT(quits_, 0);
    SetMessageBoxResponder(nullptr);
}

TEST_F(MainWindowTest, NoDeviceOkMinimisesWhenThereIsNoTray) {
    ASSERT_FALSE(window_->Tray().IsShown());
    Notify("click", "nodevice_ok_btn");
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->isMinimized());
    window_->SendMessage(Messages().instanceShow, 0, 1);
    EXPECT_FALSE(window_->isMinimized());
}

// The tray menu brings the window back and quits; the window's own menu
// (title bar) quits too and has no "show" item, the window being in view.
TEST_F(MainWindowTest, TrayMenuShowsAndQuitsAndTheWindowMenuQuits) {
    window_->SendMessage(UM_TRAY_NOTIFY, 0, WM_LBUTTONUP);
    ASSERT_FALSE(window_->isVisible());
    window_->SendMessage(UM_TRAY_NOTIFY, 0, WM_RBUTTONUP);
    ASSERT_TRUE(WaitFor([this] { return window_->TrayMenu() != nullptr; }));
    CPaintManagerUI& tray = window_->TrayMenu()->PaintManager();
    EXPECT_TRUE(IsVisible(tray.FindControl("show_menu")));
    EXPECT_TRUE(IsVisible(tray.FindControl("exit")));
    MenuClick("show_menu");
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(Routed("CMainWnd::ShowFromInstanceMessage"));

    Notify("click", "menubtn");
    ASSERT_NE(window_->TrayMenu(), nullptr);
    CPaintManagerUI& own = window_->TrayMenu()->PaintManager();
    EXPECT_FALSE(IsVisible(own.FindControl("show_menu")));
    EXPECT_TRUE(IsVisible(own.FindControl("exit")));
    EXPECT_TRUE(IsVisible(own.FindControl("setwnd_menu")));
    MenuClick("exit");
    EXPECT_TRUE(WaitFor([this] { return window_->IsDestroyed(); }));
    EXPECT_GT(quits_, 0);
}

// Started in the background (autostart, a restored session) the devices are
// set up as usual, but neither the first scan nor a device keeps the window
// in view; the user's show (a second start, `nx-rb31 show`) brings it.
class BackgroundStart : public MainWindowTest {
protected:
    void SetUp() override {
        g_systemAwake = true;
        window_ = std::make_unique<CMainWnd>(nullptr);
        ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 800, 572));
        window_->SetQuitFunction([this] { ++quits_; });
        window_->SetRouteObserver([this](std::string_view h) { routes_.emplace_back(h); });
    }
};

TEST_F(BackgroundStart, TheWindowStaysOutOfViewUntilTheUserShowsIt) {
    window_->StartInBackground();
    ASSERT_TRUE(WaitFor([this] { return Routed("CMainWnd::ShowFromInstanceMessage"); }));  // the first scan
    EXPECT_TRUE(window_->Workers().IsRunning(0));
    EXPECT_TRUE(Routed("CMainWnd::ShowFromInstanceMessage"));
    Pump(50);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(window_->InBackground());

    window_->SendMessage(Messages().instanceShow, 0, 1);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->InBackground());
    // Once shown, the program behaves as one started in view.
    window_->hide();
    window_->SendMessage(Messages().instanceShow, 0, 0);
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(MainWindowTest, OpeningTheSettingsWindowWhileItIsOpenDoesNothing) {
    WindowImplBase* first = nullptr;
    bool secondReturned = false;
    int settingsWindows = 0;
    QTimer::singleShot(30, window_.get(), [&] {
        first = window_->AuxiliaryWindowOf(CMainWnd::kAuxSettings);
        window_->SendMessage(UM_OPEN_SETTINGS);  // returns at once
        MenuClick("setwnd_menu");
        secondReturned = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            settingsWindows += w->windowTitle() == QLatin1String("SetWnd") && w->isVisible();
        if (first) first->Close(IDOK);
    });
    window_->SendMessage(UM_OPEN_SETTINGS);  // modal until closed
    EXPECT_NE(first, nullptr);
    EXPECT_TRUE(secondReturned);
    EXPECT_EQ(settingsWindows, 1);
    EXPECT_EQ(window_->AuxiliaryWindowOf(CMainWnd::kAuxSettings), nullptr);
}

TEST_F(MainWindowTest, WindowSizeRefitsOnlyAfterADisplayChange) {
    ASSERT_TRUE(WaitFor([this] { return window_->size() == QSize(1000, 640); }));
    // Any size other than the fitted one above the pages' minimum.
    window_->resize(900, 636);
    Pump(30);
    ASSERT_EQ(window_->size(), QSize(900, 636));
    Notify("windowsize", "root");
    EXPECT_EQ(window_->size(), QSize(900, 636));

    window_->SendMessage(WM_DISPLAYCHANGE);
    Pump(30);
    EXPECT_EQ(window_->size(), QSize(1000, 640));
    EXPECT_EQ(window_->DisplayScale(), 96);  // the offscreen screen is small
    EXPECT_FALSE(window_->DisplayChanged());  // the next "windowsize" of root took it

    window_->resize(900, 636);
    Notify("windowsize", "root");
    EXPECT_EQ(window_->size(), QSize(900, 636));
}

TEST_F(MainWindowTest, ExitClosesTheAuxiliaryWindowsBeforeTheMainWindow) {
    struct DestroyWatch : IMessageFilterUI {
        CMainWnd* window;
        bool seen = false;
        bool auxOpenAtDestroy = true;
        LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& handled) override {
            handled = false;
            if (uMsg == WM_DESTROY && !seen) {
                seen = true;
                WindowImplBase* about = window->AuxiliaryWindowOf(CMainWnd::kAuxAbout);
                auxOpenAtDestroy = about && !about->IsDestroyed();
            }
            return 0;
        }
    } watch;
    watch.window = window_.get();
    window_->PaintManager().AddMessageFilter(&watch);

    QTimer::singleShot(30, window_.get(), [&] { MenuClick("exit"); });
    MenuClick("about_menu");  // modal until "exit" closes it
    EXPECT_TRUE(WaitFor([this] { return window_->IsDestroyed(); }));
    EXPECT_TRUE(watch.seen);
    EXPECT_FALSE(watch.auxOpenAtDestroy);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->Workers().IsRunning(0));
    EXPECT_EQ(quits_, 2);  // once per destroy handler
    window_->PaintManager().RemoveMessageFilter(&watch);
}

TEST_F(MainWindowTest, DataBlocksLongerThanTheirBuffersAreCut) {
    QByteArray spectrum(5000, '\0');
    for (int i = 0; i < spectrum.size(); ++i) spectrum[i] = char(i * 7);
    COPYDATASTRUCT cds;
    cds.dwData = 1;
    cds.cbData = uint32_t(spectrum.size());
    cds.lpData = spectrum.constData();
    window_->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(window_->AudioBuffer().data()), 2000),
              spectrum.left(2000));

    const QByteArray levels(100, '\x5A');
    cds.dwData = 2;
    cds.cbData = uint32_t(levels.size());
    cds.lpData = levels.constData();
    window_->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(window_->LevelBuffer().data()), 24),
              levels.left(24));

    // Empty blocks, other kinds and a missing block are ignored.
    const QByteArray other(30, '\x11');
    for (uintptr_t kind : {2u, 3u, 0u}) {
        cds.dwData = kind;
        cds.cbData = kind == 2 ? 0 : uint32_t(other.size());
        cds.lpData = other.constData();
        window_->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    }
    window_->SendMessage(WM_COPYDATA, 0, 0);
    EXPECT_EQ(window_->LevelBuffer()[0], 0x5A);
}

TEST_F(MainWindowTest, LayoutCallbackCreatesDeviceObjectsAndCustomControls) {
    struct Case {
        const char* layoutName;
        const char* controlClass;  // nullptr: no control of that class here
    };
    const Case cases[] = {
        {"NadrelMouseDevice", "CNadrelMouseDevice"},
        {"nadrelkeyboarddevice", "CNadrelKeyboardDevice"},  // names ignore case
        {"NadrelVI6533Device", "CNadrelVI6533Device"},
        {"KeySetControl", "nx::panels::CKeySetControlUI"},
        {"MacroSetControlUI", "nx::panels::CMacroControlUI"},
        {"Voice6533SetControlUI", "nx::audio::CVoice6533ControlUI"},
        {"CircleProgress", nullptr},
        {"ComboEditContainerElement", nullptr},
        {"VirtualSetControlUI", nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> control(window_->CreateControl(QString::fromLatin1(c.layoutName)));
        if (!c.controlClass) {
            EXPECT_EQ(control, nullptr) << c.layoutName;
            continue;
        }
        ASSERT_NE(control, nullptr) << c.layoutName;
        // A device page carries the class its layout asked for.
        const QString pageClass = control->property("controlclass").toString();
        EXPECT_EQ(pageClass.isEmpty() ? QString::fromLatin1(control->metaObject()->className()) : pageClass,
                  QString::fromLatin1(c.controlClass));
    }
    EXPECT_EQ(window_->CreateControl(QStringLiteral("QPushButton")), nullptr);
    EXPECT_EQ(window_->CreateControl(QStringLiteral("Unheard")), nullptr);
}

// Every class the factory knows builds a working control of its own kind,
// never an empty stand-in.
TEST_F(MainWindowTest, EveryRegisteredControlClassBuildsItsControl) {
    for (const ControlClass& c : kControlClasses) {
        std::unique_ptr<QWidget> control(ui::CControlFactory::GetInstance().CreateControl(QString::fromLatin1(c.name)));
        if (!c.make) {
            EXPECT_EQ(control, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_STRNE(control->metaObject()->className(), "QWidget") << c.name;
    }
}

}  // namespace
}  // namespace nx
