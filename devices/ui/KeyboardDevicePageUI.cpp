/*
 * Extends the generic device page for the keyboard. After the base build it fills the picture
 * panel with one key button per entry of the keyboard picture's key table, sets up the repeat and
 * polling controls, and shows their texts. RefreshOwnPanels reads the device's audio-light
 * setting, key slot table, key assignments and system words, and pushes each into its control. Key
 * buttons are found by logical key number through keyButtons_, so key numbers match the picture's
 * table, the device's key slot table and the key list. The system setting getters and setters work
 * on controls found by object name.
 */
#include "devices/ui/KeyboardDevicePageUI.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

#include "controls/SelectPanel.h"
#include "devices/KeyTexts.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/ui/KeyboardPicture.h"
#include "devices/ui/LightPanelView.h"
#include "devices/ui/PageTexts.h"
#include "profiles/SmallStores.h"
#include "ui/Controls.h"

namespace nx::pages {

using controls::CDeviceKeyButtonUI;
using controls::CSelectPanelUI;

namespace {

// The keyboard's modes in the order of its mode list (the position is the
// mode index); 0 and 19 play the custom effect sequence.
constexpr int kKeyboardModeCount = 31;

}  // namespace

QString KeyboardModeTextId(int mode) {
    // Any index outside 0..30 gets the custom effect's text. For example, mode 5 gives
    // "kb_light_mode_5_text", while 31 or -1 give "light_custom_effect_text".
    if (mode < 0 || mode >= kKeyboardModeCount) return QStringLiteral("light_custom_effect_text");
    return QStringLiteral("kb_light_mode_%1_text").arg(mode);
}

CKeyboardDevicePageUI::CKeyboardDevicePageUI(std::unique_ptr<devices::CNadrelKeyboardDevice> keyboard)
    : CDevicePageUI(std::move(keyboard), QStringLiteral("CNadrelKeyboardDevice")) {}

devices::CNadrelKeyboardDevice* CKeyboardDevicePageUI::Keyboard() const {
    return static_cast<devices::CNadrelKeyboardDevice*>(device_.get());
}

void CKeyboardDevicePageUI::FillPicture(CSelectPanelUI* panel) {
    // A layout may bring its own buttons; otherwise the picture's table
    // places one per key.
    if (!panel->Buttons().isEmpty()) return;
    const QSize base = KeyboardPictureSize();
    panel->setProperty("basesize", base);
    for (const KeyboardKeyPlace& place : KeyboardKeyPlaces()) {
        auto* button = new CKeyboardKeyButtonUI(panel);
        // The object name "key_N" and the user data "light_N" both use the logical key number from
        // the table.
        button->setObjectName(QStringLiteral("key_") + QString::number(place.key));
        ui::SetUserData(button, QStringLiteral("light_") + QString::number(place.key));
        button->SetLegend(QString::fromUtf8(place.legend));
        const QRect r = KeyboardKeyRect(place);
        button->setGeometry(r);
        button->setProperty("_nxBaseGeometry", r);
    }
    // The case painter is set only when the buttons come from the table; a layout's own buttons
    // keep the layout's painter unless the panel's "picture" property asks for "keyboard".
    panel->SetPicturePainter(PaintKeyboardCase);
    if (panel->isVisible()) {
        QResizeEvent again(panel->size(), panel->size());
        QCoreApplication::sendEvent(panel, &again);
    }
}

void CKeyboardDevicePageUI::BuildDevicePage() {
    CDevicePageUI::BuildDevicePage();
    // The picture sits inside the page's card, not at its top level.
    auto* panel = findChild<CSelectPanelUI*>(QStringLiteral("keyboard_device_key_light"));
    // If no panel has the expected name, the first select panel below the page is used.
    if (!panel) panel = findChild<CSelectPanelUI*>();
    if (panel && !device_->GetDeviceName().empty()) {
        FillPicture(panel);
        selectPanel_ = panel;
        BindPicturePanel(panel);
        if (panel->property("picture").toString() == QLatin1String("keyboard")) panel->SetPicturePainter(PaintKeyboardCase);
    }
    // With tracking off, the slider emits valueChanged only when released, not on every drag step.
    if (auto* slider = FindControl<QSlider>(QStringLiteral("repeat_rate_slider"))) slider->setTracking(false);
    // Auto-exclusive grouping is turned off so that SelectIndexed alone decides which option is
    // checked, including unchecking the one that is on. Both prefixes are looped over
    // kPollingCount options.
    for (const char* prefix : {"repeat_delay_check_", "polling_rate_option_"})
        for (int i = 0; i < kPollingCount; ++i)
            if (auto* option = qobject_cast<QAbstractButton*>(FindControl(QString::fromLatin1(prefix) + QString::number(i))))
                option->setAutoExclusive(false);
    ShowRepeatTexts();
}

void CKeyboardDevicePageUI::ShowFunctionSwitch(int page) {
    CDevicePageUI::ShowFunctionSwitch(page);
    // The FN key can be chosen for lighting but not reassigned.
    if (CKeyboardKeyButtonUI* fn = KeyButton(kLightingOnlyKey)) {
        // Only pages 1 and 2 change the FN button; on any other page it keeps its last state.
        if (page == 1) fn->setEnabled(true);
        if (page == 2) fn->setEnabled(false);
    }
}

CKeyboardKeyButtonUI* CKeyboardDevicePageUI::KeyButton(int key) const {
    // Negative or too-large keys give null, as does a slot holding a button of another class,
    // since qobject_cast fails on it.
    if (key < 0 || size_t(key) >= keyButtons_.size()) return nullptr;
    return qobject_cast<CKeyboardKeyButtonUI*>(keyButtons_[size_t(key)]);
}

// --- Refresh ------------------------------------------------------------------------

void CKeyboardDevicePageUI::RefreshOwnPanels() {
    if (LightPanelView* panel = FindLightPanel(this)) {
        const AudioLightSetting a = Keyboard()->GetAudioLightInfo();
        // The setting is packed into two words, low byte first. The first holds the mode, then
        // background red, green and blue. The second holds foreground red, green, blue and then
        // sevenColor. For example, mode 2 with background (255, 0, 0) gives 0x0000FF02.
        panel->SetAudioLightInfo(uint32_t(a.audioMode) | uint32_t(a.bkRed) << 8 | uint32_t(a.bkGreen) << 16 |
                                     uint32_t(a.bkBlue) << 24,
                                 uint32_t(a.fgRed) | uint32_t(a.fgGreen) << 8 | uint32_t(a.fgBlue) << 16 |
                                     uint32_t(a.sevenColor) << 24,
                                 a.colorType);
    }
    // Key visibility comes first; then assignment texts and system settings, which are independent
    // of each other.
    ShowKeysOfTheDevice();
    RefreshKeyInfo();
    RefreshSystemSettings();
}

void CKeyboardDevicePageUI::ShowKeysOfTheDevice() {
    // Once the key table is read, a key the keyboard does not have leaves
    // the picture (a regional key, a key of a larger model).
    const devices::KeyboardKeyMap keySlots = Keyboard()->GetKeyIndexMap();
    // A table in which every slot is kKeyboardNone is taken as not read yet, and every button
    // stays as it is.
    if (std::all_of(keySlots.begin(), keySlots.end(), [](uint8_t s) { return s == devices::kKeyboardNone; })) return;
    // Index i is both the logical key and the slot; the loop stops at the shorter of the two
    // tables.
    for (size_t i = 0; i < keyButtons_.size() && i < keySlots.size(); ++i)
        if (CDeviceKeyButtonUI* button = keyButtons_[i]) button->setVisible(keySlots[i] != devices::kKeyboardNone);
}

void CKeyboardDevicePageUI::RefreshSystemSettings() {
    const KeyboardSystemSettings sys = KeyboardSystemSettings::FromWords(Keyboard()->GetSystemWords());
    SetWinLock(sys.winFlag != 0);
    SetWFlag(sys.wFlag != 0);
    SetSixKeyFlag(sys.key6Flag != 0);
    SetRepeatRate(sys.repeat);
    SelectRepeatDelay(sys.repeatDelay);
    SelectPollingRate(sys.pollingRate);
}

// --- Key assignment texts -------------------------------------------------------------

void CKeyboardDevicePageUI::RefreshKeyInfo() {
    const std::vector<KeyAssignment> keys = Keyboard()->GetKeyList();
    // The macro names let KeyFunctionText name a key's macro assignment.
    const std::vector<std::string> macros = ReadMacroNames(Keyboard()->UserDataDir() + "macro.config");
    const devices::TextTranslator translate = [this](const std::string& key) {
        return Translate(QString::fromStdString(key)).toStdString();
    };
    for (size_t i = 0; i < keys.size(); ++i) {
        const KeyAction& a = keys[i].current;
        // A key for which no text comes back keeps whatever its button showed before.
        if (auto text = devices::KeyFunctionText({a.type, a.param1, a.param2}, devices::KeyTextDevice::kKeyboard,
                                                 macros, translate))
            SetKeyInfo(int(i), QString::fromStdString(*text));
    }
}

void CKeyboardDevicePageUI::RefreshOwnTexts() {
    // On a text change the assignment texts, the lighting panel and the repeat texts are all
    // rebuilt in the new language.
    RefreshKeyInfo();
    BuildLightPanel();
    RefreshLightPanel();
    ShowRepeatTexts();
}

void CKeyboardDevicePageUI::ShowRepeatTexts() {
    ui::SetText(FindControl(QStringLiteral("repeat_delay_time_label1")), Translate(QStringLiteral("Repeat_Delay_Time")));
    if (QWidget* box = FindControl(QStringLiteral("repeat_input_richedit")))
        box->setProperty("placeholderText", Translate(QStringLiteral("Repeat_input_text")));
}

void CKeyboardDevicePageUI::SetKeyInfo(int key, const QString& text) {
    CKeyboardKeyButtonUI* button = KeyButton(key);
    if (!button) return;
    // The key's name comes from the language text of its name key; the tooltip text is "Key_Set"
    // followed by the function text.
    const QString name = Translate(QString::fromStdString(devices::KeyboardKeyNameKey(size_t(key))));
    const QString tip = Translate(QStringLiteral("Key_Set")) + text;
    button->setProperty("tiptitle", name);
    button->setProperty("tiptext", tip);
    // The flag is 1 when the function text equals the key's own name, ignoring case, and 0
    // otherwise. For example, name "Esc" and text "ESC" give 1. The button paints a flag of 0 as
    // reassigned.
    button->SetKeyFlag(text.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0);
    button->SetAssignment(text);
    // Both parts are HTML-escaped because the tooltip is rich text. Without a name only the tip is
    // shown, with no bold title.
    button->setToolTip(name.isEmpty() ? tip.toHtmlEscaped()
                                      : QStringLiteral("<b>%1</b><br>%2").arg(name.toHtmlEscaped(), tip.toHtmlEscaped()));
}

QString CKeyboardDevicePageUI::KeyToolTipTitle(int key) const {
    CKeyboardKeyButtonUI* button = KeyButton(key);
    return button ? button->property("tiptitle").toString() : QString();
}

QString CKeyboardDevicePageUI::KeyToolTipText(int key) const {
    CKeyboardKeyButtonUI* button = KeyButton(key);
    return button ? button->property("tiptext").toString() : QString();
}

// --- System settings -------------------------------------------------------------------

bool CKeyboardDevicePageUI::GetWinLock() const { return ui::IsSelected(FindControl(QStringLiteral("winlockflag_option"))); }
void CKeyboardDevicePageUI::SetWinLock(bool on) { ui::Selected(FindControl(QStringLiteral("winlockflag_option")), on, false); }
bool CKeyboardDevicePageUI::GetWFlag() const { return ui::IsSelected(FindControl(QStringLiteral("wflag_option"))); }
void CKeyboardDevicePageUI::SetWFlag(bool on) { ui::Selected(FindControl(QStringLiteral("wflag_option")), on, false); }
bool CKeyboardDevicePageUI::GetSixKeyFlag() const { return ui::IsSelected(FindControl(QStringLiteral("6flag_option"))); }
void CKeyboardDevicePageUI::SetSixKeyFlag(bool on) { ui::Selected(FindControl(QStringLiteral("6flag_option")), on, false); }
int CKeyboardDevicePageUI::GetRepeatRate() const { return ui::GetValue(FindControl(QStringLiteral("repeat_rate_slider"))); }

void CKeyboardDevicePageUI::SetRepeatRate(int value) {
    if (QWidget* slider = FindControl(QStringLiteral("repeat_rate_slider"))) {
        // The blocker stops the slider's signals while the device value is set, so the page's
        // handlers do not take it for a user change.
        QSignalBlocker block(slider);
        ui::SetValue(slider, value);
    }
}

void CKeyboardDevicePageUI::SelectIndexed(const char* prefix, int count, int index) {
    // An out-of-range index selects option 0. For example, SelectPollingRate(7) checks
    // polling_rate_option_0 and unchecks the other three.
    if (index < 0 || index >= count) index = 0;
    for (int j = 0; j < count; ++j)
        ui::Selected(FindControl(QString::fromLatin1(prefix) + QString::number(j)), j == index, false);
}

// The first checked option wins; -1 means none is checked or none of the controls exists.
int CKeyboardDevicePageUI::SelectedIndexed(const char* prefix, int count) const {
    for (int j = 0; j < count; ++j)
        if (ui::IsSelected(FindControl(QString::fromLatin1(prefix) + QString::number(j)))) return j;
    return -1;
}

void CKeyboardDevicePageUI::SelectRepeatDelay(int index) { SelectIndexed("repeat_delay_check_", kRepeatDelayCount, index); }
int CKeyboardDevicePageUI::SelectedRepeatDelay() const { return SelectedIndexed("repeat_delay_check_", kRepeatDelayCount); }
void CKeyboardDevicePageUI::SelectPollingRate(int index) { SelectIndexed("polling_rate_option_", kPollingCount, index); }
int CKeyboardDevicePageUI::SelectedPollingRate() const { return SelectedIndexed("polling_rate_option_", kPollingCount); }

}  // namespace nx::pages
