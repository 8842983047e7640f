// Lighting synchronisation across the devices ("deng_same_mode") and the
// game events of other programs ("Game_Start", "Game_End", "Game_Kill",
// "Game_Death"): a five-second light mode on the current device, restored by
// timer 1066. UI thread.
#pragma once

#include "ui/UiTypes.h"
#include "app/WorkerSlots.h"

namespace nx {
class CMainWnd;
namespace devices {
class CNadrelUSBDevice;
}
}  // namespace nx

namespace nx::sync {

// The main window's timer that ends a game event's light mode.
inline constexpr unsigned kGameEventTimer = 1066;
inline constexpr int kGameEventMs = 5000;

// The current device's effect for every connected device, keyboards first.
void ApplyLightingToAllDevices(CMainWnd& window, ui::TNotifyUI& msg, int index);
// A game event: wParam 0 (remember the mode shown and switch), 1 or 2
// (switch), lParam the light mode.
void GameEventOverride(CMainWnd& window, ui::WPARAM wParam, ui::LPARAM lParam);
// Timer 1066: the remembered mode again.
void EndGameEventOverride(CMainWnd& window);
// Slot 8. Sleeps on its stop event: the synchronised devices' own streaming
// threads compute the shared effect with their frames.
void LightingSyncThread(const ThreadParam& param);

// Stores the light settings words in the device, saves its profile, applies
// them and queues their write to the device (for the kinds that keep them).
void StoreAndWriteLight(CMainWnd& window, devices::CNadrelUSBDevice& device);
// Device writes that game events asked for and that have not gone out yet.
int PendingLightWrites(CMainWnd& window);

}  // namespace nx::sync
