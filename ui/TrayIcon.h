// The tray icon. Its clicks reach the window as its callback message with
// the mouse event in lParam (WM_LBUTTONUP for a left click, WM_RBUTTONUP for
// the context click). Many desktops have no tray: IsAvailable tells.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/UiTypes.h"

class QSystemTrayIcon;

namespace nx::ui {

class WindowImplBase;

class CTrayIcon : public QObject {
    Q_OBJECT
public:
    CTrayIcon() = default;
    ~CTrayIcon() override;

    static bool IsAvailable();

    // icon: an image path under the resource path; themeIcon, when given and
    // the icon theme has it (an installed program), is shown instead. False
    // without a tray.
    bool CreateTrayIcon(WindowImplBase* window, const QString& icon, const QString& tip,
                        UINT callbackMessage, const QString& themeIcon = QString());
    void DeleteTrayIcon();
    bool IsShown() const { return tray_ != nullptr; }
    void SetTooltipText(const QString& tip);

private:
    QSystemTrayIcon* tray_ = nullptr;
    QPointer<WindowImplBase> window_;
    UINT message_ = 0;
};

}  // namespace nx::ui
