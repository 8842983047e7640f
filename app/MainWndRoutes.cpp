/*
 * Routes the main window's notifications, messages, timers and tray menu picks to handlers through
 * constant tables. Each row pairs a key with a trace name and a function. Every dispatch first
 * passes the row's trace name to CMainWnd::Routed and then calls the handler, so traces show which
 * row fired. Notify walks its rows in order and can run several for one notification. Message
 * checks registered messages, then timers, then menu clicks, then its fixed table. The window's
 * own methods are wrapped in the own namespace so they fit the table signatures.
 */
#include "app/MainWndRoutes.h"

#include <string>

#include "app/KeyMacroControllers.h"
#include "app/MainWnd.h"
#include "app/ParseIndexedName.h"
#include "app/LightingSyncCommands.h"
#include "app/WindowParts.h"
#include "app/ProfileCommands.h"
#include "app/WindowMessages.h"
#include "platform/Diagnostics.h"
#include "platform/qt/MessageRegistry.h"
#include "ui/Controls.h"
#include "ui/MenuWnd.h"

namespace nx {

using namespace ui;

namespace {

using NotifyFn = void (*)(CMainWnd&, TNotifyUI&, int);
using MessageFn = void (*)(CMainWnd&, WPARAM, LPARAM);
using WindowFn = void (*)(CMainWnd&);

// A handler and the name it is known by in traces and tests.
#define H(fn) #fn, fn

// Keys a registered message by name; Message turns the incoming number into a name with
// RegisteredMessageName before comparing.
struct MessageNameRoute {
    const char* message;  // registered message name
    // The trace name passed to CMainWnd::Routed just before fn runs.
    const char* handler;
    MessageFn fn;
};

struct MessageRoute {
    UINT message;
    const char* handler;
    MessageFn fn;
};

// A one-shot timer row: Timer kills id before it calls fn.
struct TimerRoute {
    UINT id;
    const char* handler;
    WindowFn fn;
};

// ---- handlers of the window itself, in the table's signature ----

namespace own {

void MainPageInitRoute(CMainWnd& w, TNotifyUI&, int) { w.MainPageInit(); }
void OnWindowSizeRoute(CMainWnd& w, TNotifyUI& msg, int) { w.OnWindowSize(msg); }
void OpenSettingsAnchored(CMainWnd& w, TNotifyUI&, int) { w.OpenSettingsWindow(false); }
void OnCloseButton(CMainWnd& w, TNotifyUI&, int) { w.OnCloseButton(); }
void ShowWindowMenu(CMainWnd& w, TNotifyUI&, int) { w.ShowWindowMenu(); }
void OnNoDeviceOk(CMainWnd& w, TNotifyUI&, int) { w.OnNoDeviceOk(); }
void ToggleLightControl(CMainWnd& w, TNotifyUI&, int) { w.ToggleLightControl(); }
// Goes through WM_SYSCOMMAND so that the window's own system-command handling does the work;
// Maximize and Restore below do the same.
void Minimize(CMainWnd& w, TNotifyUI&, int) { w.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); }
void Maximize(CMainWnd& w, TNotifyUI&, int) { w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0); }
void Restore(CMainWnd& w, TNotifyUI&, int) { w.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0); }

