#include "app/PendingHandlers.h"

#include "app/AboutWnd.h"
#include "app/LanguageApply.h"
#include "app/MainWnd.h"
#include "app/SetWnd.h"
#include "app/WindowMessages.h"
#include "ui/Controls.h"
#include "ui/WindowImplBase.h"

namespace nx::pending {

#define NX_PENDING_NOTIFY(name) \
    void name(CMainWnd&, TNotifyUI&, int) {}
#define NX_PENDING_MESSAGE(name) \
    void name(CMainWnd&, WPARAM, LPARAM) {}

// Device list and discovery: app/DeviceList.cpp and app/DeviceDiscovery.cpp
// (with GiveLightControl and SetPowerQuerySuspended).
void GiveWindowInUse(CMainWnd&, int) {}
void RefreshDeviceTexts(CMainWnd&) {}

// Device pages, pointer and performance settings: app/PointerSettings.cpp
// (ShowDeviceSettingsSubPage, SwitchFunctionPage, PickDpiStageColor,
// PointerSelectionChanged, PointerValueChanged, DpiSliderMoved,
// DpiEditKillFocus, OpenPointerSettingsPage).
NX_PENDING_NOTIFY(ResetKeyRepeat)

// Language: app/LanguageApply.cpp. Skins.
void ApplySavedLanguage(CMainWnd& window) { language::ApplySavedLanguage(window); }
void LanguageApplied(CMainWnd& window, WPARAM wParam, LPARAM) { language::ApplyLanguage(window, int(wParam)); }
void SubscribeSkinObserver(CMainWnd&) {}
NX_PENDING_NOTIFY(OpenSkinChooser)

// About window: app/AboutWnd.cpp.
ui::WindowImplBase* CreateAboutWindow(CMainWnd& window) {
    auto* about = new CAboutWnd;
    if (!about->Create(&window, QStringLiteral("  "), 0, 0, 800, 572, true)) {
        delete about;
        return nullptr;
    }
    return about;
}

// The settings window itself: app/SetWnd.cpp.
ui::WindowImplBase* CreateSettingsWindow(CMainWnd& window) { return CreateSetWnd(window); }

// Lighting synchronisation and game events.
NX_PENDING_NOTIFY(ApplyLightingToAllDevices)
NX_PENDING_MESSAGE(GameEventOverride)
void EndGameEventOverride(CMainWnd&) {}
void LightingSyncThread(const ThreadParam& param) {
    while (!param.stop->Wait(std::chrono::hours(1))) {
    }
}

// Profiles: app/ProfileCommands.cpp.

// Key assignment panel.
NX_PENDING_NOTIFY(KeyButtonClicked)
NX_PENDING_NOTIFY(KeyPanelCommand)
NX_PENDING_NOTIFY(KeyFunctionGroupSelected)
NX_PENDING_NOTIFY(KeyPanelList)
NX_PENDING_NOTIFY(KeyAssignmentApply)
NX_PENDING_MESSAGE(KeyCaptureHook)

// Lighting panel and colour picker.
NX_PENDING_NOTIFY(LightColorPicked)
NX_PENDING_NOTIFY(LightColorPreset)
NX_PENDING_NOTIFY(LightCustomColor)
NX_PENDING_NOTIFY(LightSelectionEnd)
NX_PENDING_NOTIFY(LightOptionChanged)
NX_PENDING_NOTIFY(LightValueChanged)
NX_PENDING_NOTIFY(LightModeList)
NX_PENDING_NOTIFY(LightEditKillFocus)

// Macro editor and recording.
NX_PENDING_NOTIFY(MacroCommand)
NX_PENDING_NOTIFY(MacroMouseMoveStep)
NX_PENDING_NOTIFY(MacroNameList)
NX_PENDING_NOTIFY(MacroActionList)
NX_PENDING_NOTIFY(MacroDelaySave)
void MacroMenuCommand(CMainWnd&, const QString&) {}
void InstallInputHook(CMainWnd&) {}
void RemoveInputHook(CMainWnd&) {}
NX_PENDING_MESSAGE(MacroHookKbMacro)
NX_PENDING_MESSAGE(MacroHookKbMacroSingle)
NX_PENDING_MESSAGE(MacroHookKbMacroPrevious)
NX_PENDING_MESSAGE(MacroHookKbMacroLater)
NX_PENDING_MESSAGE(MacroHookMsMacro)
NX_PENDING_MESSAGE(MacroHookMsMacroSingle)
NX_PENDING_MESSAGE(MacroHookMsMacroPrevious)
NX_PENDING_MESSAGE(MacroHookMsMacroLater)

// Recoil pattern panel.
NX_PENDING_NOTIFY(RecoilCommand)
NX_PENDING_NOTIFY(RecoilSelectionChanged)
NX_PENDING_NOTIFY(RecoilEditKillFocus)

// Headset sound panels.
NX_PENDING_NOTIFY(HeadsetEqPresetCommand)
NX_PENDING_NOTIFY(HeadsetSelectionChanged)
NX_PENDING_NOTIFY(HeadsetValueChanged)
NX_PENDING_NOTIFY(HeadsetEqPresetList)

// Audio-reactive lighting: the lighting panel's audio controls (the audio
// side itself is app/AudioLighting.cpp).
NX_PENDING_NOTIFY(AudioColorPicked)
NX_PENDING_NOTIFY(AudioColorPreset)
NX_PENDING_NOTIFY(AudioBkColorClose)
NX_PENDING_NOTIFY(AudioSelectionChanged)
NX_PENDING_NOTIFY(AudioModeList)
NX_PENDING_NOTIFY(AudioEditKillFocus)

QWidget* CreatePendingControl(const QString& className) {
    auto* control = new QWidget;
    control->setProperty("controlclass", className);
    return control;
}

}  // namespace nx::pending
