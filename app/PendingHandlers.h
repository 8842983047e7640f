// The handlers the main window's route tables (MainWndRoutes.cpp) call by
// name, declared in one place: each forwards to the part of the program that
// does the work (device pages, key and macro panels, lighting, profiles,
// discovery), or does the least the window needs where a route has nothing
// behind it on this platform.
#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>

#include "app/WorkerSlots.h"
#include "ui/UiTypes.h"

namespace nx {
class CMainWnd;
namespace ui {
class WindowImplBase;
}
}  // namespace nx

namespace nx::pending {

using ui::LPARAM;
using ui::TNotifyUI;
using ui::WPARAM;

// Notification handlers: (window, notification, index of a numbered name).
#define NX_PENDING_NOTIFY(name) void name(CMainWnd& window, TNotifyUI& msg, int index)
// Message handlers: (window, wParam, lParam).
#define NX_PENDING_MESSAGE(name) void name(CMainWnd& window, WPARAM wParam, LPARAM lParam)

// Device list and discovery.
NX_PENDING_NOTIFY(DeviceSelectPrevious);
NX_PENDING_NOTIFY(DeviceSelectNext);
NX_PENDING_NOTIFY(DeviceSelectionChanged);
NX_PENDING_MESSAGE(DeviceArrived);
NX_PENDING_MESSAGE(DeviceRemoved);
NX_PENDING_MESSAGE(DeviceEntryState);
void CreateInitialDeviceEntries(CMainWnd& window);
// Connected (visible) device list entries.
int CountConnectedEntries(CMainWnd& window);
// The device scan worker (slot 0). Until discovery exists it reports its
// "first pass" at once, so that the hidden window comes up, and then waits
// for its stop event.
void DeviceScanThread(const ThreadParam& param);

// What every mouse, mouse pad and keyboard object is given.
void GiveLightControl(CMainWnd& window, int flag);
void GiveWindowInUse(CMainWnd& window, int inUse);
// Mice and keyboards only.
void SetPowerQuerySuspended(CMainWnd& window, int suspended);
void RefreshDeviceTexts(CMainWnd& window);

// Device pages.

// Language and skins.
void ApplySavedLanguage(CMainWnd& window);
NX_PENDING_MESSAGE(LanguageApplied);
void SubscribeSkinObserver(CMainWnd& window);
NX_PENDING_NOTIFY(OpenSkinChooser);

// About window and settings window.
ui::WindowImplBase* CreateAboutWindow(CMainWnd& window);
ui::WindowImplBase* CreateSettingsWindow(CMainWnd& window);


// Audio-reactive lighting.
void LoadAudioStyles(CMainWnd& window);
void ConnectAudioCapture(CMainWnd& window);
void StopAudioCapture(CMainWnd& window);
// The blocks of WM_COPYDATA kinds 1 and 2, already copied into the window's
// buffers (length at most the buffer's size).
void AudioSpectrumStep(CMainWnd& window, const uint8_t* data, size_t length);
void AudioLevels(CMainWnd& window, const uint8_t* data, size_t length);

#undef NX_PENDING_NOTIFY
#undef NX_PENDING_MESSAGE

}  // namespace nx::pending
