#include "app/MainWndRoutes.h"

#include <string>

#include "app/ColourPicker.h"
#include "app/MainWnd.h"
#include "app/ParseIndexedName.h"
#include "app/LightingSyncCommands.h"
#include "app/PendingHandlers.h"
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

struct NameRoute {
    const char* name;
    const char* handler;
    NotifyFn fn;
    int arg = 0;                 // handed to the handler as its index
    bool caseSensitive = false;
};

struct PrefixRoute {
    const char* prefix;  // compared without case
    const char* handler;
    NotifyFn fn;
};

struct TypeRoute {
    const char* type;  // compared exactly
    const char* handler;
    void (*fn)(CMainWnd&, TNotifyUI&);
};

struct MessageNameRoute {
    const char* message;  // registered message name
    const char* handler;
    MessageFn fn;
};

struct MessageRoute {
    UINT message;
    const char* handler;
    MessageFn fn;
};

struct TimerRoute {
    UINT id;
    const char* handler;
    WindowFn fn;
};

// ---- handlers of the window itself, in the table's signature ----

namespace own {

void MainPageInit(CMainWnd& w, TNotifyUI&) { w.MainPageInit(); }
void OnWindowSize(CMainWnd& w, TNotifyUI& msg) { w.OnWindowSize(msg); }
void None(CMainWnd&, TNotifyUI&) {}
void OpenSettingsAnchored(CMainWnd& w, TNotifyUI&, int) { w.OpenSettingsWindow(false); }
void OnCloseButton(CMainWnd& w, TNotifyUI&, int) { w.OnCloseButton(); }
void ShowWindowMenu(CMainWnd& w, TNotifyUI&, int) { w.ShowWindowMenu(); }
void OnNoDeviceOk(CMainWnd& w, TNotifyUI&, int) { w.OnNoDeviceOk(); }
void ToggleLightControl(CMainWnd& w, TNotifyUI&, int) { w.ToggleLightControl(); }
void Minimize(CMainWnd& w, TNotifyUI&, int) { w.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); }
void Maximize(CMainWnd& w, TNotifyUI&, int) { w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0); }
void Restore(CMainWnd& w, TNotifyUI&, int) { w.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0); }
void StartProfileComboTimer(CMainWnd& w, TNotifyUI&, int) { w.StartProfileComboTimer(); }
void RemoveHookOnKillFocus(CMainWnd& w, TNotifyUI&, int) { w.SendMessage(UM_HOOK_SWITCH, 0, 0); }

void OnCopyData(CMainWnd& w, WPARAM, LPARAM l) {
    w.OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(l));
}
void OnDisplayChange(CMainWnd& w, WPARAM, LPARAM) { w.OnDisplayChange(); }
void OnDpiChanged(CMainWnd& w, WPARAM wp, LPARAM lp) { w.OnDpiChanged(wp, lp); }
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
    if (wp == 1) {
        w.Routed("pending::InstallInputHook");
        pending::InstallInputHook(w);
    } else if (wp == 0) {
        w.Routed("pending::RemoveInputHook");
        pending::RemoveInputHook(w);
    }
}
void ShowSettingProgress(CMainWnd& w, WPARAM, LPARAM) {
    SetVisible(w.PaintManager().FindControl(QStringLiteral("setting_progress")), true);
}
void OnLanguageApplied(CMainWnd& w, WPARAM wp, LPARAM lp) {
    pending::LanguageApplied(w, wp, lp);
    pending::RefreshDeviceTexts(w);
}
void OpenSettingsCentred(CMainWnd& w, WPARAM, LPARAM) { w.OpenSettingsWindow(true); }
void ClearSettingsBadge(CMainWnd& w, WPARAM, LPARAM) {
    SetForeImage(w.PaintManager().FindControl(QStringLiteral("setbtn")), QString());
}
void NoEffect(CMainWnd&, WPARAM, LPARAM) {}

