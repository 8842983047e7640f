/*
 * Builds the light settings panel from a layout description, translates its list items through
 * language keys kept as item data, and turns user changes on its controls into signals such as
 * modeChosen, brightnessChanged, colourComponentEdited and the audio-colour signals. The
 * controller pushes device state in through setters like SetLightInfo and SetAudioLightInfo and
 * reads it back through the matching getters. ApplyEnableRules resets the panel's groups to a
 * baseline and then enables, disables, shows or hides them from the rule row of the selected mode
 * for the device kind. Controls are found by object name and cached in controls_. The audio record
 * audioLight_ carries state from SetAudioLightInfo to GetAudioLightInfo.
 */
#include "panels/LightControlUI.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QListView>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>

#include "panels/ColorEditValue.h"
#include "panels/LightModeRules.h"
#include "platform/Diagnostics.h"
#include "ui/ColorPaletteUI.h"
#include "ui/Controls.h"
#include "ui/DialogBuilder.h"
#include "ui/ResourceManager.h"

namespace nx::panels {
namespace {

// Height in pixels given to each mode list item as its size hint in SetModeList.
constexpr int kModeItemHeight = 30;

// Indexed by colour component: 0 red, 1 green, 2 blue. eventFilter turns a focus loss on one of
// these edits into that index.
constexpr const char* kColourEdits[] = {"deng_edit_R", "deng_edit_G", "deng_edit_B"};
constexpr const char* kAudioEdits[] = {"deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"};

// When the resource manager has no text for the key, the key itself is shown, so an untranslated
// item stays readable as its id.
QString Translate(const QString& id) {
    const QString text = ui::CResourceManager::GetInstance().GetText(id);
    return text.isEmpty() ? id : text;
}

// Swatches name their colour in the layout ("swatch": 8 hexadecimal digits).
void ApplyLayoutSwatches(QWidget* root) {
    // Walks every descendant. A widget whose swatch property does not parse as a hexadecimal
    // number keeps its colour; for example "FF00FF00" parses to 0xFF00FF00 and becomes its
    // background.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QString swatch = w->property("swatch").toString();
        bool ok = false;
        const uint32_t argb = swatch.toUInt(&ok, 16);
        if (ok) ui::SetBkColor(w, argb);
    }
}

// Tolerates a null control. The blocker keeps the write from emitting valueChanged, so
// brightnessChanged and speedChanged report only moves made by the user.
void SetValueQuietly(QWidget* control, int value) {
    if (!control) return;
    QSignalBlocker block(control);
    ui::SetValue(control, value);
}

}  // namespace

// The layout is built here, so Control lookups work as soon as the panel exists.
CLightControlUI::CLightControlUI(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LightControlItem"));
    BuildContent();
}

void CLightControlUI::BuildContent() {
    // If creation fails, the panel stays empty and every Control lookup returns null, so the
    // getters fall back to -1 or opaque black.
    QWidget* content = ui::CDialogBuilder().Create(QString::fromLatin1(kLayout), nullptr, nullptr, this);
    if (!content) return;
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(ui::VerticalScrollArea(content, QStringLiteral("light_control_scroll"), this));
    ApplyLayoutSwatches(content);
    // The lists of the layout name their items by language keys.
    for (QComboBox* combo : content->findChildren<QComboBox*>()) {
        // Relabelling runs with the list's signals blocked, so building the panel does not report
        // a mode change.
        QSignalBlocker block(combo);
        for (int i = 0; i < combo->count(); ++i) {
            const QString key = combo->itemText(i);
            // The untranslated key is kept as item data so that ReloadTexts can translate the item
            // again after a language change.
            combo->setItemData(i, key);
            combo->setItemText(i, Translate(key));
        }
    }
    // A slider reports where it was let go, not every step of a drag: each
    // report writes the device.
    for (const char* name : {"deng_light_slider", "deng_speed_slider"})
        if (auto* slider = qobject_cast<QSlider*>(Control(name))) slider->setTracking(false);
    // The direction pair is exclusive through the panel, not through Qt, so
    // that a selection made here never reports.
    for (const char* name : {"deng_FXL_check", "deng_FXR_check"})
        if (auto* option = qobject_cast<QAbstractButton*>(Control(name))) option->setAutoExclusive(false);
    // Connections come last, so setting up tracking, exclusivity and item texts never emits the
    // panel's signals.
    ConnectControls();
}

