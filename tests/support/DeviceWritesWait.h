// Tests that look at a simulated device's memory after a UI action wait for
// the device's writer first: the UI thread only queues the write.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include "app/DeviceList.h"
#include "app/MainWnd.h"
#include "devices/NadrelUSBDevice.h"

namespace nx::test {

// Processes events until the device's writer has sent every queued write
// and its results reached the UI thread; false on time-out.
inline bool WaitForDeviceWrites(devices::CNadrelUSBDevice* device, int ms = 20000) {
    if (!device) return true;
    QElapsedTimer t;
    t.start();
    // Events first: a handler still queued may add a write. Idle counts
    // only when the events handled after it added none.
    QApplication::processEvents(QEventLoop::AllEvents);
    while (t.elapsed() < ms) {
        if (device->Jobs().Idle()) {
            QApplication::processEvents(QEventLoop::AllEvents);
            if (device->Jobs().Idle()) return true;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return false;
}

// The same for every device of the window.
inline bool WaitForDeviceWrites(CMainWnd& window, int ms = 20000) {
    bool ok = true;
    for (const DeviceEntry& d : DeviceList::Of(window).Entries()) ok = WaitForDeviceWrites(d.device, ms) && ok;
    return ok;
}

}  // namespace nx::test
