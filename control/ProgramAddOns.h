// What the program adds to its window: the devices on the session bus
// (DeviceControl behind DeviceBus), for as long as the window lives.
#pragma once

#include <memory>

class QDBusConnection;

namespace nx {
class CMainWnd;
}

namespace nx::control {

std::shared_ptr<void> DevicesOnTheBus(CMainWnd& window, QDBusConnection& session);

}  // namespace nx::control
