/*
 * The mouse's device page finds the controls built from its layout by name and fills them from the
 * mouse: the DPI stages, the polling rate, the pointer and wheel settings, the list of key
 * assignments and the macro overview. BuildDevicePage runs the base build first, then collects
 * each settings view's select panels, the small LED buttons and the logo button, so that ShowLed
 * can light them too. RefreshOwnPanels reads the device and its profile and pushes the values into
 * the controls, blocking signals wherever a programmatic value would otherwise look like a user
 * edit. Each per-stage control is named by a prefix plus the stage number and is reached through
 * Stage.
 */
#include "devices/ui/MouseDevicePageUI.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <algorithm>

#include "controls/DeviceKeyButton.h"
#include "controls/SelectPanel.h"
#include "devices/KeyTexts.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/ui/PageTexts.h"
#include "profiles/SmallStores.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"

namespace nx::pages {

using controls::CDeviceKeyButtonUI;
using controls::CSelectPanelUI;

namespace {

// The mouse's mode list in display order (its position is the mode index);
// the names are language keys "ms_light_mode_N_text".
constexpr int kMouseModeCount = 10;

// Mode 3 gives the language key "ms_light_mode_3_text".
QString ModeTextId(int mode) { return QStringLiteral("ms_light_mode_%1_text").arg(mode); }

// Unpolishing and polishing again makes the style sheet re-read the widget's dynamic properties,
// such as "current" and "stageoff"; setProperty alone does not restyle it. A null widget is
// ignored.
void Repolish(QWidget* w) {
    if (!w) return;
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

}  // namespace

// The base class takes ownership of the mouse and also receives the name given here.
CMouseDevicePageUI::CMouseDevicePageUI(std::unique_ptr<devices::CNadrelMouseDevice> mouse)
    : CDevicePageUI(std::move(mouse), QStringLiteral("CNadrelMouseDevice")) {}

// The cast relies on device_ having been filled by the constructor, which only accepts a
// CNadrelMouseDevice.
devices::CNadrelMouseDevice* CMouseDevicePageUI::Mouse() const {
    return static_cast<devices::CNadrelMouseDevice*>(device_.get());
}

// Stage("DPI_slider_", 2) looks up "DPI_slider_2"; a stage outside 0..kStageCount-1 gives null
// without any lookup.
QWidget* CMouseDevicePageUI::Stage(const char* prefix, int stage) const {
    if (stage < 0 || stage >= kStageCount) return nullptr;
    return FindControl(QString::fromLatin1(prefix) + QString::number(stage));
}

// The logo LED index comes from the device model row; without a row it keeps its earlier value,
// and a negative value means the model has no logo LED.
void CMouseDevicePageUI::BuildDevicePage() {
    if (const DeviceModelRow* model = Device()->Model()) logoLed_ = model->logoLed;
    CDevicePageUI::BuildDevicePage();
    // The count of light buttons is taken after the base build has made them, and it caps the
    // indices of the small LED buttons below.
    const size_t ledCount = lightButtons_.size();
    selectPanel_ = nullptr;
    // A view of the settings stack may itself be a select panel or may hold select panels, so both
    // cases are gathered; the first panel found becomes selectPanel_.
    if (auto* views = FindControl<QStackedWidget>(QStringLiteral("mouse_device_seting_layout"))) {
        std::vector<CSelectPanelUI*> panels;
        for (int v = 0; v < views->count(); ++v) {
            QWidget* view = views->widget(v);
            if (auto* panel = qobject_cast<CSelectPanelUI*>(view)) panels.push_back(panel);
            for (CSelectPanelUI* panel : view->findChildren<CSelectPanelUI*>()) panels.push_back(panel);
        }
        for (CSelectPanelUI* panel : panels) {
            if (!selectPanel_) selectPanel_ = panel;
            BindPicturePanel(panel);
            for (CDeviceKeyButtonUI* button : panel->Buttons()) {
                const QString name = button->objectName();
                // For "light_0_12", mid(8) gives "12", so with at least 13 LEDs the small button
                // goes to index 12; the vector grows to 13 and any gaps stay null.
                if (name.startsWith(QLatin1String("light_0_"), Qt::CaseInsensitive)) {
                    bool ok = false;
                    const int n = name.mid(8).toInt(&ok);
                    // Only LEDs the model has; a name from the layout never grows the list past them.
                    if (!ok || n < 0 || size_t(n) >= ledCount) continue;
                    if (size_t(n) >= smallLightButtons_.size()) smallLightButtons_.resize(size_t(n) + 1, nullptr);
                    smallLightButtons_[size_t(n)] = MakeLit(button);
                }
                // The layout marks the logo button by the text "logo"; its text is cleared, it is
                // drawn as an LED and clicks pass through it.
                if (button->text() == QLatin1String("logo")) {
                    logoButton_ = button;
                    button->setText(QString());
                    button->SetLook(CDeviceKeyButtonUI::Look::kLed);
                    button->setAttribute(Qt::WA_TransparentForMouseEvents);
                }
            }
        }
    }
    hintControl_ = FindControl(QStringLiteral("device_tishi_info"));
    for (int i = 0; i < kStageCount; ++i) {
        if (auto* slider = qobject_cast<QSlider*>(Stage("DPI_slider_", i))) {
            // A drag reports its end once; the moves come as "movevaluechanged".
            slider->setTracking(false);
            // A page step of 1 makes a click beside the thumb move the slider by a single DPI
            // step.
            slider->setPageStep(1);
        }
        // The select checks are not grouped by Qt; SelectDpiStage alone decides which one of them
        // is checked.
        if (auto* option = qobject_cast<QAbstractButton*>(Stage("DPI_select_check_", i)))
            option->setAutoExclusive(false);
    }
    // Until the mouse reports its ranges, each slider spans 0..0 and each edit accepts only 0.
    SetDpiRanges(0, 0);
    ShowMouseSettingsPage(0);
    // A model without a logo LED shows the logo button with no colour; ShowLed switches colour on
    // only for the logo's LED index.
    if (logoButton_ && logoLed_ < 0) logoButton_->SetShowColor(false);
}

void CMouseDevicePageUI::ShowFunctionSwitch(int page) {
    CDevicePageUI::ShowFunctionSwitch(page);
    // The hint control is hidden after each switch of the function page.
    ui::SetVisible(hintControl_, false);
}

// The base shows the LED on its own buttons; the same colour is copied to the small button of that
// LED and to the logo button. A hidden small button is skipped, and MarkLedChanged runs only when
// StoreColor returns true.
void CMouseDevicePageUI::ShowLed(size_t index, devices::LedWord word) {
    CDevicePageUI::ShowLed(index, word);
    const uint32_t colour = CDeviceKeyButtonUI::MakeColorWord(word.r, word.g, word.b);
    if (index < smallLightButtons_.size()) {
        if (CDeviceKeyButtonUI* button = smallLightButtons_[index];
            button && button->isVisible() && button->StoreColor(colour, word.a))
            MarkLedChanged(button);
    }
    if (logoButton_ && logoLed_ >= 0 && index == size_t(logoLed_)) {
        logoButton_->SetShowColor(true);
        if (logoButton_->StoreColor(colour, word.a)) MarkLedChanged(logoButton_);
    }
}

void CMouseDevicePageUI::SetDpiRanges(int highestStep, int highestDpi) {
    // Negative inputs count as 0, so the ranges never turn inverted.
    highestStep_ = std::max(highestStep, 0);
    for (int i = 0; i < kStageCount; ++i) {
        if (auto* slider = qobject_cast<QSlider*>(Stage("DPI_slider_", i))) {
            // Blocked so that a slider value clamped by the new range does not emit valueChanged
            // as if the user had moved it.
            QSignalBlocker block(slider);
            slider->setRange(0, highestStep_);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(Stage("DPI_edit_", i)))
            edit->setValidator(new QIntValidator(0, std::max(highestDpi, 0), edit));
    }
}

// --- DPI stages -----------------------------------------------------------------

void CMouseDevicePageUI::SelectDpiStage(int stage) {
    // Checks the select check of the given stage and unchecks the others; an out-of-range stage
    // changes nothing, including currentStage_.
    if (stage < 0 || stage >= kStageCount) return;
    currentStage_ = stage;
    for (int j = 0; j < kStageCount; ++j) ui::Selected(Stage("DPI_select_check_", j), j == stage, false);
}

// Shows or hides the stage's DPI layout and sets its enable check and its "stageoff" style.
// Switching a stage on enables every enable check again.
void CMouseDevicePageUI::SetStageEnabled(int stage, bool on) {
    if (stage < 0 || stage >= kStageCount) return;
    ui::SetVisible(Stage("DPI_layout_", stage), on);
    ui::Selected(Stage("DPI_enable_check_", stage), on, false);
    if (QWidget* row = Stage("DPI_row_", stage)) {
        row->setProperty("stageoff", !on);
        Repolish(row);
    }
    if (on) {
        for (int j = 0; j < kStageCount; ++j) ui::SetEnabled(Stage("DPI_enable_check_", j), true);
        return;
    }
    // At least one stage stays on: the last one left cannot be switched off.
    int enabled = 0, last = -1;
    // For example, with stages 0 and 3 on, switching 3 off leaves enabled = 1 and last = 0, so the
    // enable check of stage 0 is disabled.
    for (int j = 0; j < kStageCount; ++j) {
        if (IsStageEnabled(j)) {
            ++enabled;
            last = j;
        }
    }
    if (enabled == 1) ui::SetEnabled(Stage("DPI_enable_check_", last), false);
}

bool CMouseDevicePageUI::IsStageEnabled(int stage) const {
    return ui::IsSelected(Stage("DPI_enable_check_", stage));
}

// The slider takes the step silently; the edit shows the DPI that DpiOfStep derives from the step
// under the mouse's device info.
void CMouseDevicePageUI::SetStageDpi(int stage, int step) {
    if (stage < 0 || stage >= kStageCount) return;
    if (auto* slider = qobject_cast<QSlider*>(Stage("DPI_slider_", stage))) {
        QSignalBlocker block(slider);
        slider->setValue(step);
    }
    const int dpi = devices::DpiOfStep(Mouse()->GetDeviceInfo(), step);
    ui::SetText(Stage("DPI_edit_", stage), QString::number(dpi));
    // The current stage's marks: its thumb, its select check, no enable check.
    const bool current = stage == currentStage_;
    if (QWidget* slider = Stage("DPI_slider_", stage)) {
        slider->setProperty("current", current);
        Repolish(slider);
    }
    if (QWidget* row = Stage("DPI_row_", stage)) {
        row->setProperty("current", current);
        Repolish(row);
    }
    QWidget* enable = Stage("DPI_enable_check_", stage);
    // Hiding the current stage's enable check means the stage in use cannot be switched off from
    // its row.
    ui::SetVisible(enable, !current);
    ui::Selected(Stage("DPI_select_check_", stage), current, false);
}

// Only the edit follows the step; the slider and the marks stay as they are. With tracking off,
// this serves the moves of a drag before its end.
void CMouseDevicePageUI::PreviewStageDpi(int stage, int step) {
    if (stage < 0 || stage >= kStageCount) return;
    ui::SetText(Stage("DPI_edit_", stage), QString::number(devices::DpiOfStep(Mouse()->GetDeviceInfo(), step)));
}

int CMouseDevicePageUI::GetStageSliderStep(int stage) const { return ui::GetValue(Stage("DPI_slider_", stage)); }

// Typed DPI text is turned back into a step and clamped to 0..highestStep_; before SetDpiRanges
// gets real values, the step is always 0.
int CMouseDevicePageUI::GetStageEditStep(int stage) const {
    const QString text = ui::GetText(Stage("DPI_edit_", stage)).trimmed();
    const int step = devices::StepOfDpiText(Mouse()->GetDeviceInfo(), text.toStdString());
    return std::clamp(step, 0, highestStep_);
}

// The colour is the one SetStageColor stored on the option, or 0 when the option is missing.
uint32_t CMouseDevicePageUI::GetStageColor(int stage) const {
    QWidget* option = Stage("DPI_color_option_", stage);
    if (!option) return 0;
    return option->property("stagecolor").toUInt();
}

void CMouseDevicePageUI::SetStageColor(int stage, uint32_t argb) {
    QWidget* option = Stage("DPI_color_option_", stage);
    if (!option) return;
    // For 0xFF112233 the sheet gets rgb(17,34,51); the alpha byte is kept in the property but not
    // drawn.
    option->setProperty("stagecolor", argb);
    // A stage that cannot be chosen shows no colour.
    option->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(%1,%2,%3); }"
                                         "QPushButton:disabled { background-color: #2a303a; }")
                              .arg(argb >> 16 & 0xFF)
                              .arg(argb >> 8 & 0xFF)
                              .arg(argb & 0xFF));
}

