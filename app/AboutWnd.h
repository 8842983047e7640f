// The about window: the program's name and version, redrawn in a newly
// applied language while it is open.
#pragma once

#include <QString>

#include "ui/WindowImplBase.h"

namespace nx {

class CAboutWnd : public ui::WindowImplBase {
    Q_OBJECT
public:
    QString WindowClassName() const override { return QStringLiteral("AboutWnd"); }
    QString SkinFile() override { return QStringLiteral("XML/AboutWnd.xml"); }
    void InitWindow() override;
    void Notify(ui::TNotifyUI& msg) override;
    ui::LRESULT OnCustomMessage(ui::UINT uMsg, ui::WPARAM wParam, ui::LPARAM lParam,
                                bool& bHandled) override;
    ui::LRESULT OnSysCommand(ui::UINT uMsg, ui::WPARAM wParam, ui::LPARAM lParam,
                             bool& bHandled) override;

    // Sets "software_ver_label": the translated "software_rev_text" followed
    // by the program's version.
    void ShowVersion();
    // The window's own look-up of a text id, through its hidden "text_test".
    QString TranslateTextId(const QString& id);

private:
    QWidget* closeBtn_ = nullptr;
    QWidget* maxBtn_ = nullptr;
    QWidget* restoreBtn_ = nullptr;
    QWidget* minBtn_ = nullptr;
    QWidget* menuBtn_ = nullptr;
};

// The program's version as the about window shows it ("V0.1.0").
QString ProgramVersionText();

}  // namespace nx