// lParam carries the COPYDATASTRUCT pointer, and wParam is ignored.
void OnCopyData(CMainWnd& w, WPARAM, LPARAM l) {
    w.OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(l));
}
void OnDisplayChange(CMainWnd& w, WPARAM, LPARAM) { w.OnDisplayChange(); }
void OnDpiChanged(CMainWnd& w, WPARAM wp, LPARAM lp) { w.OnDpiChanged(wp, lp); }
// lp holds the mouse message on the tray icon, and values other than the two button-ups are
// ignored. A right button-up does not show the menu here. It starts timer 1032, and that timer's
// row in kTimerRoutes kills it and calls ShowTrayMenu.
void OnTrayNotify(CMainWnd& w, WPARAM, LPARAM lp) {
    if (lp == WM_LBUTTONUP) {
        w.Routed("CMainWnd::ToggleFromTray");
        w.ToggleFromTray();
    } else if (lp == WM_RBUTTONUP) {
        w.Routed("CMainWnd::StartTrayMenuTimer");
        w.SetTimer(1032, 10);
    }
}
void OnHookSwitch(CMainWnd& w, WPARAM wp, LPARAM) {
    // Only 0 and 1 are acted on: 1 passes true to SwitchKeyCapture and 0 passes false; any other
    // wParam is dropped without a trace.
    if (wp == 0 || wp == 1) {
        w.Routed("keymacro::SwitchKeyCapture");
        keymacro::SwitchKeyCapture(w, wp == 1);
    }
}
void ShowSettingProgress(CMainWnd& w, WPARAM, LPARAM) {
    SetVisible(w.PaintManager().FindControl(QStringLiteral("setting_progress")), true);
}
// The language is applied before the device texts are refreshed, so they are read in the new
// language.
void OnLanguageApplied(CMainWnd& w, WPARAM wp, LPARAM lp) {
    parts::LanguageApplied(w, wp, lp);
    parts::RefreshDeviceTexts(w);
}
void OpenSettingsCentred(CMainWnd& w, WPARAM, LPARAM) { w.OpenSettingsWindow(true); }
void ClearSettingsBadge(CMainWnd& w, WPARAM, LPARAM) {
    SetForeImage(w.PaintManager().FindControl(QStringLiteral("setbtn")), QString());
}

// Fits the window to its monitor and schedules a repaint before audio capture is connected.
void FitAndConnectAudio(CMainWnd& w) {
    w.FitWindowToMonitor();
    w.update();
    parts::ConnectAudioCapture(w);
}
void ShowTrayMenu(CMainWnd& w) { w.ShowTrayMenu(); }

}  // namespace own

// ---- notifications of the window's own controls ----
//
// The panels of the device pages are heard by their controllers (made with
// each page, app/PanelControllers.cpp); what is left here are the window's
// own controls: the title bar, the device list and the lighting's same-mode
// button.

// How a row's name is compared with the sender's.
enum class Match : uint8_t {
    kAny,      // every sender
    kName,     // the name, without case
    kExactly,  // the name as written
};

// One notification route; name is not read for Match::kAny rows.
struct NotifyRoute {
    const char* type;  // the notification's type, compared exactly
    const char* name;
    Match match;
    const char* handler;
    NotifyFn fn;
    bool ends = false;  // nothing after it runs for this notification
};

// Rows are tried in order and every match runs, so row order is the order in which handlers see a
// notification; only the closebtn row ends the walk. The two selectchanged rows share a handler
// but have different names, so one notification hits at most one of them.
const NotifyRoute kNotifyRoutes[] = {
    {"windowinit", "", Match::kAny, H(own::MainPageInitRoute)},
    {"windowsize", "", Match::kAny, H(own::OnWindowSizeRoute)},
    {"click", "closebtn", Match::kExactly, H(own::OnCloseButton), true},
    {"click", "menubtn", Match::kExactly, H(own::ShowWindowMenu)},
    {"click", "nodevice_ok_btn", Match::kExactly, H(own::OnNoDeviceOk)},
    {"click", "control_light_status", Match::kExactly, H(own::ToggleLightControl)},
    {"click", "deng_same_mode", Match::kName, H(sync::ApplyLightingToAllDevices)},
    {"click", "device_select_prev", Match::kName, H(parts::DeviceSelectPrevious)},
    {"click", "device_select_next", Match::kName, H(parts::DeviceSelectNext)},
    {"selectchanged", "synchro_device_select", Match::kName, H(parts::DeviceSelectionChanged)},
    {"selectchanged", "device_select", Match::kName, H(parts::DeviceSelectionChanged)},
};

// Consumed: the toolkit's own notification handling is skipped.
const char* const kConsumedTypes[] = {"click_wpremove", "click_wpedit"};

