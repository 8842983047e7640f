/*
 * Publishes the DeviceControl's devices on D-Bus as one virtual object tree. The root path answers
 * ObjectManager's GetManagedObjects and Program1.Quit, and each child path answers Properties
 * Get/GetAll and the Device1 methods. The introspection XML is built from the tables here, but the
 * signatures that calls are checked against come from DeviceControl::Methods(), so the two must
 * agree. DeviceControl's DeviceAdded, DeviceRemoved and PropertiesChanged become the matching bus
 * signals, which leave only while Register has stored a connection. A method call gets a delayed
 * reply that DeviceControl's callback fills in later.
 */
#include "control/DeviceBus.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTimer>

namespace nx::control {

namespace {

// Interfaces that handleMessage dispatches on; the device and program interface names and the root
// path come from the header.
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kObjectManagerInterface[] = "org.freedesktop.DBus.ObjectManager";
constexpr char kIntrospectableInterface[] = "org.freedesktop.DBus.Introspectable";

// The D-Bus type of each property, for the introspection data.
struct PropertyType {
    const char* name;
    const char* type;
};
// Feeds only introspection; each name must match a key that PropertiesOf puts in the map, or
// introspection lists a property that Get and GetAll never return.
constexpr PropertyType kProperties[] = {
    {"Id", "s"},          {"Kind", "s"},           {"Name", "s"},     {"Link", "s"},
    {"Connected", "b"},   {"BatteryPercent", "i"}, {"Charging", "b"}, {"LowBattery", "b"},
    {"Profile", "s"},     {"Profiles", "as"},      {"Capabilities", "as"},
};

// Method arguments beyond their signature: names and what they return.
struct MethodShape {
    const char* name;
    const char* in;   // "type name" pairs, separated by commas
    const char* out;
};
// Only introspection reads this; handleMessage dispatches from DeviceControl::Methods(), so a
// method added there needs its line here too, with the same signature.
constexpr MethodShape kMethodShapes[] = {
    {"GetSettings", "", "a{sv} settings"},
    {"SelectProfile", "s name", ""},
    {"ImportProfile", "s file", "s name"},
    {"ExportProfile", "s file", ""},
    {"SetDpiStages", "ai dpis", ""},
    {"SelectDpiStage", "i stage", ""},
    {"SetPollingRate", "i hz", ""},
    {"SetLighting", "a{sv} fields", ""},
    {"SetEqualiserPreset", "i preset", ""},
    {"SetMicrophoneOn", "b on", ""},
    {"SetMicrophoneLevel", "i level", ""},
    {"AssignKey", "u key,u code", ""},
};

// "type name" pairs, separated by commas.
QString ArgXml(const char* shape, const char* direction) {
    // Example: "u key,u code" with "in" gives two lines, one of type "u" named "key" and one of
    // type "u" named "code". An empty shape gives no lines, because empty parts are skipped.
    QString xml;
    for (const QString& arg : QString::fromLatin1(shape).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = arg.trimmed().split(QLatin1Char(' '));
        xml += QStringLiteral("      <arg type=\"%1\" name=\"%2\" direction=\"%3\"/>\n")
                   .arg(parts.value(0).toHtmlEscaped(), parts.value(1), QLatin1String(direction));
    }
    return xml;
}

// Every property is declared read-only, which matches handleMessage answering Properties.Set with
// PropertyReadOnly.
QString DeviceInterfaceXml() {
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(QLatin1String(kDeviceInterface));
    for (const PropertyType& p : kProperties)
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"read\"/>\n")
                   .arg(QLatin1String(p.name), QLatin1String(p.type));
    for (const MethodShape& m : kMethodShapes)
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(QLatin1String(m.name)) + ArgXml(m.in, "in") +
               ArgXml(m.out, "out") + QStringLiteral("    </method>\n");
    return xml + QStringLiteral("  </interface>\n");
}

// Written out by hand because the root is answered by handleMessage's own branches, not from the
// tables.
QString RootInterfacesXml() {
    return QStringLiteral(
        "  <interface name=\"org.freedesktop.DBus.ObjectManager\">\n"
        "    <method name=\"GetManagedObjects\"><arg type=\"a{oa{sa{sv}}}\" name=\"objects\" direction=\"out\"/></method>\n"
        "    <signal name=\"InterfacesAdded\"><arg type=\"o\" name=\"object\"/><arg type=\"a{sa{sv}}\" name=\"interfaces\"/></signal>\n"
        "    <signal name=\"InterfacesRemoved\"><arg type=\"o\" name=\"object\"/><arg type=\"as\" name=\"interfaces\"/></signal>\n"
        "  </interface>\n"
        "  <interface name=\"org.nxrb31.Program1\">\n"
        "    <method name=\"Quit\"/>\n"
        "  </interface>\n");
}

// Property values as they go on the bus: integer lists as "ai".
QVariantMap ForBus(QVariantMap map) {
    // Each QList<int> value is stored again as a QVariant of QList<int>, the type RegisterBusTypes
    // made known to QtDBus so that it goes out as "ai"; other values pass unchanged.
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it.value().metaType() == QMetaType::fromType<QList<int>>())
            it.value() = QVariant::fromValue(it.value().value<QList<int>>());
    return map;
}

}  // namespace