void FitAndConnectAudio(CMainWnd& w) {
    w.FitWindowToMonitor();
    w.update();
    pending::ConnectAudioCapture(w);
}
void ShowTrayMenu(CMainWnd& w) { w.ShowTrayMenu(); }

}  // namespace own

// ---- notification types ----

const TypeRoute kTypeRoutes[] = {
    {"windowinit", H(own::MainPageInit)},
    {"windowsize", H(own::OnWindowSize)},
    {"colorchanged", "MainWndRoutes::ColorChanged", MainWndRoutes::ColorChanged},
    {"click", "MainWndRoutes::Click", MainWndRoutes::Click},
    {"selectchanged", "MainWndRoutes::SelectChanged", MainWndRoutes::SelectChanged},
    {"valuechanged", "MainWndRoutes::ValueChanged", MainWndRoutes::ValueChanged},
    {"movevaluechanged", H(own::None)},
    {"itemselect", "MainWndRoutes::ItemSelect", MainWndRoutes::ItemSelect},
    {"killfocus", "MainWndRoutes::KillFocus", MainWndRoutes::KillFocus},
    {"return", H(own::None)},
    {"click_select_end", H(own::None)},
    {"msleave", H(own::None)},
    {"msenter", H(own::None)},
    {"itemclick", H(own::None)},
    {"textchanged", H(own::None)},
};

// Consumed: the toolkit's own notification handling is skipped.
const char* const kConsumedTypes[] = {"click_wpremove", "click_wpedit"};

// ---- "click" ----

// Fixed controls found by name; handling ends with them.
const NameRoute kClickFixedRoutes[] = {
    {"closebtn", H(own::OnCloseButton), 0, true},
    {"menubtn", H(own::ShowWindowMenu), 0, true},
    {"nodevice_ok_btn", H(own::OnNoDeviceOk), 0, true},
    {"control_light_status", H(own::ToggleLightControl), 0, true},
};

const PrefixRoute kClickPrefixRoutes[] = {
    {"key_", H(pending::KeyButtonClicked)},
    {"audiocolor_option_", H(pending::AudioColorPreset)},
};

const NameRoute kClickNameRoutes[] = {
    {"default_btn", H(profile::RestoreDefaults)},
    {"device_add_btn", H(profile::ProfileCommand)},
    {"device_sub_btn", H(profile::ProfileCommand)},
    {"device_copy_btn", H(profile::ProfileCommand)},
    {"device_export_btn", H(profile::ProfileCommand)},
    {"device_import_btn", H(profile::ProfileCommand)},
    {"device_reset_btn", H(profile::ProfileCommand)},
    {"device_profile_edit_save_btn", H(profile::ProfileCommand)},
    {"key_butt_keysave", H(pending::KeyPanelCommand)},
    {"key_butt_keydefalut", H(pending::KeyPanelCommand)},
    {"key_butt_keycancel", H(pending::KeyPanelCommand)},
    {"key_butt_prosave", H(pending::KeyPanelCommand)},
    {"macro_btn_starredio", H(pending::MacroCommand)},
    {"macro_btn_stopredio", H(pending::MacroCommand)},
    {"macro_btn_name_add", H(pending::MacroCommand)},
    {"macro_btn_name_sub", H(pending::MacroCommand)},
    {"macro_btn_name_edit", H(pending::MacroCommand)},
    {"macro_btn_save", H(pending::MacroCommand)},
    {"macro_btn_cancel", H(pending::MacroCommand)},
    {"macro_btn_export", H(pending::MacroCommand)},
    {"macro_btn_import", H(pending::MacroCommand)},
    {"macro_btn_up", H(pending::MacroCommand)},
    {"macro_btn_down", H(pending::MacroCommand)},
    {"macro_btn_uptop", H(pending::MacroCommand)},
    {"macro_btn_downbottom", H(pending::MacroCommand)},
    {"macro_btn_delete", H(pending::MacroCommand)},
    {"macro_btn_deleteall", H(pending::MacroCommand)},
    {"deng_same_mode", H(sync::ApplyLightingToAllDevices)},
    {"profile_fun_spread_btn", H(profile::ProfileListFold), 0, true},
    {"macro_inset_moveleftkey_btn", H(pending::MacroMouseMoveStep), 0, true},
    {"macro_inset_moverightkey_btn", H(pending::MacroMouseMoveStep), 1, true},
    {"macro_inset_moveupkey_btn", H(pending::MacroMouseMoveStep), 2, true},
    {"macro_inset_movedownkey_btn", H(pending::MacroMouseMoveStep), 3, true},
    {"device_select_prev", H(pending::DeviceSelectPrevious)},
    {"device_select_next", H(pending::DeviceSelectNext)},
    {"Close_bkColor_btn", H(pending::AudioBkColorClose)},
    {"music_setting_btn", H(pending::OpenMusicWindow)},
};

