/*
 * Saves at once on the first change and starts a single-shot quiet timer; changes while it runs
 * only mark a save owed, which the timeout performs before restarting the timer, or which Flush
 * performs at once.
 */
#include "panels/PanelHost.h"

namespace nx::panels {

ProfileSaveThrottle::ProfileSaveThrottle(std::function<void()> save, QObject* parent)
    : QObject(parent), save_(std::move(save)) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kSaveIntervalMs);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        if (!owed_) return;
        owed_ = false;
        save_();
        quiet_.start();
    });
}

void ProfileSaveThrottle::Changed() {
    if (quiet_.isActive()) {
        owed_ = true;
        return;
    }
    save_();
    quiet_.start();
}

void ProfileSaveThrottle::Flush() {
    if (!owed_) return;
    owed_ = false;
    quiet_.stop();
    save_();
}

}  // namespace nx::panels
