// The devices of the running program as other programs see them: one entry
// per device that is plugged in (by its id: "mouse", "keyboard", "pad",
// "headset"), its properties, and the requests a script makes of it. The bus
// (DeviceBus) and the command line without a running program (LocalTarget)
// both go through here, and from here through the device's session: the
// window, the bus and the command line share one path to a device.
//
// Everything runs on the UI thread. A request's answer comes later, when the
// device has answered, through the reply function.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

#include "control/ControlErrors.h"

namespace nx {
class CMainWnd;
struct DeviceEntry;
}  // namespace nx

namespace nx::control {

inline constexpr char kDeviceInterface[] = "org.nxrb31.Device1";
inline constexpr char kProgramInterface[] = "org.nxrb31.Program1";
inline constexpr char kDevicesPath[] = "/org/nxrb31/Devices";

struct Reply {
    Failure failure = Failure::kNone;
    QString message;
    QVariant value;  // what a request returns (GetSettings, ImportProfile)
    bool Ok() const { return failure == Failure::kNone; }
};
using ReplyFn = std::function<void(const Reply&)>;

class DeviceControl : public QObject {
    Q_OBJECT
public:
    explicit DeviceControl(CMainWnd& window, QObject* parent = nullptr);
    ~DeviceControl() override;

    // The ids of the devices present, in list order.
    QStringList Ids() const;
    // The properties of org.nxrb31.Device1 (empty for an id not present).
    QVariantMap Properties(const QString& id) const;
    // A method of org.nxrb31.Device1 by name, with its arguments as the bus
    // delivers them. reply hears the answer, never inside this call.
    void Call(const QString& id, const QString& method, const QVariantList& args, ReplyFn reply);
    // The methods' names and D-Bus signatures ("SetPollingRate" -> "i").
    static const std::map<QString, QString>& Methods();

    // Looks at the device list again now (normally done after each change
    // the window makes to it).
    void Sync();

signals:
    void DeviceAdded(const QString& id);
    void DeviceRemoved(const QString& id);
    void PropertiesChanged(const QString& id, const QVariantMap& changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PowerTap;
    struct Power {
        int percent = -1;
        bool charging = false;
        bool low = false;
    };

    DeviceEntry* EntryOf(const QString& id) const;
    QVariantMap PropertiesOf(const DeviceEntry& entry) const;
    void ScheduleSync();
    void Tap(DeviceEntry& entry);
    // A request on a connected device.
    void Run(DeviceEntry& entry, const QString& method, const QVariantList& args, ReplyFn reply);
    // Hands reply to the event loop (answers never come inside Call).
    void Answer(ReplyFn reply, Reply answer);

    QPointer<CMainWnd> window_;
    std::map<QString, QVariantMap> known_;        // the properties last reported
    std::map<const void*, Power> power_;          // by device
    std::map<const void*, std::unique_ptr<PowerTap>> taps_;
    QPointer<QObject> watchedList_;
    bool syncQueued_ = false;
};

// The id of a device model row: its kind's word.
QString DeviceIdOf(uint16_t kind);

}  // namespace nx::control
