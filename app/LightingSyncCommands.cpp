#include "app/LightingSyncCommands.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <map>

#include "app/DeviceList.h"
#include "app/DeviceWrites.h"
#include "app/MainWnd.h"
#include "devices/LightingSync.h"
#include "link/DeviceLink.h"
#include "platform/Diagnostics.h"

namespace nx::sync {

namespace {

constexpr const char* kTraceSyncExit = "同步灯光线程设定退出";

// What a window remembers of the game event under way.
struct GameEventState {
    // The device whose mode the event changed, until the timer restores it.
    devices::CNadrelUSBDevice* overridden = nullptr;
    // The device write that events asked for, sent once the events queued
    // with it are handled: a burst of events writes once.
    devices::CNadrelUSBDevice* pendingWrite = nullptr;
    bool writeQueued = false;
};

std::map<const CMainWnd*, GameEventState>& States() {
    static std::map<const CMainWnd*, GameEventState> states;
    return states;
}

GameEventState& StateOf(CMainWnd& window) {
    auto& states = States();
    auto it = states.find(&window);
    if (it != states.end()) return it->second;
    QObject::connect(&window, &QObject::destroyed, [key = &window] { States().erase(key); });
    return states[&window];
}

LightSetting LightOf(const devices::CNadrelUSBDevice& device) {
    const std::array<uint32_t, 4> words = device.GetLightInfoWords();
    uint8_t bytes[sizeof(LightSetting)] = {};
    for (size_t w = 0; w < 3; ++w)
        for (size_t b = 0; b < 4; ++b) bytes[4 * w + b] = uint8_t(words[w] >> (8 * b));
    bytes[12] = uint8_t(words[3]);
    bytes[13] = uint8_t(words[3] >> 8);
    LightSetting light;
    std::memcpy(&light, bytes, sizeof light);
    return light;
}

void SetLight(devices::CNadrelUSBDevice& device, const LightSetting& light) {
    uint8_t bytes[sizeof(LightSetting)];
    std::memcpy(bytes, &light, sizeof bytes);
    uint32_t words[4] = {};
    for (size_t w = 0; w < 3; ++w)
        for (size_t b = 0; b < 4; ++b) words[w] |= uint32_t(bytes[4 * w + b]) << (8 * b);
    words[3] = uint32_t(bytes[12]) | uint32_t(bytes[13]) << 8;
    device.SetLightInfo(words[0], words[1], words[2], words[3]);
}

// The device's settings record with the new light settings, for the kinds
// that keep them, queued on the device's writer. A failure goes to the trace
// only: nobody asked for it on this page.
void WriteLight(CMainWnd& window, devices::CNadrelUSBDevice& device) {
    if (!device.Has(Capability::kSettingsBlock)) return;
    writes::QueueSettings(window, device, writes::Failure::kTraceOnly);
}

// The light settings in the model, the profile and the panels now; the
// device write once the events queued meanwhile are handled.
void StoreLight(CMainWnd& window, devices::CNadrelUSBDevice& device, const LightSetting& light) {
    SetLight(device, light);
    device.SaveProfile();
    static_cast<void>(device.ApplyLightSettings());
    device.RefreshPanels();
    GameEventState& state = StateOf(window);
    if (state.pendingWrite && state.pendingWrite != &device) WriteLight(window, *state.pendingWrite);
    state.pendingWrite = &device;
    if (state.writeQueued) return;
    state.writeQueued = true;
    QTimer::singleShot(0, &window, [&window] {
        GameEventState& s = StateOf(window);
        s.writeQueued = false;
        devices::CNadrelUSBDevice* target = s.pendingWrite;
        s.pendingWrite = nullptr;
        if (target) WriteLight(window, *target);
    });
}

// The mode a game event remembers. The keyboard's mode 0 is its hidden custom
// effect and its modes past 20 need the music program or a custom table: it
// comes back to its wave (1). The other kinds' mode 0 is a mode of their list
// (the wave) and comes back as it was.
uint8_t ModeToRestore(const devices::CNadrelUSBDevice& device, uint8_t active) {
    if (device.GetKind() == kKindKeyboard) return (active > 20 || active == 0) ? 1 : active;
    return active;
}

constexpr uint16_t kSyncOrder[] = {kKindKeyboard, kKindMouse, kKindMousePad, kKindHeadset};

}  // namespace

void StoreAndWriteLight(CMainWnd& window, devices::CNadrelUSBDevice& device) {
    device.SaveProfile();
    static_cast<void>(device.ApplyLightSettings());
    WriteLight(window, device);
}

int PendingLightWrites(CMainWnd& window) { return StateOf(window).pendingWrite ? 1 : 0; }

void ApplyLightingToAllDevices(CMainWnd& window, ui::TNotifyUI&, int) {
    devices::CNadrelUSBDevice* current = CurrentDevice(window);
    if (!current) return;
    const LightSetting light = LightOf(*current);
    const std::optional<uint8_t> effect = devices::SyncEffectOfMode(uint16_t(current->GetKind()), light.effect);
    if (!effect) return;  // a mode with no counterpart: nothing changes
    devices::SyncSettings settings;
    settings.effect = *effect;
    settings.brightness = light.brightness;
    settings.speed = light.speed;
    settings.direction = light.direction;
    settings.colourful = light.multiColor;
    settings.colour = {light.red, light.green, light.blue};
    devices::LightingSync::Shared().SetSettings(settings);

    for (uint16_t kind : kSyncOrder) {
        for (const DeviceEntry& d : DeviceList::Of(window).Entries()) {
            if (d.kind != kind || !d.device || !d.link || !d.link->CommandLinkOpen()) continue;
            const std::optional<uint8_t> mode = devices::ModeOfSyncEffect(kind, *effect);
            if (!mode) continue;
            d.device->SetSynchronised(true);
            LightSetting own = light;
            own.effect = *mode;
            SetLight(*d.device, own);
            StoreAndWriteLight(window, *d.device);
            // The lighting panel shows the mode of the device's own kind.
            d.device->RefreshPanels();
        }
    }
}

void GameEventOverride(CMainWnd& window, ui::WPARAM wParam, ui::LPARAM lParam) {
    GameEventState& state = StateOf(window);
    devices::CNadrelUSBDevice* device = CurrentDevice(window);
    // Light modes are bytes; another lParam names no mode.
    if (device && wParam <= 2 && lParam >= 0 && lParam <= 0xFF) {
        // Another device selected since the last event gets its mode back first.
        if (state.overridden && state.overridden != device) EndGameEventOverride(window);
        device->SetSynchronised(false);
        LightSetting light = LightOf(*device);
        const LightSetting before = light;
        // The mode to come back to is the one before the events: while an
        // event's mode shows, a further start keeps it.
        if (wParam == 0 && state.overridden != device) light.oldMode = ModeToRestore(*device, light.effect);
        light.effect = uint8_t(lParam);
        if (std::memcmp(&light, &before, sizeof light) != 0) StoreLight(window, *device, light);
        state.overridden = device;
    }
    window.SetTimer(kGameEventTimer, kGameEventMs);
}

void EndGameEventOverride(CMainWnd& window) {
    GameEventState& state = StateOf(window);
    devices::CNadrelUSBDevice* device = state.overridden;
    state.overridden = nullptr;
    if (!device) return;
    device->SetSynchronised(false);
    LightSetting light = LightOf(*device);
    light.effect = light.oldMode;
    StoreLight(window, *device, light);
}

void LightingSyncThread(const ThreadParam& param) {
    while (!param.stop->Wait(std::chrono::hours(1))) {
    }
    DebugLine(kTraceSyncExit);
}

}  // namespace nx::sync
