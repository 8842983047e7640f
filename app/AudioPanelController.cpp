/*
 * Wires the audio controls of a keyboard page's light-control panel straight to the keyboard
 * through Qt signals. AttachAudioPanelController creates a controller parented to the panel, so
 * the controller lives and dies with it. Each panel signal leads to Change: it reads the panel's
 * record, applies the matching edit, writes the result to the page's keyboard and redraws the
 * panel from what the keyboard reports. The page is held through a QPointer and the keyboard is
 * fetched on each change, so nothing happens after the page is gone or while it has no keyboard.
 */
#include "app/AudioPanelController.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "app/AudioLighting.h"
#include "audio/AudioLightEdit.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/ui/KeyboardDevicePageUI.h"
#include "panels/LightControlUI.h"

namespace nx::audiopanel {
namespace {

using panels::CLightControlUI;

audio::Rgb8 RgbOf(uint32_t argb) { return {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)}; }

void ShowRecord(CLightControlUI& panel, const AudioLightSetting& a) {
    panel.SetAudioLightInfo(uint32_t(a.audioMode) | uint32_t(a.bkRed) << 8 | uint32_t(a.bkGreen) << 16 |
                                uint32_t(a.bkBlue) << 24,
                            uint32_t(a.fgRed) | uint32_t(a.fgGreen) << 8 | uint32_t(a.fgBlue) << 16 |
                                uint32_t(a.sevenColor) << 24,
                            a.colorType);
}

class AudioPanelController : public QObject {
  public:
    AudioPanelController(pages::CKeyboardDevicePageUI& page, CLightControlUI& panel)
        : QObject(&panel), page_(&page), panel_(panel) {
        connect(&panel, &CLightControlUI::audioModeChosen, this, [this] { Change(1); });
        // A true flag reads the record with the panel's shown colour (1), a false one without it
        // (0).
        connect(&panel, &CLightControlUI::audioOptionToggled, this, [this](bool seven) { Change(seven ? 1 : 0); });
        connect(&panel, &CLightControlUI::audioPresetClicked, this, [this](int n) {
            const audio::Rgb8 colour = RgbOf(panel_.GetLightAudioColor(n));
            Change(1, [colour](const AudioLightSetting& info) { return audio::ApplyAudioPresetColour(info, colour); });
        });
        connect(&panel, &CLightControlUI::audioColourPicked, this, [this] {
            const audio::Rgb8 colour = RgbOf(panel_.GetAudioPaletteColor());
            Change(1, [colour](const AudioLightSetting& info) { return audio::ApplyAudioPaletteColour(info, colour); });
        });
        connect(&panel, &CLightControlUI::audioComponentEdited, this, [this](int component) {
            const std::optional<QString> text = panel_.GetAudioColorText(component);
            // An empty text from the panel stops the change before the keyboard is touched.
            if (!text) return;
            const std::string typed = text->toStdString();
            Change(0, [component, typed](const AudioLightSetting& info) {
                return audio::ApplyAudioEditText(info, component, typed);
            });
        });
        connect(&panel, &CLightControlUI::audioBackgroundOff, this, [this] { Change(1, audio::ClearAudioBackground); });
    }

  private:
    // Reads the record from the panel (with or without its shown colour),
    // changes it and hands it to the keyboard.
    void Change(int takeShownColour, const std::function<AudioLightSetting(const AudioLightSetting&)>& change = {}) {
        // The keyboard is looked up on every change rather than kept, so a page that has lost its
        // keyboard makes this a no-op.
        devices::CNadrelKeyboardDevice* keyboard = page_ ? page_->Keyboard() : nullptr;
        if (!keyboard) return;
        const std::optional<AudioLightSetting> read = panel_.GetAudioLightInfo(takeShownColour);
        if (!read) return;
        CAudioLighting::ApplyAudioLight(*keyboard, change ? change(*read) : *read);
        // The panel shows the keyboard's stored record, not the edited copy.
        ShowRecord(panel_, keyboard->GetAudioLightInfo());
    }

    QPointer<pages::CKeyboardDevicePageUI> page_;
    CLightControlUI& panel_;
};

}  // namespace

void AttachAudioPanelController(pages::CKeyboardDevicePageUI& page) {
    // Without a light-control panel on the page, no controller is created.
    if (auto* panel = page.findChild<CLightControlUI*>()) new AudioPanelController(page, *panel);
}

}  // namespace nx::audiopanel