// ---- "selectchanged" ----

const PrefixRoute kSelectPrefixRoutes[] = {
    {"key_ComBox_check_", H(pending::KeyFunctionGroupSelected)},
};

const NameRoute kSelectNameRoutes[] = {
    {"deng_7audiocolor_check", H(pending::AudioSelectionChanged)},
    {"audio_BkColor_check", H(pending::AudioSelectionChanged)},
    {"audio_FgColor_check", H(pending::AudioSelectionChanged)},
    {"synchro_device_select", H(pending::DeviceSelectionChanged)},
    {"device_select", H(pending::DeviceSelectionChanged)},
    // The function page tabs: the page number is the index.
};

// ---- "valuechanged" and "movevaluechanged" ----

const NameRoute kValueNameRoutes[] = {
    {"R_light_slider", H(pending::AudioValueChanged), 0},
    {"G_light_slider", H(pending::AudioValueChanged), 1},
    {"B_light_slider", H(pending::AudioValueChanged), 2},
};

// ---- "itemselect" ----

const NameRoute kItemSelectRoutes[] = {
    {"device_profile_combo", H(own::StartProfileComboTimer)},
    {"keyset_function_combo", H(pending::KeyPanelList)},
    {"keyset_macro_over_combo", H(pending::KeyPanelList)},
    {"macro_name_list", H(pending::MacroNameList)},
    {"light_combo_audiomodeSelect", H(pending::AudioModeList)},
};

// A selection in these lists also applies the key assignment at once.
const NameRoute kItemSelectApplyRoutes[] = {
    {"keyset_function_combo", H(pending::KeyAssignmentApply)},
    {"keyset_mousekey_combo", H(pending::KeyAssignmentApply)},
    {"keyset_mouseswing_combo", H(pending::KeyAssignmentApply)},
    {"keyset_mousewheel_combo", H(pending::KeyAssignmentApply)},
    {"keyset_mousedpi_combo", H(pending::KeyAssignmentApply)},
    {"keyset_media_combo", H(pending::KeyAssignmentApply)},
    {"keyset_system_combo", H(pending::KeyAssignmentApply)},
    {"keyset_macro_combo", H(pending::KeyAssignmentApply)},
    {"keyset_macro_over_combo", H(pending::KeyAssignmentApply)},
    {"keyset_gunkey_combo", H(pending::KeyAssignmentApply)},
    {"keyset_combokey_combo", H(pending::KeyAssignmentApply)},
};

// ---- "killfocus" ----

const NameRoute kKillFocusNameRoutes[] = {
    {"deng_audioedit_R", H(pending::AudioEditKillFocus), 0},
    {"deng_audioedit_G", H(pending::AudioEditKillFocus), 1},
    {"deng_audioedit_B", H(pending::AudioEditKillFocus), 2},
    {"keyset_keyboard_text_edit", H(own::RemoveHookOnKillFocus)},
    {"macro_delay", H(pending::MacroDelaySave)},
    {"keyset_mouseswing_num_edit", H(pending::KeyAssignmentApply)},
    {"keyset_mouseswing_delay_edit", H(pending::KeyAssignmentApply)},
    {"keyset_mouseswing_speed_edit", H(pending::KeyAssignmentApply)},
    {"keyset_mousewheel_num_edit", H(pending::KeyAssignmentApply)},
    {"keyset_mousewheel_delay_edit", H(pending::KeyAssignmentApply)},
    {"keyset_mousewheel_speed_edit", H(pending::KeyAssignmentApply)},
    {"keyset_mousefire_interval_edit", H(pending::KeyAssignmentApply)},
    {"keyset_mousefire_num_edit", H(pending::KeyAssignmentApply)},
    {"keyset_macro_cycle_edit", H(pending::KeyAssignmentApply)},
};

