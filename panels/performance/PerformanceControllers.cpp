/*
 * Wires the mouse and keyboard performance pages to their devices, finding each control by its
 * object name, often a prefix followed by an index, and skipping controls the page lacks. Mouse
 * DPI stage changes copy the mouse's stage list, edit one or all entries, and store the whole list
 * through the session. Pointer and scroll values go into MouseSystemSettings, which are kept with
 * the profile and not written to the device. Keyboard values go through KeyboardSystemSettings,
 * with a write flag chosen per control. Free DPI fields only clamp their text and move their
 * sliders. Failures reported by the device go to the host's showFailure.
 */
#include "panels/performance/PerformanceControllers.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

#include "devices/DeviceSession.h"
#include "devices/MouseDeviceInfo.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/ui/KeyboardDevicePageUI.h"
#include "devices/ui/MouseDevicePageUI.h"
#include "ui/Controls.h"

namespace nx::panels {
namespace {

// These are the bounds ClampFreeDpi applies to a free DPI field.
constexpr int kFreeDpiLowest = 200;
constexpr int kFreeDpiHighest = 6500;

template <typename T = QWidget>
T* Find(QWidget& page, const QString& name) {
    // findChild searches the whole widget tree by default and returns null when no child has that
    // name and type.
    return page.findChild<T*>(name);
}

template <typename T = QWidget>
T* Find(QWidget& page, const char* prefix, int n) {
    // Builds the name from the prefix and the index: "DPI_slider_" with 2 looks up "DPI_slider_2".
    return Find<T>(page, QLatin1String(prefix) + QString::number(n));
}

// A stage's resolution: X, and Y with it unless the stage keeps them apart.
void SetStageStep(DpiStage& stage, int step) {
    stage.dpiX = uint16_t(step);
    // A stage that keeps X and Y apart keeps its dpiY.
    if (!stage.separateXY) stage.dpiY = uint16_t(step);
}

void OpenSystemMouseSettings() {
    // Without a display of our own (offscreen) there is no desktop to open it on.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QStringList command = SystemMouseSettingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (command.isEmpty()) return;
    // The first word is the program, looked up on PATH; the rest are its arguments. Nothing starts
    // when the program is not installed.
    const QString program = QStandardPaths::findExecutable(command.takeFirst());
    // The settings program is started detached and runs on its own.
    if (!program.isEmpty()) QProcess::startDetached(program, command);
}

PanelHost::Reply ShowFailures(const PanelHost& host) {
    // Unlike the lighting replies, this also reports kNotSupported; only Ok results stay silent.
    return [show = host.showFailure](devices::DeviceResult result) {
        if (!devices::Ok(result) && show) show(result);
    };
}

}  // namespace

int ClampFreeDpi(const QString& text) {
    bool ok = false;
    // The value is read as long long so that large numbers clamp instead of overflowing an int:
    // "7000" gives 6500, " 800 " gives 800, and text that is not a number gives 0, which clamps to
    // 200.
    const long long value = text.trimmed().toLongLong(&ok);
    return int(std::clamp<long long>(ok ? value : 0, kFreeDpiLowest, kFreeDpiHighest));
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
    // Desktops are tried in the order the variable lists them, case-insensitively, and empty
    // entries are skipped: "ubuntu:GNOME" finds nothing for "ubuntu" and then returns the GNOME
    // command.
    for (const QString& desktop : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        for (const auto& p : kPrograms)
            if (desktop.compare(QLatin1String(p.desktop), Qt::CaseInsensitive) == 0) return p.command;
    return {};
}

// --- Mouse ------------------------------------------------------------------------------

MousePerformanceController::MousePerformanceController(pages::CMouseDevicePageUI& page, PanelHost host,
                                                       ColourPicker picker, SnapNotice snapped)
    : QObject(&page), page_(&page), host_(std::move(host)), picker_(std::move(picker)), snapped_(std::move(snapped)) {
    using Page = pages::CMouseDevicePageUI;
    // For each stage, the enable check, the select check, the colour button, the slider and the
    // edit are wired, each only if it exists.
    for (int i = 0; i < Page::kStageCount; ++i) {
        if (auto* b = Find<QAbstractButton>(page, "DPI_enable_check_", i))
            connect(b, &QAbstractButton::toggled, this, [this, i] { StageEnabled(i); });
        if (auto* b = Find<QAbstractButton>(page, "DPI_select_check_", i))
            connect(b, &QAbstractButton::toggled, this, [this, i](bool on) { StageSelected(i, on); });
        if (auto* b = Find<QAbstractButton>(page, "DPI_color_option_", i))
            connect(b, &QAbstractButton::clicked, this, [this, i] { PickStageColour(i); });
        if (auto* s = Find<QAbstractSlider>(page, "DPI_slider_", i)) {
            // Only the settled value stores the stage; the sliderMoved preview below changes the
            // page alone.
            connect(s, &QAbstractSlider::valueChanged, this, [this, i] { StageSlid(i); });
            // While dragging, the slider's position is the step (its value follows on release).
            connect(s, &QAbstractSlider::sliderMoved, this, [this, i](int step) {
                if (page_) page_->PreviewStageDpi(i, step);
            });
        }
        QLineEdit* edit = Find<QLineEdit>(page, "DPI_edit_", i);
        // A missing edit is still pushed as null, so that an index into stageEdits_ is always the
        // stage number.
        stageEdits_.push_back(edit);
        if (edit) {
            edit->installEventFilter(this);
            // Return applies the value at once, as leaving the field does.
            connect(edit, &QLineEdit::returnPressed, this, [this, i] { StageEdited(i); });
        }
    }
    for (int i = 0; i < Page::kPollingCount; ++i)
        if (auto* b = Find<QAbstractButton>(page, "polling_rate_option_", i))
            connect(b, &QAbstractButton::toggled, this, [this, i](bool on) { PollingChosen(i, on); });
    // Free DPI pairs are counted from 0 until the first missing slider; dragging a slider only
    // updates the number in its edit.
    for (int n = 0; auto* s = Find<QAbstractSlider>(page, "zorat_DPI_slider_", n); ++n) {
        connect(s, &QAbstractSlider::sliderMoved, this, [this, n](int value) {
            if (page_) ui::SetText(Find(*page_, "zorat_DPI_edit_", n), QString::number(value));
        });
        QLineEdit* edit = Find<QLineEdit>(page, "zorat_DPI_edit_", n);
        freeEdits_.push_back(edit);
        if (edit) {
            edit->installEventFilter(this);
            connect(edit, &QLineEdit::returnPressed, this, [this, n] { FreeDpiEdited(n); });
        }
    }
    // Both buttons open the desktop's own mouse settings.
    for (int n = 0; n < 2; ++n)
        if (auto* b = Find<QAbstractButton>(page, "windowdeviceset_", n))
            connect(b, &QAbstractButton::clicked, this, &OpenSystemMouseSettings);
    for (int n = 0; auto* b = Find<QAbstractButton>(page, "mouse_device_seting_option_", n); ++n)
        connect(b, &QAbstractButton::toggled, this, [this, n](bool on) {
            if (on && page_) page_->ShowMouseSettingsPage(n);
        });
    if (auto* b = Find<QAbstractButton>(page, QStringLiteral("pointer_precision_check")))
        connect(b, &QAbstractButton::toggled, this, [this] {
            // The value is read from the page rather than from the toggle's argument.
            const int v = page_->GetPointerPrecision();
            ChangeSystem([v](MouseSystemSettings& s) { s.pointerPrecision = uint16_t(v); });
        });
    if (auto* b = Find<QAbstractButton>(page, QStringLiteral("scrolls_page_check")))
        connect(b, &QAbstractButton::toggled, this, [this](bool on) {
            const int lines = ui::GetValue(Find(*page_, QStringLiteral("scroll_speed_slider")));
            // Checking the box turns page scrolling on and keeps the slider's line count; clearing
            // it turns it off.
            page_->SetScrollSettings(on ? 1 : 0, lines);
            ChangeSystem([on, lines](MouseSystemSettings& s) {
                s.scrollPage = on ? 1 : 0;
                s.wheelScrollLines = uint16_t(lines);
            });
        });
    if (auto* s = Find<QAbstractSlider>(page, QStringLiteral("scroll_speed_slider")))
        connect(s, &QAbstractSlider::valueChanged, this, [this](int lines) {
            // Moving the scroll speed slider always turns page scrolling off.
            page_->SetScrollSettings(0, lines);
            ChangeSystem([lines](MouseSystemSettings& s) {
                s.scrollPage = 0;
                s.wheelScrollLines = uint16_t(lines);
            });
        });
    if (auto* s = Find<QAbstractSlider>(page, QStringLiteral("pointer_speed_slider")))
        connect(s, &QAbstractSlider::valueChanged, this, [this] {
            const int v = page_->GetPointerSpeed();
            ChangeSystem([v](MouseSystemSettings& s) { s.mouseSpeed = uint16_t(v); });
        });
    if (auto* s = Find<QAbstractSlider>(page, QStringLiteral("double_click_slider")))
        connect(s, &QAbstractSlider::valueChanged, this, [this] {
            const int v = page_->GetDoubleClickValue();
            ChangeSystem([v](MouseSystemSettings& s) { s.doubleClickTime = uint16_t(v); });
        });
}

bool MousePerformanceController::eventFilter(QObject* watched, QEvent* event) {
    // Losing focus applies a watched edit as Return does. The event is then always passed on,
    // never consumed.
    if (event->type() == QEvent::FocusOut) {
        for (size_t i = 0; i < stageEdits_.size(); ++i)
            if (watched == stageEdits_[i]) StageEdited(int(i));
        for (size_t n = 0; n < freeEdits_.size(); ++n)
            if (watched == freeEdits_[n]) FreeDpiEdited(int(n));
    }
    return QObject::eventFilter(watched, event);
}

std::vector<DpiStage> MousePerformanceController::StagesWith(int stage) const {
    std::vector<DpiStage> stages = page_->Mouse()->GetDpiStages();
    // Pads the list with default stages up to the index: with 3 stages, index 5 gives a list of 6.
    // A negative index leaves the list as it is.
    if (stage >= 0 && size_t(stage) >= stages.size()) stages.resize(size_t(stage) + 1);
    return stages;
}

void MousePerformanceController::StoreStages(const std::vector<DpiStage>& stages) {
    // Without a session, nothing is stored.
    if (devices::DeviceSession* session = host_.session()) session->SetDpiStages(stages, ShowFailures(host_));
}

void MousePerformanceController::ChangeSystem(const std::function<void(MouseSystemSettings&)>& change) {
    devices::DeviceSession* session = host_.session();
    if (!session || !page_) return;
    // The current values are decoded from the mouse's stored words, and only the field that the
    // change sets differs.
    MouseSystemSettings settings = MouseSystemSettings::FromWords(page_->Mouse()->GetSystemWords());
    change(settings);
    // Values of the desktop's pointer: kept with the profile, not written.
    session->SetMouseSystemSettings(settings, false);
}

void MousePerformanceController::StageEnabled(int stage) {
    if (!page_) return;
    // The check state is read back from the page, which the page then applies to the stage.
    const bool on = page_->IsStageEnabled(stage);
    page_->SetStageEnabled(stage, on);
    std::vector<DpiStage> stages = StagesWith(stage);
    stages[size_t(stage)].active = on ? 1 : 0;
    StoreStages(stages);
}

void MousePerformanceController::StageSelected(int stage, bool on) {
    // The stage that lost its mark reports too; only the new one counts.
    devices::DeviceSession* session = host_.session();
    if (!on || !page_ || !session) return;
    // The session selects the stage before the page shows it.
    session->SelectDpiStage(stage, ShowFailures(host_));
    page_->SelectDpiStage(stage);
    // The list is padded to every stage, and each stage's DPI is reset from its slider's step
    // before the whole list is stored.
    std::vector<DpiStage> stages = StagesWith(pages::CMouseDevicePageUI::kStageCount - 1);
    for (int i = 0; i < pages::CMouseDevicePageUI::kStageCount; ++i) {
        const int step = page_->GetStageSliderStep(i);
        page_->SetStageDpi(i, step);
        SetStageStep(stages[size_t(i)], step);
    }
    StoreStages(stages);
}

void MousePerformanceController::StageSlid(int stage) {
    if (!page_) return;
    const int step = page_->GetStageSliderStep(stage);
    page_->SetStageDpi(stage, step);
    std::vector<DpiStage> stages = StagesWith(stage);
    // Only this stage's DPI changes; the other stages are stored as the mouse holds them.
    SetStageStep(stages[size_t(stage)], step);
    StoreStages(stages);
}

void MousePerformanceController::StageEdited(int stage) {
    if (!page_ || !stageEdits_[size_t(stage)]) return;
    devices::CNadrelMouseDevice& mouse = *page_->Mouse();
    const QString typed = stageEdits_[size_t(stage)]->text();
    // The page turns the typed text into a step on the mouse's scale.
    const int step = page_->GetStageEditStep(stage);
    // The field shows the DPI the mouse gets, which the scale may round.
    page_->SetStageDpi(stage, step);
    bool number = false;
    const int value = typed.trimmed().toInt(&number);
    const int stored = devices::DpiOfStep(mouse.GetDeviceInfo(), step);
    // When the typed number and the DPI of its step differ, the user is told both, e.g. typed 1050
    // and stored 1000.
    if (number && value != stored && snapped_) snapped_(value, stored);
    std::vector<DpiStage> stages = StagesWith(stage);
    DpiStage& changed = stages[size_t(stage)];
    const DpiStage was = changed;
    SetStageStep(changed, step);
    // Return applied it already; leaving the field then writes nothing.
    if (size_t(stage) < mouse.GetDpiStages().size() && was.dpiX == changed.dpiX && was.dpiY == changed.dpiY) return;
    StoreStages(stages);
}

void MousePerformanceController::FreeDpiEdited(int n) {
    QLineEdit* edit = freeEdits_[size_t(n)];
    if (!edit || !page_) return;
    // The text is clamped, written back as digits and moved onto the slider; the device is not
    // written here.
    const int value = ClampFreeDpi(edit->text());
    edit->setText(QString::number(value));
    ui::SetValue(Find(*page_, "zorat_DPI_slider_", n), value);
}

void MousePerformanceController::PickStageColour(int stage) {
    if (!page_ || !picker_) return;
    uint32_t argb = page_->GetStageColor(stage);
    // Cancelled (or a picker open already): nothing changes, nothing is written.
    QPointer<MousePerformanceController> alive(this);
    if (!picker_(argb) || !alive || !page_) return;
    // Forces the colour opaque: 0x00112233 becomes 0xFF112233, giving red 0x11, green 0x22 and
    // blue 0x33.
    argb |= 0xFF000000u;
    page_->SetStageColor(stage, argb);
    std::vector<DpiStage> stages = StagesWith(stage);
    DpiStage& changed = stages[size_t(stage)];
    changed.red = uint8_t(argb >> 16);
    changed.green = uint8_t(argb >> 8);
    changed.blue = uint8_t(argb);
    StoreStages(stages);
}

void MousePerformanceController::PollingChosen(int rate, bool on) {
    devices::DeviceSession* session = host_.session();
    // Unchecked buttons also report their toggle; only the checked one sets the rate.
    if (!on || !page_ || !session) return;
    page_->SelectPollingRate(rate);
    session->SetPollingRate(rate, ShowFailures(host_));
}

// --- Keyboard ------------------------------------------------------------------------

KeyboardPerformanceController::KeyboardPerformanceController(pages::CKeyboardDevicePageUI& page, PanelHost host)
    : QObject(&page), page_(&page), host_(std::move(host)) {
    using Page = pages::CKeyboardDevicePageUI;
    for (int i = 0; i < Page::kPollingCount; ++i)
        if (auto* b = Find<QAbstractButton>(page, "polling_rate_option_", i))
            connect(b, &QAbstractButton::toggled, this, [this, i](bool on) {
                if (!on || !page_) return;
                page_->SelectPollingRate(i);
                // A polling rate is written to the keyboard (write true); the repeat delay and
                // repeat rate below are only kept (write false).
                Change([i](KeyboardSystemSettings& s) { s.pollingRate = uint16_t(i); }, true);
            });
    for (int i = 0; i < Page::kRepeatDelayCount; ++i)
        if (auto* b = Find<QAbstractButton>(page, "repeat_delay_check_", i))
            connect(b, &QAbstractButton::toggled, this, [this, i](bool on) {
                if (!on || !page_) return;
                page_->SelectRepeatDelay(i);
                Change([i](KeyboardSystemSettings& s) { s.repeatDelay = uint16_t(i); }, false);
            });
    // Each flag pairs a button name with the page getter that reads it and the settings field it
    // sets; the lambda copies the entry.
    struct Flag {
        const char* name;
        bool (Page::*read)() const;
        uint16_t KeyboardSystemSettings::*field;
    };
    static const Flag kFlags[] = {
        {"winlockflag_option", &Page::GetWinLock, &KeyboardSystemSettings::winFlag},
        {"wflag_option", &Page::GetWFlag, &KeyboardSystemSettings::wFlag},
        {"6flag_option", &Page::GetSixKeyFlag, &KeyboardSystemSettings::key6Flag},
    };
    for (const Flag& f : kFlags)
        if (auto* b = Find<QAbstractButton>(page, QLatin1String(f.name)))
            connect(b, &QAbstractButton::toggled, this, [this, f] {
                if (!page_) return;
                // The getter's bool is stored as 0 or 1.
                const uint16_t v = ((*page_).*f.read)() ? 1 : 0;
                Change([f, v](KeyboardSystemSettings& s) { s.*f.field = v; }, true);
            });
    if (auto* s = Find<QAbstractSlider>(page, QStringLiteral("repeat_rate_slider")))
        connect(s, &QAbstractSlider::valueChanged, this, [this] {
            if (!page_) return;
            const int v = page_->GetRepeatRate();
            Change([v](KeyboardSystemSettings& s) { s.repeat = uint16_t(v); }, false);
        });
    if (auto* b = Find<QAbstractButton>(page, QStringLiteral("reset_repeat_btn")))
        connect(b, &QAbstractButton::clicked, this, [this] {
            // Reset only clears the test field; no setting changes.
            if (page_) ui::SetText(Find(*page_, QStringLiteral("repeat_input_richedit")), QString());
        });
}

void KeyboardPerformanceController::Change(const std::function<void(KeyboardSystemSettings&)>& change, bool write) {
    devices::DeviceSession* session = host_.session();
    if (!session || !page_) return;
    // The current values are decoded from the keyboard's words, so only the changed field differs
    // from what the device holds.
    KeyboardSystemSettings settings = KeyboardSystemSettings::FromWords(page_->Keyboard()->GetSystemWords());
    change(settings);
    session->SetKeyboardSystemSettings(settings, write, ShowFailures(host_));
}

}  // namespace nx::panels
