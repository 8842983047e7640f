// Device discovery: the scan thread that lists the HID interfaces whenever
// the HID back end reports a change (every 100 ms when it has no change
// notifier) and reports arrivals and removals to the main window, and the UI
// thread's side that attaches and detaches the interfaces to their devices,
// switching a wireless mouse or keyboard between its cable and its receiver.
#pragma once

#include <cstddef>

#include "app/WorkerSlots.h"
#include "ui/UiTypes.h"

namespace nx {

class CMainWnd;

inline constexpr int kScanPeriodMs = 100;

// The scan worker (slot 0). Writes a slot's connected flag and path, then
// hands the arrival or removal to the UI thread and waits until it has been
// handled; a stop of the workers ends the wait. The window is shown once the
// first pass is done.
void DeviceScanThread(const ThreadParam& param);

// UM_DEVICE_ARRIVED and UM_DEVICE_REMOVED (wParam: slot index).
void OnDeviceArrived(CMainWnd& window, size_t slot);
void OnDeviceRemoved(CMainWnd& window, size_t slot);

void AttachInterface(CMainWnd& window, size_t slot);
void DetachInterface(CMainWnd& window, size_t slot);

}  // namespace nx
