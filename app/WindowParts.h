// What the main window and its routes (MainWndRoutes.cpp) call in the other
// parts of the program beside it: the device list and discovery, language
// and skins, the About and settings windows, and the audio-reactive
// lighting. Each forwards to the part that does the work.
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

namespace nx::parts {

using ui::LPARAM;
using ui::TNotifyUI;
using ui::WPARAM;

// Device list and discovery.
void DeviceSelectPrevious(CMainWnd& window, TNotifyUI& msg, int index);
void DeviceSelectNext(CMainWnd& window, TNotifyUI& msg, int index);
void DeviceSelectionChanged(CMainWnd& window, TNotifyUI& msg, int index);
void DeviceArrived(CMainWnd& window, WPARAM wParam, LPARAM lParam);
void DeviceRemoved(CMainWnd& window, WPARAM wParam, LPARAM lParam);
void DeviceEntryState(CMainWnd& window, WPARAM wParam, LPARAM lParam);
void CreateInitialDeviceEntries(CMainWnd& window);
// Connected (visible) device list entries.
int CountConnectedEntries(CMainWnd& window);
// The device scan worker (slot 0): app/DeviceDiscovery.cpp.
void DeviceScanThread(const ThreadParam& param);

// What every mouse, mouse pad and keyboard object is given.
void GiveLightControl(CMainWnd& window, int flag);
// Mice and keyboards only.
void SetPowerQuerySuspended(CMainWnd& window, int suspended);
void RefreshDeviceTexts(CMainWnd& window);

// Language and skins.
void ApplySavedLanguage(CMainWnd& window);
void LanguageApplied(CMainWnd& window, WPARAM wParam, LPARAM lParam);
void SubscribeSkinObserver(CMainWnd& window);
void OpenSkinChooser(CMainWnd& window, TNotifyUI& msg, int index);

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


}  // namespace nx::parts
