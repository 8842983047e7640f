/*
 * Drives the about window: once the skin's controls are found, it reloads the texts of the whole
 * control tree and writes the version label, and it does both again when a new language is
 * applied. Clicks on the title-bar buttons become system commands. OnSysCommand turns those into
 * minimise, maximise and restore, and when the maximised state changes it swaps which of the
 * maximise and restore buttons is shown. The close button ends the window with IDOK; a desktop
 * close ends it with IDCANCEL.
 */
#include "app/AboutWnd.h"

#include <QApplication>

#include "app/MsgWnd.h"
#include "app/WindowMessages.h"
#include "ui/Controls.h"
#include "ui/ResourceManager.h"

#ifndef NXRB31_VERSION
// Without a build-time version the label reads "V0".
#define NXRB31_VERSION "0"
#endif

namespace nx {

using namespace ui;

QString ProgramVersionText() { return QStringLiteral("V") + QStringLiteral(NXRB31_VERSION); }

void CAboutWnd::InitWindow() {
    closeBtn_ = pm_.FindControl(QStringLiteral("closebtn"));
    maxBtn_ = pm_.FindControl(QStringLiteral("maxbtn"));
    restoreBtn_ = pm_.FindControl(QStringLiteral("restorebtn"));
    minBtn_ = pm_.FindControl(QStringLiteral("minbtn"));
    menuBtn_ = pm_.FindControl(QStringLiteral("menubtn"));
    // ShowVersion comes after the reload, so the composed version label is the last text written
    // to it.
    CResourceManager::GetInstance().ReloadText(pm_.GetRoot());
    ShowVersion();
}

// Borrows the hidden "text_test" control: it sets the control's textid, clears its text and lets
// the resource manager fill it, so the language loaded for this window decides the result. With no
// probe control, or an empty result, the namespace-wide nx::TranslateTextId is used instead.
QString CAboutWnd::TranslateTextId(const QString& id) {
    QWidget* probe = pm_.FindControl(QStringLiteral("text_test"));
    if (!probe) return nx::TranslateTextId(id);
    probe->setProperty("textid", id);
    // Cleared first so that text left over from an earlier look-up cannot pass for this id's
    // translation.
    SetText(probe, QString());
    CResourceManager::GetInstance().ReloadText(probe);
    const QString text = GetText(probe);
    return text.isEmpty() ? nx::TranslateTextId(id) : text;
}

void CAboutWnd::ShowVersion() {
    SetText(pm_.FindControl(QStringLiteral("software_ver_label")),
            TranslateTextId(QStringLiteral("software_rev_text")) + ProgramVersionText());
}

void CAboutWnd::Notify(TNotifyUI& msg) {
    if (msg.sType != QLatin1String("click")) return WindowImplBase::Notify(msg);
    QWidget* sender = msg.pSender;
    if (sender && sender == closeBtn_) {
        Close(IDOK);
    } else if (sender && sender == minBtn_) {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (sender && sender == maxBtn_) {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (sender && sender == restoreBtn_) {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    // "menubtn" and "homepage_btn" do nothing.
}

LRESULT CAboutWnd::OnCustomMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
    // Starts false so that every message other than UM_LANGUAGE_APPLIED is reported unhandled.
    bHandled = false;
    if (uMsg == UM_LANGUAGE_APPLIED) {
        // The texts of the newly loaded language.
        CResourceManager::GetInstance().ReloadText(pm_.GetRoot());
        ShowVersion();
        update();
        bHandled = true;
    }
    return 0;
}

LRESULT CAboutWnd::OnSysCommand(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
    // The low four bits of the command word are masked off before comparing, as the WM_SYSCOMMAND
    // convention reserves them.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        // Closing the about window from the desktop only ends the window: the
        // program keeps running (its tray icon stays the way back).
        Close(IDCANCEL);
        bHandled = true;
        return 0;
    }
    // Every other system command is reported handled, including those the switch below ignores.
    bHandled = true;
    const bool wasMaximised = isMaximized();
    switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: showMinimized(); break;
        case SC_MAXIMIZE: showMaximized(); break;
        case SC_RESTORE: showNormal(); break;
        default: break;
    }
    // The buttons are swapped only when the maximised state really changed; a command that leaves
    // it as it was keeps the buttons as they are.
    if (isMaximized() != wasMaximised) {
        SetVisible(maxBtn_, !isMaximized());
        SetVisible(restoreBtn_, isMaximized());
    }
    return 0;
}

}  // namespace nx