void RegisterBusTypes() {
    // A function-local static is initialised exactly once, even with several threads, so later
    // calls do nothing.
    static const bool done = [] {
        qDBusRegisterMetaType<QList<int>>();
        qDBusRegisterMetaType<InterfaceProperties>();
        qDBusRegisterMetaType<ManagedObjects>();
        return true;
    }();
    static_cast<void>(done);
}

// Runs RegisterBusTypes before anything can be marshalled. The signal connections are live from
// here on, but until Register succeeds Send drops what they produce.
DeviceBus::DeviceBus(DeviceControl& control, std::function<void()> quit, QObject* parent)
    : QDBusVirtualObject(parent), control_(control), quit_(std::move(quit)) {
    RegisterBusTypes();
    connect(&control_, &DeviceControl::DeviceAdded, this, &DeviceBus::Added);
    connect(&control_, &DeviceControl::DeviceRemoved, this, &DeviceBus::Removed);
    connect(&control_, &DeviceControl::PropertiesChanged, this, &DeviceBus::Changed);
}

// Unregisters so the connection no longer dispatches to a destroyed object.
DeviceBus::~DeviceBus() { Unregister(); }

bool DeviceBus::Register(const QDBusConnection& connection) {
    // Refuses a second registration while one is held, and refuses a connection that is not
    // connected.
    if (connection_ || !connection.isConnected()) return false;
    QDBusConnection c = connection;
    // SubPath routes every path below the root to this object, so device paths need no
    // registration of their own as devices come and go.
    if (!c.registerVirtualObject(QString::fromLatin1(kDevicesPath), this, QDBusConnection::SubPath)) return false;
    connection_ = c;
    return true;
}

void DeviceBus::Unregister() {
    if (!connection_) return;
    // UnregisterTree removes the root and all sub-paths in one call.
    connection_->unregisterObject(QString::fromLatin1(kDevicesPath), QDBusConnection::UnregisterTree);
    connection_.reset();
}

// Example: id "mouse" gives the root path followed by "/mouse".
QString DeviceBus::PathOf(const QString& id) { return QString::fromLatin1(kDevicesPath) + QLatin1Char('/') + id; }

// The root itself gives an empty id because it lacks the trailing slash; a path outside the tree
// is also empty, and handleMessage tells the two apart by comparing with the root.
QString DeviceBus::IdOf(const QString& path) {
    const QString root = QString::fromLatin1(kDevicesPath) + QLatin1Char('/');
    return path.startsWith(root) ? path.mid(root.size()) : QString();
}

QString DeviceBus::introspect(const QString& path) const {
    const QString id = IdOf(path);
    // At the root, one child node per current device lets bus browsers walk to each device.
    if (id.isEmpty()) {
        QString xml = RootInterfacesXml();
        for (const QString& device : control_.Ids()) xml += QStringLiteral("  <node name=\"%1\"/>\n").arg(device);
        return xml;
    }
    // Qt adds org.freedesktop.DBus.Properties and Introspectable itself.
    if (control_.Ids().contains(id)) return DeviceInterfaceXml();
    // An id that is not a present device gets no interfaces.
    return {};
}

// False while unregistered, so signals raised before Register, or after Unregister, are dropped.
bool DeviceBus::Send(const QDBusMessage& message) { return connection_ && connection_->send(message); }

