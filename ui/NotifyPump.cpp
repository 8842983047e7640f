/*
 * Routes a notification to the handler bound to its type, letting a registered pump named by its
 * virtual window take it first; registered pumps are not owned.
 */
#include "ui/NotifyPump.h"

namespace nx::ui {

bool CNotifyPump::AddVirtualWnd(const QString& name, CNotifyPump* pump) {
    if (name.isEmpty() || !pump || virtualWnds_.contains(name)) return false;
    virtualWnds_.insert(name, pump);
    return true;
}

bool CNotifyPump::RemoveVirtualWnd(const QString& name) { return virtualWnds_.remove(name) > 0; }

bool CNotifyPump::NotifyPump(TNotifyUI& msg) {
    if (!msg.sVirtualWnd.isEmpty()) {
        // An unregistered name yields null and falls through to this pump's own map.
        if (CNotifyPump* pump = virtualWnds_.value(msg.sVirtualWnd)) return pump->LoopDispatch(msg);
    }
    return LoopDispatch(msg);
}

bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
    auto it = map_.find(msg.sType);
    if (it == map_.end()) return false;
    it.value()(msg);
    return true;
}

}  // namespace nx::ui
