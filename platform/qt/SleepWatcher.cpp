/*
 * Turns logind's PrepareForSleep signal into Suspending and Resumed signals once Start has
 * connected it on the given bus.
 */
#include "platform/qt/SleepWatcher.h"

namespace nx {

bool SleepWatcher::Start(QDBusConnection connection, const QString& service) {
    if (!connection.isConnected()) return false;
    // Returns whether the bus accepted the match; on false no signal is wired.
    return connection.connect(service, QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"),
                              QStringLiteral("PrepareForSleep"), this,
                              SLOT(OnPrepareForSleep(bool)));
}

void SleepWatcher::OnPrepareForSleep(bool sleeping) {
    if (sleeping)
        emit Suspending();
    else
        emit Resumed();
}

}  // namespace nx
