#include "app/PointerSettings.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <string>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/DeviceWrites.h"
#include "app/ColourPicker.h"
#include "app/MainWnd.h"
#include "app/ParseIndexedName.h"
#include "app/PendingHandlers.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/ui/KeyboardDevicePageUI.h"
#include "devices/ui/MouseDevicePageUI.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx::pointer {
namespace {

constexpr int kFreeDpiLowest = 200;
constexpr int kFreeDpiHighest = 6500;

struct Indexed {
    std::string prefix;
    int index = 0;
    bool ok = false;
};

Indexed Split(const QString& name) {
    Indexed out;
    out.ok = ParseIndexedName(name.toStdString(), out.prefix, out.index);
    return out;
}

bool Is(const Indexed& name, const char* prefix) {
    return name.ok && QString::fromStdString(name.prefix).compare(QLatin1String(prefix), Qt::CaseInsensitive) == 0;
}

bool NameIs(const ui::TNotifyUI& msg, const char* name) {
    return msg.senderName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The current device when it is a mouse, with its page.
struct CurrentMouse {
    devices::CNadrelMouseDevice* mouse = nullptr;
    pages::CMouseDevicePageUI* page = nullptr;
    explicit operator bool() const { return mouse && page; }
};

CurrentMouse FindCurrentMouse(CMainWnd& window) {
    CurrentMouse out;
    devices::CNadrelUSBDevice* device = CurrentDevice(window);
    out.mouse = dynamic_cast<devices::CNadrelMouseDevice*>(device);
    if (out.mouse) out.page = qobject_cast<pages::CMouseDevicePageUI*>(FindDevicePage(window, device));
    return out;
}

// A stage's resolution: X, and Y with it unless the stage keeps them apart.
void SetStageStep(DpiStage& stage, int step) {
    stage.dpiX = uint16_t(step);
    if (!stage.separateXY) stage.dpiY = uint16_t(step);
}

// The status line says so when the DPI typed is not on the mouse's scale
// and another was stored.
void SayDpiSnapped(CMainWnd& window, const QString& typed, int stored) {
    bool number = false;
    const int value = typed.trimmed().toInt(&number);
    if (!number || value == stored) return;
    QWidget* status = window.PaintManager().FindControl(QStringLiteral("status_text"));
    if (!status) return;
    QString text = ui::CResourceManager::GetInstance().GetText(QStringLiteral("dpi_snapped_text"));
    text.replace(QStringLiteral("%1"), QString::number(value)).replace(QStringLiteral("%2"), QString::number(stored));
    // A change of language leaves the numbers as they are.
    status->setProperty("textid", QString());
    ui::SetText(status, text);
}

std::vector<DpiStage> StagesWith(const devices::CNadrelMouseDevice& mouse, int stage) {
    std::vector<DpiStage> stages = mouse.GetDpiStages();
    if (stage >= 0 && size_t(stage) >= stages.size()) stages.resize(size_t(stage) + 1);
    return stages;
}

void WriteSettings(CMainWnd& window, devices::CNadrelMouseDevice& mouse) {
    writes::QueueSettings(window, mouse, writes::Failure::kShow);
}

void StoreStages(CMainWnd& window, devices::CNadrelMouseDevice& mouse, const std::vector<DpiStage>& stages) {
    mouse.SetDpiStages(stages);
    mouse.SaveProfile();
    WriteSettings(window, mouse);
}

// The mouse's system values with one changed; write: also to the device.
void StoreSystemValue(CMainWnd& window, devices::CNadrelMouseDevice& mouse,
                      void (*change)(MouseSystemSettings&, int), int value, bool write) {
    MouseSystemSettings settings = MouseSystemSettings::FromWords(mouse.GetSystemWords());
    change(settings, value);
    const SystemWords words = settings.ToWords();
    mouse.SetSystemWords(words[0], words[1], words[2]);
    mouse.SaveProfile();
    if (write) WriteSettings(window, mouse);
}

bool Checked(const ui::TNotifyUI& msg) {
    return msg.pSender ? ui::IsSelected(msg.pSender) : msg.wParam != 0;
}

// --- Keyboard -----------------------------------------------------------------------

struct CurrentKeyboard {
    devices::CNadrelKeyboardDevice* keyboard = nullptr;
    pages::CKeyboardDevicePageUI* page = nullptr;
    explicit operator bool() const { return keyboard && page; }
};

CurrentKeyboard FindCurrentKeyboard(CMainWnd& window) {
    CurrentKeyboard out;
    devices::CNadrelUSBDevice* device = CurrentDevice(window);
    out.keyboard = dynamic_cast<devices::CNadrelKeyboardDevice*>(device);
    if (out.keyboard) out.page = qobject_cast<pages::CKeyboardDevicePageUI*>(FindDevicePage(window, device));
    return out;
}

// The keyboard's system values with one changed, stored and saved; write:
// the settings record to the keyboard as well.
void StoreKeyboardValue(CMainWnd& window, devices::CNadrelKeyboardDevice& keyboard,
                        void (*change)(KeyboardSystemSettings&, int), int value, bool write) {
    KeyboardSystemSettings settings = KeyboardSystemSettings::FromWords(keyboard.GetSystemWords());
    change(settings, value);
    const SystemWords words = settings.ToWords();
    keyboard.SetSystemWords(words[0], words[1], words[2]);
    keyboard.SaveProfile();
    if (!write) return;
    writes::QueueSettings(window, keyboard, writes::Failure::kShow);
}

// The keyboard's choices; false when the notification is not one of them.
bool KeyboardSelectionChanged(CMainWnd& window, ui::TNotifyUI& msg) {
    const CurrentKeyboard current = FindCurrentKeyboard(window);
    if (!current) return false;
    auto& [keyboard, page] = current;
    const Indexed name = Split(msg.senderName);
    using Page = pages::CKeyboardDevicePageUI;
    if (Is(name, "polling_rate_option_")) {
        if (!Checked(msg) || name.index < 0 || name.index >= Page::kPollingCount) return true;
        page->SelectPollingRate(name.index);
        StoreKeyboardValue(window, *keyboard, [](KeyboardSystemSettings& s, int v) { s.pollingRate = uint16_t(v); },
                           name.index, true);
    } else if (Is(name, "repeat_delay_check_")) {
        if (!Checked(msg) || name.index < 0 || name.index >= Page::kRepeatDelayCount) return true;
        page->SelectRepeatDelay(name.index);
        StoreKeyboardValue(window, *keyboard, [](KeyboardSystemSettings& s, int v) { s.repeatDelay = uint16_t(v); },
                           name.index, false);
    } else if (NameIs(msg, "winlockflag_option")) {
        StoreKeyboardValue(window, *keyboard, [](KeyboardSystemSettings& s, int v) { s.winFlag = uint16_t(v); },
                           page->GetWinLock() ? 1 : 0, true);
    } else if (NameIs(msg, "wflag_option")) {
        StoreKeyboardValue(window, *keyboard, [](KeyboardSystemSettings& s, int v) { s.wFlag = uint16_t(v); },
                           page->GetWFlag() ? 1 : 0, true);
    } else if (NameIs(msg, "6flag_option")) {
        StoreKeyboardValue(window, *keyboard, [](KeyboardSystemSettings& s, int v) { s.key6Flag = uint16_t(v); },
                           page->GetSixKeyFlag() ? 1 : 0, true);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// The profile keeps the change; the next write or re-read brings the device
// up to date.
void ShowWriteFailure(CMainWnd& window, devices::DeviceResult result) {
    QWidget* status = window.PaintManager().FindControl(QStringLiteral("status_text"));
    if (!status) return;
    const QString id = QString::fromLatin1(devices::DeviceResultTextId(result));
    QString text = ui::CResourceManager::GetInstance().GetText(id);
    if (text.isEmpty()) text = QString::fromLatin1(devices::DeviceResultText(result));
    status->setProperty("textid", id);
    ui::SetText(status, text);
}

int ClampFreeDpi(const QString& text) {
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok);
    return int(std::clamp<long long>(ok ? value : 0, kFreeDpiLowest, kFreeDpiHighest));
}

void SelectionChanged(CMainWnd& window, ui::TNotifyUI& msg) {
    if (KeyboardSelectionChanged(window, msg)) return;
    const CurrentMouse current = FindCurrentMouse(window);
    if (!current) return;
    auto& [mouse, page] = current;
    const Indexed name = Split(msg.senderName);
    if (Is(name, "DPI_enable_check_")) {
        const bool on = page->IsStageEnabled(name.index);
        page->SetStageEnabled(name.index, on);
        std::vector<DpiStage> stages = StagesWith(*mouse, name.index);
        stages[size_t(name.index)].active = on ? 1 : 0;
        StoreStages(window, *mouse, stages);
    } else if (Is(name, "DPI_select_check_")) {
        // The stage that lost its mark reports too; only the new one counts.
        if (!Checked(msg) || name.index < 0 || name.index >= pages::CMouseDevicePageUI::kStageCount) return;
        mouse->SelectDpiStage(name.index);
        page->SelectDpiStage(name.index);
        std::vector<DpiStage> stages = StagesWith(*mouse, pages::CMouseDevicePageUI::kStageCount - 1);
        for (int i = 0; i < pages::CMouseDevicePageUI::kStageCount; ++i) {
            const int step = page->GetStageSliderStep(i);
            page->SetStageDpi(i, step);
            SetStageStep(stages[size_t(i)], step);
        }
        StoreStages(window, *mouse, stages);
    } else if (Is(name, "polling_rate_option_")) {
        if (!Checked(msg) || name.index < 0 || name.index >= pages::CMouseDevicePageUI::kPollingCount) return;
        page->SelectPollingRate(name.index);
        StoreSystemValue(window, *mouse, [](MouseSystemSettings& s, int v) { s.reportRate = uint16_t(v); },
                         name.index, true);
    } else if (NameIs(msg, "pointer_precision_check")) {
        StoreSystemValue(window, *mouse, [](MouseSystemSettings& s, int v) { s.pointerPrecision = uint16_t(v); },
                         page->GetPointerPrecision(), false);
    } else if (NameIs(msg, "scrolls_page_check")) {
        const int lines = ui::GetValue(page->FindControl(QStringLiteral("scroll_speed_slider")));
        const int byPage = Checked(msg) ? 1 : 0;
        page->SetScrollSettings(byPage, lines);
        MouseSystemSettings settings = MouseSystemSettings::FromWords(mouse->GetSystemWords());
        settings.scrollPage = uint16_t(byPage);
        settings.wheelScrollLines = uint16_t(lines);
        const SystemWords words = settings.ToWords();
        mouse->SetSystemWords(words[0], words[1], words[2]);
        mouse->SaveProfile();
    }
}

void ValueChanged(CMainWnd& window, ui::TNotifyUI& msg) {
    if (NameIs(msg, "repeat_rate_slider")) {
        if (const CurrentKeyboard keyboard = FindCurrentKeyboard(window))
            StoreKeyboardValue(window, *keyboard.keyboard,
                               [](KeyboardSystemSettings& s, int v) { s.repeat = uint16_t(v); },
                               keyboard.page->GetRepeatRate(), false);
        return;
    }
    const CurrentMouse current = FindCurrentMouse(window);
    if (!current) return;
    auto& [mouse, page] = current;
    const Indexed name = Split(msg.senderName);
    if (Is(name, "DPI_slider_")) {
        if (name.index < 0 || name.index >= pages::CMouseDevicePageUI::kStageCount) return;
        const int step = page->GetStageSliderStep(name.index);
        page->SetStageDpi(name.index, step);
        std::vector<DpiStage> stages = StagesWith(*mouse, name.index);
        SetStageStep(stages[size_t(name.index)], step);
        StoreStages(window, *mouse, stages);
    } else if (NameIs(msg, "pointer_speed_slider")) {
        StoreSystemValue(window, *mouse, [](MouseSystemSettings& s, int v) { s.mouseSpeed = uint16_t(v); },
                         page->GetPointerSpeed(), false);
    } else if (NameIs(msg, "scroll_speed_slider")) {
        const int lines = ui::GetValue(msg.pSender);
        page->SetScrollSettings(0, lines);
        MouseSystemSettings settings = MouseSystemSettings::FromWords(mouse->GetSystemWords());
        settings.scrollPage = 0;
        settings.wheelScrollLines = uint16_t(lines);
        const SystemWords words = settings.ToWords();
        mouse->SetSystemWords(words[0], words[1], words[2]);
        mouse->SaveProfile();
    } else if (NameIs(msg, "double_click_slider")) {
        StoreSystemValue(window, *mouse, [](MouseSystemSettings& s, int v) { s.doubleClickTime = uint16_t(v); },
                         page->GetDoubleClickValue(), false);
    }
}

void SliderMoved(CMainWnd& window, ui::TNotifyUI& msg) {
    const Indexed name = Split(msg.senderName);
    if (Is(name, "zorat_DPI_slider_")) {
        ui::SetText(window.PaintManager().FindControl(QStringLiteral("zorat_DPI_edit_") + QString::number(name.index)),
                    QString::number(int(msg.wParam)));
        return;
    }
    if (!Is(name, "DPI_slider_")) return;
    const CurrentMouse current = FindCurrentMouse(window);
    // While dragging, the slider's position is the step (its value follows on release).
    if (current) current.page->PreviewStageDpi(name.index, int(msg.wParam));
}

void EditKillFocus(CMainWnd& window, ui::TNotifyUI& msg) {
    const Indexed name = Split(msg.senderName);
    if (Is(name, "zorat_DPI_edit_")) {
        const int value = ClampFreeDpi(ui::GetText(msg.pSender));
        ui::SetText(msg.pSender, QString::number(value));
        ui::SetValue(window.PaintManager().FindControl(QStringLiteral("zorat_DPI_slider_") + QString::number(name.index)),
                     value);
        return;
    }
    if (!Is(name, "DPI_edit_")) return;
    const CurrentMouse current = FindCurrentMouse(window);
    if (!current || name.index < 0 || name.index >= pages::CMouseDevicePageUI::kStageCount) return;
    auto& [mouse, page] = current;
    const QString typed = ui::GetText(msg.pSender);
    const int step = page->GetStageEditStep(name.index);
    // The field shows the DPI the mouse gets, which the scale may round.
    page->SetStageDpi(name.index, step);
    SayDpiSnapped(window, typed, devices::DpiOfStep(mouse->GetDeviceInfo(), step));
    std::vector<DpiStage> stages = StagesWith(*mouse, name.index);
    DpiStage& stage = stages[size_t(name.index)];
    const DpiStage was = stage;
    SetStageStep(stage, step);
    // Return applied it already; leaving the field then writes nothing.
    if (size_t(name.index) < mouse->GetDpiStages().size() && was.dpiX == stage.dpiX && was.dpiY == stage.dpiY) return;
    StoreStages(window, *mouse, stages);
}

void PickStageColor(CMainWnd& window, ui::TNotifyUI& msg) {
    if (window.AuxiliaryWindowOf(CMainWnd::kAuxColorPicker)) return;
    const Indexed name = Split(msg.senderName);
    const CurrentMouse current = FindCurrentMouse(window);
    if (!current || name.index < 0 || name.index >= pages::CMouseDevicePageUI::kStageCount) return;
    auto& [mouse, page] = current;
    uint32_t argb = page->GetStageColor(name.index);
    // Cancelled (or a picker open already): nothing changes, nothing is written.
    if (light::RunColorPicker(window, argb, false) != 1) return;
    argb |= 0xFF000000u;
    page->SetStageColor(name.index, argb);
    std::vector<DpiStage> stages = StagesWith(*mouse, name.index);
    DpiStage& stage = stages[size_t(name.index)];
    stage.red = uint8_t(argb >> 16);
    stage.green = uint8_t(argb >> 8);
    stage.blue = uint8_t(argb);
    StoreStages(window, *mouse, stages);
}

QStringList SystemMouseSettingsCommand(const QString& desktops) {
    static const struct {
        const char* desktop;
        QStringList command;
    } kPrograms[] = {
        {"GNOME", {"gnome-control-center", "mouse"}},
        {"Unity", {"gnome-control-center", "mouse"}},
        {"KDE", {"systemsettings", "kcm_mouse"}},
        {"XFCE", {"xfce4-mouse-settings"}},
        {"X-Cinnamon", {"cinnamon-settings", "mouse"}},
        {"MATE", {"mate-mouse-properties"}},
        {"LXQt", {"lxqt-config-input"}},
    };
    for (const QString& desktop : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        for (const auto& p : kPrograms)
            if (desktop.compare(QLatin1String(p.desktop), Qt::CaseInsensitive) == 0) return p.command;
    return {};
}

void OpenSystemSettings(CMainWnd&, ui::TNotifyUI& msg) {
    const Indexed name = Split(msg.senderName);
    if (!Is(name, "windowdeviceset_") || (name.index != 0 && name.index != 1)) return;
    // Without a display of our own (offscreen) there is no desktop to open it on.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QStringList command = SystemMouseSettingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (command.isEmpty()) return;
    const QString program = QStandardPaths::findExecutable(command.takeFirst());
    if (program.isEmpty()) return;
    QProcess::startDetached(program, command);
}

void ResetKeyRepeat(CMainWnd& window) {
    const CurrentKeyboard current = FindCurrentKeyboard(window);
    if (current) ui::SetText(current.page->FindControl(QStringLiteral("repeat_input_richedit")), QString());
}

void SwitchFunctionPage(CMainWnd& window, int page) {
    devices::CNadrelUSBDevice* device = CurrentDevice(window);
    if (!device) return;
    device->ShowFunctionSwitch(page);
    if (auto* shown = qobject_cast<pages::CDevicePageUI*>(FindDevicePage(window, device)))
        shown->ShowFunctionSwitch(page);
}

void ShowSettingsSubPage(CMainWnd& window, ui::TNotifyUI& msg) {
    const Indexed name = Split(msg.senderName);
    const CurrentMouse current = FindCurrentMouse(window);
    if (!current || !Checked(msg)) return;
    current.page->ShowMouseSettingsPage(name.index);
}

}  // namespace nx::pointer

// The routes' names for these handlers.
namespace nx::pending {

void ShowDeviceSettingsSubPage(CMainWnd& window, TNotifyUI& msg, int) { pointer::ShowSettingsSubPage(window, msg); }
void SwitchFunctionPage(CMainWnd& window, int page) { pointer::SwitchFunctionPage(window, page); }
void PickDpiStageColor(CMainWnd& window, TNotifyUI& msg, int) { pointer::PickStageColor(window, msg); }
void PointerSelectionChanged(CMainWnd& window, TNotifyUI& msg, int) { pointer::SelectionChanged(window, msg); }
void PointerValueChanged(CMainWnd& window, TNotifyUI& msg, int) { pointer::ValueChanged(window, msg); }
void DpiSliderMoved(CMainWnd& window, TNotifyUI& msg, int) { pointer::SliderMoved(window, msg); }
void DpiEditKillFocus(CMainWnd& window, TNotifyUI& msg, int) { pointer::EditKillFocus(window, msg); }
void OpenPointerSettingsPage(CMainWnd& window, TNotifyUI& msg, int) { pointer::OpenSystemSettings(window, msg); }
void ResetKeyRepeat(CMainWnd& window, TNotifyUI&, int) { pointer::ResetKeyRepeat(window); }

}  // namespace nx::pending
