/*
 * Bridges Qt's widget events to a message-handler model for the program's top-level windows. Qt
 * events such as activation, keys, hover, closing and screen changes, posted and sent messages,
 * and timers all become calls to HandleMessage. HandleMessage offers each message to the paint
 * manager's filters, then to the virtual handlers, then applies a default action. Create builds
 * the widget tree from the layout file and must run before the window is shown. Closing is
 * two-step: WM_CLOSE, whether posted by Close, the desktop or SC_CLOSE, leads by default to
 * DestroyWindow, which also ends a running ShowModal loop with the stored result.
 */
#include "ui/WindowImplBase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/Diagnostics.h"
#include "ui/Controls.h"
#include "ui/DialogBuilder.h"
#include "ui/ResourceManager.h"
#include "ui/SkinPalette.h"

namespace nx::ui {
namespace {

// Registered once, during static initialisation, so every window shares the same event type for
// posted messages.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(UINT m, WPARAM w, LPARAM l) : QEvent(kMessageEvent), msg(m), wParam(w), lParam(l) {}
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Walks from the deepest widget under pos up to, but not including, the window. A click on any
// descendant of a widget marked with the "caption" property counts as a caption click.
bool InCaption(QWidget* window, const QPoint& pos) {
    for (QWidget* w = window->childAt(pos); w && w != window; w = w->parentWidget()) {
        if (w->property("caption").toBool()) return true;
    }
    return false;
}

}  // namespace

WindowImplBase::WindowImplBase() { pm_.Init(this); }

WindowImplBase::~WindowImplBase() { pm_.RemoveNotifier(this); }

void WindowImplBase::Notify(TNotifyUI& msg) { NotifyPump(msg); }

bool WindowImplBase::Create(QWidget* parent, const QString& title, int x, int y, int cx, int cy,
                            bool toolWindow) {
    // The palette is applied before the layout is built, so the new controls start with the skin's
    // colours.
    ApplySkinPalette();
    setParent(parent);
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    flags |= parent ? Qt::Dialog : Qt::Window;
    if (toolWindow) flags |= Qt::Tool;
    setWindowFlags(flags);
    setWindowTitle(title);
    setAttribute(Qt::WA_StyledBackground, true);

    CDialogBuilder builder;
    // This window is passed as the builder callback, so unknown class names reach CreateControl.
    QWidget* root = builder.Create(SkinFile(), this, nullptr, this);
    if (!root) {
        DebugLine(("layout not loaded: " + builder.ErrorString()).toStdString());
        return false;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(root);
    pm_.AttachDialog(root);
    // Every window opens in the language applied: its layout holds the
    // default language's texts (a menu or dialog made later would keep them).
    CResourceManager::GetInstance().ReloadText(root);
    const QString styleFile = root->property("styleSheetFile").toString();
    if (!styleFile.isEmpty()) pm_.LoadStyleSheet(styleFile);
    pm_.AddNotifier(this);
    move(x, y);
    resize(cx, cy);
    // The layout's sizes are at a scale of 96. When all windows currently use another scale, this
    // window is brought to it before InitWindow runs.
    const int dpi = CPaintManagerUI::GetAllDPI();
    if (dpi != 96) pm_.SetDPI(dpi);
    InitWindow();
    return true;
}

int WindowImplBase::ShowModal() {
    // A window already destroyed returns the result stored at its close instead of entering a loop
    // that nothing would end.
    if (destroyed_) return modalResult_;
    setWindowModality(Qt::ApplicationModal);
    ShowWindow(true, true);
    QEventLoop loop;
    modalLoop_ = &loop;
    // Blocks here until DestroyWindow calls exit with modalResult_.
    const int result = loop.exec();
    modalLoop_ = nullptr;
    return result;
}

void WindowImplBase::Close(int code) {
    // The code is stored before the post, so it still becomes the result even if a handler takes
    // WM_CLOSE and later destroys the window itself.
    modalResult_ = code;
    PostMessage(WM_CLOSE, WPARAM(code), 0);
}

void WindowImplBase::DestroyWindow() {
    if (destroyed_) return;
    // Set before anything else, so a WM_DESTROY handler that calls DestroyWindow again returns at
    // once, and event() drops later posted messages. Timers are stopped but stay owned by the
    // window.
    destroyed_ = true;
    HandleMessage(WM_DESTROY, 0, 0);
    for (QTimer* t : timers_) t->stop();
    hide();
    if (modalLoop_) modalLoop_->exit(modalResult_);
    OnFinalMessage();
}

void WindowImplBase::ShowWindow(bool show, bool takeFocus) {
    if (!show) {
        hide();
        return;
    }
    if (isMinimized())
        showNormal();
    else
        QWidget::show();
    if (takeFocus) {
        raise();
        activateWindow();
    }
}

void WindowImplBase::CenterWindow() {
    QRect area;
    // A visible parent centres the window on the parent's top-level frame; otherwise the window
    // centres on its screen's available area. For example, an area of 0,0 1920x1080 and a 400x300
    // frame give a top-left of (760, 390).
    if (QWidget* p = parentWidget(); p && p->isVisible())
        area = p->window()->frameGeometry();
    else if (QScreen* s = screen())
        area = s->availableGeometry();
    else
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void WindowImplBase::KeepOnScreen() {
    if (!isWindow()) return;
    const QRect frame = frameGeometry();
    const QPoint at = KeepInside(frame.topLeft(), frame.size(), ScreenAreaAt(frame.center()));
    // Moves only when the position actually changes.
    if (at != frame.topLeft()) move(at);
}

void WindowImplBase::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A window that grows once its layout is done stays on the screen too.
    if (isVisible()) KeepOnScreen();
}

void WindowImplBase::BringToFront() {
    raise();
    activateWindow();
}

void WindowImplBase::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    QCoreApplication::postEvent(this, new MessageEvent(uMsg, wParam, lParam));
}

LRESULT WindowImplBase::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // On the window's own thread the handler runs directly; a blocking queued call from that
    // thread would wait on itself forever.
    if (QThread::currentThread() == thread()) return HandleMessage(uMsg, wParam, lParam);
    LRESULT result = 0;
    // The lambda may capture by reference because the calling thread stays blocked until the UI
    // thread has run it.
    QMetaObject::invokeMethod(
        this, [&] { result = HandleMessage(uMsg, wParam, lParam); },
        Qt::BlockingQueuedConnection);
    return result;
}

