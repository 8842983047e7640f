/*
 * Turns the lighting panel's signals into changes of the device's light settings. Most handlers go
 * through Commit: it reads the device's current LightSetting, applies a small edit lambda, asks
 * the page to show the next frames at once, hands the whole block to the session's SetLighting,
 * marks a profile save as owed, and only then runs the panel update. Custom group selection and
 * custom colour storage call the session directly, with no profile save marked. Every device reply
 * reports failures to the host's showFailure, except kNotSupported, which stays silent.
 */
#include "panels/lighting/LightingController.h"

#include "devices/DeviceSession.h"
#include "devices/NadrelUSBDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "panels/ColorEditValue.h"
#include "panels/LightControlUI.h"
#include "ui/Controls.h"

namespace nx::panels {
namespace {

// Takes the low three bytes of an ARGB word as red, green and blue and drops the alpha. For
// example, 0xFF336699 gives red 0x33, green 0x66 and blue 0x99. A single colour always clears the
// seven-colour flag.
void SetColour(LightSetting& light, uint32_t argb) {
    light.red = uint8_t(argb >> 16);
    light.green = uint8_t(argb >> 8);
    light.blue = uint8_t(argb);
    light.multiColor = 0;
}

}  // namespace

LightingController::LightingController(CLightControlUI& panel, pages::CDevicePageUI& page, PanelHost host,
                                       ColourPicker picker)
    : QObject(&panel),
      panel_(panel),
      page_(&page),
      host_(std::move(host)),
      picker_(std::move(picker)),
      saves_(
          [this] {
              // The session is asked for when the throttle fires, not when it is built, so a save
              // that is still owed after the session has gone does nothing.
              if (devices::DeviceSession* session = host_.session()) session->SaveProfile();
          },
          this) {
    // Slider and toggle values that only set one field go through Commit in inline lambdas below;
    // the other signals go to member slots.
    connect(&panel, &CLightControlUI::modeChosen, this, &LightingController::ModeChosen);
    connect(&panel, &CLightControlUI::zzccModeChosen, this, &LightingController::ZzccModeChosen);
    connect(&panel, &CLightControlUI::customGroupChosen, this, &LightingController::CustomGroupChosen);
    connect(&panel, &CLightControlUI::brightnessChanged, this, [this](int v) {
        // The slider value is stored as uint8_t, so only its low eight bits reach the setting.
        Commit([v](LightSetting& l) { l.brightness = uint8_t(v); }, [this, v] { panel_.SetBrightness(v); },
               Sync::kEnds);
    });
    connect(&panel, &CLightControlUI::speedChanged, this, [this](int v) {
        Commit([v](LightSetting& l) { l.speed = uint8_t(v); }, [this, v] { panel_.SetSpeed(v); }, Sync::kEnds);
    });
    connect(&panel, &CLightControlUI::directionToggled, this, &LightingController::DirectionToggled);
    connect(&panel, &CLightControlUI::sevenColourToggled, this, [this](bool on) {
        // The seven-colour flag is kept as 0 or 1 in both the setting and the panel.
        const int f = on ? 1 : 0;
        Commit([f](LightSetting& l) { l.multiColor = uint8_t(f); }, [this, f] { panel_.SetSevenColor(f); },
               Sync::kEnds);
    });
    connect(&panel, &CLightControlUI::colourPicked, this, &LightingController::ColourPicked);
    connect(&panel, &CLightControlUI::colourComponentEdited, this, &LightingController::ComponentEdited);
    connect(&panel, &CLightControlUI::presetColourClicked, this, &LightingController::PresetClicked);
    connect(&panel, &CLightControlUI::pickColourClicked, this, &LightingController::PickColour);
    connect(&panel, &CLightControlUI::customColoursStored, this, &LightingController::CustomColoursStored);
}

// With no page, or a page without a device, this gives a default-constructed LightSetting, so an
// edit would then start from defaults.
LightSetting LightingController::Current() const {
    devices::CNadrelUSBDevice* device = page_ ? page_->Device() : nullptr;
    return device ? device->GetLightSetting() : LightSetting{};
}

void LightingController::Commit(const std::function<void(LightSetting&)>& change,
                                const std::function<void()>& panelUpdates, Sync sync) {
    devices::DeviceSession* session = host_.session();
    // Without a session or page, nothing happens at all: no write, no profile save and no panel
    // update.
    if (!session || !page_) return;
    LightSetting light = Current();
    change(light);
    // This comes before the write so that the page shows the coming frames at once; the reply's
    // ShowShownFrame then shows any frame stored in the meantime.
    page_->ShowNextFramesAtOnce();
    // The reply may arrive after the page is destroyed, so it holds a QPointer and a copy of
    // showFailure rather than this.
    QPointer<pages::CDevicePageUI> shown(page_);
    auto showFailure = host_.showFailure;
    session->SetLighting(
        light,
        [shown, showFailure](devices::DeviceResult result) {
            // A frame the streaming thread stored meanwhile shows now.
            if (shown) shown->ShowShownFrame();
            if (!devices::Ok(result) && result != devices::DeviceResult::kNotSupported && showFailure)
                showFailure(result);
        },
        {sync == Sync::kEnds, false});
    saves_.Changed();
    // The panel is updated after the session has taken the new settings, so an update that reads
    // Current() sees the changed values.
    if (panelUpdates) panelUpdates();
}

void LightingController::ModeChosen(int mode) {
    // A negative index means no mode was chosen, and it is ignored.
    if (mode < 0) return;
    // The panel shows the mode before Commit, so it still shows the mode even when Commit returns
    // early for lack of a session.
    panel_.SelectMode(mode);
    Commit([mode](LightSetting& l) { l.effect = uint8_t(mode); }, nullptr, Sync::kEnds);
}

void LightingController::ZzccModeChosen(int mode) {
    if (mode < 0) return;
    // Unlike the main mode, this change keeps the synchronisation (kKept).
    Commit([mode](LightSetting& l) { l.zzccMode = uint8_t(mode); }, [this, mode] { panel_.SelectZzccMode(mode); },
           Sync::kKept);
}

void LightingController::CustomGroupChosen(int group) {
    // Group changes bypass Commit: no LightSetting edit, no profile save and no panel update
    // happen here.
    devices::DeviceSession* session = host_.session();
    if (!session || group < 0) return;
    auto showFailure = host_.showFailure;
    session->SelectCustomLightGroup(group, [showFailure](devices::DeviceResult result) {
        if (!devices::Ok(result) && result != devices::DeviceResult::kNotSupported && showFailure) showFailure(result);
    });
}

void LightingController::DirectionToggled(int direction, bool on) {
    if (!on) {
        // One of the pair is always chosen: a click on the chosen one keeps it.
        panel_.SetDirection(Current().direction);
        return;
    }
    // Only the newly checked button reaches here; the direction index is stored as a byte.
    Commit([direction](LightSetting& l) { l.direction = uint8_t(direction); },
           [this, direction] { panel_.SetDirection(direction); }, Sync::kEnds);
}

void LightingController::ColourPicked(uint32_t c) {
    // The picked colour ends seven-colour mode and updates the colour texts and the colour button.
    Commit([c](LightSetting& l) { SetColour(l, c); },
           [this, c] {
               panel_.ShowColorTexts(c);
               panel_.SetSevenColor(0);
               panel_.SetColorButton(c);
           },
           Sync::kEnds);
}

void LightingController::ComponentEdited(int component) {
    static const char* const kEdits[] = {"deng_edit_R", "deng_edit_G", "deng_edit_B"};
    // Component 0, 1 and 2 are the red, green and blue edits; any other index is ignored.
    if (component < 0 || component > 2) return;
    const ColorEditValue read = ReadColorEditValue(ui::GetText(panel_.Control(kEdits[component])).toStdString());
    // When the typed text was not a valid value, the reader supplies corrected text, which is
    // written back into the same edit.
    if (read.correctedText) {
        const QString text = QString::fromStdString(*read.correctedText);
        if (component == 0) panel_.SetRedText(text);
        if (component == 1) panel_.SetGreenText(text);
        if (component == 2) panel_.SetBlueText(text);
    }
    const int v = read.value;
    // Leaving an edit without changing its colour is no change: a device
    // switch moves the focus out of the edit and must neither write the
    // device nor end its synchronisation or its seven colours.
    const LightSetting before = Current();
    const uint8_t* components[] = {&before.red, &before.green, &before.blue};
    // The two values are compared as bytes, the same width the setting stores.
    if (*components[component] == uint8_t(v)) return;
    Commit(
        [component, v](LightSetting& l) {
            uint8_t* bytes[] = {&l.red, &l.green, &l.blue};
            *bytes[component] = uint8_t(v);
            l.multiColor = 0;
        },
        [this] {
            panel_.SetSevenColor(0);
            const LightSetting l = Current();
            // The palette is rebuilt from the device's setting after the commit, so the other two
            // components come from the device, not from the edits.
            panel_.SetPaletteColor(ColorOf(l.red, l.green, l.blue));
        },
        Sync::kEnds);
}

void LightingController::PresetClicked(int n) {
    const uint32_t c = panel_.GetPresetColor(n);
    // Unlike a picked colour, a preset keeps the synchronisation and updates the palette rather
    // than the colour button.
    Commit([c](LightSetting& l) { SetColour(l, c); },
           [this, c] {
               panel_.ShowColorTexts(c);
               panel_.SetSevenColor(0);
               panel_.SetPaletteColor(c);
           },
           Sync::kKept);
}

void LightingController::PickColour() {
    if (!picker_) return;
    const LightSetting light = Current();
    // The picker starts from the device's current colour.
    uint32_t c = ColorOf(light.red, light.green, light.blue);
    // Only where the mode lets the user choose many colours.
    QWidget* seven = panel_.Control("deng_7color_check");
    const bool offerSeven = seven && seven->isEnabled();
    int sevenColour = light.multiColor;
    QPointer<LightingController> alive(this);
    // The picker may run its own event loop, during which this controller can be destroyed; the
    // QPointer catches that before Commit.
    if (!picker_(c, offerSeven, sevenColour) || !alive) return;  // the page may have gone meanwhile
    Commit(
        [c, sevenColour](LightSetting& l) {
            SetColour(l, c);
            // Any nonzero choice is stored as 1.
            l.multiColor = uint8_t(sevenColour != 0);
        },
        [this, c, sevenColour] {
            panel_.ShowColorTexts(c);
            panel_.SetSevenColor(sevenColour != 0);
            panel_.SetPaletteColor(c);
        },
        Sync::kEnds);
}

void LightingController::CustomColoursStored(bool on) {
    // Like the group choice, this goes straight to the session, with no setting edit or profile
    // save.
    devices::DeviceSession* session = host_.session();
    if (!session) return;
    auto showFailure = host_.showFailure;
    session->StoreCustomLightColours(on, [showFailure](devices::DeviceResult result) {
        if (!devices::Ok(result) && result != devices::DeviceResult::kNotSupported && showFailure) showFailure(result);
    });
}

}  // namespace nx::panels
