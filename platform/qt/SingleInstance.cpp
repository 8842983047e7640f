/*
 * Holds one process-wide lock per name, first as a name on the session bus and otherwise as an
 * flock on a file in XDG_RUNTIME_DIR. Acquire drops any lock already held, then asks for the bus
 * name without queueing or replacement; a valid reply that is not ServiceRegistered means another
 * process holds it. Only a disconnected bus or a failed bus call falls through to the lock file.
 * Release undoes whichever lock was taken, and the destructor runs it too.
 */
#include "platform/qt/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDir>

#include "platform/qt/MessageBus.h"

namespace nx {

SingleInstance::~SingleInstance() { Release(); }

QString SingleInstance::BusNameFor(const QString& name) {
    // The same encoding as window titles, under a prefix of its own.
    QString encoded = MessageBus::BusNameForTitle(name);
    // Removes as many leading characters as kBusWindowPrefix has, so only the encoded part is left
    // to put after the instance prefix.
    encoded.remove(0, int(qstrlen(kBusWindowPrefix)));
    return QString::fromLatin1(kBusInstancePrefix) + encoded;
}

SingleInstance::Result SingleInstance::Acquire(const QString& name, QDBusConnection connection) {
    Release();
    if (connection.isConnected()) {
        const QString busName = BusNameFor(name);
        auto reply = connection.interface()->registerService(
            busName, QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid()) {
            if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
                busName_ = busName;
                connection_ = connection;
                return Result::First;
            }
            return Result::AlreadyRunning;
        }
    }
    return AcquireLockFile(name);
}

SingleInstance::Result SingleInstance::AcquireLockFile(const QString& name) {
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty() || !QDir(QString::fromLocal8Bit(runtimeDir)).exists())
        return Result::Unavailable;
    QString fileName = name;
    // Slashes become underscores so the name stays a single file inside the runtime folder, e.g.
    // "a/b" gives "a_b.lock".
    fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QByteArray path = runtimeDir + '/' + fileName.toUtf8() + ".lock";
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return Result::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close, which may change it; EWOULDBLOCK means another open file
        // holds the lock, and any other flock failure is reported as Unavailable.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Result::AlreadyRunning : Result::Unavailable;
    }
    // The descriptor stays open while the lock is held; closing it in Release frees the flock.
    lockFd_ = fd;
    return Result::First;
}

void SingleInstance::Release() {
    if (!busName_.isEmpty() && connection_.isConnected())
        connection_.interface()->unregisterService(busName_);
    busName_.clear();
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

}  // namespace nx
