// A notify pump: handlers chosen by notification type (its message map), and
// virtual windows: other pumps that take the notifications of the controls
// marked with their name (property "virtualwnd" on the control or a parent).
#pragma once

#include <QHash>
#include <QString>
#include <functional>

#include "ui/UiTypes.h"

namespace nx::ui {

class CNotifyPump {
public:
    using Handler = std::function<void(TNotifyUI&)>;

    virtual ~CNotifyPump() = default;

    void Bind(const QString& type, Handler handler) { map_.insert(type, std::move(handler)); }
    bool AddVirtualWnd(const QString& name, CNotifyPump* pump);
    bool RemoveVirtualWnd(const QString& name);

    // Delivers to the virtual window named by the notification, else through
    // this pump's own map. True when a handler ran.
    bool NotifyPump(TNotifyUI& msg);

protected:
    bool LoopDispatch(TNotifyUI& msg);

private:
    QHash<QString, Handler> map_;
    QHash<QString, CNotifyPump*> virtualWnds_;
};

}  // namespace nx::ui