void CMouseDevicePageUI::SelectPollingRate(int index) {
    // An index out of range selects the first option instead.
    if (index < 0 || index >= kPollingCount) index = 0;
    for (int j = 0; j < kPollingCount; ++j)
        ui::Selected(FindControl(QStringLiteral("polling_rate_option_") + QString::number(j)), j == index, false);
}

// Returns the first selected option, or -1 when none of them is selected.
int CMouseDevicePageUI::SelectedPollingRate() const {
    for (int j = 0; j < kPollingCount; ++j)
        if (ui::IsSelected(FindControl(QStringLiteral("polling_rate_option_") + QString::number(j)))) return j;
    return -1;
}

// --- Pointer ----------------------------------------------------------------------

int CMouseDevicePageUI::GetPointerSpeed() const { return ui::GetValue(FindControl(QStringLiteral("pointer_speed_slider"))); }
int CMouseDevicePageUI::GetPointerPrecision() const {
    // A checked precision box gives 1, otherwise 0.
    return ui::IsSelected(FindControl(QStringLiteral("pointer_precision_check"))) ? 1 : 0;
}
int CMouseDevicePageUI::GetDoubleClickValue() const {
    return ui::GetValue(FindControl(QStringLiteral("double_click_slider")));
}

void CMouseDevicePageUI::SetScrollSettings(int pageMode, int lines) {
    // Any non-zero pageMode checks the page-scroll box.
    ui::Selected(FindControl(QStringLiteral("scrolls_page_check")), pageMode != 0, false);
    if (QWidget* slider = FindControl(QStringLiteral("scroll_speed_slider"))) {
        QSignalBlocker block(slider);
        ui::SetValue(slider, lines);
        // Lines have no meaning while the wheel scrolls by pages.
        ui::SetEnabled(slider, pageMode == 0);
    }
}

