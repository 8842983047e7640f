/*
 * Runs the modal notice and question box built from the XML_MSG skin. ShowMessageBox creates a
 * CMsgWnd, fills in its title and text, sets the display scale and buttons, then centres it and
 * shows it modally. It maps the close code to 1 for confirm and 0 for anything else. When a
 * responder is set, the responder answers instead and no window is made.
 */
#include "app/MsgWnd.h"

#include <QLabel>
#include <QPointer>
#include <algorithm>

#include "platform/Diagnostics.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx {

using namespace ui;

namespace {

// Null means the boxes are actually shown.
MessageBoxResponder g_responder = nullptr;

}  // namespace

void SetMessageBoxResponder(MessageBoxResponder responder) { g_responder = responder; }

void CMsgWnd::InitWindow() {
    closeBtn_ = pm_.FindControl(QStringLiteral("closebtn"));
    CResourceManager::GetInstance().ReloadText(pm_.GetRoot());
}

void CMsgWnd::Notify(TNotifyUI& msg) {
    // Other notifications go to the base class; only clicks are handled here.
    if (msg.sType != QLatin1String("click")) return WindowImplBase::Notify(msg);
    // The close button is matched by pointer, then the two buttons by name without case; any other
    // click does nothing.
    if (closeBtn_ && msg.pSender == closeBtn_) {
        Close(0);
    } else if (msg.senderName.compare(QLatin1String("confirm_btn"), Qt::CaseInsensitive) == 0) {
        Close(1);
    } else if (msg.senderName.compare(QLatin1String("cancel_btn"), Qt::CaseInsensitive) == 0) {
        Close(0);
    }
}

LRESULT CMsgWnd::OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    bHandled = false;
    if (uMsg == WM_DPICHANGED) {
        // The low 16 bits of wParam give the new DPI, and a non-null lParam is taken as the
        // suggested rectangle.
        pm_.SetDPI(int(wParam & 0xFFFF));
        if (const auto* suggested = reinterpret_cast<const QRect*>(lParam)) setGeometry(*suggested);
        if (QWidget* root = pm_.GetRoot()) root->updateGeometry();
        bHandled = true;
    }
    return 0;
}

// deleteLater defers the delete to the event loop.
void CMsgWnd::OnFinalMessage() { deleteLater(); }

void CMsgWnd::SetTitle(const QString& title) {
    if (title.isEmpty()) return;
    QWidget* label = pm_.FindControl(QStringLiteral("MessageTitle"));
    if (!label) return;
    // A literal title replaces the layout's translated one for good.
    label->setProperty("textid", QVariant());
    SetText(label, title);
}

void CMsgWnd::SetMsg(const QString& text, bool textIsId) {
    if (text.isEmpty()) return;
    QWidget* label = pm_.FindControl(QStringLiteral("MessageText"));
    if (!label) return;
    // An id is stored on the label and shown translated, falling back to the id itself; a literal
    // text clears any stored id.
    if (textIsId) {
        label->setProperty("textid", text);
        SetText(label, TranslateTextId(text));
    } else {
        label->setProperty("textid", QVariant());
        SetText(label, text);
    }
}

void CMsgWnd::SetDpi(int dpi) {
    // dpi_ starts at 96, so asking for 96 first does nothing. An unlisted value such as 100 is
    // logged and replaced with 96 before it is applied to all windows.
    if (dpi == dpi_) return;
    if (!CPaintManagerUI::IsSkinDPI(dpi)) {
        DebugLine("MSG_WND DPI SET ERROR");
        dpi = 96;
    }
    dpi_ = dpi;
    CPaintManagerUI::SetAllDPI(dpi);
}

void CMsgWnd::SetButtonMode(int mode) {
    QWidget* confirm = pm_.FindControl(QStringLiteral("confirm_btn"));
    QWidget* cancel = pm_.FindControl(QStringLiteral("cancel_btn"));
    // Other modes leave both buttons as the layout has them.
    if (mode == kMessageNotice) {
        SetVisible(confirm, true);
        SetVisible(cancel, false);
    } else if (mode == kMessageQuestion) {
        SetVisible(confirm, true);
        SetVisible(cancel, true);
    }
}

int ShowMessageBox(QWidget* parent, const QString& title, const QString& text, int dpi, bool textIsId,
                   int buttonMode) {
    // The responder gets the translated text, as the box would show it.
    if (g_responder) return g_responder(title, textIsId ? TranslateTextId(text) : text, buttonMode);
    QPointer<CMsgWnd> box = new CMsgWnd;
    // On failure the box is deleted through the QPointer's raw pointer, and the answer is 0.
    if (!box->Create(parent, QStringLiteral("msgwnd"), 0, 0, 0, 0, true)) {
        delete box.data();
        return 0;
    }
    box->SetTitle(title);
    box->SetMsg(text, textIsId);
    box->SetDpi(dpi);
    box->SetButtonMode(buttonMode);
    box->adjustSize();
    box->CenterWindow();
    const int result = box->ShowModal();
    // Anything but the confirm button is a no.
    return result == 1 ? 1 : 0;
}

QString TranslateTextId(const QString& id) {
    if (id.isEmpty()) return {};
    const QString text = CResourceManager::GetInstance().GetText(id);
    // An unknown id comes back as itself; an empty id gives an empty string without a lookup.
    return text.isEmpty() ? id : text;
}

}  // namespace nx
