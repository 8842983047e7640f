#include "platform/qt/MessageBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace nx {

MessageBus::MessageBus(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), connection_(connection) {}

MessageBus::~MessageBus() { Close(); }

QString MessageBus::BusNameForTitle(const QString& title) {
    QString out = QString::fromLatin1(kBusWindowPrefix);
    const QByteArray utf8 = title.toUtf8();
    if (utf8.isEmpty()) return out + QLatin1Char('_');
    for (int i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (letter || (digit && i > 0))
            out += QLatin1Char(static_cast<char>(c));
        else
            out += QStringLiteral("_%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return out;
}

bool MessageBus::Open(const QString& windowTitle) {
    if (!connection_.isConnected()) return false;
    if (!listening_) {
        listening_ = connection_.connect(QString(), QString(), QString::fromLatin1(kBusInterface),
                                         QStringLiteral("Broadcast"), this,
                                         SLOT(OnBroadcast(QString, qulonglong, qlonglong)));
    }
    if (windowTitle.isEmpty()) return listening_;
    const QString busName = BusNameForTitle(windowTitle);
    if (busName.size() > 255) return false;
    if (!object_) object_ = new MessageBusObject(this);
    if (!connection_.registerObject(QString::fromLatin1(kBusObjectPath), object_,
                                    QDBusConnection::ExportScriptableSlots |
                                        QDBusConnection::ExportScriptableSignals))
        return false;
    auto reply = connection_.interface()->registerService(
        busName, QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        connection_.unregisterObject(QString::fromLatin1(kBusObjectPath));
        return false;
    }
    title_ = windowTitle;
    open_ = true;
    return true;
}

void MessageBus::Close() {
    if (listening_) {
        connection_.disconnect(QString(), QString(), QString::fromLatin1(kBusInterface),
                               QStringLiteral("Broadcast"), this,
                               SLOT(OnBroadcast(QString, qulonglong, qlonglong)));
        listening_ = false;
    }
    if (open_) {
        connection_.unregisterObject(QString::fromLatin1(kBusObjectPath));
        connection_.interface()->unregisterService(BusNameForTitle(title_));
        open_ = false;
    }
}

bool MessageBus::FindWindow(const QString& title) const {
    if (!connection_.isConnected()) return false;
    auto reply = connection_.interface()->isServiceRegistered(BusNameForTitle(title));
    return reply.isValid() && reply.value();
}

bool MessageBus::Broadcast(const QString& name, quint64 wParam, qint64 lParam) {
    if (!connection_.isConnected()) return false;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kBusObjectPath), QString::fromLatin1(kBusInterface),
        QStringLiteral("Broadcast"));
    signal << name << qulonglong(wParam) << qlonglong(lParam);
    return connection_.send(signal);
}

bool MessageBus::Post(const QString& title, const QString& name, quint64 wParam,
                      qint64 lParam) {
    if (!FindWindow(title)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        BusNameForTitle(title), QString::fromLatin1(kBusObjectPath),
        QString::fromLatin1(kBusInterface), QStringLiteral("Post"));
    call << name << qulonglong(wParam) << qlonglong(lParam);
    call.setAutoStartService(false);
    return connection_.send(call);
}

bool MessageBus::CopyData(const QString& title, quint64 kind, const QByteArray& data) {
    if (!FindWindow(title)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        BusNameForTitle(title), QString::fromLatin1(kBusObjectPath),
        QString::fromLatin1(kBusInterface), QStringLiteral("CopyData"));
    call << title_ << qulonglong(kind) << data;
    call.setAutoStartService(false);
    return connection_.send(call);
}

bool MessageBus::CopyDataTo(const QString& busName, quint64 kind, const QByteArray& data) {
    if (!connection_.isConnected() || busName.isEmpty()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        busName, QString::fromLatin1(kBusObjectPath), QString::fromLatin1(kBusInterface),
        QStringLiteral("CopyData"));
    call << title_ << qulonglong(kind) << data;
    call.setAutoStartService(false);
    return connection_.send(call);
}

void MessageBus::Flush() {
    // Messages leave in order: once a round trip to the bus daemon has
    // completed, everything queued before it has been written.
    if (connection_.isConnected()) connection_.interface()->call(QStringLiteral("GetId"));
}

void MessageBus::OnBroadcast(const QString& name, qulonglong wParam, qlonglong lParam) {
    emit MessageArrived(name, wParam, lParam);
}

void MessageBusObject::Post(const QString& name, qulonglong wParam, qlonglong lParam) {
    if (calledFromDBus()) emit bus_->PostArrivedFrom(message().service(), name, wParam, lParam);
    emit bus_->MessageArrived(name, wParam, lParam);
}

void MessageBusObject::CopyData(const QString& sender, qulonglong kind, const QByteArray& data) {
    emit bus_->CopyDataArrived(sender, kind, data);
}

}  // namespace nx