void CMouseDevicePageUI::ShowMouseSettingsPage(int index) {
    QWidget* views = FindControl(QStringLiteral("mouse_device_seting_layout"));
    // When the stack cannot show the given page, page 0 is shown, and its option is the one
    // marked.
    if (!ui::SelectItem(views, index)) {
        index = 0;
        ui::SelectItem(views, 0);
    }
    QWidget* options = FindControl(QStringLiteral("mouse_option_layout"));
    if (!options) return;
    // The option to mark is "mouse_device_seting_option_<index>", searched only inside the option
    // layout.
    if (QWidget* option = options->findChild<QWidget*>(QStringLiteral("mouse_device_seting_option_") +
                                                       QString::number(index)))
        ui::Selected(option, true, false);
}

// --- Refresh ------------------------------------------------------------------------

void CMouseDevicePageUI::RefreshOwnPanels() {
    devices::CNadrelMouseDevice* mouse = Mouse();
    // The stage the mouse reported wins over the profile's until the user
    // picks one here.
    const int deviceStage = mouse->GetCurrentDpiStage();
    int stage = mouse->Profile().GetActiveStage();
    if (deviceStage != lastDeviceStage_) {
        // A change in the stage the mouse reports wins, except that a first report of 0 keeps the
        // profile's stage. While the report stays the same, the profile's stage is used.
        if (lastDeviceStage_ >= 0 || deviceStage != 0) stage = deviceStage;
        lastDeviceStage_ = deviceStage;
    }
    // A stage out of range falls back to stage 0.
    if (stage < 0 || stage >= kStageCount) stage = 0;
    SelectDpiStage(stage);
    const std::vector<DpiStage> stages = mouse->GetDpiStages();
    for (int i = 0; i < kStageCount; ++i) {
        // Stages the mouse did not report are drawn from a default-constructed DpiStage.
        const DpiStage s = size_t(i) < stages.size() ? stages[size_t(i)] : DpiStage{};
        // The current stage is always shown as on, even when its record says it is inactive.
        SetStageEnabled(i, s.active != 0 || i == stage);
        SetStageDpi(i, s.dpiX);
        // The stage colour is always made fully opaque.
        SetStageColor(i, 0xFF000000u | uint32_t(s.red) << 16 | uint32_t(s.green) << 8 | s.blue);
    }
    SelectPollingRate(MouseSystemSettings::FromWords(mouse->GetSystemWords()).reportRate);
    RefreshPointer();
    RefreshKeyInfo();
    RefreshMacroOverview();
}

