// The headset's two sound panels: the voice panel (equaliser presets, ten
// bands, named custom equalisers, microphone input and monitor) and the
// voice-effect panel. They hold the controls under the names the page's
// commands use, and report what the user does as signals; changes made from
// code (SetXxx) never report back. HeadsetSoundView gives the headset's
// operations their plain accessors over both.
#pragma once

#include <QWidget>
#include <array>

#include "devices/headset/SoundPanelView.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace nx::audio {

class CVoice6533ControlUI : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPresetOptions = 13;  // 12 presets, 13 = custom
    static constexpr int kBands = 10;
    // The band sliders' range in dB, the gain the chip takes; the presets
    // use -13..18.
    static constexpr int kBandMin = -20, kBandMax = 20;
    // The scale beside the band sliders: a label every kScaleLabelStep dB, a
    // tick every kScaleTickStep.
    static constexpr int kScaleLabelStep = 10, kScaleTickStep = 5;

    explicit CVoice6533ControlUI(QWidget* parent = nullptr);

    void SetDeviceKind(int kind) { kind_ = kind; }
    int DeviceKind() const { return kind_; }

    void SelectEqOption(int n);
    int SelectedEqOption() const { return selectedOption_; }
    void ShowCustomEqLayout(bool shown);
    void SetBandSlider(int band, int value);
    int GetBandSlider(int band) const;
    // The texts composed from language keys: the preset names (ids
    // "hs_eq_preset_<n>_text") come through the layout's text ids; the dB
    // scale's and the band values' unit pattern ("%1 dB") is set here.
    void SetDbPattern(const QString& pattern);
    // "+12 dB", "0 dB", "−12 dB": the text of a gain with the unit.
    QString DbText(int value) const;
    // "+12", "0", "−12": a band's value as shown above its slider.
    static QString SignedValue(int value);
    void AddCustomEq(const QString& name);
    void RemoveCustomEq(int index);
    void RemoveAllCustomEqs();
    int CustomEqCount() const;
    int CustomEqSelection() const;
    QString CustomEqText(int index) const;
    void SelectCustomEq(int index);
    QString CustomEqNameEdit() const;
    void SetCustomEqNameEdit(const QString& text);
    void SetMicInOption(bool on);
    void SetMicInSlider(int value);
    int GetMicInSlider() const;
    void SetMicMonitorOption(bool on);
    void SetMicMonitorSlider(int value);
    int GetMicMonitorSlider() const;
    // The note that the equaliser is only kept with the profile (a sound
    // card that does not process the sound); hidden at first.
    void ShowEqStoredOnlyNote(bool shown);
    bool EqStoredOnlyNoteShown() const;
    // Whether a level slider is held by the mouse now.
    bool MicInSliderHeld() const;
    bool MicMonitorSliderHeld() const;

signals:
    void EqPresetChosen(int n);
    void EqBandMoved(int band);
    void CustomEqChosen();
    void SaveCustomEqClicked();
    void DeleteCustomEqClicked();
    void MicInToggled();
    void MicInLevelMoved();
    void MicMonitorToggled();
    void MicMonitorLevelMoved();
    // A level slider let go after a drag.
    void LevelSliderReleased();

private:
    int kind_ = 0;
    int selectedOption_ = 0;
    std::array<QAbstractButton*, kPresetOptions> options_{};
    std::array<QSlider*, kBands> bands_{};
    std::array<QLabel*, kBands> bandValues_{};
    QWidget* scale_ = nullptr;
    QString dbPattern_ = QStringLiteral("%1 dB");
    QWidget* customLayout_ = nullptr;
    QComboBox* names_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QAbstractButton* micIn_ = nullptr;
    QSlider* micInLevel_ = nullptr;
    QAbstractButton* monitor_ = nullptr;
    QSlider* monitorLevel_ = nullptr;
    QWidget* eqNote_ = nullptr;
};

class CMagicControlUI : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEffects = 4;
    explicit CMagicControlUI(QWidget* parent = nullptr);

    void SetDeviceKind(int kind) { kind_ = kind; }
    // The option and the choices' visibility together.
    void ShowEnable(bool on);
    bool EnableOption() const;
    void ShowChoices(bool shown);
    void SelectEffect(int n);
    int SelectedEffect() const { return selected_; }
    // The note that the voice effect is only kept with the profile (a
    // recording device without the effect); hidden at first.
    void ShowStoredOnlyNote(bool shown);
    bool StoredOnlyNoteShown() const;

signals:
    void EnableToggled();
    void EffectChosen(int n);

private:
    int kind_ = 0;
    int selected_ = 0;
    QAbstractButton* enable_ = nullptr;
    QWidget* choices_ = nullptr;
    QWidget* note_ = nullptr;
    std::array<QAbstractButton*, kEffects> effects_{};
};

// The headset's operations see the two panels through this.
class HeadsetSoundView : public SoundPanelView {
public:
    HeadsetSoundView(CVoice6533ControlUI* voice, CMagicControlUI* magic) : voice_(voice), magic_(magic) {}

    void SelectEqOption(int n) override;
    void ShowCustomEqLayout(bool shown) override;
    void SetBandSlider(int band, int value) override;
    int GetBandSlider(int band) const override;
    int CustomEqCount() const override;
    int CustomEqSelection() const override;
    std::string CustomEqText(int index) const override;
    void AddCustomEq(const std::string& name) override;
    void RemoveCustomEq(int index) override;
    void SelectCustomEq(int index) override;
    std::string CustomEqNameEdit() const override;
    void SetMicInOption(bool on) override;
    int GetMicInSlider() const override;
    void SetMicMonitorOption(bool on) override;
    int GetMicMonitorSlider() const override;
    bool VoiceEffectOption() const override;
    // The headset page saves the kept levels (CHeadsetDevicePageUI).
    bool DefersLevelSaves() const override { return true; }
    void ShowVoiceEffectChoices(bool shown) override;
    void SelectVoiceEffect(int n) override;

private:
    CVoice6533ControlUI* voice_;
    CMagicControlUI* magic_;
};

}  // namespace nx::audio