// ---- "colorchanged" ----

const NameRoute kColorChangedRoutes[] = {
    {"deng_audioColor_Pallet", H(pending::AudioColorPicked), 0, true},
};

// ---- messages ----

// Registered messages handled after the suspend check, by name.
const MessageNameRoute kHookMessageRoutes[] = {
    {"WM_HOOK_KEY_SINGLEKEY_MSG", H(pending::KeyCaptureHook)},
    {"WM_HOOK_KEY_HITKEY_MSG", H(own::NoEffect)},
    {"WM_HOOK_KEY_KBMACRO_MSG", H(pending::MacroHookKbMacro)},
    {"WM_HOOK_KEY_KBMACROSINGLE_MSG", H(pending::MacroHookKbMacroSingle)},
    {"WM_HOOK_KEY_KBMACROPREVIOUS_MSG", H(pending::MacroHookKbMacroPrevious)},
    {"WM_HOOK_KEY_KBMACROLATER_MSG", H(pending::MacroHookKbMacroLater)},
    {"WM_HOOK_KEY_MSMACRO_MSG", H(pending::MacroHookMsMacro)},
    {"WM_HOOK_KEY_MSMACROSINGLE_MSG", H(pending::MacroHookMsMacroSingle)},
    {"WM_HOOK_KEY_MSMACROPREVIOUS_MSG", H(pending::MacroHookMsMacroPrevious)},
    {"WM_HOOK_KEY_MSMACROLATER_MSG", H(pending::MacroHookMsMacroLater)},
    {"Game_Start", H(sync::GameEventOverride)},
    {"Game_End", H(sync::GameEventOverride)},
    {"Game_Kill", H(sync::GameEventOverride)},
    {"Game_Death", H(sync::GameEventOverride)},
};

const MessageRoute kMessageRoutes[] = {
    {WM_COPYDATA, H(own::OnCopyData)},
    {WM_DISPLAYCHANGE, H(own::OnDisplayChange)},
    {WM_DPICHANGED, H(own::OnDpiChanged)},
    {UM_TRAY_NOTIFY, H(own::OnTrayNotify)},
    {UM_HOOK_SWITCH, H(own::OnHookSwitch)},
    {UM_SHOW_SETTING_PROGRESS, H(own::ShowSettingProgress)},
    {UM_LANGUAGE_APPLIED, H(own::OnLanguageApplied)},
    {UM_DEVICE_ARRIVED, H(pending::DeviceArrived)},
    {UM_DEVICE_REMOVED, H(pending::DeviceRemoved)},
    {UM_OPEN_SETTINGS, H(own::OpenSettingsCentred)},
    {UM_CLEAR_SETTINGS_BADGE, H(own::ClearSettingsBadge)},
    {UM_RESERVED_3330, H(own::NoEffect)},
    {UM_DEVICE_ENTRY_STATE, H(pending::DeviceEntryState)},
    {WM_KEYDOWN, H(own::NoEffect)},
    {WM_SYSKEYDOWN, H(own::NoEffect)},
};

// ---- timers (all one-shot) ----

const TimerRoute kTimerRoutes[] = {
    {1011, H(own::FitAndConnectAudio)},
    {1032, H(own::ShowTrayMenu)},
    {1055, H(profile::ApplySelectedProfile)},
    {1066, H(sync::EndGameEventOverride)},
};

// ---- tray menu items other than "exit" ----

struct MenuRoute {
    const char* item;
    const char* handler;
    void (*fn)(CMainWnd&, const QString&);
};

