#include "devices/ui/SoundPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace nx::audio {
namespace {

// The centre frequencies shown under the band sliders.
constexpr const char* kBandLabels[CVoice6533ControlUI::kBands] = {"31", "62", "125", "250", "500",
                                                                  "1K", "2K", "4K", "8K", "16K"};

QLabel* Label(const char* name, const char* textId, const char* text, const char* role, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    if (textId) label->setProperty("textid", QString::fromLatin1(textId));
    if (role) label->setProperty("role", QString::fromLatin1(role));
    label->setWordWrap(true);
    return label;
}

QPushButton* Segment(const QString& name, const char* textId, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    if (textId) button->setProperty("textid", QString::fromLatin1(textId));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("role", QStringLiteral("segment"));
    button->setMinimumHeight(28);
    return button;
}

QCheckBox* Switch(const char* name, const char* textId, const char* text, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setProperty("textid", QString::fromLatin1(textId));
    box->setFocusPolicy(Qt::NoFocus);
    // Only as wide as its text: a click beside the text does nothing.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

QSlider* LevelSlider(const char* name, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(0, 100);
    slider->setFocusPolicy(Qt::NoFocus);
    return slider;
}

}  // namespace

// --- The voice panel ---------------------------------------------------------------

CVoice6533ControlUI::CVoice6533ControlUI(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Voice6533ControlItem"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(Label("hs_eq_title", "hs_eq_title_text", "Equaliser", "section", this));
    eqNote_ = Label("6533_eq_stored_note", "hs_eq_stored_note_text",
                    "The sound card of this headset does not process the sound on this computer: the equaliser is "
                    "kept with the profile but does not change what you hear.",
                    "hint", this);
    eqNote_->setVisible(false);
    column->addWidget(eqNote_);
    auto* presets = new QWidget(this);
    presets->setObjectName(QStringLiteral("6533_eq_options"));
    auto* presetGrid = new QGridLayout(presets);
    presetGrid->setContentsMargins(0, 0, 0, 0);
    presetGrid->setSpacing(4);
    for (int n = 1; n <= kPresetOptions; ++n) {
        const QString name = QStringLiteral("6533_eq_option_") + QString::number(n);
        QPushButton* option = n < kPresetOptions ? Segment(name, nullptr, QString::number(n), presets)
                                                 : Segment(name, "hs_eq_custom_text", QStringLiteral("Custom"), presets);
        if (n < kPresetOptions) option->setProperty("tooltipid", QStringLiteral("hs_eq_preset_tip"));
        options_[size_t(n - 1)] = option;
        // A click always ends with the chosen option selected: the command
        // selects it again.
        connect(option, &QPushButton::clicked, this, [this, n] { emit EqPresetChosen(n); });
        if (n < kPresetOptions)
            presetGrid->addWidget(option, (n - 1) / 6, (n - 1) % 6);
        else
            presetGrid->addWidget(option, 0, 6, 2, 1);
    }
    column->addWidget(presets);

    auto* bandRow = new QWidget(this);
    bandRow->setObjectName(QStringLiteral("6533_eq_bands"));
    auto* bandGrid = new QGridLayout(bandRow);
    bandGrid->setContentsMargins(0, 4, 0, 0);
    bandGrid->setHorizontalSpacing(6);
    bandGrid->setVerticalSpacing(2);
    for (int i = 0; i < kBands; ++i) {
        auto* slider = new QSlider(Qt::Vertical, bandRow);
        slider->setObjectName(QStringLiteral("6533_eq_hz_slider_") + QString::number(i));
        slider->setRange(kBandMin, kBandMax);
        slider->setMinimumHeight(110);
        slider->setFocusPolicy(Qt::NoFocus);
        bands_[size_t(i)] = slider;
        connect(slider, &QSlider::valueChanged, this, [this, i] { emit EqBandMoved(i); });
        auto* hz = new QLabel(QString::fromLatin1(kBandLabels[i]), bandRow);
        hz->setObjectName(QStringLiteral("6533_eq_hz_label_") + QString::number(i));
        hz->setAlignment(Qt::AlignCenter);
        hz->setProperty("role", QStringLiteral("fieldname"));
        bandGrid->addWidget(slider, 0, i, Qt::AlignHCenter);
        bandGrid->addWidget(hz, 1, i, Qt::AlignHCenter);
    }
    column->addWidget(bandRow);

    customLayout_ = new QWidget(this);
    customLayout_->setObjectName(QStringLiteral("custom_eq_option_layout"));
    auto* customRow = new QHBoxLayout(customLayout_);
    customRow->setContentsMargins(0, 0, 0, 0);
    customRow->setSpacing(6);
    names_ = new QComboBox(customLayout_);
    names_->setObjectName(QStringLiteral("custom_eq_name_combo"));
    names_->setMinimumWidth(120);
    names_->setFocusPolicy(Qt::NoFocus);
    connect(names_, &QComboBox::activated, this, [this] {
        nameEdit_->clear();
        emit CustomEqChosen();
    });
    nameEdit_ = new QLineEdit(customLayout_);
    nameEdit_->setObjectName(QStringLiteral("custom_eq_name_edit"));
    nameEdit_->setProperty("tooltipid", QStringLiteral("hs_eq_name_tip"));
    nameEdit_->setMaxLength(32);
    auto* save = new QPushButton(QStringLiteral("Save"), customLayout_);
    save->setObjectName(QStringLiteral("hs_EQ_btn_save"));
    save->setProperty("textid", QStringLiteral("hs_eq_save_text"));
    save->setFocusPolicy(Qt::NoFocus);
    save->setProperty("role", QStringLiteral("segment"));
    save->setMinimumSize(72, 28);
    connect(save, &QPushButton::clicked, this, &CVoice6533ControlUI::SaveCustomEqClicked);
    auto* remove = new QPushButton(QStringLiteral("Delete"), customLayout_);
    remove->setObjectName(QStringLiteral("hs_EQ_btn_delete"));
    remove->setProperty("textid", QStringLiteral("hs_eq_delete_text"));
    remove->setFocusPolicy(Qt::NoFocus);
    remove->setProperty("role", QStringLiteral("segment"));
    remove->setMinimumSize(72, 28);
    connect(remove, &QPushButton::clicked, this, &CVoice6533ControlUI::DeleteCustomEqClicked);
    customRow->addWidget(names_, 2);
    customRow->addWidget(nameEdit_, 2);
    customRow->addWidget(save);
    customRow->addWidget(remove);
    customLayout_->setVisible(false);
    column->addWidget(customLayout_);

    column->addWidget(Label("hs_mic_title", "hs_mic_title_text", "Microphone", "section", this));
    auto* mic = new QWidget(this);
    mic->setObjectName(QStringLiteral("6533_mic_rows"));
    auto* micGrid = new QGridLayout(mic);
    micGrid->setContentsMargins(0, 0, 0, 0);
    micGrid->setHorizontalSpacing(10);
    micIn_ = Switch("6533_MicIn_option", "hs_mic_in_text", "Microphone on", mic);
    micInLevel_ = LevelSlider("6533_MicIn_slider", mic);
    monitor_ = Switch("6533_MicMoniter_option", "hs_mic_monitor_text", "Hear my voice", mic);
    monitor_->setProperty("tooltipid", QStringLiteral("hs_mic_monitor_tip"));
    monitorLevel_ = LevelSlider("6533_MicMoniter_slider", mic);
    micGrid->addWidget(micIn_, 0, 0);
    micGrid->addWidget(micInLevel_, 0, 1);
    micGrid->addWidget(monitor_, 1, 0);
    micGrid->addWidget(monitorLevel_, 1, 1);
    micGrid->setColumnStretch(1, 1);
    connect(micIn_, &QAbstractButton::clicked, this, &CVoice6533ControlUI::MicInToggled);
    connect(micInLevel_, &QSlider::valueChanged, this, &CVoice6533ControlUI::MicInLevelMoved);
    connect(monitor_, &QAbstractButton::clicked, this, &CVoice6533ControlUI::MicMonitorToggled);
    connect(monitorLevel_, &QSlider::valueChanged, this, &CVoice6533ControlUI::MicMonitorLevelMoved);
    connect(micInLevel_, &QSlider::sliderReleased, this, &CVoice6533ControlUI::LevelSliderReleased);
    connect(monitorLevel_, &QSlider::sliderReleased, this, &CVoice6533ControlUI::LevelSliderReleased);
    column->addWidget(mic);
    column->addStretch(1);
}

void CVoice6533ControlUI::SelectEqOption(int n) {
    for (QAbstractButton* option : options_) option->setChecked(false);
    selectedOption_ = (n >= 1 && n <= kPresetOptions) ? n : 0;
    if (selectedOption_) options_[size_t(selectedOption_ - 1)]->setChecked(true);
}

void CVoice6533ControlUI::ShowCustomEqLayout(bool shown) { customLayout_->setVisible(shown); }

void CVoice6533ControlUI::SetBandSlider(int band, int value) {
    if (band < 0 || band >= kBands) return;
    const QSignalBlocker quiet(bands_[size_t(band)]);
    bands_[size_t(band)]->setValue(value);
}

int CVoice6533ControlUI::GetBandSlider(int band) const {
    return band >= 0 && band < kBands ? bands_[size_t(band)]->value() : -1;
}

void CVoice6533ControlUI::AddCustomEq(const QString& name) { names_->addItem(name, name); }
void CVoice6533ControlUI::RemoveCustomEq(int index) {
    if (index >= 0 && index < names_->count()) names_->removeItem(index);
}
void CVoice6533ControlUI::RemoveAllCustomEqs() { names_->clear(); }
int CVoice6533ControlUI::CustomEqCount() const { return names_->count(); }
int CVoice6533ControlUI::CustomEqSelection() const { return names_->currentIndex(); }
QString CVoice6533ControlUI::CustomEqText(int index) const { return names_->itemText(index); }

void CVoice6533ControlUI::SelectCustomEq(int index) {
    names_->setCurrentIndex(index >= 0 && index < names_->count() ? index : -1);
    nameEdit_->clear();
}

QString CVoice6533ControlUI::CustomEqNameEdit() const { return nameEdit_->text(); }
void CVoice6533ControlUI::SetCustomEqNameEdit(const QString& text) { nameEdit_->setText(text); }

void CVoice6533ControlUI::SetMicInOption(bool on) { micIn_->setChecked(on); }
void CVoice6533ControlUI::SetMicInSlider(int value) {
    const QSignalBlocker quiet(micInLevel_);
    micInLevel_->setValue(value);
}
int CVoice6533ControlUI::GetMicInSlider() const { return micInLevel_->value(); }
void CVoice6533ControlUI::SetMicMonitorOption(bool on) { monitor_->setChecked(on); }
void CVoice6533ControlUI::SetMicMonitorSlider(int value) {
    const QSignalBlocker quiet(monitorLevel_);
    monitorLevel_->setValue(value);
}
int CVoice6533ControlUI::GetMicMonitorSlider() const { return monitorLevel_->value(); }
void CVoice6533ControlUI::ShowEqStoredOnlyNote(bool shown) { eqNote_->setVisible(shown); }
bool CVoice6533ControlUI::EqStoredOnlyNoteShown() const { return !eqNote_->isHidden(); }
bool CVoice6533ControlUI::MicInSliderHeld() const { return micInLevel_->isSliderDown(); }
bool CVoice6533ControlUI::MicMonitorSliderHeld() const { return monitorLevel_->isSliderDown(); }

// --- The voice-effect panel ---------------------------------------------------------

CMagicControlUI::CMagicControlUI(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MagicControlItem"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(Label("magic_title", "hs_magic_title_text", "Voice effect", "section", this));
    column->addWidget(Label("magic_hint", "hs_magic_hint_text",
                            "Changes how your voice sounds to others through the microphone.", "hint", this));
    note_ = Label("magic_stored_note", "hs_magic_stored_note_text",
                  "The sound card of this headset offers no voice effect on this computer: the choice is kept with "
                  "the profile but does not change your voice.",
                  "hint", this);
    note_->setVisible(false);
    column->addWidget(note_);
    enable_ = Switch("magic_enable_option", "hs_magic_enable_text", "Voice effect on", this);
    connect(enable_, &QAbstractButton::clicked, this, &CMagicControlUI::EnableToggled);
    column->addWidget(enable_);
    choices_ = new QWidget(this);
    choices_->setObjectName(QStringLiteral("magic_option_layout"));
    auto* row = new QHBoxLayout(choices_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    static constexpr const char* kTextIds[kEffects] = {"hs_magic_effect_1_text", "hs_magic_effect_2_text",
                                                       "hs_magic_effect_3_text", "hs_magic_effect_4_text"};
    static constexpr const char* kTexts[kEffects] = {"Deep", "High", "Robot", "Hall"};
    for (int n = 1; n <= kEffects; ++n) {
        QPushButton* option = Segment(QStringLiteral("magic_option_") + QString::number(n), kTextIds[n - 1],
                                      QString::fromLatin1(kTexts[n - 1]), choices_);
        option->setMinimumWidth(90);
        effects_[size_t(n - 1)] = option;
        connect(option, &QPushButton::clicked, this, [this, n] { emit EffectChosen(n); });
        row->addWidget(option);
    }
    row->addStretch(1);
    choices_->setVisible(false);
    column->addWidget(choices_);
    column->addStretch(1);
}

void CMagicControlUI::ShowEnable(bool on) {
    enable_->setChecked(on);
    ShowChoices(on);
}
bool CMagicControlUI::EnableOption() const { return enable_->isChecked(); }
void CMagicControlUI::ShowChoices(bool shown) { choices_->setVisible(shown); }
void CMagicControlUI::ShowStoredOnlyNote(bool shown) { note_->setVisible(shown); }
bool CMagicControlUI::StoredOnlyNoteShown() const { return !note_->isHidden(); }

void CMagicControlUI::SelectEffect(int n) {
    for (QAbstractButton* option : effects_) option->setChecked(false);
    selected_ = (n >= 1 && n <= kEffects) ? n : 0;
    if (selected_) effects_[size_t(selected_ - 1)]->setChecked(true);
}

// --- The operations' view of both -----------------------------------------------------

void HeadsetSoundView::SelectEqOption(int n) { voice_->SelectEqOption(n); }
void HeadsetSoundView::ShowCustomEqLayout(bool shown) { voice_->ShowCustomEqLayout(shown); }
void HeadsetSoundView::SetBandSlider(int band, int value) { voice_->SetBandSlider(band, value); }
int HeadsetSoundView::GetBandSlider(int band) const { return voice_->GetBandSlider(band); }
int HeadsetSoundView::CustomEqCount() const { return voice_->CustomEqCount(); }
int HeadsetSoundView::CustomEqSelection() const { return voice_->CustomEqSelection(); }
std::string HeadsetSoundView::CustomEqText(int index) const { return voice_->CustomEqText(index).toStdString(); }
void HeadsetSoundView::AddCustomEq(const std::string& name) { voice_->AddCustomEq(QString::fromStdString(name)); }
void HeadsetSoundView::RemoveCustomEq(int index) { voice_->RemoveCustomEq(index); }
void HeadsetSoundView::SelectCustomEq(int index) { voice_->SelectCustomEq(index); }
std::string HeadsetSoundView::CustomEqNameEdit() const { return voice_->CustomEqNameEdit().toStdString(); }
void HeadsetSoundView::SetMicInOption(bool on) { voice_->SetMicInOption(on); }
int HeadsetSoundView::GetMicInSlider() const { return voice_->GetMicInSlider(); }
void HeadsetSoundView::SetMicMonitorOption(bool on) { voice_->SetMicMonitorOption(on); }
int HeadsetSoundView::GetMicMonitorSlider() const { return voice_->GetMicMonitorSlider(); }
bool HeadsetSoundView::VoiceEffectOption() const { return magic_->EnableOption(); }

void HeadsetSoundView::ShowVoiceEffectChoices(bool shown) { magic_->ShowChoices(shown); }
void HeadsetSoundView::SelectVoiceEffect(int n) { magic_->SelectEffect(n); }

}  // namespace nx::audio
