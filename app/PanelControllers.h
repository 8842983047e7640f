// The controllers of a device page's panels, made with the page. Each hears
// its panel's signals and reaches the device through the device's session
// (the one of the entry that reaches it now).
#pragma once

namespace nx {
class CMainWnd;
}
namespace nx::devices {
class CNadrelUSBDevice;
class DeviceSession;
}  // namespace nx::devices
namespace nx::pages {
class CDevicePageUI;
}

namespace nx {

void AttachPanelControllers(CMainWnd& window, pages::CDevicePageUI& page);

// The session that reaches device now: the one of its shown entry, else of
// any of its entries; null when it has none.
devices::DeviceSession* SessionOf(CMainWnd& window, const devices::CNadrelUSBDevice* device);

// Writes every profile file a controller still owes (a drag's last change),
// before a profile changes or the devices go.
void FlushPanelSaves(CMainWnd& window);

}  // namespace nx