void CMouseDevicePageUI::RefreshOwnTexts() {
    // The light panel is built again so that its texts follow the current language.
    BuildLightPanel();
    RefreshLightPanel();
    RefreshKeyInfo();
}

void CMouseDevicePageUI::RefreshPointer() {
    // All pointer values come from the mouse's system words; the sliders are set with signals
    // blocked, so refreshing them sends nothing back.
    const MouseSystemSettings sys = MouseSystemSettings::FromWords(Mouse()->GetSystemWords());
    auto setSlider = [this](const char* name, int value) {
        if (QWidget* slider = FindControl(QString::fromLatin1(name))) {
            QSignalBlocker block(slider);
            ui::SetValue(slider, value);
        }
    };
    setSlider("pointer_speed_slider", sys.mouseSpeed);
    setSlider("double_click_slider", sys.doubleClickTime);
    ui::Selected(FindControl(QStringLiteral("pointer_precision_check")), sys.pointerPrecision != 0, false);
    SetScrollSettings(sys.scrollPage, sys.wheelScrollLines);
}

// --- Key assignment texts ------------------------------------------------------------

void CMouseDevicePageUI::RefreshKeyInfo() {
    QWidget* list = FindControl(QStringLiteral("device_setkeyinfo_list"));
    if (list) {
        // Old rows are deleted only when the list exists; SetKeyInfo builds them again as needed.
        for (QWidget* row : keyInfoRows_) delete row;
        keyInfoRows_.clear();
    }
    const std::vector<KeyAssignment> keys = Mouse()->GetKeyList();
    // The macro names let a key assigned to a macro be shown by the macro's name.
    const std::vector<std::string> macros = ReadMacroNames(Mouse()->UserDataDir() + "macro.config");
    const devices::TextTranslator translate = [this](const std::string& key) {
        return Translate(QString::fromStdString(key)).toStdString();
    };
    // The key's position in the list is its index among the key buttons; a key with no function
    // text keeps its old tooltip and gets no row.
    for (size_t i = 0; i < keys.size(); ++i) {
        const KeyAction& a = keys[i].current;
        if (auto text = devices::KeyFunctionText({a.type, a.param1, a.param2}, devices::KeyTextDevice::kMouse, macros,
                                                 translate))
            SetKeyInfo(int(i), QString::fromStdString(*text));
    }
    RefreshLogoTip();
    if (list) {
        // Not while the key panel keeps the overview out of its way.
        if (!list->property(kKeptHiddenProperty).toBool()) list->setVisible(true);
        list->update();
    }
}