// Returning false hands the message back to Qt, which answers with its own error; returning true
// means a reply has been sent or will be sent.
bool DeviceBus::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString iface = message.interface();
    const QString member = message.member();
    const QString id = IdOf(message.path());
    // A copy, so the delayed-reply callback below can hold its own connection by value.
    QDBusConnection c = connection;
    auto error = [&](Failure f, const QString& text) {
        c.send(message.createErrorReply(QString::fromLatin1(ErrorNameOf(f)), text));
        return true;
    };
    if (iface == QLatin1String(kIntrospectableInterface)) return false;  // Qt answers from introspect()

    if (id.isEmpty()) {
        if (message.path() != QLatin1String(kDevicesPath)) return false;
        // D-Bus lets a caller omit the interface, so an empty one is accepted as well.
        if (member == QLatin1String("GetManagedObjects") &&
            (iface.isEmpty() || iface == QLatin1String(kObjectManagerInterface))) {
            ManagedObjects objects;
            for (const QString& device : control_.Ids())
                objects[QDBusObjectPath(PathOf(device))][QString::fromLatin1(kDeviceInterface)] =
                    ForBus(control_.Properties(device));
            c.send(message.createReply(QVariant::fromValue(objects)));
            return true;
        }
        if (member == QLatin1String("Quit") && (iface.isEmpty() || iface == QLatin1String(kProgramInterface))) {
            c.send(message.createReply());
            // After the reply has left.
            if (quit_) QTimer::singleShot(0, this, [quit = quit_] { quit(); });
            return true;
        }
        return false;
    }

    // Empty properties mean EntryOf does not count the device, for example one whose session is
    // still connecting. The UnknownObject error is what the command line's FailureOfErrorName
    // reads as no device.
    const QVariantMap props = control_.Properties(id);
    if (props.isEmpty())
        return c.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                               QStringLiteral("no device '%1'").arg(id))),
               true;

    if (iface == QLatin1String(kPropertiesInterface)) {
        const QString target = message.arguments().value(0).toString();
        // Get and Set must name the device interface; GetAll also accepts an empty name, which
        // asks for all interfaces.
        if (target != QLatin1String(kDeviceInterface) && !(member == QLatin1String("GetAll") && target.isEmpty()))
            return error(Failure::kInvalid, QStringLiteral("no interface '%1' here").arg(target));
        if (member == QLatin1String("GetAll")) {
            c.send(message.createReply(ForBus(props)));
            return true;
        }
        if (member == QLatin1String("Get")) {
            const QString name = message.arguments().value(1).toString();
            if (!props.contains(name)) return error(Failure::kInvalid, QStringLiteral("no property '%1'").arg(name));
            // Wrapped in QDBusVariant so the value goes out as a "v", as Get's reply requires.
            c.send(message.createReply(QVariant::fromValue(QDBusVariant(ForBus(props).value(name)))));
            return true;
        }
        if (member == QLatin1String("Set"))
            return c.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                                   QStringLiteral("the properties are read-only; use the methods"))),
                   true;
        return false;
    }
    // Calls on some other interface at a device path are left to Qt.
    if (!iface.isEmpty() && iface != QLatin1String(kDeviceInterface)) return false;
    const auto method = DeviceControl::Methods().find(member);
    if (method == DeviceControl::Methods().end()) return false;
    // The signature must match exactly; for example, SetDpiStages sent with "au" is refused with
    // InvalidArgs before the device is touched.
    if (message.signature() != method->second)
        return error(Failure::kInvalid, QStringLiteral("%1 takes '%2', not '%3'").arg(member, method->second, message.signature()));

    // Without this, Qt would send an empty reply as soon as handleMessage returns; the callback
    // sends the real one later.
    message.setDelayedReply(true);
    // The callback may run after this call has returned, so it captures the connection and the
    // message by value; the message copy keeps the serial that createReply answers.
    control_.Call(id, member, message.arguments(), [c, message](const Reply& reply) mutable {
        if (!reply.Ok()) {
            c.send(message.createErrorReply(QString::fromLatin1(ErrorNameOf(reply.failure)), reply.message));
            return;
        }
        QDBusMessage answer = message.createReply();
        if (reply.value.isValid()) {
            // A map answer (GetSettings) goes through ForBus so that its integer lists go out as
            // "ai"; any other value, such as ImportProfile's name, is appended as it is, and an
            // invalid value leaves the reply empty.
            if (reply.value.metaType().id() == QMetaType::QVariantMap)
                answer << ForBus(reply.value.toMap());
            else
                answer << reply.value;
        }
        c.send(answer);
    });
    return true;
}

// InterfacesAdded carries the full property map, so a listener needs no GetAll for the new device.
void DeviceBus::Added(const QString& id) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kDevicesPath),
                                                     QString::fromLatin1(kObjectManagerInterface),
                                                     QStringLiteral("InterfacesAdded"));
    InterfaceProperties interfaces;
    interfaces[QString::fromLatin1(kDeviceInterface)] = ForBus(control_.Properties(id));
    signal << QVariant::fromValue(QDBusObjectPath(PathOf(id))) << QVariant::fromValue(interfaces);
    Send(signal);
}

// Only the device interface is named as removed; the object has nothing else of its own.
void DeviceBus::Removed(const QString& id) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kDevicesPath),
                                                     QString::fromLatin1(kObjectManagerInterface),
                                                     QStringLiteral("InterfacesRemoved"));
    signal << QVariant::fromValue(QDBusObjectPath(PathOf(id)))
           << QStringList{QString::fromLatin1(kDeviceInterface)};
    Send(signal);
}

// Only the keys that changed are sent, and the invalidated list is always empty.
void DeviceBus::Changed(const QString& id, const QVariantMap& changed) {
    QDBusMessage signal =
        QDBusMessage::createSignal(PathOf(id), QString::fromLatin1(kPropertiesInterface), QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(kDeviceInterface) << ForBus(changed) << QStringList();
    Send(signal);
}

}  // namespace nx::control
