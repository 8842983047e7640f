/*
 * Implements the hook: Install records the mode and window, adds an application-wide event filter,
 * grabs keyboard and/or mouse and, except in single-key mode, starts the /dev/input capture;
 * Uninstall undoes all of it. Window events go through eventFilter to OnKey and OnMouse, capture
 * events are queued from the reader thread to OnEvdev; both fill a record on the stack and pass
 * its address to the sink with the mode's message name. generation_ changes on every install and
 * uninstall, so queued events of an earlier installation are dropped.
 */
#include "panels/DeviceHook.h"

#include <cstdlib>
#include <string_view>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "panels/HookKeys.h"
#include "panels/MacroEditorModel.h"

namespace nx::panels {
namespace {

// X11 and Wayland report the evdev code plus 8 as the native scan code.
constexpr quint32 kNativeScanOffset = 8;

// The evdev mouse buttons (BTN_LEFT ...) and the back and forward buttons.
constexpr uint16_t kBtnLeft = 0x110, kBtnRight = 0x111, kBtnMiddle = 0x112, kBtnSide = 0x113,
                   kBtnExtra = 0x114, kBtnForward = 0x115, kBtnBack = 0x116;

// Keys missing from the table never count as lock keys.
bool IsLockKey(const std::optional<HookKey>& key) {
    return key && (key->virtualKey == kVkCapital || key->virtualKey == kVkNumLock || key->virtualKey == kVkScroll);
}

}  // namespace

std::string KeyboardHookMessageName(int mode) {
    switch (mode) {
        case kHookSingleKey: return "WM_HOOK_KEY_SINGLEKEY_MSG";
        case kHookAppend: return "WM_HOOK_KEY_KBMACRO_MSG";
        case kHookBefore: return "WM_HOOK_KEY_KBMACROPREVIOUS_MSG";
        case kHookAfter: return "WM_HOOK_KEY_KBMACROLATER_MSG";
        case kHookReplace: return "WM_HOOK_KEY_KBMACROSINGLE_MSG";
        default: return {};
    }
}

// Single-key mode has no mouse message, so Install never grabs the mouse in that mode.
std::string MouseHookMessageName(int mode) {
    switch (mode) {
        case kHookAppend: return "WM_HOOK_KEY_MSMACRO_MSG";
        case kHookBefore: return "WM_HOOK_KEY_MSMACROPREVIOUS_MSG";
        case kHookAfter: return "WM_HOOK_KEY_MSMACROLATER_MSG";
        case kHookReplace: return "WM_HOOK_KEY_MSMACROSINGLE_MSG";
        default: return {};
    }
}

CDeviceHook::CDeviceHook(QObject* parent) : QObject(parent) {}

CDeviceHook::~CDeviceHook() { Uninstall(); }

int CDeviceHook::Install(int value, int mode, QWidget* window, bool withKeyboardHook, bool withHookLibrary) {
    // Uninstalling first keeps a second Install from stacking filters, grabs or captures.
    Uninstall();
    if (!window || !qApp) return 0;
    window_ = window;
    keyboard_ = withKeyboardHook;
    // The mouse is grabbed only when asked for and the mode has a mouse message.
    mouse_ = withHookLibrary && !MouseHookMessageName(mode).empty();
    mode_ = mode;
    value_ = value;
    qApp->installEventFilter(this);
    if (keyboard_) window->grabKeyboard();
    if (mouse_) window->grabMouse();
    installed_ = true;
    ++generation_;
    if (mode != kHookSingleKey) StartEvdev();
    return 1;
}

platform::EvdevOps CDeviceHook::DefaultEvdevOps() {
    // Only the exact value "1" turns the capture off; "0" or any other value keeps the real nodes.
    const char* off = std::getenv("NXRB31_NO_EVDEV");
    if (off && std::string_view(off) == "1") return {};
    return platform::RealEvdevOps();
}

bool CDeviceHook::EvdevReadable() const {
    // Without a list the node count is never queried.
    return evdevOps_.list && platform::EvdevCapture::ReadableNodes(evdevOps_) > 0;
}

void CDeviceHook::StartEvdev() {
    if (!evdevOps_.list) return;
    evdev_ = std::make_unique<platform::EvdevCapture>(evdevOps_);
    // The captured generation lets OnEvdev tell events of this installation from later ones.
    const uint64_t generation = generation_;
    // The reader thread only queues the event; the message is sent on the
    // UI thread, as the window grab sends its own.
    const int nodes = evdev_->Start([this, generation](const platform::EvdevInput& input) {
        QMetaObject::invokeMethod(this, [this, input, generation] { OnEvdev(input, generation); },
                                  Qt::QueuedConnection);
    });
    // With no readable node the capture is dropped, Evdev() returns null and the window grab alone
    // reports input.
    if (nodes == 0) evdev_.reset();
}

void CDeviceHook::OnEvdev(const platform::EvdevInput& input, uint64_t generation) {
    // Drops events queued before an Uninstall or a newer Install.
    if (!installed_ || generation != generation_) return;
    uint32_t xButton = 0;
    uint32_t message = 0;
    // An evdev value of 0 is a release, 1 a press and 2 an auto-repeat.
    const bool down = input.value != 0;
    switch (input.code) {
        case kBtnLeft: message = down ? kWmLButtonDown : kWmLButtonUp; break;
        case kBtnRight: message = down ? kWmRButtonDown : kWmRButtonUp; break;
        case kBtnMiddle: message = down ? kWmMButtonDown : kWmMButtonUp; break;
        case kBtnSide:
        // Side and back both map to extra button 1, extra and forward to 2.
        case kBtnBack: message = down ? kWmXButtonDown : kWmXButtonUp; xButton = 1; break;
        case kBtnExtra:
        case kBtnForward: message = down ? kWmXButtonDown : kWmXButtonUp; xButton = 2; break;
        default: break;
    }
    if (message) {
        // Button repeats (value 2) and buttons seen without a mouse grab are dropped, never
        // treated as keys.
        if (mouse_ && input.value != 2) SendMouse(message, xButton, QCursor::pos());
        return;
    }
    if (!keyboard_) return;
    const std::optional<HookKey> key = HookKeyOfEvdev(input.code);
    if (!key) return;
    HookKeyboardRecord record;
    record.scanCode = key->scanCode;
    record.flags = key->extended ? 1 : 0;
    record.virtualKey = key->virtualKey;
    record.time = input.timeMs;
    // An auto-repeat is a further down, as the system's hook reports it.
    if (sink_)
        sink_(KeyboardHookMessageName(mode_), down ? kWmKeyDown : kWmKeyUp, reinterpret_cast<intptr_t>(&record));
}

int CDeviceHook::Uninstall() {
    // Returns 0 when nothing is installed, leaving the state untouched.
    if (!installed_) return 0;
    installed_ = false;
    ++generation_;
    evdev_.reset();  // releases the grabs
    if (qApp) qApp->removeEventFilter(this);
    if (window_) {
        if (keyboard_) window_->releaseKeyboard();
        if (mouse_) window_->releaseMouse();
    }
    keyboard_ = mouse_ = false;
    return 1;
}

bool CDeviceHook::eventFilter(QObject* watched, QEvent* event) {
    // The grab delivers every key and button to the window; a key the window
    // lets through would pass the filter again on its way to other widgets.
    if (!installed_ || watched != window_) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
            if (keyboard_) return OnKey(static_cast<QKeyEvent*>(event), true);
            break;
        case QEvent::KeyRelease:
            if (keyboard_) return OnKey(static_cast<QKeyEvent*>(event), false);
            break;
        case QEvent::MouseButtonPress:
        // A double-click is reported as one more press.
        case QEvent::MouseButtonDblClick:
            if (mouse_) return OnMouse(static_cast<QMouseEvent*>(event), true);
            break;
        case QEvent::MouseButtonRelease:
            if (mouse_) return OnMouse(static_cast<QMouseEvent*>(event), false);
            break;
        default: break;
    }
    return false;
}

