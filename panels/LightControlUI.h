// The lighting panel of a device page ("LightControlItem", laid out from
// XML/CustomControlXML/LightControl.xml): the mode list, brightness, speed,
// direction, single or multi colour, the colour edits, swatches and palette,
// the keyboard's custom group and ZZCC lists, and the same-mode button. The
// panel keeps no light settings of its own: its device page fills it, and
// it reports what the user does as typed signals, which the page's lighting
// controller (LightingController) turns into the device's light settings.
// Which groups a mode enables or shows, per device kind, is the table of
// LightModeRules. Every selection the panel makes itself reports nothing.
#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "devices/ui/LightPanelView.h"
#include "profiles/ProfileRecords.h"

namespace nx::panels {

class CLightControlUI : public QWidget, public pages::LightPanelView {
    Q_OBJECT
public:
    static constexpr const char* kLayout = "XML/CustomControlXML/LightControl.xml";

    explicit CLightControlUI(QWidget* parent = nullptr);

    // --- LightPanelView ---------------------------------------------------------
    void SetDeviceKind(int kind) override { deviceKind_ = kind; }
    void SetModeList(const std::vector<QString>& names, const std::vector<bool>& visible, int maxBrightness,
                     int maxSpeed) override;
    void SetLightInfo(uint32_t word0, uint32_t word1, uint32_t word2) override;
    void SelectCustomGroup(int group) override;
    void ReloadTexts() override;

    int DeviceKind() const { return deviceKind_; }
    void SelectMode(int mode);
    int GetSelectedMode();
    int GetSelectedCustomGroup();
    void SelectZzccMode(int mode);
    int GetSelectedZzccMode();
    void SetBrightness(int value);
    int GetBrightness();
    void SetSpeed(int value);
    int GetSpeed();
    void SetRedText(const QString& text) { SetEditText("deng_edit_R", text); }
    void SetGreenText(const QString& text) { SetEditText("deng_edit_G", text); }
    void SetBlueText(const QString& text) { SetEditText("deng_edit_B", text); }
    QString GetRedText() { return EditText("deng_edit_R"); }
    QString GetGreenText() { return EditText("deng_edit_G"); }
    QString GetBlueText() { return EditText("deng_edit_B"); }
    // The three edits show the decimal components of c.
    void ShowColorTexts(uint32_t argb);
    void SetPaletteColor(uint32_t argb);
    uint32_t GetPaletteColor();
    uint32_t GetPresetColor(int n);
    void SetColorButton(uint32_t argb);
    void SetSevenColor(int flag);
    int IsSevenColor();
    void SetDirection(int flag);
    int GetDirection();
    void ShowSameMode(int flag);
    void ApplyEnableRules(int kind, int mode);
    void SetSameModeAvailable(int flag);

    // The audio light record: word0 = audio mode, background R, G, B; word1
    // = foreground R, G, B, seven-colour flag. False (and a diagnostic line)
    // when the layout lacks the audio controls.
    bool SetAudioLightInfo(uint32_t word0, uint32_t word1, int colourType) override;
    // The record as the audio controls show it; storeColour: the colour of
    // "deng_audiocolordp_btn" becomes the edited colour (foreground or
    // background). Empty when the layout lacks the audio controls.
    std::optional<AudioLightSetting> GetAudioLightInfo(int storeColour);
    // The colour of "audiocolor_option_"n; 0 without it.
    uint32_t GetLightAudioColor(int n);
    // The audio palette's colour; 0xFF000000 without it.
    uint32_t GetAudioPaletteColor();
    // The text of "deng_audioedit_R" (0), "deng_audioedit_G" (1) or
    // "deng_audioedit_B" (2); "" for other components. Empty (and a
    // diagnostic line) when the layout lacks one of the three edits.
    std::optional<QString> GetAudioColorText(int component);

    // A control of the panel by name, looked up once; null when the layout
    // has none.
    QWidget* Control(const QString& name);
    QWidget* Control(const char* name) { return Control(QString::fromLatin1(name)); }

signals:
    void modeChosen(int mode);
    void zzccModeChosen(int mode);
    void customGroupChosen(int group);
    void brightnessChanged(int value);
    void speedChanged(int value);
    // One of the direction pair was checked (on) or unchecked; direction 1
    // is left, 0 right.
    void directionToggled(int direction, bool on);
    void sevenColourToggled(bool on);
    // A colour chosen on the palette, the swatch n clicked, the colour
    // button clicked (the picker), the component edit left (0 red, 1 green,
    // 2 blue).
    void colourPicked(uint argb);
    void presetColourClicked(int n);
    void pickColourClicked();
    void colourComponentEdited(int component);
    // The keyboard's custom colour table stored: the bright or the unlit one.
    void customColoursStored(bool on);
    // The audio lighting controls: the mode list, the seven-colour,
    // background and foreground choices (seven: the seven-colour one), a
    // swatch, the palette, a component edit left, the background switched off.
    void audioModeChosen();
    void audioOptionToggled(bool seven);
    void audioPresetClicked(int n);
    void audioColourPicked();
    void audioComponentEdited(int component);
    void audioBackgroundOff();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildContent();
    void ConnectControls();
    void SetEditText(const char* name, const QString& text);
    QString EditText(const char* name);
    void SetOptionText(const char* option, const char* textId);

    int deviceKind_ = 0;
    uint8_t sameModeAvailable_ = 0;
    AudioLightSetting audioLight_{};
    QHash<QString, QPointer<QWidget>> controls_;
};

}  // namespace nx::panels
