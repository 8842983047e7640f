/*
 * Handles the lighting panel's audio controls for the main window's current device. FindCurrent
 * accepts only a keyboard device and then looks for a light-control panel on that device's page.
 * Change reads the panel's audio record and can pass it through an edit from the audio edit
 * helpers. It then hands the record to the keyboard through CAudioLighting::ApplyAudioLight and
 * redraws the panel from the record the keyboard reports. The public handlers differ only in
 * whether the shown colour is read and which edit they apply, and the nx::pending functions adapt
 * them to the routes' signature.
 */
#include "app/AudioPanelCommands.h"

#include <functional>
#include <optional>

#include "app/AudioLighting.h"
#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/MainWnd.h"
#include "app/PendingHandlers.h"
#include "audio/AudioLightEdit.h"
#include "devices/NadrelKeyboardDevice.h"
#include "panels/LightControlUI.h"

namespace nx::audiopanel {
namespace {

using panels::CLightControlUI;

// Both pointers must be set for the pair to count as found, so a keyboard whose page has no panel
// is treated like no current keyboard.
struct Current {
    devices::CNadrelKeyboardDevice* keyboard = nullptr;
    CLightControlUI* panel = nullptr;
    explicit operator bool() const { return keyboard && panel; }
};

// Only keyboards keep an audio lighting record.
Current FindCurrent(CMainWnd& window) {
    Current out;
    out.keyboard = dynamic_cast<devices::CNadrelKeyboardDevice*>(CurrentDevice(window));
    if (!out.keyboard) return out;
    if (QWidget* page = FindDevicePage(window, out.keyboard)) out.panel = page->findChild<CLightControlUI*>();
    return out;
}

// Takes red, green and blue from bits 16-23, 8-15 and 0-7 and drops the top byte; for example,
// 0xFF123456 gives red 0x12, green 0x34, blue 0x56.
audio::Rgb8 RgbOf(uint32_t argb) { return {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)}; }

void ShowRecord(CLightControlUI& panel, const AudioLightSetting& a) {
    // Packs the record into two words. The first holds audioMode in the low byte, then background
    // red, green and blue. The second holds foreground red, green and blue, then sevenColor in the
    // top byte. For example, audioMode 2 with background 10, 20, 30 gives 0x1E140A02.
    panel.SetAudioLightInfo(uint32_t(a.audioMode) | uint32_t(a.bkRed) << 8 | uint32_t(a.bkGreen) << 16 |
                                uint32_t(a.bkBlue) << 24,
                            uint32_t(a.fgRed) | uint32_t(a.fgGreen) << 8 | uint32_t(a.fgBlue) << 16 |
                                uint32_t(a.sevenColor) << 24,
                            a.colorType);
}

// Reads the record from the panel (with or without its shown colour),
// changes it and hands it to the keyboard. A panel without the audio
// controls changes nothing.
void Change(CMainWnd& window, int takeShownColour,
            const std::function<AudioLightSetting(const AudioLightSetting&)>& change = nullptr) {
    const Current current = FindCurrent(window);
    if (!current) return;
    // An empty read from the panel stops here, so the keyboard is not written.
    const std::optional<AudioLightSetting> read = current.panel->GetAudioLightInfo(takeShownColour);
    if (!read) return;
    const AudioLightSetting info = change ? change(*read) : *read;
    CAudioLighting::ApplyAudioLight(*current.keyboard, info);
    // The panel is redrawn from the keyboard's own record, not the edited copy, so it shows
    // exactly what the keyboard stored.
    ShowRecord(*current.panel, current.keyboard->GetAudioLightInfo());
}

}  // namespace

void AudioModeSelected(CMainWnd& window) { Change(window, 1); }

void AudioOptionChanged(CMainWnd& window, const ui::TNotifyUI& msg) {
    // The name compare ignores case; only the seven-colour check reads the record with the shown
    // colour (1), while the background and foreground checks read it without (0).
    const bool seven = msg.senderName.compare(QLatin1String("deng_7audiocolor_check"), Qt::CaseInsensitive) == 0;
    Change(window, seven ? 1 : 0);
}

void AudioPresetClicked(CMainWnd& window, int n) {
    // The current pair is looked up here to read the colour, and again inside Change.
    const Current current = FindCurrent(window);
    if (!current) return;
    const audio::Rgb8 colour = RgbOf(current.panel->GetLightAudioColor(n));
    Change(window, 1, [colour](const AudioLightSetting& info) { return audio::ApplyAudioPresetColour(info, colour); });
}

void AudioPaletteChanged(CMainWnd& window) {
    const Current current = FindCurrent(window);
    if (!current) return;
    const audio::Rgb8 colour = RgbOf(current.panel->GetAudioPaletteColor());
    Change(window, 1, [colour](const AudioLightSetting& info) { return audio::ApplyAudioPaletteColour(info, colour); });
}

void AudioEditKillFocus(CMainWnd& window, int component) {
    const Current current = FindCurrent(window);
    // Components outside 0 to 2 are dropped before the panel is asked for text.
    if (!current || component < 0 || component > 2) return;
    const std::optional<QString> text = current.panel->GetAudioColorText(component);
    if (!text) return;
    // The typed text is copied into a std::string the edit lambda owns; Change then reads the
    // record without the shown colour (0).
    const std::string typed = text->toStdString();
    Change(window, 0, [component, typed](const AudioLightSetting& info) {
        return audio::ApplyAudioEditText(info, component, typed);
    });
}

// ClearAudioBackground itself serves as the edit function.
void AudioBackgroundOff(CMainWnd& window) { Change(window, 1, audio::ClearAudioBackground); }

}  // namespace nx::audiopanel

// The routes' names for these handlers.
namespace nx::pending {

void AudioModeList(CMainWnd& window, TNotifyUI&, int) { audiopanel::AudioModeSelected(window); }
void AudioSelectionChanged(CMainWnd& window, TNotifyUI& msg, int) { audiopanel::AudioOptionChanged(window, msg); }
void AudioColorPreset(CMainWnd& window, TNotifyUI&, int n) { audiopanel::AudioPresetClicked(window, n); }
void AudioColorPicked(CMainWnd& window, TNotifyUI&, int) { audiopanel::AudioPaletteChanged(window); }
void AudioEditKillFocus(CMainWnd& window, TNotifyUI&, int component) {
    audiopanel::AudioEditKillFocus(window, component);
}
void AudioBkColorClose(CMainWnd& window, TNotifyUI&, int) { audiopanel::AudioBackgroundOff(window); }

}  // namespace nx::pending
