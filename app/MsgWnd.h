// The program's one confirmation and notice dialog, and the look-up of a
// language text by id for texts used as patterns or prefixes.
#pragma once

#include <QString>
#include <QWidget>

#include "ui/WindowImplBase.h"

namespace nx {

// Button modes of the message box.
enum MessageBoxMode : int {
    kMessageNotice = 0,    // "confirm_btn" only
    kMessageQuestion = 1,  // "confirm_btn" and "cancel_btn"
};

class CMsgWnd : public ui::WindowImplBase {
    Q_OBJECT
public:
    QString WindowClassName() const override { return QStringLiteral("MsgWnd"); }
    QString SkinFile() override { return QStringLiteral("XML_MSG"); }
    void InitWindow() override;
    void Notify(ui::TNotifyUI& msg) override;
    ui::LRESULT OnCustomMessage(ui::UINT uMsg, ui::WPARAM wParam, ui::LPARAM lParam,
                                bool& bHandled) override;
    void OnFinalMessage() override;

    void SetTitle(const QString& title);
    void SetMsg(const QString& text, bool textIsId);
    // Takes one of the toolkit's display scales (48..192 in steps of 24),
    // any other value as 96; sets it for every window.
    void SetDpi(int dpi);
    void SetButtonMode(int mode);
    int Dpi() const { return dpi_; }

private:
    QWidget* closeBtn_ = nullptr;
    int dpi_ = 96;
};

// Shows a modal box over parent (may be null) and returns 1 when the user
// confirmed, 0 when the box ended any other way. An empty title or text
// keeps the layout's own; with textIsId the text is a language text id.
int ShowMessageBox(QWidget* parent, const QString& title, const QString& text, int dpi,
                   bool textIsId, int buttonMode);

// The text of a language text id in the current language; the id itself
// when the language files do not have it.
QString TranslateTextId(const QString& id);

// Tests answer the boxes the code under test raises: when set, the box is
// not shown and the answer comes from here (title, text as shown, mode).
using MessageBoxResponder = int (*)(const QString& title, const QString& text, int buttonMode);
void SetMessageBoxResponder(MessageBoxResponder responder);

}  // namespace nx
