/*
 * Turns the lighting panel's notifications into changes of the current device's light settings.
 * Each handler finds the current device and the light panel on its page, reads the control that
 * changed, and hands Commit a patch to the 14-byte LightSetting together with the panel updates to
 * run. Commit packs the settings back into four words, saves the profile, updates the model and
 * the page, and queues the block for the device. The custom group and custom colour buttons queue
 * keyboard writes under kCustomTableKey instead, and the colour picker runs as a modal auxiliary
 * window.
 */
#include "app/LightPanelCommands.h"

#include <QPointer>
#include <QSize>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/DeviceWrites.h"
#include "app/MainWnd.h"
#include "app/ParseIndexedName.h"
#include "app/PendingHandlers.h"
#include "app/PointerSettings.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelUSBDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "panels/ColorEditValue.h"
#include "panels/ColorSelectWnd.h"
#include "panels/LightControlUI.h"
#include "ui/Controls.h"

namespace nx::light {
namespace {

using panels::CLightControlUI;

// A handler acts only when both pointers are set; the panel is looked up again on every
// notification and never kept.
struct Current {
    devices::CNadrelUSBDevice* device = nullptr;
    CLightControlUI* panel = nullptr;
    explicit operator bool() const { return device && panel; }
};

Current FindCurrent(CMainWnd& window) {
    Current out;
    out.device = CurrentDevice(window);
    if (!out.device) return out;
    // This is the first light panel under the device's page; a device with no page found leaves
    // panel null.
    if (QWidget* page = FindDevicePage(window, out.device)) out.panel = page->findChild<CLightControlUI*>();
    return out;
}

bool NameIs(const ui::TNotifyUI& msg, const char* name) {
    // Control names are matched without regard to case.
    return msg.senderName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The first three words give bytes 0 to 11, low byte first, and the fourth word gives its two low
// bytes; for example words[0] 0x44332211 gives bytes 11 22 33 44. The static_assert ties this
// layout to the struct's size.
LightSetting LightOf(const devices::CNadrelUSBDevice& device) {
    const std::array<uint32_t, 4> words = device.GetLightInfoWords();
    LightSetting light;
    static_assert(sizeof(LightSetting) == 14);
    uint8_t bytes[14];
    for (size_t w = 0; w < 3; ++w)
        for (size_t b = 0; b < 4; ++b) bytes[4 * w + b] = uint8_t(words[w] >> (8 * b));
    bytes[12] = uint8_t(words[3]);
    bytes[13] = uint8_t(words[3] >> 8);
    std::memcpy(&light, bytes, sizeof light);
    return light;
}

void SetLight(devices::CNadrelUSBDevice& device, const LightSetting& light) {
    uint8_t b[14];
    std::memcpy(b, &light, sizeof b);
    auto word = [&](int i) {
        return uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24;
    };
    // The reverse of LightOf, so a read followed by this write keeps every byte; the upper half of
    // the fourth word is written as zero.
    device.SetLightInfo(word(0), word(4), word(8), uint32_t(b[12]) | uint32_t(b[13]) << 8);
}

enum class Sync { kCleared, kUnchanged };

// The device's sequence for one change of its light settings.
void Commit(CMainWnd& window, const Current& current, const std::function<void(LightSetting&)>& change,
            const std::function<void()>& panelUpdates, Sync sync) {
    devices::CNadrelUSBDevice& device = *current.device;
    // A change made here ends following the same-mode command.
    if (sync == Sync::kCleared) device.SetLightSync(0);
    // Read, patch, write: fields the change does not touch keep the device's values.
    LightSetting light = LightOf(device);
    change(light);
    SetLight(device, light);
    device.SaveProfile();
    auto* page = qobject_cast<pages::CDevicePageUI*>(FindDevicePage(window, &device));
    if (page) page->ShowNextFramesAtOnce();
    static_cast<void>(device.ApplyLightSettings());  // the model only: nothing to fail
    // Panel updates run after the model holds the new settings, so a panel update that reads the
    // device, as the colour edit handler's does, sees the change.
    if (panelUpdates) panelUpdates();
    // The settings block goes to the device on its writer; the picture does
    // not wait for it. A newer change replaces a block still waiting.
    QPointer<pages::CDevicePageUI> shown(page);
    // The QPointer lets the callback skip a page deleted before the write finishes.
    writes::QueueSettings(window, device, writes::Failure::kShowUnlessNotSupported,
                          [shown](devices::DeviceResult) {
                              // A frame the streaming thread stored meanwhile shows now.
                              if (shown) shown->ShowShownFrame();
                          });
}

// Alpha is ignored: 0xFF102030 gives red 0x10, green 0x20 and blue 0x30. A single colour always
// switches the seven-colour mode off.
void SetColour(LightSetting& light, uint32_t argb) {
    light.red = uint8_t(argb >> 16);
    light.green = uint8_t(argb >> 8);
    light.blue = uint8_t(argb);
    light.multiColor = 0;
}

}  // namespace

void ListSelected(CMainWnd& window, ui::TNotifyUI& msg) {
    const Current current = FindCurrent(window);
    if (!current) return;
    CLightControlUI& panel = *current.panel;
    if (NameIs(msg, "light_combo_modeSelect")) {
        const int mode = panel.GetSelectedMode();
        // A negative mode means no item is selected, and nothing is written.
        if (mode < 0) return;
        // The panel is switched before Commit, so no panel updates are passed.
        panel.SelectMode(mode);
        Commit(window, current, [mode](LightSetting& l) { l.effect = uint8_t(mode); }, nullptr, Sync::kCleared);
    } else if (NameIs(msg, "light_combo_ZZCCmodeSelect")) {
        const int zzcc = panel.GetSelectedZzccMode();
        if (zzcc < 0) return;
        Commit(
            window, current, [zzcc](LightSetting& l) { l.zzccMode = uint8_t(zzcc); },
            [&panel, zzcc] { panel.SelectZzccMode(zzcc); }, Sync::kUnchanged);
    } else if (NameIs(msg, "light_combo_custommodeSelect")) {
        auto* keyboard = dynamic_cast<devices::CNadrelKeyboardDevice*>(current.device);
        const int group = panel.GetSelectedCustomGroup();
        // Custom groups exist only on keyboard devices; for any other device this list does
        // nothing.
        if (!keyboard || group < 0) return;
        // This bypasses Commit: the light settings stay, the group goes into the profile, and its
        // table is queued as a write of its own.
        keyboard->SelectCustomLightGroup(group);
        keyboard->SaveProfile();
        writes::Queue(window, *keyboard, writes::kCustomTableKey, keyboard->PrepareLoadCustomLightGroup(),
                      writes::Failure::kShow);
    }
}

void ValueChanged(CMainWnd& window, ui::TNotifyUI& msg) {
    const Current current = FindCurrent(window);
    if (!current) return;
    CLightControlUI& panel = *current.panel;
    if (NameIs(msg, "deng_light_slider")) {
        const int v = panel.GetBrightness();
        Commit(
            window, current, [v](LightSetting& l) { l.brightness = uint8_t(v); }, [&panel, v] { panel.SetBrightness(v); },
            Sync::kCleared);
    } else if (NameIs(msg, "deng_speed_slider")) {
        const int v = panel.GetSpeed();
        Commit(
            window, current, [v](LightSetting& l) { l.speed = uint8_t(v); }, [&panel, v] { panel.SetSpeed(v); },
            Sync::kCleared);
    }
}

void OptionChanged(CMainWnd& window, ui::TNotifyUI& msg) {
    const Current current = FindCurrent(window);
    if (!current) return;
    CLightControlUI& panel = *current.panel;
    if (NameIs(msg, "deng_FXL_check") || NameIs(msg, "deng_FXR_check")) {
        const bool left = NameIs(msg, "deng_FXL_check");
        if (!ui::IsSelected(msg.pSender)) {
            // One of the pair is always chosen: a click on the chosen one
            // keeps it.
            panel.SetDirection(LightOf(*current.device).direction);
            return;
        }
        // FXL selects direction 1 and FXR direction 0.
        const int direction = left ? 1 : 0;
        Commit(
            window, current, [direction](LightSetting& l) { l.direction = uint8_t(direction); },
            [&panel, direction] { panel.SetDirection(direction); }, Sync::kCleared);
    } else if (NameIs(msg, "deng_7color_check")) {
        // The panel's value goes into multiColor; no colour is changed.
        const int f = panel.IsSevenColor();
        Commit(
            window, current, [f](LightSetting& l) { l.multiColor = uint8_t(f); }, [&panel, f] { panel.SetSevenColor(f); },
            Sync::kCleared);
    }
}

void PaletteColorChanged(CMainWnd& window, ui::TNotifyUI&) {
    const Current current = FindCurrent(window);
    if (!current) return;
    CLightControlUI& panel = *current.panel;
    // The message is not inspected; the colour is read from the panel.
    const uint32_t c = panel.GetPaletteColor();
    Commit(
        window, current, [c](LightSetting& l) { SetColour(l, c); },
        [&panel, c] {
            panel.ShowColorTexts(c);
            panel.SetSevenColor(0);
            panel.SetColorButton(c);
        },
        Sync::kCleared);
}

void ColorEditKillFocus(CMainWnd& window, ui::TNotifyUI& msg, int component) {
    const Current current = FindCurrent(window);
    // A component outside 0 to 2 would index past the three colour fields below, so it is
    // rejected.
    if (!current || component < 0 || component > 2) return;
    CLightControlUI& panel = *current.panel;
    // Only the current device's own edits: an edit of another page loses its
    // focus when the pages switch.
    if (!msg.pSender || !panel.isAncestorOf(msg.pSender)) return;
    const panels::ColorEditValue read = panels::ReadColorEditValue(ui::GetText(msg.pSender).toStdString());
    // Text the reader corrected is put back into the same edit, so the edit shows the value used.
    if (read.correctedText) {
        const QString text = QString::fromStdString(*read.correctedText);
        if (component == 0) panel.SetRedText(text);
        if (component == 1) panel.SetGreenText(text);
        if (component == 2) panel.SetBlueText(text);
    }
    const int v = read.value;
    // Leaving an edit without changing its colour is no change: a device
    // switch moves the focus out of the edit and must neither write the
    // device nor end its synchronisation or its seven colours.
    const LightSetting before = LightOf(*current.device);
    const uint8_t* components[] = {&before.red, &before.green, &before.blue};
    // Example: with red stored as 200 and the red edit reading 200, the handler returns here and
    // writes nothing.
    if (*components[component] == uint8_t(v)) return;
    Commit(
        window, current,
        [component, v](LightSetting& l) {
            // Same red, green, blue order as the component numbers 0, 1, 2.
            uint8_t* bytes[] = {&l.red, &l.green, &l.blue};
            *bytes[component] = uint8_t(v);
            l.multiColor = 0;
        },
        [&] {
            panel.SetSevenColor(0);
            // Read back after Commit's write, so the palette shows the full colour, including the
            // two untouched components.
            const LightSetting l = LightOf(*current.device);
            panel.SetPaletteColor(panels::ColorOf(l.red, l.green, l.blue));
        },
        Sync::kCleared);
}

void PresetColorClicked(CMainWnd& window, ui::TNotifyUI& msg) {
    const Current current = FindCurrent(window);
    std::string prefix;
    int n = 0;
    // When the sender name does not parse into a prefix and a number, nothing is written.
    if (!current || !ParseIndexedName(msg.senderName.toStdString(), prefix, n)) return;
    CLightControlUI& panel = *current.panel;
    const uint32_t c = panel.GetPresetColor(n);
    Commit(
        window, current, [c](LightSetting& l) { SetColour(l, c); },
        [&panel, c] {
            panel.ShowColorTexts(c);
            panel.SetSevenColor(0);
            panel.SetPaletteColor(c);
        },
        Sync::kUnchanged);
}

void CustomColorClicked(CMainWnd& window, int on) {
    const Current current = FindCurrent(window);
    auto* keyboard = current ? dynamic_cast<devices::CNadrelKeyboardDevice*>(current.device) : nullptr;
    if (!keyboard) return;
    // Any non-zero on is passed as true.
    writes::Queue(window, *keyboard, writes::kCustomTableKey, keyboard->PrepareStoreCustomLightColors(on != 0),
                  writes::Failure::kShow);
}

int RunColorPicker(CMainWnd& window, uint32_t& colour, bool offerSevenColor, int* sevenColor) {
    // Only one picker can be open at a time; -1 tells the caller nothing was shown.
    if (window.AuxiliaryWindowOf(CMainWnd::kAuxColorPicker)) return -1;
    auto* picker = new panels::CColorSelectWnd;
    // A failed create returns 0, which callers treat like a cancel, since only 1 confirms.
    if (!picker->Create(&window, QStringLiteral("PalletDialog"), 0, 0, 800, 572, true)) {
        delete picker;
        return 0;
    }
    picker->SetDisplayScale(window.DisplayScale());
    picker->SetColor(colour);
    picker->SetSevenColorAvailable(offerSevenColor ? 1 : 0);
    // The starting seven-colour state is passed only when the choice is offered.
    if (offerSevenColor && sevenColor) picker->SetSevenColor(*sevenColor);
    picker->CenterWindow();
    // The window is deleted later: its answers are read as soon as it returns.
    QPointer<panels::CColorSelectWnd> guard(picker);
    const int result = window.OpenAuxiliaryWindow(CMainWnd::kAuxColorPicker, picker);
    // Answers are read only on confirmation and only while the window still exists. On any other
    // result, colour and sevenColor keep the caller's values.
    if (result == 1 && guard) {
        colour = guard->GetColor();
        // When the choice was not offered, the answer is forced to 0, which switches seven colours
        // off.
        if (sevenColor) *sevenColor = offerSevenColor ? guard->GetSevenColor() : 0;
    }
    return result;
}

void PickPanelColor(CMainWnd& window, ui::TNotifyUI&) {
    const Current current = FindCurrent(window);
    if (!current) return;
    CLightControlUI& panel = *current.panel;
    const LightSetting light = LightOf(*current.device);
    uint32_t c = panels::ColorOf(light.red, light.green, light.blue);
    // Only where the mode lets the user choose many colours.
    QWidget* seven = panel.Control("deng_7color_check");
    // A missing or disabled check means the current mode has no seven-colour choice.
    const bool offerSeven = seven && seven->isEnabled();
    int sevenColor = light.multiColor;
    if (RunColorPicker(window, c, offerSeven, &sevenColor) != 1) return;
    const Current again = FindCurrent(window);  // the device may have gone meanwhile
    // A different device shown after the modal picker also drops the choice, so it never lands on
    // the wrong device.
    if (!again || again.device != current.device) return;
    Commit(
        window, again,
        [c, sevenColor](LightSetting& l) {
            SetColour(l, c);
            // Any non-zero answer is stored as 1.
            l.multiColor = uint8_t(sevenColor != 0);
        },
        [&panel, c, sevenColor] {
            panel.ShowColorTexts(c);
            panel.SetSevenColor(sevenColor != 0);
            panel.SetPaletteColor(c);
        },
        Sync::kCleared);
}

}  // namespace nx::light

// The routes' names for these handlers.
namespace nx::pending {

// These entries ignore their integer argument, except that the colour edits take it as the
// component and the custom colour buttons take it as on.
void LightModeList(CMainWnd& window, TNotifyUI& msg, int) { light::ListSelected(window, msg); }
void LightValueChanged(CMainWnd& window, TNotifyUI& msg, int) { light::ValueChanged(window, msg); }
void LightOptionChanged(CMainWnd& window, TNotifyUI& msg, int) { light::OptionChanged(window, msg); }
void LightColorPicked(CMainWnd& window, TNotifyUI& msg, int) { light::PaletteColorChanged(window, msg); }
void LightEditKillFocus(CMainWnd& window, TNotifyUI& msg, int component) {
    light::ColorEditKillFocus(window, msg, component);
}
void LightColorPreset(CMainWnd& window, TNotifyUI& msg, int) { light::PresetColorClicked(window, msg); }
void LightCustomColor(CMainWnd& window, TNotifyUI&, int on) { light::CustomColorClicked(window, on); }

}  // namespace nx::pending
