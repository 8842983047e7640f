/*
 * Handles the key assignment panel and the macro editor for the current keyboard or mouse page.
 * FindCurrent gathers the device, its page and both panels for every handler, and each handler
 * does nothing when any of these is missing. Assignments and saved macros are prepared into the
 * device model, then sent through writes::QueueKeyWrite. Macro recording installs a shared input
 * hook, whose events come back as window messages to the hook handlers at the end. A window
 * property marks that recording is running, which keeps the single-key capture from installing or
 * removing the hook at the same time.
 */
#include "app/KeyMacroCommands.h"

#include <QFileDialog>
#include <algorithm>
#include <chrono>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/DeviceWrites.h"
#include "app/MainWnd.h"
#include "app/MainWndRoutes.h"
#include "app/MsgWnd.h"
#include "app/PendingHandlers.h"
#include "devices/NadrelUSBDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "devices/ui/DeviceProfileUI.h"
#include "panels/DeviceHook.h"
#include "panels/HookKeys.h"
#include "panels/KeyAssignmentWrite.h"
#include "panels/KeyPanels.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"
#include "platform/qt/MessageRegistry.h"
#include "profiles/MacroLibrary.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"

namespace nx {
namespace keymacro {
namespace {

// Set by SetRecordingClock to replace the steady clock used to time recorded events; empty means
// the real clock.
std::function<uint32_t()> g_clock;
// Set by SetMacroFileChooser to replace the file dialog; empty means ChooseWithDialog is used.
MacroFileChooser g_chooser;

uint32_t Now() {
    if (g_clock) return g_clock();
    using namespace std::chrono;
    // Milliseconds are cut to 32 bits, so the value wraps after about 49.7 days of uptime.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QString ChooseWithDialog(CMainWnd& window, bool save) {
    const QString filter = QStringLiteral("Macro Files(*.mac)");
    return save ? QFileDialog::getSaveFileName(&window, QString(), QString(), filter)
                : QFileDialog::getOpenFileName(&window, QString(), QString(), filter);
}

// The current device when it is a mouse or keyboard with its panels.
struct Current {
    devices::CNadrelUSBDevice* device = nullptr;
    pages::CDevicePageUI* page = nullptr;
    panels::CKeySetControlUI* keys = nullptr;
    panels::CMacroControlUI* macros = nullptr;
    // True only when all four are found; handlers test this before touching any of them.
    explicit operator bool() const { return device && page && keys && macros; }
};

Current FindCurrent(CMainWnd& window) {
    Current c;
    c.device = CurrentDevice(window);
    // Only kinds 1 and 2 are accepted, the keyboard and mouse kinds; receiver kinds get no key or
    // macro handling here.
    if (!c.device || (c.device->GetKind() != 1 && c.device->GetKind() != 2)) return {};
    c.page = qobject_cast<pages::CDevicePageUI*>(FindDevicePage(window, c.device));
    if (!c.page) return {};
    c.keys = panels::KeyPanelOf(c.page);
    c.macros = panels::MacroPanelOf(c.page);
    // The row menu's entries go through the window's menu route.
    if (c.macros) c.macros->SetMenuHandler([&window](const QString& entry) { MainWndRoutes::Menu(window, entry); });
    return c;
}

panels::CDeviceHook& Hook(CMainWnd& window) {
    // The hook is created on first use as a direct child named device_hook, so each later call
    // finds the same one.
    auto* hook = window.findChild<panels::CDeviceHook*>(QStringLiteral("device_hook"), Qt::FindDirectChildrenOnly);
    if (!hook) {
        hook = new panels::CDeviceHook(&window);
        hook->setObjectName(QStringLiteral("device_hook"));
        // Hook events are sent to the window right away as registered messages, looked up by name,
        // and reach the handlers below.
        hook->SetSink([&window](const std::string& message, uintptr_t wParam, intptr_t lParam) {
            window.SendMessage(RegisterWindowMessage(message), ui::WPARAM(wParam), ui::LPARAM(lParam));
        });
    }
    return *hook;
}

void Notice(CMainWnd& window, const QString& textId) {
    ShowMessageBox(&window, QString(), textId, window.DisplayScale(), true, kMessageNotice);
}

bool Ask(CMainWnd& window, const QString& textId) {
    // Only a box result of 1 counts as yes; any other answer, such as closing the box, counts as
    // no.
    return ShowMessageBox(&window, QString(), textId, window.DisplayScale(), true, kMessageQuestion) == 1;
}

void RefreshKeyTexts(const Current& c) {
    c.device->RefreshPanels();
    panels::RefreshKeyPanelMacros(c.page);
}

// The key table and macro writes are prepared here and sent on the
// device's writer; a failure is told once they ran (writes::QueueKeyWrite).
// A key table the device did not take leaves the key as the device holds
// it: the panel shows that again when the key is still the open one.
void ApplyAssignment(CMainWnd& window, const Current& c) {
    // A negative value means no key is open, so there is nothing to assign.
    const int key = c.device->GetSelectedKey();
    if (key < 0) return;
    // The list is copied before the preparation changes the model, so a refused write can be
    // undone back to it.
    std::vector<KeyAssignment> before = panels::DeviceKeyList(*c.device);
    const KeyAction action = c.keys->ReadAssignment();
    panels::KeyWriteJob job = panels::PrepareKeyAssignment(*c.device, key, action);
    // When the model did not store the change, nothing is sent and the panels are not refreshed.
    if (!job.outcome->stored) return;
    c.device->RefreshPanels();
    devices::CNadrelUSBDevice* device = c.device;
    auto restored = [&window, device] {
        // The restore reaches the panel only if the same device is still shown and its open key is
        // inside the list.
        const Current now = FindCurrent(window);
        if (!now || now.device != device) return;
        const std::vector<KeyAssignment> keys = panels::DeviceKeyList(*device);
        const int open = device->GetSelectedKey();
        if (open >= 0 && size_t(open) < keys.size()) now.keys->ShowKeyAssignment(keys[size_t(open)]);
    };
    writes::QueueKeyWrite(window, *c.device, std::move(job), std::move(before), std::move(restored));
}

// The device's macro area again when the saved macro is one its keys use.
void RewriteMacrosUsing(CMainWnd& window, const Current& c, int macro) {
    // A macro that no key uses is not on the device, so saving it needs no write.
    const std::vector<int> used = c.device->GetUsedMacroIndexes();
    if (std::find(used.begin(), used.end(), macro) == used.end()) return;
    writes::QueueKeyWrite(window, *c.device, panels::PrepareKeysAndMacros(*c.device));
}

void SaveMacro(CMainWnd& window, const Current& c) {
    // The device area is rewritten only when the save succeeded.
    if (c.macros->Save()) RewriteMacrosUsing(window, c, c.macros->Library().Selected());
}

void SetPageRecording(CMainWnd& window, const Current& c, bool on) {
    // Switching devices and profiles is blocked while recording, so events cannot land in another
    // device's macro.
    ui::SetEnabled(window.PaintManager().FindControl(QStringLiteral("device_select_layout")), !on);
    ui::SetEnabled(c.page->ProfilePanel(), !on);
    c.keys->SetRecording(on);
    // This property is what RecordingRuns reads.
    window.setProperty("macroRecording", on);
}

void StartRecording(CMainWnd& window, int timeMode, int hookMode) {
    const Current c = FindCurrent(window);
    // A second start while recording runs is ignored.
    if (!c || c.macros->Recording()) return;
    c.macros->StartRecording(timeMode, Now());
    Hook(window).Install(0, hookMode, &window, true, true);
    SetPageRecording(window, c, true);
}

void StopRecording(CMainWnd& window) {
    const Current c = FindCurrent(window);
    // The hook is removed even when no current page is found, so it is never left installed.
    Hook(window).Uninstall();
    if (!c) return;
    c.macros->StopRecording();
    SetPageRecording(window, c, false);
    RewriteMacrosUsing(window, c, c.macros->Library().Selected());
}

int RecordTimeMode(const Current& c) { return c.macros->FixedTimeChecked() ? panels::kTimeFixed : panels::kTimeRecord; }

void DeleteMacro(CMainWnd& window, const Current& c) {
    const int k = c.macros->Library().Selected();
    if (k < 0) return;
    // A first confirmation is asked for the deletion itself.
    if (!Ask(window, QStringLiteral("message_text_4"))) return;
    std::vector<KeyAssignment> keys = panels::DeviceKeyList(*c.device);
    const bool used = std::any_of(keys.begin(), keys.end(), [&](const KeyAssignment& a) {
        return IsMacroKeyType(a.current.type) && a.current.param1 == k;
    });
    // A second confirmation is asked only when a key of the current list uses the macro.
    if (used && !Ask(window, QStringLiteral("message_text_2"))) return;
    // Every other profile of the kind first, then the current one.
    if (pages::CDeviceProfileUI* profiles = c.page->ProfilePanel())
        FixUpMacroKeysInProfiles(profiles->Store().OtherProfileFilePaths(), k, c.device->DefaultProfilePath());
    // The current profile is saved only when a key really changed, and the device is rewritten
    // only then.
    const bool changed = FixUpMacroKeys(keys, k);
    if (changed) {
        panels::SetDeviceKeyList(*c.device, keys);
        c.device->SaveProfile();
    }
    c.macros->DeleteMacro();
    c.keys->RemoveMacroItem(k);
    RefreshKeyTexts(c);
    if (changed) writes::QueueKeyWrite(window, *c.device, panels::PrepareKeysAndMacros(*c.device));
}

void OnHookKey(CMainWnd& window, int mode, ui::WPARAM wParam, ui::LPARAM lParam) {
    const Current c = FindCurrent(window);
    // A zero lParam has no record behind it and is ignored.
    if (!c || !lParam) return;
    c.macros->OnHookKey(mode, uintptr_t(wParam), *reinterpret_cast<const panels::HookKeyboardRecord*>(lParam), Now());
}

void OnHookMouse(CMainWnd& window, int mode, ui::WPARAM wParam, ui::LPARAM lParam) {
    const Current c = FindCurrent(window);
    if (!c || !lParam) return;
    c.macros->OnHookMouse(mode, uintptr_t(wParam), *reinterpret_cast<const panels::HookMouseRecord*>(lParam), Now());
}

}  // namespace

void SetRecordingClock(std::function<uint32_t()> clock) { g_clock = std::move(clock); }
void SetMacroFileChooser(MacroFileChooser chooser) { g_chooser = std::move(chooser); }
bool RecordingRuns(CMainWnd& window) { return window.property("macroRecording").toBool(); }

void SaveEditedDelay(CMainWnd& window) {
    const Current c = FindCurrent(window);
    if (c && !c.macros->Recording()) SaveMacro(window, c);
}

}  // namespace keymacro

namespace pending {

using keymacro::FindCurrent;

// --- Key assignment panel ------------------------------------------------------------

void KeyButtonClicked(CMainWnd& window, TNotifyUI&, int index) {
    const keymacro::Current c = FindCurrent(window);
    if (!c) return;
    const std::vector<KeyAssignment> keys = panels::DeviceKeyList(*c.device);
    // Indexes outside the device's key list are ignored.
    if (index < 0 || size_t(index) >= keys.size()) return;
    c.device->SelectKey(index);
    c.keys->SetKeyName(panels::KeyNameOf(*c.page, index));
    c.keys->ShowKeyAssignment(keys[size_t(index)]);
}

void KeyPanelCommand(CMainWnd& window, TNotifyUI& msg, int) {
    const keymacro::Current c = FindCurrent(window);
    if (!c) return;
    const QString& name = msg.senderName;
    // Cancel only shows the stored assignment again and sends nothing.
    if (name.compare(QLatin1String("key_butt_keycancel"), Qt::CaseInsensitive) == 0) {
        c.keys->ShowCurrentAssignment();
        return;
    }
    // Default first shows the default assignment and then applies it; any other button applies
    // whatever the panel shows.
    if (name.compare(QLatin1String("key_butt_keydefalut"), Qt::CaseInsensitive) == 0) c.keys->ShowDefaultAssignment();
    keymacro::ApplyAssignment(window, c);
}

void KeyFunctionGroupSelected(CMainWnd& window, TNotifyUI& msg, int) {
    // The choice that was left also reports; only the new one applies.
    if (msg.pSender ? !ui::IsSelected(msg.pSender) : msg.wParam == 0) return;
    const keymacro::Current c = FindCurrent(window);
    if (c) keymacro::ApplyAssignment(window, c);
}

void KeyPanelList(CMainWnd& window, TNotifyUI& msg, int) {
    const keymacro::Current c = FindCurrent(window);
    if (!c) return;
    // The play-mode combo changes only the panel; other lists select the function again from their
    // current choice.
    if (msg.senderName.compare(QLatin1String("keyset_macro_over_combo"), Qt::CaseInsensitive) == 0)
        c.keys->OnPlayModeChanged();
    else
        c.keys->SelectFunction(c.keys->SelectedFunction());
}

void KeyAssignmentApply(CMainWnd& window, TNotifyUI&, int) {
    const keymacro::Current c = FindCurrent(window);
    if (c) keymacro::ApplyAssignment(window, c);
}

void KeyCaptureHook(CMainWnd& window, WPARAM wParam, LPARAM lParam) {
    const keymacro::Current c = FindCurrent(window);
    // Only key-down events count, so a key's release does not assign a second time.
    if (!c || !lParam || wParam != panels::kWmKeyDown) return;
    const auto& record = *reinterpret_cast<const panels::HookKeyboardRecord*>(lParam);
    // Bit 0 of the flags is passed along with the scan code; a key with no mapping is ignored.
    const std::optional<panels::HookKey> key = panels::HookKeyOfScan(uint8_t(record.scanCode), record.flags & 1);
    if (!key) return;
    KeyAction action;
    action.type = 0x20;
    action.param1 = key->modifier;
    action.param2 = key->usage;
    c.keys->SetCapturedKey(action);
    keymacro::ApplyAssignment(window, c);
}

void InstallInputHook(CMainWnd& window) {
    // During macro recording the recorder owns the hook, so the single-key capture leaves it
    // alone.
    if (keymacro::RecordingRuns(window)) return;
    keymacro::Hook(window).Install(0, panels::kHookSingleKey, &window, true, true);
}

void RemoveInputHook(CMainWnd& window) {
    if (keymacro::RecordingRuns(window)) return;
    keymacro::Hook(window).Uninstall();
}

// --- Macro editor ----------------------------------------------------------------------

void MacroCommand(CMainWnd& window, TNotifyUI& msg, int) {
    const keymacro::Current c = FindCurrent(window);
    if (!c) return;
    const QString name = msg.senderName.toLower();
    panels::CMacroControlUI& m = *c.macros;
    // Start and stop are checked before the recording test, so stop still works while recording
    // runs.
    if (name == QLatin1String("macro_btn_starredio")) return keymacro::StartRecording(window, keymacro::RecordTimeMode(c), panels::kHookAppend);
    if (name == QLatin1String("macro_btn_stopredio")) return keymacro::StopRecording(window);
    // Every other command is ignored while recording runs.
    if (m.Recording()) return;
    if (name == QLatin1String("macro_btn_name_add")) {
        if (m.AddMacro().empty()) return;
        keymacro::RefreshKeyTexts(c);
    } else if (name == QLatin1String("macro_btn_name_edit")) {
        const RenameMacroResult result = m.RenameMacro();
        // A name already taken shows a notice and changes nothing.
        if (result == RenameMacroResult::kTaken) ShowMessageBox(nullptr, QString(), QStringLiteral("message_text_5"), window.DisplayScale(), true, kMessageNotice);
        if (result == RenameMacroResult::kRenamed) keymacro::RefreshKeyTexts(c);
    } else if (name == QLatin1String("macro_btn_name_sub")) {
        keymacro::DeleteMacro(window, c);
    } else if (name == QLatin1String("macro_btn_save")) {
        keymacro::SaveMacro(window, c);
    } else if (name == QLatin1String("macro_btn_cancel")) {
        m.CancelEdits();
    } else if (name == QLatin1String("macro_btn_import")) {
        // Import and export use the chooser set by SetMacroFileChooser when there is one; an empty
        // path means the user cancelled.
        const QString path = (keymacro::g_chooser ? keymacro::g_chooser : keymacro::ChooseWithDialog)(window, false);
        if (path.isEmpty()) return;
        if (m.ImportMacro(path) == panels::MacroImportResult::kImported)
            keymacro::RefreshKeyTexts(c);
        else
            keymacro::Notice(window, QStringLiteral("macro_import_failed_text"));
    } else if (name == QLatin1String("macro_btn_export")) {
        const QString path = (keymacro::g_chooser ? keymacro::g_chooser : keymacro::ChooseWithDialog)(window, true);
        if (!path.isEmpty()) m.ExportMacro(path);
    } else {
        bool changed = false;
        if (name == QLatin1String("macro_btn_up")) changed = m.MoveUp();
        else if (name == QLatin1String("macro_btn_down")) changed = m.MoveDown();
        else if (name == QLatin1String("macro_btn_uptop")) changed = m.MoveTop();
        else if (name == QLatin1String("macro_btn_downbottom")) changed = m.MoveBottom();
        else if (name == QLatin1String("macro_btn_delete")) changed = m.DeleteEvent();
        else if (name == QLatin1String("macro_btn_deleteall")) changed = m.DeleteAllEvents();
        // Event edits are saved at once, and the device is rewritten when a key uses the macro.
        if (changed) keymacro::SaveMacro(window, c);
    }
}

void MacroMouseMoveStep(CMainWnd& window, TNotifyUI&, int direction) {
    const keymacro::Current c = FindCurrent(window);
    // A step needs a selected macro that has a file.
    if (!c || c.macros->Recording() || c.macros->Library().MacroFilePath(c.macros->Library().Selected()).empty()) return;
    c.macros->InsertMouseMove(direction);
    keymacro::SaveMacro(window, c);
}

void MacroNameList(CMainWnd& window, TNotifyUI& msg, int) {
    const keymacro::Current c = FindCurrent(window);
    if (!c || c.macros->Recording()) return;
    c.macros->SelectMacro(int(msg.wParam));
}

void MacroActionList(CMainWnd&, TNotifyUI&, int) {}

void MacroDelaySave(CMainWnd& window, TNotifyUI&, int) { keymacro::SaveEditedDelay(window); }

void MacroMenuCommand(CMainWnd& window, const QString& item) {
    const keymacro::Current c = FindCurrent(window);
    if (!c || c.macros->Recording()) return;
    const int record = keymacro::RecordTimeMode(c);
    struct Entry {
        const char* name;
        // Zero means the time mode comes from the fixed-time check, as in RecordTimeMode.
        int timeMode;  // 0: record or fixed by the check
        int hookMode;
    };
    static const Entry kEntries[] = {
        {"redio_previous_record_time", 0, panels::kHookBefore},
        {"redio_previous_constant_time", panels::kTimeFixed, panels::kHookBefore},
        {"redio_previous_ignore_time", panels::kTimeIgnore, panels::kHookBefore},
        {"redio_later_record_time", 0, panels::kHookAfter},
        {"redio_later_constant_time", panels::kTimeFixed, panels::kHookAfter},
        {"redio_later_ignore_time", panels::kTimeIgnore, panels::kHookAfter},
        {"macro_action_edit", panels::kTimeIgnore, panels::kHookReplace},
    };
    for (const Entry& e : kEntries) {
        if (item == QLatin1String(e.name)) {
            // Recording before, after or in place of an event needs a selected event.
            if (c.macros->Model().Selected() < 0) return;
            keymacro::StartRecording(window, e.timeMode ? e.timeMode : record, e.hookMode);
            return;
        }
    }
    // Any other menu item is taken as a mouse button to insert, and needs a selected macro with a
    // file.
    if (c.macros->Library().MacroFilePath(c.macros->Library().Selected()).empty()) return;
    if (c.macros->InsertMouseButton(item)) keymacro::SaveMacro(window, c);
}

// Each of these handlers passes its own hook mode: append, replace, before or after.
void MacroHookKbMacro(CMainWnd& w, WPARAM wp, LPARAM lp) { keymacro::OnHookKey(w, panels::kHookAppend, wp, lp); }
void MacroHookKbMacroSingle(CMainWnd& w, WPARAM wp, LPARAM lp) { keymacro::OnHookKey(w, panels::kHookReplace, wp, lp); }
void MacroHookKbMacroPrevious(CMainWnd& w, WPARAM wp, LPARAM lp) { keymacro::OnHookKey(w, panels::kHookBefore, wp, lp); }
void MacroHookKbMacroLater(CMainWnd& w, WPARAM wp, LPARAM lp) { keymacro::OnHookKey(w, panels::kHookAfter, wp, lp); }
void MacroHookMsMacro(CMainWnd& w, WPARAM wp, LPARAM lp) { keymacro::OnHookMouse(w, panels::kHookAppend, wp, lp); }
void MacroHookMsMacroSingle(CMainWnd& w, WPARAM wp, LPARAM lp) { keymacro::OnHookMouse(w, panels::kHookReplace, wp, lp); }
void MacroHookMsMacroPrevious(CMainWnd& w, WPARAM wp, LPARAM lp) { keymacro::OnHookMouse(w, panels::kHookBefore, wp, lp); }
void MacroHookMsMacroLater(CMainWnd& w, WPARAM wp, LPARAM lp) { keymacro::OnHookMouse(w, panels::kHookAfter, wp, lp); }

}  // namespace pending

}  // namespace nx
