/*
 * Wraps a Qt system tray icon for one window. CreateTrayIcon replaces any earlier icon and turns
 * each activation into the window's callback message, posted with a mouse-message code in lParam.
 * The window is held through a guarded pointer, so clicks that arrive after it is gone are
 * dropped.
 */
#include "ui/TrayIcon.h"

#include <QIcon>
#include <QSystemTrayIcon>

#include "ui/PaintManager.h"
#include "ui/WindowImplBase.h"

namespace nx::ui {

CTrayIcon::~CTrayIcon() { DeleteTrayIcon(); }

bool CTrayIcon::IsAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool CTrayIcon::CreateTrayIcon(WindowImplBase* window, const QString& icon, const QString& tip,
                               UINT callbackMessage, const QString& themeIcon) {
    // Removing the old icon first makes a second call replace the icon rather than add another
    // one.
    DeleteTrayIcon();
    if (!window || !IsAvailable()) return false;
    window_ = window;
    message_ = callbackMessage;
    const QIcon image(CPaintManagerUI::GetResourcePath() + icon);
    // QIcon::fromTheme falls back to the resource image when the theme lacks the name. Parenting
    // to this ties the tray icon's lifetime to this object.
    tray_ = new QSystemTrayIcon(themeIcon.isEmpty() ? image : QIcon::fromTheme(themeIcon, image), this);
    tray_->setToolTip(tip);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (!window_) return;
                LPARAM event = 0;
                switch (reason) {
                    case QSystemTrayIcon::Trigger: event = WM_LBUTTONUP; break;
                    case QSystemTrayIcon::Context: event = WM_RBUTTONUP; break;
                    case QSystemTrayIcon::DoubleClick: event = WM_LBUTTONDBLCLK; break;
                    // Other reasons, such as a middle click, post nothing.
                    default: return;
                }
                window_->PostMessage(message_, 0, event);
            });
    tray_->show();
    return true;
}

void CTrayIcon::DeleteTrayIcon() {
    delete tray_;
    tray_ = nullptr;
}

void CTrayIcon::SetTooltipText(const QString& tip) {
    if (tray_) tray_->setToolTip(tip);
}

}  // namespace nx::ui