void OpenAbout(CMainWnd& w, const QString&) { w.OpenAboutWindow(); }
void OpenSettings(CMainWnd& w, const QString&) { w.OpenSettingsWindow(true); }
void ShowWindow(CMainWnd& w, const QString&) { w.ShowFromInstanceMessage(); }

const MenuRoute kMenuRoutes[] = {
    {"show_menu", "CMainWnd::ShowFromInstanceMessage", ShowWindow},
    {"about_menu", "CMainWnd::OpenAboutWindow", OpenAbout},
    {"setwnd_menu", "CMainWnd::OpenSettingsWindow", OpenSettings},
    {"redio_previous_record_time", H(pending::MacroMenuCommand)},
    {"redio_previous_constant_time", H(pending::MacroMenuCommand)},
    {"redio_previous_ignore_time", H(pending::MacroMenuCommand)},
    {"redio_later_record_time", H(pending::MacroMenuCommand)},
    {"redio_later_constant_time", H(pending::MacroMenuCommand)},
    {"redio_later_ignore_time", H(pending::MacroMenuCommand)},
    {"macro_action_edit", H(pending::MacroMenuCommand)},
    {"left_down", H(pending::MacroMenuCommand)},
    {"left_up", H(pending::MacroMenuCommand)},
    {"left_click", H(pending::MacroMenuCommand)},
    {"middle_down", H(pending::MacroMenuCommand)},
    {"middle_up", H(pending::MacroMenuCommand)},
    {"middle_click", H(pending::MacroMenuCommand)},
    {"right_down", H(pending::MacroMenuCommand)},
    {"right_up", H(pending::MacroMenuCommand)},
    {"right_click", H(pending::MacroMenuCommand)},
    {"forward_down", H(pending::MacroMenuCommand)},
    {"forward_up", H(pending::MacroMenuCommand)},
    {"forward_click", H(pending::MacroMenuCommand)},
    {"back_down", H(pending::MacroMenuCommand)},
    {"back_up", H(pending::MacroMenuCommand)},
    {"back_click", H(pending::MacroMenuCommand)},
};

#undef H

// ---- lookups ----

