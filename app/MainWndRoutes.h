// The main window's dispatch: the notifications of its own controls (title
// bar, device list, profile control), registered and private messages,
// timers and menu items, each a table from key to handler. The device pages'
// panels are heard by their controllers.
#pragma once

#include <QString>

#include "ui/UiTypes.h"

namespace nx {

class CMainWnd;

struct MainWndRoutes {
    // False when the notification is consumed (the toolkit's own handling
    // is skipped).
    static bool Notify(CMainWnd& window, ui::TNotifyUI& msg);
    static ui::LRESULT Message(CMainWnd& window, ui::UINT uMsg, ui::WPARAM wParam,
                               ui::LPARAM lParam, bool& bHandled);
    static void Menu(CMainWnd& window, const QString& name);
    static void Timer(CMainWnd& window, ui::UINT id);

  private:
    static bool TitleBarClick(CMainWnd& window, ui::TNotifyUI& msg);

};

}  // namespace nx
