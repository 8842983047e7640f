/*
 * Wires each device page's key assignment panel and macro editor to its device.
 * AttachKeyMacroControllers creates a KeysController and a MacrosController as children of the
 * panels, and the free functions at the end find them again by walking those panels' children.
 * Both controllers look up the page's device and panels afresh on every event through Of, so a
 * page that has lost its device or panels turns each handler into a no-op. Key capture and macro
 * recording share one input hook per window, and whichever installs it replaces the other's sink.
 * A recording is flagged on the window's macroRecording property; while it is set, key capture and
 * macro edits are refused, and changes reach the device through writes::QueueKeyWrite.
 */
#include "app/KeyMacroControllers.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <optional>
#include <algorithm>
#include <chrono>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/DeviceWrites.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/ParseIndexedName.h"
#include "app/WindowMessages.h"
#include "controls/DeviceKeyButton.h"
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

// Empty until SetRecordingClock sets it, and Now then falls back to the steady clock.
std::function<uint32_t()> g_clock;
MacroFileChooser g_chooser;

// The count is cut to 32 bits, so the value wraps after 2^32 ms, about 49.7 days.
uint32_t Now() {
    if (g_clock) return g_clock();
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A chooser set by SetMacroFileChooser answers instead of the dialog. Otherwise a save or open
// dialog filtered to .mac files is shown, and cancelling it gives an empty path.
QString ChooseFile(CMainWnd& window, bool save) {
    if (g_chooser) return g_chooser(window, save);
    const QString filter = QStringLiteral("Macro Files(*.mac)");
    return save ? QFileDialog::getSaveFileName(&window, QString(), QString(), filter)
                : QFileDialog::getOpenFileName(&window, QString(), QString(), filter);
}

// A mouse or keyboard page with its device and panels.
struct Current {
    devices::CNadrelUSBDevice* device = nullptr;
    pages::CDevicePageUI* page = nullptr;
    panels::CKeySetControlUI* keys = nullptr;
    panels::CMacroControlUI* macros = nullptr;
    // True only when all four pointers are set, and every handler tests this before touching any
    // of them.
    explicit operator bool() const { return device && page && keys && macros; }
};

// A null page, or a page without a device, gives an empty Current. Otherwise the panels are looked
// up and may still be null, which the bool test catches.
Current Of(pages::CDevicePageUI* page) {
    if (!page || !page->Device()) return {};
    return {page->Device(), page, panels::KeyPanelOf(page), panels::MacroPanelOf(page)};
}

// There is one hook per window. It is found by object name among the window's direct children and
// created on first use with the window as parent. Key capture and recording each set their own
// sink before installing it.
panels::CDeviceHook& Hook(CMainWnd& window) {
    auto* hook = window.findChild<panels::CDeviceHook*>(QStringLiteral("device_hook"), Qt::FindDirectChildrenOnly);
    if (!hook) {
        hook = new panels::CDeviceHook(&window);
        hook->setObjectName(QStringLiteral("device_hook"));
    }
    return *hook;
}

void Notice(CMainWnd& window, const QString& textId) {
    ShowMessageBox(&window, QString(), textId, window.DisplayScale(), true, kMessageNotice);
}

// True only when the question box returns 1.
bool Ask(CMainWnd& window, const QString& textId) {
    return ShowMessageBox(&window, QString(), textId, window.DisplayScale(), true, kMessageQuestion) == 1;
}

// The device's panels are refreshed first, then the macro names shown on the key panel, after a
// macro was added, renamed, imported or deleted.
void RefreshKeyTexts(const Current& c) {
    c.device->RefreshPanels();
    panels::RefreshKeyPanelMacros(c.page);
}

// The device's macro area again when the saved macro is one its keys use.
void RewriteMacrosUsing(CMainWnd& window, const Current& c, int macro) {
    // A macro missing from the device's used macro indexes is not sent; otherwise the whole key
    // and macro set is prepared and queued.
    const std::vector<int> used = c.device->GetUsedMacroIndexes();
    if (std::find(used.begin(), used.end(), macro) == used.end()) return;
    writes::QueueKeyWrite(window, *c.device, panels::PrepareKeysAndMacros(*c.device));
}

void SaveMacro(CMainWnd& window, const Current& c) {
    // When Save returns false, the device is not written.
    if (c.macros->Save()) RewriteMacrosUsing(window, c, c.macros->Library().Selected());
}

// The fixed-time check box chooses between fixed and recorded delays for the record button and the
// record-time menu entries.
int RecordTimeMode(const Current& c) { return c.macros->FixedTimeChecked() ? panels::kTimeFixed : panels::kTimeRecord; }

// --- The key panel ----------------------------------------------------------------------

class KeysController : public QObject {
  public:
    // Each key button is wired by the index parsed from its object name. A null button, or one
    // whose name does not parse, is skipped and never selects a key.
    KeysController(CMainWnd& window, pages::CDevicePageUI& page, panels::CKeySetControlUI& keys)
        : QObject(&keys), window_(window), page_(&page) {
        for (controls::CDeviceKeyButtonUI* button : page.KeyButtons()) {
            std::string prefix;
            int key = -1;
            if (!button || !ParseIndexedName(button->objectName().toStdString(), prefix, key)) continue;
            connect(button, &QAbstractButton::clicked, this, [this, key] { KeyClicked(key); });
        }
        connect(&keys, &panels::CKeySetControlUI::assignmentEdited, this, &KeysController::Apply);
        connect(&keys, &panels::CKeySetControlUI::keyCaptureWanted, this, &KeysController::Capture);
    }

    // A key pressed while the key field has the focus.
    void KeyCaptured(uintptr_t wParam, intptr_t lParam) {
        // Only key-down messages with a record count. lParam points to the hook's keyboard record.
        const Current c = Of(page_);
        if (!c || !lParam || wParam != panels::kWmKeyDown) return;
        const auto& record = *reinterpret_cast<const panels::HookKeyboardRecord*>(lParam);
        // The scan code and bit 0 of the flags pick the key, and a scan code HookKeyOfScan does
        // not map is dropped.
        const std::optional<panels::HookKey> key = panels::HookKeyOfScan(uint8_t(record.scanCode), record.flags & 1);
        if (!key) return;
        KeyAction action;
        // The action carries the captured modifier and usage. Applying it at once writes the key
        // just as an edited assignment would be written.
        action.type = 0x20;
        action.param1 = key->modifier;
        action.param2 = key->usage;
        c.keys->SetCapturedKey(action);
        Apply();
    }

    // The key field took or lost the focus: the hook catches the next key.
    void Capture(bool on) {
        // While a recording owns the hook, focus changes do nothing, so the recording's sink stays
        // installed.
        if (RecordingRuns(window_)) return;
        panels::CDeviceHook& hook = Hook(window_);
        if (!on) {
            // Losing the focus removes the hook, whatever sink it has.
            hook.Uninstall();
            return;
        }
        // The sink holds a guarded pointer, so hook messages that arrive after this controller is
        // destroyed with its panel are ignored. Only the single-key message is forwarded.
        QPointer<KeysController> self(this);
        hook.SetSink([self](const std::string& message, uintptr_t wParam, intptr_t lParam) {
            if (self && message == "WM_HOOK_KEY_SINGLEKEY_MSG") self->KeyCaptured(wParam, lParam);
        });
        hook.Install(0, panels::kHookSingleKey, &window_, true, true);
    }

  private:
    void KeyClicked(int index) {
        const Current c = Of(page_);
        if (!c) return;
        const std::vector<KeyAssignment> keys = panels::DeviceKeyList(*c.device);
        // The index is checked against the device's current key list, so a button beyond the list
        // is ignored.
        if (index < 0 || size_t(index) >= keys.size()) return;
        c.device->SelectKey(index);
        c.keys->SetKeyName(panels::KeyNameOf(*c.page, index));
        c.keys->ShowKeyAssignment(keys[size_t(index)]);
    }

    // The key table and macro writes are prepared here and sent on the
    // device's writer; a failure is told once they ran (writes::QueueKeyWrite).
    // A key table the device did not take leaves the key as the device holds
    // it: the panel shows that again when the key is still the open one.
    void Apply() {
        const Current c = Of(page_);
        if (!c) return;
        // A negative selected key means no key is open, so there is nothing to apply.
        const int key = c.device->GetSelectedKey();
        if (key < 0) return;
        // The list is taken before PrepareKeyAssignment stores the new assignment, and goes to
        // QueueKeyWrite together with the restore callback.
        std::vector<KeyAssignment> before = panels::DeviceKeyList(*c.device);
        const KeyAction action = c.keys->ReadAssignment();
        panels::KeyWriteJob job = panels::PrepareKeyAssignment(*c.device, key, action);
        // A job whose outcome was not stored ends here, with no refresh and no write.
        if (!job.outcome->stored) return;
        c.device->RefreshPanels();
        // The callback captures a guarded page, not this controller. It looks up the device and
        // panels again when it runs, since the page may be gone or another key open by then.
        QPointer<pages::CDevicePageUI> page(page_);
        auto restored = [page] {
            const Current now = Of(page);
            if (!now) return;
            const std::vector<KeyAssignment> keys = panels::DeviceKeyList(*now.device);
            const int open = now.device->GetSelectedKey();
            // The open key is bounds-checked against the list read at that moment.
            if (open >= 0 && size_t(open) < keys.size()) now.keys->ShowKeyAssignment(keys[size_t(open)]);
        };
        writes::QueueKeyWrite(window_, *c.device, std::move(job), std::move(before), std::move(restored));
    }

    CMainWnd& window_;
    QPointer<pages::CDevicePageUI> page_;
};

// --- The macro editor -------------------------------------------------------------------

class MacrosController : public QObject {
  public:
    // Controls are looked up by name in the macro panel, and a missing or non-button control is
    // simply not wired.
    MacrosController(CMainWnd& window, pages::CDevicePageUI& page, panels::CMacroControlUI& macros)
        : QObject(&macros), window_(window), page_(&page) {
        auto clicked = [this, &macros](const char* name, auto action) {
            if (auto* b = qobject_cast<QAbstractButton*>(macros.Control(name)))
                connect(b, &QAbstractButton::clicked, this, action);
        };
        // The record button appends at the end, with the time mode taken from the check box.
        clicked("macro_btn_starredio", [this] {
            const Current c = Of(page_);
            if (c) StartRecording(RecordTimeMode(c), panels::kHookAppend);
        });
        clicked("macro_btn_stopredio", [this] { StopRecording(); });
        // Every edit button goes through Edit, so it is refused while recording. Adding refreshes
        // the key texts only when AddMacro returns a non-empty result.
        clicked("macro_btn_name_add", [this] { Edit([](const Current& c) {
            if (!c.macros->AddMacro().empty()) RefreshKeyTexts(c);
        }); });
        clicked("macro_btn_name_edit", [this] { Edit([this](const Current& c) {
            const RenameMacroResult result = c.macros->RenameMacro();
            // The taken and renamed results are checked separately, so any other result does
            // nothing.
            if (result == RenameMacroResult::kTaken) Notice(window_, QStringLiteral("message_text_5"));
            if (result == RenameMacroResult::kRenamed) RefreshKeyTexts(c);
        }); });
        clicked("macro_btn_name_sub", [this] { Edit([this](const Current& c) { DeleteMacro(c); }); });
        clicked("macro_btn_save", [this] { Edit([this](const Current& c) { SaveMacro(window_, c); }); });
        clicked("macro_btn_cancel", [this] { Edit([](const Current& c) { c.macros->CancelEdits(); }); });
        clicked("macro_btn_import", [this] { Edit([this](const Current& c) {
            // An empty path, from a cancelled dialog, ends the import. Any result other than
            // kImported shows the failure notice.
            const QString path = ChooseFile(window_, false);
            if (path.isEmpty()) return;
            if (c.macros->ImportMacro(path) == panels::MacroImportResult::kImported)
                RefreshKeyTexts(c);
            else
                Notice(window_, QStringLiteral("macro_import_failed_text"));
        }); });
        clicked("macro_btn_export", [this] { Edit([this](const Current& c) {
            const QString path = ChooseFile(window_, true);
            if (!path.isEmpty()) c.macros->ExportMacro(path);
        }); });
        using Rows = bool (panels::CMacroControlUI::*)();
        // The row commands share one body: when the member function returns true, the macro is
        // saved, and the device is rewritten if a key uses it.
        for (const auto& [name, rows] : {std::pair<const char*, Rows>{"macro_btn_up", &panels::CMacroControlUI::MoveUp},
                                         {"macro_btn_down", &panels::CMacroControlUI::MoveDown},
                                         {"macro_btn_uptop", &panels::CMacroControlUI::MoveTop},
                                         {"macro_btn_downbottom", &panels::CMacroControlUI::MoveBottom},
                                         {"macro_btn_delete", &panels::CMacroControlUI::DeleteEvent},
                                         {"macro_btn_deleteall", &panels::CMacroControlUI::DeleteAllEvents}})
            clicked(name, [this, rows = rows] { Edit([this, rows](const Current& c) {
                if ((c.macros->*rows)()) SaveMacro(window_, c);
            }); });
        const char* const kMoves[] = {"macro_inset_moveleftkey_btn", "macro_inset_moverightkey_btn",
                                      "macro_inset_moveupkey_btn", "macro_inset_movedownkey_btn"};
        // The direction passed to InsertMouseMove is the button's position in kMoves.
        for (int direction = 0; direction < 4; ++direction)
            clicked(kMoves[direction], [this, direction] { Edit([this, direction](const Current& c) {
                // When the selected macro has an empty file path, no move is inserted; MenuEntry
                // guards inserted mouse buttons the same way.
                if (c.macros->Library().MacroFilePath(c.macros->Library().Selected()).empty()) return;
                c.macros->InsertMouseMove(direction);
                SaveMacro(window_, c);
            }); });
        // A row change selects the macro unless a recording runs.
        if (QListWidget* names = macros.NameList())
            connect(names, &QListWidget::currentRowChanged, this,
                    [this](int row) { Edit([row](const Current& c) { c.macros->SelectMacro(row); }); });
        // A delay edited in place: the macro saved, and the device's macro
        // area written again when a key uses it.
        connect(&macros, &panels::CMacroControlUI::delayEdited, this,
                [this] { Edit([this](const Current& c) { SaveMacro(window_, c); }); });
        // The handler kept by the panel checks this guard, so entries chosen after the controller
        // is gone are ignored.
        QPointer<MacrosController> self(this);
        macros.SetMenuHandler([self](const QString& entry) {
            if (self) self->MenuEntry(entry);
        });
    }

    ~MacrosController() override {
        // recording_ is true only between StartRecording and StopRecording, so the hook is removed
        // only when this controller installed it for a recording.
        if (recording_) Hook(window_).Uninstall();
    }

    void StopRecording() {
        // The hook is removed first, even when the page or its panels are gone. Then the panel
        // stops, the page is re-enabled, and the device is rewritten if a key uses the selected
        // macro.
        Hook(window_).Uninstall();
        const Current c = Of(page_);
        if (!c) return;
        c.macros->StopRecording();
        SetPageRecording(c, false);
        RewriteMacrosUsing(window_, c, c.macros->Library().Selected());
    }

  private:
    // An edit of the macros, not while a recording runs.
    void Edit(const std::function<void(const Current&)>& edit) {
        const Current c = Of(page_);
        // The panel's own Recording state decides whether an edit is refused.
        if (c && !c.macros->Recording()) edit(c);
    }

    void SetPageRecording(const Current& c, bool on) {
        // The window property is what RecordingRuns, and so key capture, reads. Device selection
        // and the profile panel stay disabled until the recording stops.
        recording_ = on;
        ui::SetEnabled(window_.PaintManager().FindControl(QStringLiteral("device_select_layout")), !on);
        ui::SetEnabled(c.page->ProfilePanel(), !on);
        c.keys->SetRecording(on);
        window_.setProperty("macroRecording", on);
    }

    void StartRecording(int timeMode, int hookMode) {
        const Current c = Of(page_);
        // A second start while a recording runs is ignored. The panel receives the start time from
        // Now before the hook is installed.
        if (!c || c.macros->Recording()) return;
        c.macros->StartRecording(timeMode, Now());
        panels::CDeviceHook& hook = Hook(window_);
        QPointer<MacrosController> self(this);
        hook.SetSink([self](const std::string& message, uintptr_t wParam, intptr_t lParam) {
            if (self) self->Hooked(message, wParam, lParam);
        });
        hook.Install(0, hookMode, &window_, true, true);
        SetPageRecording(c, true);
    }

    // What the hook caught while recording: keys and mouse buttons, each
    // message naming where the event goes (appended, in place of the row,
    // before or after it).
    void Hooked(const std::string& message, uintptr_t wParam, intptr_t lParam) {
        // Nothing is recorded while the system sleeps.
        if (!g_systemAwake.load()) return;
        // Each entry names keyboard or mouse and the placement. The first matching message is
        // dispatched with the current time; unknown messages are dropped.
        static const struct {
            const char* message;
            bool mouse;
            int mode;
        } kMessages[] = {
            {"WM_HOOK_KEY_KBMACRO_MSG", false, panels::kHookAppend},
            {"WM_HOOK_KEY_KBMACROSINGLE_MSG", false, panels::kHookReplace},
            {"WM_HOOK_KEY_KBMACROPREVIOUS_MSG", false, panels::kHookBefore},
            {"WM_HOOK_KEY_KBMACROLATER_MSG", false, panels::kHookAfter},
            {"WM_HOOK_KEY_MSMACRO_MSG", true, panels::kHookAppend},
            {"WM_HOOK_KEY_MSMACROSINGLE_MSG", true, panels::kHookReplace},
            {"WM_HOOK_KEY_MSMACROPREVIOUS_MSG", true, panels::kHookBefore},
            {"WM_HOOK_KEY_MSMACROLATER_MSG", true, panels::kHookAfter},
        };
        const Current c = Of(page_);
        // lParam is the address of the hook's record, so a zero value is dropped before the cast.
        if (!c || !lParam) return;
        for (const auto& m : kMessages) {
            if (message != m.message) continue;
            if (m.mouse)
                c.macros->OnHookMouse(m.mode, wParam, *reinterpret_cast<const panels::HookMouseRecord*>(lParam), Now());
            else
                c.macros->OnHookKey(m.mode, wParam, *reinterpret_cast<const panels::HookKeyboardRecord*>(lParam), Now());
            return;
        }
    }

    // The row menu: record before or after a row or in its place, or insert
    // a mouse button event.
    void MenuEntry(const QString& item) {
        // Menu entries are refused during a recording. Names not in the table are passed on to
        // InsertMouseButton.
        const Current c = Of(page_);
        if (!c || c.macros->Recording()) return;
        struct Entry {
            const char* name;
            int timeMode;  // 0: record or fixed by the check
            int hookMode;
        };
        // A time mode of 0 defers to the check box, so for example redio_later_record_time records
        // with fixed delays when the box is checked. The edit entry replaces the row and ignores
        // time.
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
            if (item != QLatin1String(e.name)) continue;
            // Every record entry needs a selected row in the event model.
            if (c.macros->Model().Selected() < 0) return;
            StartRecording(e.timeMode ? e.timeMode : RecordTimeMode(c), e.hookMode);
            return;
        }
        if (c.macros->Library().MacroFilePath(c.macros->Library().Selected()).empty()) return;
        if (c.macros->InsertMouseButton(item)) SaveMacro(window_, c);
    }

    // Deleting needs a selected macro and a yes to the first question. The second question is
    // asked only when a key in the current list has a macro type and param1 equal to the macro's
    // index.
    void DeleteMacro(const Current& c) {
        const int k = c.macros->Library().Selected();
        if (k < 0) return;
        if (!Ask(window_, QStringLiteral("message_text_4"))) return;
        std::vector<KeyAssignment> keys = panels::DeviceKeyList(*c.device);
        const bool used = std::any_of(keys.begin(), keys.end(), [&](const KeyAssignment& a) {
            return IsMacroKeyType(a.current.type) && a.current.param1 == k;
        });
        if (used && !Ask(window_, QStringLiteral("message_text_2"))) return;
        // Every other profile of the kind first, then the current one.
        if (pages::CDeviceProfileUI* profiles = c.page->ProfilePanel())
            FixUpMacroKeysInProfiles(profiles->Store().OtherProfileFilePaths(), k, c.device->DefaultProfilePath());
        // The write happens only when FixUpMacroKeys reports a change to the current keys. The
        // keys are set and the profile saved at once, and the keys and macros are queued after the
        // panels are updated.
        const bool changed = FixUpMacroKeys(keys, k);
        if (changed) {
            panels::SetDeviceKeyList(*c.device, keys);
            c.device->SaveProfile();
        }
        // The macro leaves the editor and the key panel's macro list before the key texts are
        // refreshed.
        c.macros->DeleteMacro();
        c.keys->RemoveMacroItem(k);
        RefreshKeyTexts(c);
        if (changed) writes::QueueKeyWrite(window_, *c.device, panels::PrepareKeysAndMacros(*c.device));
    }

    CMainWnd& window_;
    QPointer<pages::CDevicePageUI> page_;
    bool recording_ = false;
};

}  // namespace