void CLightControlUI::ConnectControls() {
    // Each helper skips a name that has no control of the expected type, so a layout without some
    // control still works.
    auto combo = [this](const char* name, void (CLightControlUI::*signal)(int)) {
        if (auto* c = qobject_cast<QComboBox*>(Control(name)))
            connect(c, &QComboBox::currentIndexChanged, this, signal);
    };
    combo("light_combo_modeSelect", &CLightControlUI::modeChosen);
    combo("light_combo_ZZCCmodeSelect", &CLightControlUI::zzccModeChosen);
    combo("light_combo_custommodeSelect", &CLightControlUI::customGroupChosen);
    auto slider = [this](const char* name, void (CLightControlUI::*signal)(int)) {
        if (auto* s = qobject_cast<QSlider*>(Control(name))) connect(s, &QSlider::valueChanged, this, signal);
    };
    slider("deng_light_slider", &CLightControlUI::brightnessChanged);
    slider("deng_speed_slider", &CLightControlUI::speedChanged);
    auto button = [this](const QString& name) { return qobject_cast<QAbstractButton*>(Control(name)); };
    // The left option reports direction 1 and the right 0, which matches GetDirection and
    // SetDirection, where the left option stands for 1.
    for (const auto& [name, direction] : {std::pair{"deng_FXL_check", 1}, std::pair{"deng_FXR_check", 0}})
        if (QAbstractButton* b = button(QString::fromLatin1(name)))
            connect(b, &QAbstractButton::toggled, this,
                    [this, direction](bool on) { emit directionToggled(direction, on); });
    if (QAbstractButton* b = button(QStringLiteral("deng_7color_check")))
        connect(b, &QAbstractButton::toggled, this, &CLightControlUI::sevenColourToggled);
    if (QAbstractButton* b = button(QStringLiteral("deng_colordp_btn")))
        connect(b, &QAbstractButton::clicked, this, &CLightControlUI::pickColourClicked);
    // The bright-colour button reports true and the off-colour button false.
    for (const auto& [name, on] : {std::pair{"custom_bright_color_btn", true}, std::pair{"custom_off_color_btn", false}})
        if (QAbstractButton* b = button(QString::fromLatin1(name)))
            connect(b, &QAbstractButton::clicked, this, [this, on] { emit customColoursStored(on); });
    // The swatches, color_option_0 on.
    for (int n = 0; QAbstractButton* swatch = button(QStringLiteral("color_option_%1").arg(n)); ++n)
        connect(swatch, &QAbstractButton::clicked, this, [this, n] { emit presetColourClicked(n); });
    if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(Control("deng_Color_Pallet")))
        connect(palette, &ui::CColorPaletteUI::colorChanged, this, &CLightControlUI::colourPicked);
    // The colour edits report on focus loss through eventFilter, not on each keystroke.
    for (const char* name : kColourEdits)
        if (QWidget* edit = Control(name)) edit->installEventFilter(this);

    if (auto* c = qobject_cast<QComboBox*>(Control("light_combo_audiomodeSelect")))
        connect(c, &QComboBox::currentIndexChanged, this, &CLightControlUI::audioModeChosen);
    // The seven-colour option reports true; the background and foreground options both report
    // false.
    for (const auto& [name, seven] : {std::pair{"deng_7audiocolor_check", true}, std::pair{"audio_BkColor_check", false},
                                      std::pair{"audio_FgColor_check", false}})
        if (QAbstractButton* b = button(QString::fromLatin1(name)))
            connect(b, &QAbstractButton::toggled, this, [this, seven] { emit audioOptionToggled(seven); });
    for (int n = 0; QAbstractButton* swatch = button(QStringLiteral("audiocolor_option_%1").arg(n)); ++n)
        connect(swatch, &QAbstractButton::clicked, this, [this, n] { emit audioPresetClicked(n); });
    if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(Control("deng_audioColor_Pallet")))
        connect(palette, &ui::CColorPaletteUI::colorChanged, this, &CLightControlUI::audioColourPicked);
    if (QAbstractButton* b = button(QStringLiteral("Close_bkColor_btn")))
        connect(b, &QAbstractButton::clicked, this, &CLightControlUI::audioBackgroundOff);
    for (const char* name : kAudioEdits)
        if (QWidget* edit = Control(name)) edit->installEventFilter(this);
}

