// What a panel's controller needs of the window around it: the device's
// session of the moment (its cable or its receiver; none while it is away),
// the way a failure reaches the user, and the profile saves it may defer.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "devices/DeviceResult.h"

namespace nx::devices {
class DeviceSession;
}

namespace nx::panels {

struct PanelHost {
    using Reply = std::function<void(devices::DeviceResult)>;

    // The session that reaches the page's device now; null when none does.
    std::function<devices::DeviceSession*()> session;
    // A failure of an operation the user started, told once: on the status
    // line, or in a message box where the user waits for the answer.
    std::function<void(devices::DeviceResult)> showFailure;
    std::function<void(devices::DeviceResult)> tellFailure;
};

// The profile file written at once, then at most once per kSaveIntervalMs
// while changes keep coming (a colour dragged across the palette), and a
// last time after them. Flush writes what is still owed: before the
// profile changes and before the window's devices go (the throttle's end
// writes nothing: its device may be gone by then).
class ProfileSaveThrottle : public QObject {
    Q_OBJECT
  public:
    static constexpr int kSaveIntervalMs = 250;

    explicit ProfileSaveThrottle(std::function<void()> save, QObject* parent = nullptr);

    void Changed();
    void Flush();

  private:
    std::function<void()> save_;
    QTimer quiet_;
    bool owed_ = false;
};

}  // namespace nx::panels