// ---- messages ----

// Registered messages handled after the suspend check, by name.
const MessageNameRoute kHookMessageRoutes[] = {
    {"Game_Start", H(sync::GameEventOverride)},
    {"Game_End", H(sync::GameEventOverride)},
    {"Game_Kill", H(sync::GameEventOverride)},
    {"Game_Death", H(sync::GameEventOverride)},
};

// The first row with the message wins; a message with no row returns 0 and leaves bHandled false.
const MessageRoute kMessageRoutes[] = {
    {WM_COPYDATA, H(own::OnCopyData)},
    {WM_DISPLAYCHANGE, H(own::OnDisplayChange)},
    {WM_DPICHANGED, H(own::OnDpiChanged)},
    {UM_TRAY_NOTIFY, H(own::OnTrayNotify)},
    {UM_HOOK_SWITCH, H(own::OnHookSwitch)},
    {UM_SHOW_SETTING_PROGRESS, H(own::ShowSettingProgress)},
    {UM_LANGUAGE_APPLIED, H(own::OnLanguageApplied)},
    {UM_DEVICE_ARRIVED, H(parts::DeviceArrived)},
    {UM_DEVICE_REMOVED, H(parts::DeviceRemoved)},
    {UM_OPEN_SETTINGS, H(own::OpenSettingsCentred)},
    {UM_CLEAR_SETTINGS_BADGE, H(own::ClearSettingsBadge)},
    {UM_DEVICE_ENTRY_STATE, H(parts::DeviceEntryState)},
};

// ---- timers (all one-shot) ----

const TimerRoute kTimerRoutes[] = {
    {1011, H(own::FitAndConnectAudio)},
    {1032, H(own::ShowTrayMenu)},
    {1066, H(sync::EndGameEventOverride)},
};

// ---- tray menu items other than "exit" ----

struct MenuRoute {
    // Compared exactly with the picked item's name.
    const char* item;
    const char* handler;
    void (*fn)(CMainWnd&, const QString&);
};

void OpenAbout(CMainWnd& w, const QString&) { w.OpenAboutWindow(); }
void OpenSettings(CMainWnd& w, const QString&) { w.OpenSettingsWindow(true); }
void ShowWindow(CMainWnd& w, const QString&) { w.ShowFromInstanceMessage(); }

// The trace names are written out because they differ from the local function names, which H would
// have used.
const MenuRoute kMenuRoutes[] = {
    {"show_menu", "CMainWnd::ShowFromInstanceMessage", ShowWindow},
    {"about_menu", "CMainWnd::OpenAboutWindow", OpenAbout},
    {"setwnd_menu", "CMainWnd::OpenSettingsWindow", OpenSettings},
};

#undef H

// ---- lookups ----

bool Matches(const NotifyRoute& route, const TNotifyUI& msg) {
    // The type must match exactly before the name rule applies. For example, a click from
    // "Device_Select_Next" passes the kName rule for device_select_next but would fail a kExactly
    // rule.
    if (msg.sType != QLatin1String(route.type)) return false;
    switch (route.match) {
        case Match::kAny: return true;
        case Match::kName: return msg.senderName.compare(QLatin1String(route.name), Qt::CaseInsensitive) == 0;
        case Match::kExactly: return msg.senderName == QLatin1String(route.name);
    }
    // Reached only for a Match value outside the three listed.
    return false;
}

// Traces the handler name first and then calls the handler; the int argument is always 0.
void Run(CMainWnd& w, TNotifyUI& msg, const char* handler, NotifyFn fn) {
    w.Routed(handler);
    fn(w, msg, 0);
}

}  // namespace