// The event is still passed to the base filter, so the edit's own focus handling is unchanged. A
// widget that is none of the six edits emits nothing.
bool CLightControlUI::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        for (int component = 0; component < 3; ++component) {
            if (watched == Control(kColourEdits[component])) emit colourComponentEdited(component);
            if (watched == Control(kAudioEdits[component])) emit audioComponentEdited(component);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Hits are cached by name, and an empty cache entry is looked up again. Names that are not found
// are not cached, so each call for an absent control searches the child tree again.
QWidget* CLightControlUI::Control(const QString& name) {
    auto it = controls_.find(name);
    if (it != controls_.end() && it.value()) return it.value();
    QWidget* found = findChild<QWidget*>(name);
    if (found) controls_.insert(name, found);
    return found;
}

// Items without a key in their data, such as items added without one, keep their current text.
void CLightControlUI::ReloadTexts() {
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        QSignalBlocker block(combo);
        for (int i = 0; i < combo->count(); ++i) {
            const QString key = combo->itemData(i).toString();
            if (!key.isEmpty()) combo->setItemText(i, Translate(key));
        }
    }
}

// --- Modes ----------------------------------------------------------------------

void CLightControlUI::SetModeList(const std::vector<QString>& names, const std::vector<bool>& visible,
                                  int maxBrightness, int maxSpeed) {
    // Clearing and refilling run with the list's signals blocked, so rebuilding does not emit
    // modeChosen.
    if (auto* combo = qobject_cast<QComboBox*>(Control("light_combo_modeSelect"))) {
        QSignalBlocker block(combo);
        combo->clear();
        auto* view = qobject_cast<QListView*>(combo->view());
        for (size_t i = 0; i < names.size(); ++i) {
            // The name is a language key; the item keeps it as its user data.
            combo->addItem(Translate(names[i]), names[i]);
            const int row = combo->count() - 1;
            combo->setItemData(row, QSize(0, kModeItemHeight), Qt::SizeHintRole);
            // When visible is shorter than names, the extra items are hidden and disabled.
            const bool shown = i < visible.size() && visible[i];
            if (view) view->setRowHidden(row, !shown);
            // A hidden item cannot be reached with the keys either.
            if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
                if (QStandardItem* item = model->item(row)) item->setEnabled(shown);
        }
    }
    // The maximum is set with signals blocked: if the new maximum is below the current value, the
    // slider clamps it without emitting brightnessChanged.
    if (auto* slider = qobject_cast<QSlider*>(Control("deng_light_slider"))) {
        QSignalBlocker block(slider);
        slider->setMaximum(maxBrightness);
    }
    if (auto* slider = qobject_cast<QSlider*>(Control("deng_speed_slider"))) {
        QSignalBlocker block(slider);
        slider->setMaximum(maxSpeed);
    }
}

// The enable rules are applied again for the stored device kind, so the visible groups follow the
// newly selected mode.
void CLightControlUI::SelectMode(int mode) {
    ui::SelectListItem(Control("light_combo_modeSelect"), mode, false);
    ApplyEnableRules(deviceKind_, mode);
}

int CLightControlUI::GetSelectedMode() {
    QWidget* combo = Control("light_combo_modeSelect");
    // Returns -1 when the mode list is absent.
    return combo ? ui::GetCurSel(combo) : -1;
}

void CLightControlUI::SelectCustomGroup(int group) {
    ui::SelectListItem(Control("light_combo_custommodeSelect"), group, false);
}

int CLightControlUI::GetSelectedCustomGroup() {
    QWidget* combo = Control("light_combo_custommodeSelect");
    return combo ? ui::GetCurSel(combo) : -1;
}

void CLightControlUI::SelectZzccMode(int mode) {
    ui::SelectListItem(Control("light_combo_ZZCCmodeSelect"), mode, false);
}

int CLightControlUI::GetSelectedZzccMode() {
    QWidget* combo = Control("light_combo_ZZCCmodeSelect");
    return combo ? ui::GetCurSel(combo) : -1;
}

// --- Levels ------------------------------------------------------------------------

void CLightControlUI::SetBrightness(int value) { SetValueQuietly(Control("deng_light_slider"), value); }
int CLightControlUI::GetBrightness() { return ui::GetValue(Control("deng_light_slider")); }
void CLightControlUI::SetSpeed(int value) { SetValueQuietly(Control("deng_speed_slider"), value); }
int CLightControlUI::GetSpeed() { return ui::GetValue(Control("deng_speed_slider")); }