bool CDeviceHook::OnKey(QKeyEvent* event, bool down) {
    const quint32 native = event->nativeScanCode();
    const std::optional<HookKey> key =
        native >= kNativeScanOffset ? HookKeyOfEvdev(uint16_t(native - kNativeScanOffset)) : std::nullopt;
    HookKeyboardRecord record;
    if (key) {
        record.scanCode = key->scanCode;
        record.flags = key->extended ? 1 : 0;
        record.virtualKey = key->virtualKey;
    } else {
        // A key missing from the table gets 0xFFFF but is never sent, though it is still swallowed
        // below.
        record.scanCode = 0xFFFF;
    }
    record.time = uint32_t(event->timestamp());
    // With keyboards grabbed through /dev/input a lock key that reaches the
    // window is the one re-sent for them, already reported.
    const bool echo = IsLockKey(key) && evdev_ && evdev_->Keyboards() > 0;
    if (sink_ && key && !echo)
        sink_(KeyboardHookMessageName(mode_), down ? kWmKeyDown : kWmKeyUp, reinterpret_cast<intptr_t>(&record));
    // The lock keys go on; every other key stays with the hook.
    return !IsLockKey(key);
}

bool CDeviceHook::OnMouse(QMouseEvent* event, bool down) {
    uint32_t message = 0;
    uint32_t xButton = 0;
    switch (event->button()) {
        case Qt::LeftButton: message = down ? kWmLButtonDown : kWmLButtonUp; break;
        case Qt::RightButton: message = down ? kWmRButtonDown : kWmRButtonUp; break;
        case Qt::MiddleButton: message = down ? kWmMButtonDown : kWmMButtonUp; break;
        case Qt::BackButton:
            message = down ? kWmXButtonDown : kWmXButtonUp;
            xButton = 1;
            break;
        case Qt::ForwardButton:
            message = down ? kWmXButtonDown : kWmXButtonUp;
            xButton = 2;
            break;
        // Other buttons are not consumed and go on to the window.
        default: return false;
    }
    const QPoint global = event->globalPosition().toPoint();
    // The message may stop the recording and remove this hook.
    QPointer<QWidget> window = window_;
    // Mice read through /dev/input report their buttons from there.
    if (!(evdev_ && evdev_->Pointers() > 0)) SendMouse(message, xButton, global);
    if (!down && event->button() == Qt::LeftButton && window) {
        // The grab keeps the click from the stop button: it is clicked here.
        QWidget* under = QApplication::widgetAt(global);
        for (QWidget* w = under; w; w = w->parentWidget()) {
            // Walks up from the widget under the cursor to the stop button; the click is queued so
            // it runs after this filter returns.
            if (w->objectName() == QLatin1String("macro_btn_stopredio")) {
                if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isVisible())
                    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
                break;
            }
        }
    }
    return true;
}

void CDeviceHook::SendMouse(uint32_t message, uint32_t xButton, QPoint global) {
    HookMouseRecord record;
    record.x = global.x();
    record.y = global.y();
    // Example: the forward button gives 2 << 16 = 0x20000.
    record.buttonData = xButton << 16;
    if (sink_) sink_(MouseHookMessageName(mode_), message, reinterpret_cast<intptr_t>(&record));
}

}  // namespace nx::panels
