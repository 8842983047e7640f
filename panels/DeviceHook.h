// The input hook of macro recording and single-key capture, built in: while
// it is installed the program's window grabs the keyboard and the mouse, and
// every key and button event becomes the hook message of its mode, with the
// records the recorder and the key capture read. Works on every desktop
// without any permission; it sees the input that reaches the window.
//
// A key event carries the evdev key code (the native scan code less 8 on
// X11 and Wayland), which the hook key table turns into the scan code and
// extended flag of the keyboard record. Caps Lock, Num Lock and Scroll Lock
// go on to the window; every other key is swallowed. A left click released
// over the recording's stop button still clicks it.
//
// Where the user may read /dev/input (the input group or a uaccess rule),
// the recording modes also capture input sent to other windows: keyboards
// are grabbed and mice read through the evdev capture, whose reader thread
// hands each event to the UI thread, where it becomes the same message.
// Single-key capture (mode 1) stays with the window: its edit has the focus.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/EvdevCapture.h"

class QWidget;
class QKeyEvent;
class QMouseEvent;

namespace nx::panels {

// The keyboard record a key message points to.
struct HookKeyboardRecord {
    uint32_t virtualKey = 0;
    uint32_t scanCode = 0;
    uint32_t flags = 0;  // bit 0: extended key
    uint32_t time = 0;
    uintptr_t extra = 0;
};
// The mouse record a mouse message points to: the cursor in screen
// coordinates, and the extra button (1 back, 2 forward) in the high 16 bits
// of the sixth field.
struct HookMouseRecord {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t reserved[3] = {};
    uint32_t buttonData = 0;
};

// The names of the messages of a mode: keyboard and mouse (empty when the
// mode has none).
std::string KeyboardHookMessageName(int mode);
std::string MouseHookMessageName(int mode);

class CDeviceHook : public QObject {
    Q_OBJECT
public:
    // Receives each message synchronously: (message name, wParam, lParam
    // pointing to a record valid during the call).
    using Sink = std::function<void(const std::string& message, uintptr_t wParam, intptr_t lParam)>;

    explicit CDeviceHook(QObject* parent = nullptr);
    ~CDeviceHook() override;

    void SetSink(Sink sink) { sink_ = std::move(sink); }
    // 1 success, 0 failure (no window). Removes an earlier installation.
    int Install(int value, int mode, QWidget* window, bool withKeyboardHook, bool withHookLibrary);
    // 1 when a hook was removed, else 0.
    int Uninstall();
    bool Installed() const { return installed_; }
    int Mode() const { return mode_; }

    // The steps of the /dev/input capture (the real ones by default); ops
    // without a list turn that capture off.
    void SetEvdevOps(platform::EvdevOps ops) { evdevOps_ = std::move(ops); }
    static platform::EvdevOps DefaultEvdevOps();
    // The capture through /dev/input while a recording runs, else null.
    const platform::EvdevCapture* Evdev() const { return evdev_.get(); }
    // Whether recording would also capture through /dev/input now.
    bool EvdevReadable() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnKey(QKeyEvent* event, bool down);
    bool OnMouse(QMouseEvent* event, bool down);
    void StartEvdev();
    void OnEvdev(const platform::EvdevInput& input, uint64_t generation);
    void SendMouse(uint32_t message, uint32_t xButton, QPoint global);

    Sink sink_;
    QPointer<QWidget> window_;
    bool installed_ = false;
    bool keyboard_ = false;
    bool mouse_ = false;
    int mode_ = 0;
    int value_ = 0;
    // The real input nodes, unless NXRB31_NO_EVDEV=1 keeps recording to the
    // window's own grab (the test programs set it, so that a developer's
    // keyboard is never grabbed by a test).
    platform::EvdevOps evdevOps_ = DefaultEvdevOps();
    std::unique_ptr<platform::EvdevCapture> evdev_;
    uint64_t generation_ = 0;  // events of an earlier installation are dropped
};

}  // namespace nx::panels