// The title-bar buttons the window keeps, by identity; true when one was it.
bool MainWndRoutes::TitleBarClick(CMainWnd& w, TNotifyUI& msg) {
    // A click with no sender is not a title-bar click and goes on to the table.
    QWidget* sender = msg.pSender;
    if (!sender) return false;
    // Buttons are compared by pointer identity. A match returns true, and Notify then skips its
    // table.
    if (sender == w.minBtn_) Run(w, msg, "CMainWnd::Minimize", own::Minimize);
    else if (sender == w.maxBtn_) Run(w, msg, "CMainWnd::Maximize", own::Maximize);
    else if (sender == w.restoreBtn_) Run(w, msg, "CMainWnd::Restore", own::Restore);
    else if (sender == w.skinBtn_) Run(w, msg, "parts::OpenSkinChooser", parts::OpenSkinChooser);
    else if (sender == w.setBtn_) Run(w, msg, "CMainWnd::OpenSettingsWindow", own::OpenSettingsAnchored);
    else return false;
    return true;
}

// Consumed types return false before any handler runs. Every other notification returns true, even
// when no row matched.
bool MainWndRoutes::Notify(CMainWnd& w, TNotifyUI& msg) {
    for (const char* type : kConsumedTypes)
        if (msg.sType == QLatin1String(type)) return false;
    // Title-bar buttons are tried first, so a click on one of them never reaches kNotifyRoutes.
    if (msg.sType == QLatin1String("click") && TitleBarClick(w, msg)) return true;
    for (const NotifyRoute& route : kNotifyRoutes) {
        if (!Matches(route, msg)) continue;
        Run(w, msg, route.handler, route.fn);
        // A row with ends stops the later rows; after closebtn nothing else is tried.
        if (route.ends) break;
    }
    return true;
}

LRESULT MainWndRoutes::Message(CMainWnd& w, UINT uMsg, WPARAM wParam, LPARAM lParam,
                               bool& bHandled) {
    // Only the menu-click branch sets bHandled; every other path returns 0 with it false.
    bHandled = false;
    // Every registered message returns here, matched or not, so none reaches the timer, menu or
    // table checks. The four game rows share one handler.
    if (uMsg >= kFirstRegisteredMessage) {
        const std::string name = RegisteredMessageName(uMsg);
        for (const MessageNameRoute& route : kHookMessageRoutes) {
            if (name == route.message) {
                w.Routed(route.handler);
                route.fn(w, wParam, lParam);
                return 0;
            }
        }
        return 0;
    }
    if (uMsg == WM_TIMER) {
        // wParam carries the timer id.
        Timer(w, UINT(wParam));
        return 0;
    }
    if (uMsg == UM_MENU_CLICK) {
        // wParam carries a MenuCmd pointer. The name is copied out before DeletePtr frees the
        // command, so Menu only sees the copy. A null pointer is still marked handled.
        auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
        if (cmd) {
            const QString name = MenuCmd::Read(cmd->szName, std::size(cmd->szName));
            w.PaintManager().DeletePtr(cmd);
            Menu(w, name);
        }
        bHandled = true;
        return 0;
    }
    // Walks the rows in table order and stops at the first row with this message.
    for (const MessageRoute& route : kMessageRoutes) {
        if (route.message == uMsg) {
            w.Routed(route.handler);
            route.fn(w, wParam, lParam);
            break;
        }
    }
    return 0;
}

void MainWndRoutes::Menu(CMainWnd& w, const QString& name) {
    // "exit" is checked before the table and quits the window; names with no row do nothing.
    if (name == QLatin1String("exit")) {
        w.Routed("CMainWnd::Exit");
        w.Quit();
        return;
    }
    for (const MenuRoute& route : kMenuRoutes) {
        if (name == QLatin1String(route.item)) {
            w.Routed(route.handler);
            route.fn(w, name);
            return;
        }
    }
}

void MainWndRoutes::Timer(CMainWnd& w, UINT id) {
    for (const TimerRoute& route : kTimerRoutes) {
        if (route.id == id) {
            // Killing the timer before the handler runs makes every listed timer one-shot, yet
            // still lets a handler re-arm its own id. An id with no row is not killed.
            w.KillTimer(id);
            w.Routed(route.handler);
            route.fn(w);
            return;
        }
    }
}

}  // namespace nx