// --- Colours -----------------------------------------------------------------------

void CLightControlUI::SetEditText(const char* name, const QString& text) {
    if (QWidget* edit = Control(name)) {
        QSignalBlocker block(edit);
        ui::SetText(edit, text);
    }
}

QString CLightControlUI::EditText(const char* name) { return ui::GetText(Control(name)); }

// Red comes from bits 16 to 23, green from bits 8 to 15 and blue from bits 0 to 7; alpha is
// ignored. For example, 0xFF102030 shows 16, 32 and 48.
void CLightControlUI::ShowColorTexts(uint32_t argb) {
    SetRedText(QString::number((argb >> 16) & 0xFF));
    SetGreenText(QString::number((argb >> 8) & 0xFF));
    SetBlueText(QString::number(argb & 0xFF));
}

void CLightControlUI::SetPaletteColor(uint32_t argb) {
    if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(Control("deng_Color_Pallet"))) palette->SelectColor(argb);
    SetColorButton(argb);
}

uint32_t CLightControlUI::GetPaletteColor() {
    auto* palette = qobject_cast<ui::CColorPaletteUI*>(Control("deng_Color_Pallet"));
    // Opaque black is returned when the palette control is absent.
    return palette ? palette->GetSelectColor() : 0xFF000000u;
}

uint32_t CLightControlUI::GetPresetColor(int n) {
    return ui::GetBkColor(Control(QStringLiteral("color_option_") + QString::number(n)));
}

void CLightControlUI::SetColorButton(uint32_t argb) { ui::SetBkColor(Control("deng_colordp_btn"), argb); }

void CLightControlUI::SetSevenColor(int flag) {
    if (QWidget* option = Control("deng_7color_check")) ui::Selected(option, flag != 0, false);
}

int CLightControlUI::IsSevenColor() { return ui::IsSelected(Control("deng_7color_check")) ? 1 : 0; }

// A nonzero flag selects the left option and zero selects the right. Both are set, because the
// pair is not auto-exclusive.
void CLightControlUI::SetDirection(int flag) {
    ui::Selected(Control("deng_FXL_check"), flag != 0, false);
    ui::Selected(Control("deng_FXR_check"), flag == 0, false);
}

int CLightControlUI::GetDirection() { return ui::IsSelected(Control("deng_FXL_check")) ? 1 : 0; }

// word0 bytes 0 to 3 hold mode, brightness, speed and direction; word1 bytes 0 to 3 hold the
// seven-colour flag, red, green and blue; word2 byte 3 holds the ZZCC mode. For example, word0
// 0x01326405 gives mode 5, brightness 100, speed 50 and direction 1.
void CLightControlUI::SetLightInfo(uint32_t word0, uint32_t word1, uint32_t word2) {
    auto byte = [](uint32_t word, int n) { return int((word >> (8 * n)) & 0xFF); };
    const int mode = byte(word0, 0);
    // SelectMode already applies the rules once; the call at the end applies them again after all
    // values are in place.
    SelectMode(mode);
    SetBrightness(byte(word0, 1));
    SetSpeed(byte(word0, 2));
    const int red = byte(word1, 1), green = byte(word1, 2), blue = byte(word1, 3);
    SetRedText(QString::number(red));
    SetGreenText(QString::number(green));
    SetBlueText(QString::number(blue));
    const uint32_t colour = ColorOf(red, green, blue);
    SetPaletteColor(colour);
    SetColorButton(colour);
    SetSevenColor(byte(word1, 0));
    SelectZzccMode(byte(word2, 3));
    SetDirection(byte(word0, 3));
    ApplyEnableRules(deviceKind_, mode);
}

// --- Groups --------------------------------------------------------------------------

void CLightControlUI::ShowSameMode(int flag) {
    // Shown only when the device allows the same-mode option and the caller asks for it.
    ui::SetVisible(Control("deng_same_mode"), sameModeAvailable_ != 0 && flag != 0);
}

void CLightControlUI::SetSameModeAvailable(int flag) {
    // Only the low byte is kept: 0x100 becomes 0 and hides the same-mode option.
    sameModeAvailable_ = uint8_t(flag & 0xFF);
    // Re-applies the rules for the selected mode, so the option appears or disappears at once.
    ApplyEnableRules(deviceKind_, GetSelectedMode());
}