void SetRecordingClock(std::function<uint32_t()> clock) { g_clock = std::move(clock); }
void SetMacroFileChooser(MacroFileChooser chooser) { g_chooser = std::move(chooser); }
// Reads the property SetPageRecording sets, and is false when it was never set.
bool RecordingRuns(CMainWnd& window) { return window.property("macroRecording").toBool(); }

// Nothing is attached to a page without a device or panels. Both controllers are parented to their
// panels.
void AttachKeyMacroControllers(CMainWnd& window, pages::CDevicePageUI& page) {
    const Current c = Of(&page);
    if (!c) return;
    new KeysController(window, page, *c.keys);
    new MacrosController(window, page, *c.macros);
}

// Without a current page that has a device and panels, only the hook is removed. Otherwise the
// first MacrosController among the macro panel's children stops the recording.
void StopRecording(CMainWnd& window) {
    auto* page = qobject_cast<pages::CDevicePageUI*>(FindDevicePage(window, CurrentDevice(window)));
    const Current c = Of(page);
    if (!c) {
        Hook(window).Uninstall();
        return;
    }
    for (QObject* child : c.macros->children())
        if (auto* macros = dynamic_cast<MacrosController*>(child)) return macros->StopRecording();
}

// Forwards to the first KeysController among the key panel's children, whose Capture ignores the
// call while a recording runs.
void SwitchKeyCapture(CMainWnd& window, bool on) {
    auto* page = qobject_cast<pages::CDevicePageUI*>(FindDevicePage(window, CurrentDevice(window)));
    const Current c = Of(page);
    if (!c) return;
    for (QObject* child : c.keys->children())
        if (auto* keys = dynamic_cast<KeysController*>(child)) return keys->Capture(on);
}

}  // namespace keymacro
}  // namespace nx
