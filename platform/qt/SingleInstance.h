// The single-instance lock: a well-known name on the session bus, or a lock
// file in $XDG_RUNTIME_DIR when there is no session bus. Held from Acquire
// until Release or destruction.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace nx {

inline constexpr char kBusInstancePrefix[] = "org.nxrb31.Instance.";

class SingleInstance {
public:
    enum class Result {
        First,          // this process holds the lock
        AlreadyRunning, // another process holds it
        Unavailable,    // neither the bus nor a lock file could be used
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // name: the lock's name ("NX-RB31"). The connection may be disconnected.
    Result Acquire(const QString& name, QDBusConnection connection);
    void Release();

    static QString BusNameFor(const QString& name);

private:
    Result AcquireLockFile(const QString& name);

    QString busName_;
    QDBusConnection connection_{QString()};
    int lockFd_ = -1;
};

}  // namespace nx