void CLightControlUI::SetOptionText(const char* option, const char* textId) {
    QWidget* control = Control(option);
    if (!control) return;
    // Stores the language key in the textid property, next to the translated text.
    control->setProperty("textid", QString::fromLatin1(textId));
    ui::SetText(control, Translate(QString::fromLatin1(textId)));
}

void CLightControlUI::ApplyEnableRules(int kind, int mode) {
    // For a device kind without rules, the panel is left as it is.
    const KindRules* rules = RulesOfKind(kind);
    if (!rules) return;
    // What every mode starts from.
    ui::SetVisible(Control("lightcustom_layout"), false);
    ShowSameMode(0);
    ui::SetEnabled(Control("deng_fx_layout"), true);
    ui::SetVisible(Control("deng_speed_layout"), true);
    ui::SetVisible(Control("light_combo_ZZCCmodeSelectLayout"), false);
    ui::SetEnabled(Control("light_color_layout"), true);
    ui::SetVisible(Control("light_combo_AudiomodeSelectLayout"), false);
    ui::SelectItem(Control("light_color_tablayout"), 0);
    const LightModeRule& row = RuleOfMode(*rules, mode);
    // The mode's own option texts take precedence over the kind's defaults. With neither, the
    // direction options keep their current labels.
    const DirectionTexts* texts = row.texts ? row.texts : rules->defaultTexts;
    if (texts) {
        SetOptionText("deng_FXL_check", texts->left);
        SetOptionText("deng_FXR_check", texts->right);
    }
    // Then the mode's row.
    ui::SetEnabled(Control("lighteffect_layout"), true);
    ui::SetEnabled(Control("deng_7color_check"), row.sevenColor);
    ui::SetEnabled(Control("deng_color_layout"), row.colour);
    ui::SetEnabled(Control("colorpallet_layout"), row.palette);
    // The direction and colour-group flags only ever disable. The baseline enabled both groups, so
    // a false flag is what turns them off.
    if (!row.direction) ui::SetEnabled(Control("deng_fx_layout"), false);
    ui::SetEnabled(Control("deng_light_layout"), row.brightness);
    ui::SetEnabled(Control("deng_speed_layout"), row.speed);
    if (row.sameMode) ShowSameMode(1);
    if (!row.colourGroup) ui::SetEnabled(Control("light_color_layout"), false);
    if (row.speedHidden) ui::SetVisible(Control("deng_speed_layout"), false);
    if (row.showZzcc) ui::SetVisible(Control("light_combo_ZZCCmodeSelectLayout"), true);
    if (row.showCustom) ui::SetVisible(Control("lightcustom_layout"), true);
    if (row.showAudio) ui::SetVisible(Control("light_combo_AudiomodeSelectLayout"), true);
    // Page 0 was already selected by the baseline, so only another page needs selecting.
    if (row.colourPage != 0) ui::SelectItem(Control("light_color_tablayout"), row.colourPage);
}

// --- Audio colours -----------------------------------------------------------------------

