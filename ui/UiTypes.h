// Basic types of the UI layer: window messages with their two parameters,
// notifications carrying a type name and their sender, and the interfaces a
// window implements to receive them.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace nx::ui {

using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Message numbers of the window system the program was written against; the
// layer produces them from Qt events so that handlers keep their meaning.
enum : UINT {
    WM_DESTROY = 0x0002,
    WM_ACTIVATE = 0x0006,
    WM_CLOSE = 0x0010,
    WM_COPYDATA = 0x004A,
    WM_DISPLAYCHANGE = 0x007E,
    WM_KEYDOWN = 0x0100,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONUP = 0x0205,
    WM_POWERBROADCAST = 0x0218,
    WM_MOUSEHOVER = 0x02A1,
    WM_MOUSELEAVE = 0x02A3,
    WM_DPICHANGED = 0x02E0,
    WM_USER = 0x0400,
};

// WM_SYSCOMMAND commands.
enum : WPARAM {
    SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030,
    SC_CLOSE = 0xF060,
    SC_RESTORE = 0xF120,
};

// WM_POWERBROADCAST events.
enum : WPARAM {
    PBT_APMSUSPEND = 4,
    PBT_APMRESUMEAUTOMATIC = 18,
};

// Results of a modal window.
enum : int { IDOK = 1, IDCANCEL = 2 };

// The block a WM_COPYDATA message points to (lParam): kind, size and data.
// The data belongs to the sender and is valid only while the message is
// handled.
struct COPYDATASTRUCT {
    uintptr_t dwData = 0;
    uint32_t cbData = 0;
    const void* lpData = nullptr;
};

// One notification: a type name ("click", "selectchanged", ...) and the
// control that sent it. The sender's name is kept as well, since a handler
// may outlive the control.
struct TNotifyUI {
    QString sType;
    QString sVirtualWnd;
    QPointer<QWidget> pSender;
    QString senderName;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

// Sees every message of a window before the window does.
class IMessageFilterUI {
public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

// Asked by the dialog builder for every class name it does not know.
class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    virtual QWidget* CreateControl(const QString& className) = 0;
};

// Asked for a text id the language files do not hold.
class IQueryControlText {
public:
    virtual ~IQueryControlText() = default;
    virtual QString QueryControlText(const QString& id, const QString& type) = 0;
};

// A control that owns timers implements this to receive them; other
// controls get a "timer" notification instead.
class IControlTimer {
public:
    virtual ~IControlTimer() = default;
    virtual void DoTimer(UINT id) = 0;
};

}  // namespace nx::ui
