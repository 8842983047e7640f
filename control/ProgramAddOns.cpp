/*
 * Creates a DeviceControl for the window and a DeviceBus over it, registers the bus on the given
 * session connection, and returns both as one opaque shared_ptr. Whoever holds that pointer keeps
 * the devices on the bus; a failed registration is only reported on stderr.
 */
#include "control/ProgramAddOns.h"

#include <QDBusConnection>
#include <QPointer>
#include <cstdio>

#include "app/MainWnd.h"
#include "control/DeviceBus.h"
#include "control/DeviceControl.h"

namespace nx::control {

namespace {

// The bus object goes first: it answers from the control.
struct DevicesAdded {
    std::unique_ptr<DeviceControl> control;
    std::unique_ptr<DeviceBus> bus;
    // Resets the bus explicitly so it is gone before the control it answers from.
    ~DevicesAdded() { bus.reset(); }
};

}  // namespace

std::shared_ptr<void> DevicesOnTheBus(CMainWnd& window, QDBusConnection& session) {
    auto added = std::make_shared<DevicesAdded>();
    added->control = std::make_unique<DeviceControl>(window);
    // The quit callback holds a QPointer, so it does nothing once the window has been destroyed.
    QPointer<CMainWnd> target(&window);
    added->bus = std::make_unique<DeviceBus>(*added->control, [target] {
        if (target) target->Quit();
    });
    if (!added->bus->Register(session)) std::fprintf(stderr, "nx-rb31: the devices are not on the session bus\n");
    return added;
}

}  // namespace nx::control
