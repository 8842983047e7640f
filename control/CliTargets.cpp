/*
 * Provides two targets a script command can run against: BusTarget reaches the running program
 * over D-Bus, and LocalTarget drives a control::DeviceControl inside this process. Both give
 * Devices as property maps, Call as a Reply, and Watch, which hands each change to a watcher as an
 * id with its full property map, an empty map meaning the device is gone. Bus answers pass through
 * Plain so callers see ordinary maps, lists and strings instead of D-Bus wrappers. Each Watch
 * blocks in the application's event loop and returns the code that loop exits with.
 */
#include "control/CliTargets.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>

namespace nx::cli {

using control::Failure;

namespace {

// A method call may wait for a device that does not answer: the link's own
// time-outs end it long before this.
constexpr int kCallTimeoutMs = 30000;

// An error reply becomes a failure kind taken from the error name. A normal reply yields only its
// first argument, made plain; with no arguments the value stays default.
Reply FromBus(const QDBusMessage& answer) {
    Reply r;
    if (answer.type() == QDBusMessage::ErrorMessage) {
        r.failure = control::FailureOfErrorName(answer.errorName().toStdString());
        r.message = answer.errorMessage();
        // NoReply comes from the bus itself when the call times out, so its text is replaced with
        // one that names the running program.
        if (answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            r.message = QStringLiteral("the running program did not answer");
        return r;
    }
    if (!answer.arguments().isEmpty()) r.value = Plain(answer.arguments().first());
    return r;
}

}  // namespace

// Unwraps bus values recursively. A QDBusVariant is opened and its content unwrapped, and every
// value of an ordinary map is unwrapped. A QDBusArgument is read by its signature: "ai" gives a
// list of ints, "as" a string list and "a{sv}" a map. For that map each value is still a
// QDBusVariant, so the result goes through Plain again. Any other signature is returned still
// wrapped.
QVariant Plain(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) return Plain(value.value<QDBusVariant>().variant());
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) {
        if (value.metaType().id() == QMetaType::QVariantMap) {
            QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) it.value() = Plain(it.value());
            return map;
        }
        return value;
    }
    const QDBusArgument arg = value.value<QDBusArgument>();
    const QString signature = arg.currentSignature();
    if (signature == QLatin1String("ai")) {
        QList<int> list;
        arg >> list;
        return QVariant::fromValue(list);
    }
    if (signature == QLatin1String("as")) {
        QStringList list;
        arg >> list;
        return list;
    }
    if (signature == QLatin1String("a{sv}")) {
        QVariantMap map;
        arg >> map;
        return Plain(map);
    }
    return value;
}

BusTarget::BusTarget(QDBusConnection connection, QString service)
    : connection_(std::move(connection)), service_(std::move(service)) {
    // Registers the bus types so that GetManagedObjects replies and InterfacesAdded arguments can
    // be demarshalled into ManagedObjects and InterfaceProperties.
    control::RegisterBusTypes();
}

std::vector<QVariantMap> BusTarget::Devices() {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, QString::fromLatin1(control::kDevicesPath),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    const QDBusReply<control::ManagedObjects> reply = connection_.call(call, QDBus::Block, kCallTimeoutMs);
    std::vector<QVariantMap> devices;
    // With no program answering, or any error, the result is an empty list rather than a failure.
    if (!reply.isValid()) return devices;
    for (const auto& interfaces : reply.value()) {
        const QVariantMap props = interfaces.value(QString::fromLatin1(control::kDeviceInterface));
        // Objects that lack the device interface are skipped.
        if (!props.isEmpty()) devices.push_back(Plain(props).toMap());
    }
    // The program's list order: mouse pads, mice, keyboards, headsets by row;
    // the bus gives them by path, so put them in a fixed order of kinds.
    static const QStringList order = {"mouse", "keyboard", "pad", "headset"};
    // A Kind missing from the list gets index -1 and so sorts before every listed kind. Because
    // the sort is stable, devices of the same kind keep the bus's path order.
    std::stable_sort(devices.begin(), devices.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return order.indexOf(a.value("Kind").toString()) < order.indexOf(b.value("Kind").toString());
    });
    return devices;
}

Reply BusTarget::Call(const QString& id, const QString& method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, control::DeviceBus::PathOf(id),
                                                       QString::fromLatin1(control::kDeviceInterface), method);
    call.setArguments(args);
    return FromBus(connection_.call(call, QDBus::Block, kCallTimeoutMs));
}