bool CLightControlUI::SetAudioLightInfo(uint32_t word0, uint32_t word1, int colourType) {
    // word0 bytes 0 to 3 and word1 bytes 0 to 3 fill the record's first eight fields in order.
    // colourType is stored as 0 or 1.
    auto byte = [](uint32_t word, int n) { return uint8_t((word >> (8 * n)) & 0xFF); };
    // The record is updated before the controls are checked, so it holds the new values even when
    // the call returns false.
    audioLight_ = {byte(word0, 0), byte(word0, 1), byte(word0, 2), byte(word0, 3), byte(word1, 0),
                   byte(word1, 1), byte(word1, 2), byte(word1, 3), uint8_t(colourType != 0)};
    QWidget* modes = Control("light_combo_audiomodeSelect");
    QWidget* shown = Control("deng_audiocolordp_btn");
    if (!modes || !shown) {
        DebugLine(" SetAudioLightInfo control is NULL");
        return false;
    }
    ui::SelectListItem(modes, audioLight_.audioMode, false);
    QWidget* seven = Control("deng_7audiocolor_check");
    uint32_t colour = 0;
    // Foreground: the foreground option is selected and the seven-colour option is enabled.
    // Background: the seven-colour option is disabled but keeps the record's flag.
    if (colourType != 0) {
        ui::Selected(Control("audio_BkColor_check"), false, false);
        ui::Selected(Control("audio_FgColor_check"), true, false);
        ui::SetEnabled(seven, true);
        ui::Selected(seven, audioLight_.sevenColor != 0, false);
        colour = ColorOf(audioLight_.fgRed, audioLight_.fgGreen, audioLight_.fgBlue);
    } else {
        ui::Selected(Control("audio_BkColor_check"), true, false);
        ui::Selected(Control("audio_FgColor_check"), false, false);
        ui::SetEnabled(seven, false);
        // Kept as the record holds it: the record is read back from the
        // option, so a background edit must not drop the foreground's flag.
        ui::Selected(seven, audioLight_.sevenColor != 0, false);
        colour = ColorOf(audioLight_.bkRed, audioLight_.bkGreen, audioLight_.bkBlue);
    }
    const char* edits[] = {"deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"};
    // Split into components in the same way as ShowColorTexts.
    const int parts[] = {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
    for (int i = 0; i < 3; ++i) SetEditText(edits[i], QString::number(parts[i]));
    if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(Control("deng_audioColor_Pallet"))) palette->SelectColor(colour);
    ui::SetBkColor(shown, colour);
    // Audio mode 3 disables both colour groups; every other mode enables them.
    const bool colours = audioLight_.audioMode != 3;
    ui::SetEnabled(Control("light_audiocolor_layout"), colours);
    ui::SetEnabled(Control("audiocolorpallet_layout"), colours);
    return true;
}

// Returns nullopt, with the record unchanged, when any of the five controls is missing.
std::optional<AudioLightSetting> CLightControlUI::GetAudioLightInfo(int storeColour) {
    QWidget* modes = Control("light_combo_audiomodeSelect");
    QWidget* shown = Control("deng_audiocolordp_btn");
    QWidget* seven = Control("deng_7audiocolor_check");
    QWidget* background = Control("audio_BkColor_check");
    QWidget* foreground = Control("audio_FgColor_check");
    if (!modes || !shown || !seven || !background || !foreground) {
        DebugLine("GetAudioLightInfo control is NULL");
        return std::nullopt;
    }
    audioLight_.audioMode = uint8_t(ui::GetCurSel(modes));
    audioLight_.sevenColor = ui::IsSelected(seven) ? 1 : 0;
    // Background is chosen when only the background option is selected. When both options are
    // selected, the result flips from the stored type: a stored foreground becomes background, and
    // a stored background becomes foreground.
    const bool onBackground =
        ui::IsSelected(background) && (audioLight_.colorType != 0 || !ui::IsSelected(foreground));
    audioLight_.colorType = onBackground ? 0 : 1;
    // A nonzero storeColour copies the shown button colour into the fields of the chosen type.
    // Zero leaves both stored colours untouched.
    if (storeColour) {
        const uint32_t c = ui::GetBkColor(shown);
        const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
        if (audioLight_.colorType == 1) {
            audioLight_.fgRed = r, audioLight_.fgGreen = g, audioLight_.fgBlue = b;
        } else {
            audioLight_.bkRed = r, audioLight_.bkGreen = g, audioLight_.bkBlue = b;
        }
    }
    audioLight_.audioMode = uint8_t(ui::GetCurSel(modes));
    return audioLight_;
}

// Writes the option's name to the diagnostics before reading that option's background colour.
uint32_t CLightControlUI::GetLightAudioColor(int n) {
    const QString name = QStringLiteral("audiocolor_option_") + QString::number(n);
    DebugLine(name.toStdString());
    DebugLine("GetLightAudioColor");
    return ui::GetBkColor(Control(name));
}

uint32_t CLightControlUI::GetAudioPaletteColor() {
    auto* palette = qobject_cast<ui::CColorPaletteUI*>(Control("deng_audioColor_Pallet"));
    return palette ? palette->GetSelectColor() : 0xFF000000u;
}

// Returns nullopt when any of the three edits is missing. An out-of-range component instead yields
// an empty string; 0 is red, 1 green and 2 blue.
std::optional<QString> CLightControlUI::GetAudioColorText(int component) {
    const char* edits[] = {"deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"};
    for (const char* name : edits)
        if (!Control(name)) {
            DebugLine("GetLightAudioColor control is NULL");
            return std::nullopt;
        }
    if (component < 0 || component > 2) return QString();
    return EditText(edits[component]);
}

}  // namespace nx::panels