bool NameMatches(const NameRoute& route, const QString& name) {
    return name.compare(QLatin1String(route.name),
                        route.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

template <size_t N>
const NameRoute* FindName(const NameRoute (&table)[N], const QString& name) {
    for (const NameRoute& route : table)
        if (NameMatches(route, name)) return &route;
    return nullptr;
}

// The prefix route of a numbered name, with its index.
template <size_t N>
const PrefixRoute* FindPrefix(const PrefixRoute (&table)[N], const QString& name, int& index) {
    std::string prefix;
    if (!ParseIndexedName(name.toStdString(), prefix, index)) return nullptr;
    const QString p = QString::fromStdString(prefix);
    for (const PrefixRoute& route : table)
        if (p.compare(QLatin1String(route.prefix), Qt::CaseInsensitive) == 0) return &route;
    return nullptr;
}

void Run(CMainWnd& w, TNotifyUI& msg, const NameRoute* route) {
    if (!route) return;
    w.Routed(route->handler);
    route->fn(w, msg, route->arg);
}

void Run(CMainWnd& w, TNotifyUI& msg, const char* handler, NotifyFn fn) {
    w.Routed(handler);
    fn(w, msg, 0);
}

void Run(CMainWnd& w, TNotifyUI& msg, const PrefixRoute* route, int index) {
    if (!route) return;
    w.Routed(route->handler);
    route->fn(w, msg, index);
}

// Names first, then numbered families.
template <size_t P, size_t N>
void Dispatch(CMainWnd& w, TNotifyUI& msg, const PrefixRoute (&prefixes)[P],
              const NameRoute (&names)[N]) {
    if (const NameRoute* route = FindName(names, msg.senderName)) {
        Run(w, msg, route);
        return;
    }
    int index = 0;
    const PrefixRoute* prefix = FindPrefix(prefixes, msg.senderName, index);
    Run(w, msg, prefix, index);
}

}  // namespace

bool MainWndRoutes::Notify(CMainWnd& w, TNotifyUI& msg) {
    for (const char* type : kConsumedTypes)
        if (msg.sType == QLatin1String(type)) return false;
    for (const TypeRoute& route : kTypeRoutes) {
        if (msg.sType == QLatin1String(route.type)) {
            route.fn(w, msg);
            break;
        }
    }
    return true;
}

void MainWndRoutes::Click(CMainWnd& w, TNotifyUI& msg) {
    if (const NameRoute* route = FindName(kClickFixedRoutes, msg.senderName)) {
        Run(w, msg, route);
        if (msg.senderName == QLatin1String("closebtn")) return;
    } else {
        // The title-bar buttons kept by the window, by identity.
        QWidget* sender = msg.pSender;
        if (sender && sender == w.minBtn_) return Run(w, msg, "CMainWnd::Minimize", own::Minimize);
        if (sender && sender == w.maxBtn_) return Run(w, msg, "CMainWnd::Maximize", own::Maximize);
        if (sender && sender == w.restoreBtn_) return Run(w, msg, "CMainWnd::Restore", own::Restore);
        if (sender && sender == w.skinBtn_) Run(w, msg, "pending::OpenSkinChooser", pending::OpenSkinChooser);
        else if (sender && sender == w.setBtn_) Run(w, msg, "CMainWnd::OpenSettingsWindow", own::OpenSettingsAnchored);
    }
    // The index is known only once the prefix was found: two statements, as
    // the order in which a call's arguments are evaluated is not fixed.
    int index = 0;
    const PrefixRoute* prefix = FindPrefix(kClickPrefixRoutes, msg.senderName, index);
    Run(w, msg, prefix, index);
    Run(w, msg, FindName(kClickNameRoutes, msg.senderName));
}

void MainWndRoutes::SelectChanged(CMainWnd& w, TNotifyUI& msg) {
    Dispatch(w, msg, kSelectPrefixRoutes, kSelectNameRoutes);
}

void MainWndRoutes::ValueChanged(CMainWnd& w, TNotifyUI& msg) {
    Run(w, msg, FindName(kValueNameRoutes, msg.senderName));
}

void MainWndRoutes::ItemSelect(CMainWnd& w, TNotifyUI& msg) {
    Run(w, msg, FindName(kItemSelectRoutes, msg.senderName));
    Run(w, msg, FindName(kItemSelectApplyRoutes, msg.senderName));
}

void MainWndRoutes::KillFocus(CMainWnd& w, TNotifyUI& msg) {
    Run(w, msg, FindName(kKillFocusNameRoutes, msg.senderName));
}

void MainWndRoutes::ColorChanged(CMainWnd& w, TNotifyUI& msg) {
    Run(w, msg, FindName(kColorChangedRoutes, msg.senderName));
}

LRESULT MainWndRoutes::Message(CMainWnd& w, UINT uMsg, WPARAM wParam, LPARAM lParam,
                               bool& bHandled) {
    bHandled = false;
    if (uMsg >= kFirstRegisteredMessage) {
        const std::string name = RegisteredMessageName(uMsg);
        for (const MessageNameRoute& route : kHookMessageRoutes) {
            if (name == route.message) {
                if (name == "WM_HOOK_KEY_MSMACRO_MSG") DebugLine("WM_HOOK_KEY_MSMACRO");
                w.Routed(route.handler);
                route.fn(w, wParam, lParam);
                return 0;
            }
        }
        return 0;
    }
    if (uMsg == WM_TIMER) {
        Timer(w, UINT(wParam));
        return 0;
    }
    if (uMsg == UM_MENU_CLICK) {
        auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
        if (cmd) {
            const QString name = MenuCmd::Read(cmd->szName, std::size(cmd->szName));
            w.PaintManager().DeletePtr(cmd);
            Menu(w, name);
        }
        bHandled = true;
        return 0;
    }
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
            w.KillTimer(id);
            w.Routed(route.handler);
            route.fn(w);
            return;
        }
    }
}

}  // namespace nx
