/*
 * Builds the headset's sound panels in code: the voice panel with equaliser presets, ten band
 * sliders beside a dB scale, the custom equaliser row and the microphone switches and levels, and
 * the voice-effect panel with its on switch and four effects. Widgets carry object names and
 * "textid", "tooltipid" and "role" properties for the language and style handling, and user
 * actions leave as signals. The slider setters block signals, so only the user's moves emit.
 * HeadsetSoundView forwards its calls to both panels, converting std::string to and from QString.
 */
#include "devices/ui/SoundPanels.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include "ui/Controls.h"

namespace nx::audio {
namespace {

// What the preset options show: their language keys and English texts. The
// names say what each preset's curve (kEqPresetBands, band 31 Hz first) does.
constexpr const char* kPresetTextIds[12] = {
    "hs_eq_preset_1_text", "hs_eq_preset_2_text", "hs_eq_preset_3_text",  "hs_eq_preset_4_text",
    "hs_eq_preset_5_text", "hs_eq_preset_6_text", "hs_eq_preset_7_text",  "hs_eq_preset_8_text",
    "hs_eq_preset_9_text", "hs_eq_preset_10_text", "hs_eq_preset_11_text", "hs_eq_preset_12_text"};
// English fallback texts in the order of kPresetTextIds: entry n - 1 belongs to preset option n.
constexpr const char* kPresetTexts[12] = {
    "Bass + treble",  // +11 dB at 62 Hz, +12 dB at 4 kHz, a small dip between
    "Scooped mids",   // -11 dB at 500 Hz, +11 at 62 Hz, +13 at 4 and 16 kHz
    "Sub-bass",       // +10 dB at 31 Hz, the rest a little lower
    "Bright",         // -7 dB at 1 kHz, up to +9 at 8 kHz
    "Flat",           // 0 dB everywhere
    "Presence",       // +13 dB at 2 kHz, -13 at 125 Hz, +14 at 62 Hz
    "Bass boost",     // +14 dB at 31 Hz, +10 at 62 Hz
    "Treble boost",   // rising from 2 kHz to +15 dB at 8 kHz
    "Airy",           // rising to +16 dB at 16 kHz, +8 at 31 Hz
    "Vocal",          // +10 dB at 125 Hz, -11 at 500 Hz, +13 at 4 kHz, no sub-bass
    "Heavy bass",     // +18 dB at 31 Hz, +14 at 62 Hz
    "Strong treble",  // +12 dB at 2 kHz up to +18 at 8 kHz
};
// Preset options per row; the custom option ends the last row.
constexpr int kPresetColumns = 5;

// The dB scale beside the band sliders: a label every kScaleLabelStep dB and
// a tick every kScaleTickStep, each at the height of a handle at that value
// of the reference slider (the first band), which it follows.
class EqScale : public QWidget {
public:
    // One label per kScaleLabelStep from kBandMax down to kBandMin, each keeping its value in the
    // "dB" property; the event filter on the reference slider keeps them placed when it moves or
    // resizes.
    EqScale(QSlider* reference, QWidget* parent) : QWidget(parent), reference_(reference) {
        setObjectName(QStringLiteral("6533_eq_db_scale"));
        setProperty("tooltipid", QStringLiteral("hs_eq_scale_tip"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        for (int v = CVoice6533ControlUI::kBandMax; v >= CVoice6533ControlUI::kBandMin;
             v -= CVoice6533ControlUI::kScaleLabelStep) {
            auto* label = new QLabel(this);
            label->setObjectName(QStringLiteral("6533_eq_db_scale_") + QString::number(v));
            label->setProperty("role", QStringLiteral("fieldname"));
            label->setProperty("dB", v);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            labels_.push_back(label);
        }
        reference_->installEventFilter(this);
    }
    // The callback gives each label's text; the widest label then sets the minimum width so
    // labels, ticks and gap fit, e.g. widest 30 gives 30 + 8 + 4 = 42.
    void SetTexts(const std::function<QString(int)>& text) {
        int widest = 0;
        for (QLabel* label : labels_) {
            label->setText(text(label->property("dB").toInt()));
            label->adjustSize();
            widest = std::max(widest, label->sizeHint().width());
        }
        setMinimumWidth(widest + kTickLength + kGap);
        Place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The base result is returned, so the slider still gets every event.
        if (watched == reference_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) Place();
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override {
        // Labels are placed from the right edge, so a change of own width moves them.
        QWidget::resizeEvent(event);
        Place();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QColor(0x4a, 0x52, 0x60));
        for (int v = CVoice6533ControlUI::kBandMin; v <= CVoice6533ControlUI::kBandMax;
             v += CVoice6533ControlUI::kScaleTickStep) {
            const int y = YOf(v);
            // Ticks at label values are full length (8), the others half (4), all ending at the
            // right edge.
            const int length = v % CVoice6533ControlUI::kScaleLabelStep == 0 ? kTickLength : kTickLength / 2;
            p.drawLine(width() - length, y, width() - 1, y);
        }
    }

private:
    static constexpr int kTickLength = 8, kGap = 4;
    // The centre of the reference slider's handle at value v, in this
    // widget's coordinates.
    int YOf(int v) const {
        // The style option is filled as the slider itself would fill it, so the style gives the
        // same handle rectangle the real slider draws for value v.
        QStyleOptionSlider opt;
        opt.initFrom(reference_);
        opt.orientation = reference_->orientation();
        opt.minimum = reference_->minimum();
        opt.maximum = reference_->maximum();
        opt.sliderPosition = v;
        opt.sliderValue = v;
        // With the value flipped as the real slider has it, the scale's values match the sliders'
        // handles instead of running the other way.
        opt.upsideDown = !reference_->invertedAppearance();  // as QSlider has it when vertical
        opt.subControls = QStyle::SC_SliderHandle | QStyle::SC_SliderGroove;
        const QRect handle =
            reference_->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, reference_);
        // The handle centre is in slider coordinates; mapped into the parent both widgets share
        // (the band row) and less this widget's top, it becomes a y in the scale.
        return reference_->mapTo(parentWidget(), handle.center()).y() - geometry().top();
    }
    void Place() {
        for (QLabel* label : labels_) {
            const QSize size = label->sizeHint();
            const int y = YOf(label->property("dB").toInt());
            // Each label is centred on its tick's height and ends kGap before the full tick.
            label->setGeometry(width() - kTickLength - kGap - size.width(), y - size.height() / 2, size.width(),
                               size.height());
        }
        update();
    }
    QSlider* reference_;
    std::vector<QLabel*> labels_;
};

// The centre frequencies shown under the band sliders.
constexpr const char* kBandLabels[CVoice6533ControlUI::kBands] = {"31", "62", "125", "250", "500",
                                                                  "1K", "2K", "4K", "8K", "16K"};

// A null textId or role leaves that property unset; the label wraps words so long hint texts do
// not widen the panel.
QLabel* Label(const char* name, const char* textId, const char* text, const char* role, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    if (textId) label->setProperty("textid", QString::fromLatin1(textId));
    if (role) label->setProperty("role", QString::fromLatin1(role));
    label->setWordWrap(true);
    return label;
}

// A checkable, unfocusable button with the "segment" role and at least 28 px high, used for every
// option button in both panels.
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

// Level sliders run 0..100 and take no focus.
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
    // The panel scrolls rather than making the page (and the window) larger
    // than the window's own size, as the lighting panel does.
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The content sits in a scroll area added at the end of the constructor, not straight in this
    // widget.
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("voice6533_content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(Label("hs_eq_title", "hs_eq_title_text", "Equaliser", "section", this));
    // Hidden at first; ShowEqStoredOnlyNote decides whether it shows.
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
    // Options 1..kPresetOptions - 1 are presets with texts from the tables; option kPresetOptions
    // is the custom one.
    for (int n = 1; n <= kPresetOptions; ++n) {
        const QString name = QStringLiteral("6533_eq_option_") + QString::number(n);
        QPushButton* option =
            n < kPresetOptions
                ? Segment(name, kPresetTextIds[n - 1], QString::fromLatin1(kPresetTexts[n - 1]), presets)
                : Segment(name, "hs_eq_custom_text", QStringLiteral("Custom"), presets);
        if (n < kPresetOptions) option->setProperty("tooltipid", QStringLiteral("hs_eq_preset_tip"));
        // Room for the longest name of every language.
        option->setMinimumWidth(104);
        // options_ holds option n at index n - 1, the order SelectEqOption relies on.
        options_[size_t(n - 1)] = option;
        // A click always ends with the chosen option selected: the command
        // selects it again.
        connect(option, &QPushButton::clicked, this, [this, n] { emit EqPresetChosen(n); });
        // Option n sits at row (n - 1) / 5 and column (n - 1) % 5, e.g. option 7 at row 1, column
        // 1.
        presetGrid->addWidget(option, (n - 1) / kPresetColumns, (n - 1) % kPresetColumns);
    }
    // Equal stretch on each column keeps every option the same width whatever its text.
    for (int c = 0; c < kPresetColumns; ++c) presetGrid->setColumnStretch(c, 1);
    column->addWidget(presets);

    auto* bandRow = new QWidget(this);
    bandRow->setObjectName(QStringLiteral("6533_eq_bands"));
    auto* bandGrid = new QGridLayout(bandRow);
    bandGrid->setContentsMargins(0, 0, 0, 0);
    bandGrid->setHorizontalSpacing(6);
    bandGrid->setVerticalSpacing(2);
    // Row 0 the bands' values, row 1 the scale and the sliders, row 2 the
    // frequencies; column 0 the scale.
    for (int i = 0; i < kBands; ++i) {
        auto* slider = new QSlider(Qt::Vertical, bandRow);
        slider->setObjectName(QStringLiteral("6533_eq_hz_slider_") + QString::number(i));
        slider->setRange(kBandMin, kBandMax);
        // Its height comes from the style sheet (role "eqband").
        slider->setProperty("role", QStringLiteral("eqband"));
        slider->setFocusPolicy(Qt::NoFocus);
        bands_[size_t(i)] = slider;
        auto* value = new QLabel(SignedValue(0), bandRow);
        value->setObjectName(QStringLiteral("6533_eq_db_label_") + QString::number(i));
        value->setAlignment(Qt::AlignCenter);
        value->setProperty("role", QStringLiteral("fieldname"));
        // The width of the text for -20 plus 4 keeps a band's column from changing width as its
        // value label changes.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(SignedValue(-20)) + 4);
        bandValues_[size_t(i)] = value;
        // A user move updates the value label and reports the band index; SetBandSlider blocks
        // this and updates the label itself.
        connect(slider, &QSlider::valueChanged, this, [this, i](int v) {
            bandValues_[size_t(i)]->setText(SignedValue(v));
            emit EqBandMoved(i);
        });
        auto* hz = new QLabel(QString::fromLatin1(kBandLabels[i]), bandRow);
        hz->setObjectName(QStringLiteral("6533_eq_hz_label_") + QString::number(i));
        hz->setAlignment(Qt::AlignCenter);
        hz->setProperty("role", QStringLiteral("fieldname"));
        // Bands take columns 1..kBands, leaving column 0 of the slider row to the scale.
        bandGrid->addWidget(value, 0, i + 1, Qt::AlignHCenter);
        bandGrid->addWidget(slider, 1, i + 1, Qt::AlignHCenter);
        bandGrid->addWidget(hz, 2, i + 1, Qt::AlignHCenter);
    }
    // The scale follows only the first slider, whose range every band shares.
    auto* scale = new EqScale(bands_[0], bandRow);
    scale_ = scale;
    bandGrid->addWidget(scale, 1, 0);
    column->addWidget(bandRow);
    // Runs after scale_ is set, since it hands the label texts to the scale.
    SetDbPattern(dbPattern_);

    customLayout_ = new QWidget(this);
    customLayout_->setObjectName(QStringLiteral("custom_eq_option_layout"));
    auto* customRow = new QHBoxLayout(customLayout_);
    customRow->setContentsMargins(0, 0, 0, 0);
    customRow->setSpacing(6);
    names_ = new QComboBox(customLayout_);
    names_->setObjectName(QStringLiteral("custom_eq_name_combo"));
    names_->setMinimumWidth(120);
    names_->setFocusPolicy(Qt::NoFocus);
    // activated comes only from the user, not from setCurrentIndex, so SelectCustomEq emits no
    // CustomEqChosen; the name edit is cleared on each choice.
    connect(names_, &QComboBox::activated, this, [this] {
        nameEdit_->clear();
        emit CustomEqChosen();
    });
    nameEdit_ = new QLineEdit(customLayout_);
    nameEdit_->setObjectName(QStringLiteral("custom_eq_name_edit"));
    nameEdit_->setProperty("tooltipid", QStringLiteral("hs_eq_name_tip"));
    // Custom names are cut off at 32 characters.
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
    // The combo box and the edit share the spare width equally; the buttons keep their size.
    customRow->addWidget(names_, 2);
    customRow->addWidget(nameEdit_, 2);
    customRow->addWidget(save);
    customRow->addWidget(remove);
    // Hidden until ShowCustomEqLayout(true).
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
    // clicked, unlike toggled, is not sent by setChecked, so SetMicInOption and
    // SetMicMonitorOption emit nothing.
    connect(micIn_, &QAbstractButton::clicked, this, &CVoice6533ControlUI::MicInToggled);
    connect(micInLevel_, &QSlider::valueChanged, this, &CVoice6533ControlUI::MicInLevelMoved);
    connect(monitor_, &QAbstractButton::clicked, this, &CVoice6533ControlUI::MicMonitorToggled);
    connect(monitorLevel_, &QSlider::valueChanged, this, &CVoice6533ControlUI::MicMonitorLevelMoved);
    // Both level sliders share one release signal, so the receiver learns when either drag ends.
    connect(micInLevel_, &QSlider::sliderReleased, this, &CVoice6533ControlUI::LevelSliderReleased);
    connect(monitorLevel_, &QSlider::sliderReleased, this, &CVoice6533ControlUI::LevelSliderReleased);
    column->addWidget(mic);
    column->addStretch(1);
    box->addWidget(ui::VerticalScrollArea(content, QStringLiteral("voice6533_scroll"), this));
}

void CVoice6533ControlUI::SelectEqOption(int n) {
    // Everything is unchecked first, so an n outside 1..kPresetOptions leaves no option checked
    // and selectedOption_ at 0.
    for (QAbstractButton* option : options_) option->setChecked(false);
    selectedOption_ = (n >= 1 && n <= kPresetOptions) ? n : 0;
    if (selectedOption_) options_[size_t(selectedOption_ - 1)]->setChecked(true);
}

void CVoice6533ControlUI::ShowCustomEqLayout(bool shown) { customLayout_->setVisible(shown); }

void CVoice6533ControlUI::SetBandSlider(int band, int value) {
    if (band < 0 || band >= kBands) return;
    // Blocking stops EqBandMoved; the label is set by hand from value(), which the slider keeps
    // within its range, so a value beyond kBandMax shows as kBandMax.
    const QSignalBlocker quiet(bands_[size_t(band)]);
    bands_[size_t(band)]->setValue(value);
    bandValues_[size_t(band)]->setText(SignedValue(bands_[size_t(band)]->value()));
}

// Positive values get '+', negative ones the minus sign U+2212 rather than a hyphen, zero none: 6
// gives "+6", -6 gives "−6".
QString CVoice6533ControlUI::SignedValue(int value) {
    if (value > 0) return QLatin1Char('+') + QString::number(value);
    if (value < 0) return QChar(0x2212) + QString::number(-value);
    return QStringLiteral("0");
}

// E.g. with a pattern of "%1 dB" the value 3 gives "+3 dB".
QString CVoice6533ControlUI::DbText(int value) const { return dbPattern_.arg(SignedValue(value)); }

void CVoice6533ControlUI::SetDbPattern(const QString& pattern) {
    // A text without its place for the value (a missing language text) keeps
    // the pattern before.
    if (pattern.contains(QLatin1String("%1"))) dbPattern_ = pattern;
    // The scale's labels are refreshed even when the new pattern is refused.
    static_cast<EqScale*>(scale_)->SetTexts([this](int v) { return DbText(v); });
}

int CVoice6533ControlUI::GetBandSlider(int band) const {
    // Bands outside 0..kBands - 1 give -1.
    return band >= 0 && band < kBands ? bands_[size_t(band)]->value() : -1;
}

// The name is both text and item data; an equal name already in the list is added again.
void CVoice6533ControlUI::AddCustomEq(const QString& name) { names_->addItem(name, name); }
void CVoice6533ControlUI::RemoveCustomEq(int index) {
    // An index outside the list is ignored.
    if (index >= 0 && index < names_->count()) names_->removeItem(index);
}
void CVoice6533ControlUI::RemoveAllCustomEqs() { names_->clear(); }
int CVoice6533ControlUI::CustomEqCount() const { return names_->count(); }
int CVoice6533ControlUI::CustomEqSelection() const { return names_->currentIndex(); }
QString CVoice6533ControlUI::CustomEqText(int index) const { return names_->itemText(index); }

void CVoice6533ControlUI::SelectCustomEq(int index) {
    // An index out of range clears the choice to -1 instead of keeping the old one; either way the
    // name edit is emptied.
    names_->setCurrentIndex(index >= 0 && index < names_->count() ? index : -1);
    nameEdit_->clear();
}

QString CVoice6533ControlUI::CustomEqNameEdit() const { return nameEdit_->text(); }
void CVoice6533ControlUI::SetCustomEqNameEdit(const QString& text) { nameEdit_->setText(text); }

void CVoice6533ControlUI::SetMicInOption(bool on) { micIn_->setChecked(on); }
void CVoice6533ControlUI::SetMicInSlider(int value) {
    const QSignalBlocker quiet(micInLevel_);
    // Blocked so setting a stored level emits no MicInLevelMoved.
    micInLevel_->setValue(value);
}
int CVoice6533ControlUI::GetMicInSlider() const { return micInLevel_->value(); }
void CVoice6533ControlUI::SetMicMonitorOption(bool on) { monitor_->setChecked(on); }
void CVoice6533ControlUI::SetMicMonitorSlider(int value) {
    const QSignalBlocker quiet(monitorLevel_);
    // Blocked so setting a stored level emits no MicMonitorLevelMoved.
    monitorLevel_->setValue(value);
}
int CVoice6533ControlUI::GetMicMonitorSlider() const { return monitorLevel_->value(); }
void CVoice6533ControlUI::ShowEqStoredOnlyNote(bool shown) { eqNote_->setVisible(shown); }
// isHidden reads the note's own flag, so it stays true while the whole panel is not on screen.
bool CVoice6533ControlUI::EqStoredOnlyNoteShown() const { return !eqNote_->isHidden(); }
// True while the user holds the handle, so callers can tell a drag is under way.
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
    // Hidden at first; ShowStoredOnlyNote decides whether it shows.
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
    // Effects are numbered 1..kEffects; effects_ holds effect n at index n - 1 and EffectChosen
    // carries n.
    for (int n = 1; n <= kEffects; ++n) {
        QPushButton* option = Segment(QStringLiteral("magic_option_") + QString::number(n), kTextIds[n - 1],
                                      QString::fromLatin1(kTexts[n - 1]), choices_);
        option->setMinimumWidth(90);
        effects_[size_t(n - 1)] = option;
        connect(option, &QPushButton::clicked, this, [this, n] { emit EffectChosen(n); });
        row->addWidget(option);
    }
    row->addStretch(1);
    // Hidden until ShowEnable(true) or ShowChoices(true).
    choices_->setVisible(false);
    column->addWidget(choices_);
    column->addStretch(1);
}

void CMagicControlUI::ShowEnable(bool on) {
    // setChecked sends no clicked, so EnableToggled is not emitted; the effect row is shown or
    // hidden to match.
    enable_->setChecked(on);
    ShowChoices(on);
}
bool CMagicControlUI::EnableOption() const { return enable_->isChecked(); }
void CMagicControlUI::ShowChoices(bool shown) { choices_->setVisible(shown); }
void CMagicControlUI::ShowStoredOnlyNote(bool shown) { note_->setVisible(shown); }
bool CMagicControlUI::StoredOnlyNoteShown() const { return !note_->isHidden(); }

void CMagicControlUI::SelectEffect(int n) {
    for (QAbstractButton* option : effects_) option->setChecked(false);
    // As with the presets, an n out of range leaves no effect checked and selected_ at 0.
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
// The QString goes out as UTF-8 through toStdString.
std::string HeadsetSoundView::CustomEqText(int index) const { return voice_->CustomEqText(index).toStdString(); }
// fromStdString reads the name as UTF-8.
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
