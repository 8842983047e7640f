// Where a command of the command line goes: the running program over the
// bus (BusTarget), or, when none runs, the program's own device machinery
// in this process (LocalTarget over a DeviceControl). Both answer alike, so
// the commands are written once.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

#include "control/DeviceBus.h"
#include "control/DeviceControl.h"

namespace nx::cli {

using control::Reply;

class Target {
public:
    // id, its properties now (empty once it is gone).
    using Watcher = std::function<void(const QString& id, const QVariantMap& properties)>;

    virtual ~Target() = default;
    // Every device present with its properties, in list order.
    virtual std::vector<QVariantMap> Devices() = 0;
    // A method of org.nxrb31.Device1; waits for the device's answer.
    virtual Reply Call(const QString& id, const QString& method, const QVariantList& args) = 0;
    // Runs until the process is ended (or the program it watches), telling
    // watcher every change; the exit code.
    virtual int Watch(Watcher watcher) = 0;
};

class BusTarget : public QObject, public Target {
    Q_OBJECT
public:
    BusTarget(QDBusConnection connection, QString service);
    std::vector<QVariantMap> Devices() override;
    Reply Call(const QString& id, const QString& method, const QVariantList& args) override;
    int Watch(Watcher watcher) override;
    // Program1.Quit.
    Reply Quit();

private slots:
    void OnPropertiesChanged(const QString& iface, const QVariantMap& changed, const QStringList& invalidated,
                             const QDBusMessage& message);
    void OnInterfacesAdded(const QDBusObjectPath& path, const nx::control::InterfaceProperties& interfaces);
    void OnInterfacesRemoved(const QDBusObjectPath& path, const QStringList& interfaces);

private:
    QDBusConnection connection_;
    QString service_;
    Watcher watcher_;
    std::map<QString, QVariantMap> known_;
};

class LocalTarget : public Target {
public:
    explicit LocalTarget(control::DeviceControl& control) : control_(control) {}
    std::vector<QVariantMap> Devices() override;
    Reply Call(const QString& id, const QString& method, const QVariantList& args) override;
    int Watch(Watcher watcher) override;

private:
    control::DeviceControl& control_;
};

// The bus's own answers made plain: "ai" as QList<int>, "a{sv}" as a map.
QVariant Plain(const QVariant& value);

}  // namespace nx::cli
