// The main window's dispatch: notification types, control names and
// prefixes, registered and private messages, timers and menu items, each a
// table from key to handler.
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

    static void Click(CMainWnd& window, ui::TNotifyUI& msg);
    static void SelectChanged(CMainWnd& window, ui::TNotifyUI& msg);
    static void ValueChanged(CMainWnd& window, ui::TNotifyUI& msg);
    static void ItemSelect(CMainWnd& window, ui::TNotifyUI& msg);
    static void KillFocus(CMainWnd& window, ui::TNotifyUI& msg);
    // "return": Return pressed in a line edit.
    static void ColorChanged(CMainWnd& window, ui::TNotifyUI& msg);
};

}  // namespace nx