Reply BusTarget::Quit() {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, QString::fromLatin1(control::kDevicesPath),
                                                       QString::fromLatin1(control::kProgramInterface),
                                                       QStringLiteral("Quit"));
    return FromBus(connection_.call(call, QDBus::Block, kCallTimeoutMs));
}

int BusTarget::Watch(Watcher watcher) {
    watcher_ = std::move(watcher);
    // Seeds the cache so that a later PropertiesChanged, which carries only the changed keys, can
    // be merged into a complete map.
    for (const QVariantMap& d : Devices()) known_[d.value("Id").toString()] = d;
    // An empty path matches property changes from every object of the service. The handler filters
    // them by interface.
    connection_.connect(service_, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("PropertiesChanged"), this,
                        SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    connection_.connect(service_, QString::fromLatin1(control::kDevicesPath),
                        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("InterfacesAdded"), this,
                        SLOT(OnInterfacesAdded(QDBusObjectPath, nx::control::InterfaceProperties)));
    connection_.connect(service_, QString::fromLatin1(control::kDevicesPath),
                        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("InterfacesRemoved"), this,
                        SLOT(OnInterfacesRemoved(QDBusObjectPath, QStringList)));
    // The program going away ends the watch.
    QDBusServiceWatcher gone(service_, connection_, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&gone, &QDBusServiceWatcher::serviceUnregistered, [] {
        std::fputs("nx-rb31: the running program ended\n", stderr);
        QCoreApplication::exit(control::kExitOther);
    });
    return QCoreApplication::exec();
}

void BusTarget::OnPropertiesChanged(const QString& iface, const QVariantMap& changed, const QStringList&,
                                    const QDBusMessage& message) {
    if (iface != QLatin1String(control::kDeviceInterface)) return;
    // The device id is the last segment of the object path. For example, a path ending in "/abc"
    // gives "abc".
    const QString id = message.path().section(QLatin1Char('/'), -1);
    // operator[] creates an empty entry for an id not seen yet, so such a device reports only its
    // changed keys.
    QVariantMap& props = known_[id];
    const QVariantMap plain = Plain(changed).toMap();
    for (auto it = plain.cbegin(); it != plain.cend(); ++it) props[it.key()] = it.value();
    if (watcher_) watcher_(id, props);
}

void BusTarget::OnInterfacesAdded(const QDBusObjectPath& path, const control::InterfaceProperties& interfaces) {
    const QVariantMap props = Plain(interfaces.value(QString::fromLatin1(control::kDeviceInterface))).toMap();
    if (props.isEmpty()) return;
    const QString id = path.path().section(QLatin1Char('/'), -1);
    known_[id] = props;
    if (watcher_) watcher_(id, props);
}

void BusTarget::OnInterfacesRemoved(const QDBusObjectPath& path, const QStringList&) {
    const QString id = path.path().section(QLatin1Char('/'), -1);
    known_.erase(id);
    // An empty map tells the watcher the device was removed, the same signal LocalTarget uses.
    if (watcher_) watcher_(id, {});
}

std::vector<QVariantMap> LocalTarget::Devices() {
    std::vector<QVariantMap> devices;
    for (const QString& id : control_.Ids()) devices.push_back(control_.Properties(id));
    return devices;
}

Reply LocalTarget::Call(const QString& id, const QString& method, const QVariantList& args) {
    Reply answer;
    bool done = false;
    QEventLoop loop;
    // The callback may run before Call returns. In that case done is already set and the loop is
    // not entered, since nothing would be left to quit it.
    control_.Call(id, method, args, [&](const Reply& r) {
        answer = r;
        done = true;
        loop.quit();
    });
    if (!done) loop.exec();
    return answer;
}

int LocalTarget::Watch(Watcher watcher) {
    // Using control_ as the context ties these connections to its lifetime. Each event re-reads
    // the full properties instead of using the signal's map.
    QObject::connect(&control_, &control::DeviceControl::DeviceAdded, &control_,
                     [this, watcher](const QString& id) { watcher(id, control_.Properties(id)); });
    QObject::connect(&control_, &control::DeviceControl::DeviceRemoved, &control_,
                     [watcher](const QString& id) { watcher(id, {}); });
    QObject::connect(&control_, &control::DeviceControl::PropertiesChanged, &control_,
                     [this, watcher](const QString& id, const QVariantMap&) { watcher(id, control_.Properties(id)); });
    return QCoreApplication::exec();
}

}  // namespace nx::cli
