// The status-line texts of the device pages: a write the device did not take,
// and a DPI the mouse's scale rounded.
#pragma once

#include "devices/DeviceResult.h"

namespace nx {
class CMainWnd;
}

namespace nx::pointer {

// A write the user asked for that the device did not take, on the main
// window's status line.
void ShowWriteFailure(CMainWnd& window, devices::DeviceResult result);

// The status line says that the DPI typed was stored as another.
void SayDpiSnapped(CMainWnd& window, int typed, int stored);

}  // namespace nx::pointer
