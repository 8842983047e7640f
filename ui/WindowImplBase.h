// The base of every window of the program: a top-level widget built from a
// layout file, with a paint manager, a message handler fed from Qt events,
// from other threads and from other programs, modal runs, window timers,
// centring and display scale.
#pragma once

#include <QHash>
#include <QWidget>

#include "ui/NotifyPump.h"
#include "ui/PaintManager.h"
#include "ui/UiTypes.h"

class QEventLoop;
class QScreen;
class QTimer;

namespace nx::ui {

class WindowImplBase : public QWidget,
                       public CNotifyPump,
                       public INotifyUI,
                       public IDialogBuilderCallback {
    Q_OBJECT
public:
    WindowImplBase();
    ~WindowImplBase() override;

    virtual QString WindowClassName() const = 0;
    // The layout of the window: a resource id ("XML_MAIN") or a path.
    virtual QString SkinFile() = 0;
    // Runs once the window's controls exist, before Create returns.
    virtual void InitWindow() {}
    // Runs after the window has been destroyed.
    virtual void OnFinalMessage() {}

    // Notifications of the window's controls; the base delivers them
    // through the message map and the virtual windows.
    void Notify(TNotifyUI& msg) override;
    QWidget* CreateControl(const QString& className) override { return nullptr; }

    // Every message of the window passes here: the message filters, then the
    // handlers below, then OnCustomMessage, then the default handling.
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);

    // Builds the window: title, position and size at a scale of 96 (the
    // current scale of all windows is applied), layout, InitWindow. The
    // window is not shown. False when the layout cannot be built.
    bool Create(QWidget* parent, const QString& title, int x, int y, int cx, int cy,
                bool toolWindow = false);
    // Shows the window and runs until it is closed; the result is the code
    // given to Close.
    int ShowModal();
    // Asks the window to close (posted); a modal run returns code.
    void Close(int code = IDOK);
    // Destroys the window now: WM_DESTROY, hidden, modal run ended.
    void DestroyWindow();
    bool IsDestroyed() const { return destroyed_; }
    void ShowWindow(bool show = true, bool takeFocus = true);
    void CenterWindow();
    // Moves the window, as little as possible, into the available geometry
    // of its screen (on every show and resize).
    void KeepOnScreen();
    // Brings the window above the others and gives it the focus.
    void BringToFront();
    // The "windowinit" notification, once: the first show sends it; a window
    // that starts hidden sends it itself.
    void SendWindowInit();
    // The scale of this window (96 = 100 %).
    void Scale(int dpi) { pm_.SetDPI(dpi); }

    // From any thread. Post returns at once; Send waits for the result
    // (directly on the UI thread).
    void PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

    // Window timers: WM_TIMER with the id, repeating until killed.
    void SetTimer(UINT id, int elapseMs);
    void KillTimer(UINT id);
    bool HasTimer(UINT id) const { return timers_.contains(id); }

    CPaintManagerUI& PaintManager() { return pm_; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    CPaintManagerUI pm_;

private:
    void WatchScreens();
    void WatchScreen(QScreen* screen);

    QHash<UINT, QTimer*> timers_;
    QEventLoop* modalLoop_ = nullptr;
    int modalResult_ = IDCANCEL;
    bool destroyed_ = false;
    bool initSent_ = false;
    bool screensWatched_ = false;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace nx::ui