void WindowImplBase::SetTimer(UINT id, int elapseMs) {
    // operator[] inserts a null entry for a new id, so the first call creates the timer and later
    // calls restart it with the new interval.
    QTimer*& timer = timers_[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { HandleMessage(WM_TIMER, id, 0); });
    }
    timer->start(elapseMs);
}

void WindowImplBase::KillTimer(UINT id) {
    if (QTimer* timer = timers_.take(id)) {
        timer->stop();
        // Deleted later rather than now, so killing a timer from inside its own WM_TIMER handler
        // leaves no dangling sender.
        timer->deleteLater();
    }
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    LRESULT result = pm_.FilterMessage(uMsg, wParam, lParam, handled);
    if (handled) return result;
    switch (uMsg) {
        case WM_CLOSE: result = OnClose(uMsg, wParam, lParam, handled); break;
        case WM_DESTROY: result = OnDestroy(uMsg, wParam, lParam, handled); break;
        case WM_SYSCOMMAND: result = OnSysCommand(uMsg, wParam, lParam, handled); break;
        default: break;
    }
    // OnCustomMessage also sees WM_CLOSE, WM_DESTROY and WM_SYSCOMMAND when their own handler left
    // them unhandled.
    if (!handled) result = OnCustomMessage(uMsg, wParam, lParam, handled);
    if (handled) return result;
    // What the window system does with a message nobody handled.
    switch (uMsg) {
        case WM_CLOSE:
            // A zero wParam keeps the code already stored. For example, Close(IDOK) posts wParam
            // 1, so modalResult_ becomes 1 and ShowModal returns 1.
            modalResult_ = int(wParam) ? int(wParam) : modalResult_;
            DestroyWindow();
            break;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are masked off, so 0xF032 still counts as
            // SC_MAXIMIZE.
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE: showMinimized(); break;
                case SC_MAXIMIZE: showMaximized(); break;
                case SC_RESTORE: showNormal(); break;
                // Posted rather than destroying directly, so OnClose and the filters can still
                // refuse the close.
                case SC_CLOSE: PostMessage(WM_CLOSE, IDCANCEL, 0); break;
                default: break;
            }
            break;
        default:
            break;
    }
    return 0;
}

