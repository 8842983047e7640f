// Suspend and resume of the machine: logind's PrepareForSleep signal on the
// system bus (true before the machine sleeps, false after it wakes).
#pragma once

#include <QDBusConnection>
#include <QObject>

namespace nx {

class SleepWatcher : public QObject {
    Q_OBJECT
public:
    explicit SleepWatcher(QObject* parent = nullptr) : QObject(parent) {}

    // service: the sender to accept; logind's by default, empty for any
    // sender (tests emit the signal themselves on a private bus).
    bool Start(QDBusConnection connection,
               const QString& service = QStringLiteral("org.freedesktop.login1"));

signals:
    void Suspending();
    void Resumed();

private slots:
    void OnPrepareForSleep(bool sleeping);
};

}  // namespace nx
