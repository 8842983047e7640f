// The device pages of the main window: one device object and page per device
// entry row, built on first use from the row's page layout and kept by the
// window for the rest of the program.
#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>

namespace nx {
class CMainWnd;
namespace devices {
class CNadrelUSBDevice;
}

// The device object and page of a device entry row (see kDeviceModels in
// kinds/DeviceKinds.h), built
// from the row's page layout the first time it is asked for, inserted in the
// main window's device page switch, and owned by the window from then on.
struct DeviceObject {
    devices::CNadrelUSBDevice* device = nullptr;
    QWidget* page = nullptr;
};
DeviceObject GetDeviceObject(CMainWnd& window, size_t entryRow);
// Brings the page of a row to the front of the device page switch.
void ShowDevicePage(CMainWnd& window, size_t entryRow);

// Every device page's texts in the current language (after a change of
// language).
void RefreshDevicePageTexts(CMainWnd& window);
// Tells every device page's lighting panel whether the same-mode button may
// be offered (more than one device entry shown); a page built later asks the
// device list itself.
void SetSameModeAvailableOnPages(CMainWnd& window, bool available);
// The page of a device object, or null.
QWidget* FindDevicePage(CMainWnd& window, const devices::CNadrelUSBDevice* device);

// The page widget of a device class named in a page layout
// ("CNadrelMouseDevice", "CNadrelUSBDevice", ...); null for other names.
QWidget* CreateDeviceObject(const QString& className);

}  // namespace nx