void CMouseDevicePageUI::SetKeyInfo(int key, const QString& text) {
    // A key out of range, or without a button, is ignored.
    if (key < 0 || size_t(key) >= keyButtons_.size() || !keyButtons_[size_t(key)]) return;
    CDeviceKeyButtonUI* button = keyButtons_[size_t(key)];
    const QString name = Translate(QString::fromStdString(devices::MouseKeyNameKey(size_t(key))));
    button->setProperty("tiptitle", name);
    button->setProperty("tiptext", text);
    // Both parts are HTML-escaped, because the tooltip is rich text.
    button->setToolTip(QStringLiteral("<b>%1</b><br>%2").arg(name.toHtmlEscaped(), text.toHtmlEscaped()));
    QWidget* list = FindControl(QStringLiteral("device_setkeyinfo_list"));
    auto* rows = list ? qobject_cast<QGridLayout*>(list->layout()) : nullptr;
    if (!rows) return;
    // One row per key up to this one: name, then what the key does.
    while (keyInfoRows_.size() < size_t(key) + 1) {
        // A click on a row does what a click on the key in the picture does:
        // the key's panel opens.
        auto* row = new QPushButton(list);
        row->setObjectName(QStringLiteral("keyinfo_row"));
        row->setFixedHeight(25);
        row->setCursor(Qt::PointingHandCursor);
        row->setFocusPolicy(Qt::NoFocus);
        row->setStyleSheet(QStringLiteral("QPushButton#keyinfo_row { background: transparent; border: none; }"
                                          "QPushButton#keyinfo_row:hover { background: #1f242c; border-radius: 4px; }"
                                          "QLabel#keyinfo_name { color: #FFFFFF; }"
                                          "QLabel#keyinfo_function { color: #0099FF; }"
                                          "QLabel#keyinfo_name:disabled, QLabel#keyinfo_function:disabled { color: #4a5360; }"));
        // The row's key is copied into the lambda, so each row keeps clicking its own key button.
        const int rowKey = int(keyInfoRows_.size());
        connect(row, &QPushButton::clicked, this, [this, rowKey] {
            if (size_t(rowKey) < keyButtons_.size() && keyButtons_[size_t(rowKey)]) keyButtons_[size_t(rowKey)]->click();
        });
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* nameLabel = new QLabel(row);
        nameLabel->setObjectName(QStringLiteral("keyinfo_name"));
        nameLabel->setFixedWidth(200);
        auto* functionLabel = new QLabel(row);
        functionLabel->setObjectName(QStringLiteral("keyinfo_function"));
        functionLabel->setFixedWidth(180);
        // The labels let clicks through, so a click anywhere on the row reaches the row button.
        for (QLabel* label : {nameLabel, functionLabel}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(nameLabel);
        line->addWidget(functionLabel);
        line->addStretch(1);
        row->setVisible(false);
        // Row i of the grid holds key i, in column 0.
        rows->addWidget(row, int(keyInfoRows_.size()), 0);
        keyInfoRows_.push_back(row);
    }
    QWidget* row = keyInfoRows_[size_t(key)];
    row->findChild<QLabel*>(QStringLiteral("keyinfo_name"))->setText(name);
    auto* functionLabel = row->findChild<QLabel*>(QStringLiteral("keyinfo_function"));
    // The function ends in an ellipsis when it is longer than its column.
    functionLabel->setText(functionLabel->fontMetrics().elidedText(text, Qt::ElideRight, functionLabel->width()));
    functionLabel->setToolTip(text);
    row->setProperty("function", text);
    // A row is shown only while its key button is not hidden.
    row->setVisible(!button->isHidden());
}

QString CMouseDevicePageUI::KeyToolTipTitle(int key) const {
    // Returns the title SetKeyInfo stored, or an empty string when the key is out of range or has
    // not been filled yet.
    if (key < 0 || size_t(key) >= keyButtons_.size() || !keyButtons_[size_t(key)]) return {};
    return keyButtons_[size_t(key)]->property("tiptitle").toString();
}

QString CMouseDevicePageUI::KeyToolTipText(int key) const {
    // Returns the text SetKeyInfo stored; it is empty in the same cases as the title.
    if (key < 0 || size_t(key) >= keyButtons_.size() || !keyButtons_[size_t(key)]) return {};
    return keyButtons_[size_t(key)]->property("tiptext").toString();
}

void CMouseDevicePageUI::RefreshLogoTip() {
    if (!logoButton_) return;
    // The text names the light effect the engine currently reports.
    const int mode = Mouse()->Engine().GetLightInfo().effect;
    QString text = Translate(QStringLiteral("Light_Set")) + QLatin1Char('\n') +
                   Translate(QStringLiteral("Overall_Light_Set"));
    // The built-in effects by name; the profile's custom effects have none here.
    if (mode >= 0 && mode < kMouseModeCount) text += Translate(ModeTextId(mode));
    const QString title = Translate(QStringLiteral("ms_logo_tip_title_text"));
    logoButton_->setProperty("tiptitle", title);
    logoButton_->setProperty("tiptext", text);
    // The text is escaped first, and then its line break becomes <br>, so the break survives
    // escaping.
    logoButton_->setToolTip(QStringLiteral("<b>%1</b><br>").arg(title.toHtmlEscaped()) +
                            text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

void CMouseDevicePageUI::RefreshMacroOverview() {
    auto* list = FindControl<QListWidget>(QStringLiteral("macro_overview_list"));
    if (!list) return;
    const std::vector<std::string> names = ReadMacroNames(Mouse()->UserDataDir() + "macro.config");
    // Signals are blocked while the list is cleared and filled, so these changes emit no selection
    // signals.
    QSignalBlocker block(list);
    list->clear();
    for (const std::string& name : names) list->addItem(QString::fromStdString(name));
    // The list is shown only when there are macros, and the empty note only when there are none.
    list->setVisible(!names.empty());
    ui::SetVisible(FindControl(QStringLiteral("macro_overview_empty")), names.empty());
}

}  // namespace nx::pages
