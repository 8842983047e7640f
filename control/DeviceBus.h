// The devices on the session bus, at the program's own bus name:
//
//   /org/nxrb31/Devices         org.freedesktop.DBus.ObjectManager,
//                               org.nxrb31.Program1 (Quit)
//   /org/nxrb31/Devices/<id>    org.nxrb31.Device1, org.freedesktop.DBus.Properties
//
// One object per device present (DeviceControl), added and removed with
// InterfacesAdded / InterfacesRemoved; PropertiesChanged when its battery,
// connection or profile changes. A method's reply waits for the device's
// answer without blocking the program; a failure comes back as the D-Bus
// error of ControlErrors.h with the device's own words. docs/dbus.md has the
// whole interface for script writers.
#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "control/DeviceControl.h"

namespace nx::control {

using InterfaceProperties = QMap<QString, QVariantMap>;          // a{sa{sv}}
using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;  // a{oa{sa{sv}}}

// Registers the container types above with QtDBus (once per process).
void RegisterBusTypes();

class DeviceBus : public QDBusVirtualObject {
    Q_OBJECT
public:
    // quit: what Program1.Quit does (the window closes).
    DeviceBus(DeviceControl& control, std::function<void()> quit, QObject* parent = nullptr);
    ~DeviceBus() override;

    // Exports the objects; false when the path is taken or there is no bus.
    bool Register(const QDBusConnection& connection);
    void Unregister();

    static QString PathOf(const QString& id);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void Added(const QString& id);
    void Removed(const QString& id);
    void Changed(const QString& id, const QVariantMap& changed);
    bool Send(const QDBusMessage& message);
    // The id of a device object's path; empty for the root.
    static QString IdOf(const QString& path);

    DeviceControl& control_;
    std::function<void()> quit_;
    std::optional<QDBusConnection> connection_;  // while registered
};

}  // namespace nx::control

Q_DECLARE_METATYPE(nx::control::InterfaceProperties)
Q_DECLARE_METATYPE(nx::control::ManagedObjects)
