// The device simulator on the session bus: while the program runs with
// --simulate, scripts plug and unplug the simulated products, switch their
// wireless link, press their buttons, set their batteries and make their
// next commands fail, as a user or a faulty device would.
//
//   object path  /org/nxrb31/Simulator
//   interface    org.nxrb31.Simulator
//
// The object is registered on the program's own connection, so it is reached
// at the bus name of the main window (org.nxrb31.Window.NX_2dRB31). Bad
// arguments are answered with org.freedesktop.DBus.Error.InvalidArgs and a
// message that says what was wrong. Every call only hands its request to the
// simulator, which queues it for its product threads: nothing waits on a
// device. docs/dbus.md describes the methods for script writers.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "sim/DeviceSimulator.h"

namespace nx {

inline constexpr char kSimulatorInterface[] = "org.nxrb31.Simulator";
inline constexpr char kSimulatorObjectPath[] = "/org/nxrb31/Simulator";

class SimulatorBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.nxrb31.Simulator")
public:
    // Longest delay a late reply may be given, in milliseconds.
    static constexpr uint kMaxLateReplyMs = 60000;

    explicit SimulatorBus(std::shared_ptr<sim::DeviceSimulator> simulator,
                          QObject* parent = nullptr);
    ~SimulatorBus() override;

    // Exports the object on a connection; false when the path is taken or
    // there is no bus.
    bool Register(const QDBusConnection& connection);
    void Unregister();

public slots:
    Q_SCRIPTABLE void SetPlugged(const QString& product, const QString& link, bool plugged);
    Q_SCRIPTABLE void SetWirelessOn(const QString& product, bool on);
    Q_SCRIPTABLE void PressButton(const QString& product);
    Q_SCRIPTABLE void SwitchProfile(const QString& product, uchar profile);
    Q_SCRIPTABLE void SwitchDpiStage(const QString& product, uchar stage);
    Q_SCRIPTABLE void RequestResync(const QString& product);
    Q_SCRIPTABLE void SetBattery(const QString& product, uchar percent, const QString& charge);
    // The phone lying on the pad (0 none, 1 iPhone, 2 Samsung, 3 other); the
    // pad then asks to be read (0x0401).
    Q_SCRIPTABLE void SetPhone(const QString& product, uchar phone);
    Q_SCRIPTABLE void InjectFault(const QString& product, const QString& link, const QString& kind,
                                  uint count, uchar code, uint delayMs);
    Q_SCRIPTABLE void ClearFaults(const QString& product, const QString& link);

    // The simulated products, by name.
    Q_SCRIPTABLE QStringList Products();
    // One product's state.
    Q_SCRIPTABLE void State(const QString& product, bool& cablePlugged, bool& receiverPlugged,
                            bool& wirelessOn, uchar& battery, QString& charge, uchar& profile);

private:
    // Answers the caller with an error; always false.
    bool Refuse(const QString& message);
    std::optional<sim::SimDevice> ProductOf(const QString& name);
    std::optional<sim::SimLink> LinkOf(sim::SimDevice device, const QString& name);

    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::optional<QDBusConnection> connection_;  // while registered
};

}  // namespace nx