LRESULT WindowImplBase::OnCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

bool WindowImplBase::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::WindowActivate:
            HandleMessage(WM_ACTIVATE, 1, 0);
            break;
        case QEvent::WindowDeactivate:
            HandleMessage(WM_ACTIVATE, 0, 0);
            break;
        case QEvent::Enter:
            HandleMessage(WM_MOUSEHOVER, 0, 0);
            break;
        case QEvent::Leave:
            HandleMessage(WM_MOUSELEAVE, 0, 0);
            break;
        default:
            if (e->type() == kMessageEvent) {
                auto* m = static_cast<MessageEvent*>(e);
                // After destruction only WM_DESTROY passes. The event is consumed either way, so
                // QWidget never sees the custom type.
                if (!destroyed_ || m->msg == WM_DESTROY) HandleMessage(m->msg, m->wParam, m->lParam);
                return true;
            }
            break;
    }
    return QWidget::event(e);
}

void WindowImplBase::closeEvent(QCloseEvent* e) {
    // Closing from the desktop goes the same way as Close.
    if (!destroyed_) {
        // Ignoring the event keeps Qt from closing the window; the close then runs through
        // WM_CLOSE and DestroyWindow, which accepts it on the second pass.
        e->ignore();
        PostMessage(WM_CLOSE, IDCANCEL, 0);
        return;
    }
    e->accept();
}

void WindowImplBase::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    KeepOnScreen();
    WatchScreens();
    // Placement comes first, so handlers of "windowinit" see the final position.
    SendWindowInit();
}

void WindowImplBase::SendWindowInit() {
    if (initSent_) return;
    initSent_ = true;
    pm_.SendNotify(pm_.GetRoot(), QStringLiteral("windowinit"), 0, 0, true);
}

void WindowImplBase::keyPressEvent(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    // wParam carries Qt's key code. The event still goes on to QWidget afterwards.
    HandleMessage(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, WPARAM(e->key()), 0);
    QWidget::keyPressEvent(e);
}

void WindowImplBase::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && InCaption(this, e->position().toPoint())) {
        // The platform's own move is preferred. Where it is refused, the window follows the mouse
        // by hand; for example, a press at (500,300) with the frame at (400,250) gives an offset
        // of (100,50).
        if (windowHandle() && windowHandle()->startSystemMove()) return;
        dragging_ = true;
        dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
        return;
    }
    QWidget::mousePressEvent(e);
}

void WindowImplBase::mouseMoveEvent(QMouseEvent* e) {
    if (dragging_) {
        move(e->globalPosition().toPoint() - dragOffset_);
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void WindowImplBase::mouseReleaseEvent(QMouseEvent* e) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(e);
}

void WindowImplBase::WatchScreens() {
    if (screensWatched_) return;
    screensWatched_ = true;
    // Watching starts on the first show and happens once per window. Every screen added later is
    // watched too.
    auto changed = [this] { PostMessage(WM_DISPLAYCHANGE, 0, 0); };
    connect(qApp, &QGuiApplication::screenAdded, this, [this, changed](QScreen* s) {
        WatchScreen(s);
        changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, changed);
    for (QScreen* s : QGuiApplication::screens()) WatchScreen(s);
}

void WindowImplBase::WatchScreen(QScreen* s) {
    connect(s, &QScreen::geometryChanged, this, [this] { PostMessage(WM_DISPLAYCHANGE, 0, 0); });
    connect(s, &QScreen::logicalDotsPerInchChanged, this, [this, s](qreal dpi) {
        // Only a change on the window's current screen matters. The scale goes in both 16-bit
        // halves of wParam, so 144 gives 0x00900090.
        if (screen() != s) return;
        const WPARAM value = WPARAM(qRound(dpi));
        QRect suggested = geometry();
        // lParam points to a local rectangle; this works only because SendMessage returns after
        // the handler has run.
        SendMessage(WM_DPICHANGED, value | (value << 16), reinterpret_cast<LPARAM>(&suggested));
    });
}

}  // namespace nx::ui
