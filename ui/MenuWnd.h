// A menu window built from a layout: a pop-up whose buttons are the items
// (object name = item name, property "userdata"). A chosen item reaches the
// owner as a posted menu message carrying a command block that the owner
// frees through its paint manager.
#pragma once

#include <QPoint>
#include <QPointer>

#include "ui/WindowImplBase.h"

namespace nx::ui {

// Where the menu lies relative to its point.
enum MenuAlignment : unsigned {
    eMenuAlignment_Left = 1 << 1,    // left edge at the point
    eMenuAlignment_Top = 1 << 2,     // top edge at the point
    eMenuAlignment_Right = 1 << 3,   // right edge at the point
    eMenuAlignment_Bottom = 1 << 4,  // bottom edge at the point
};

// The command block of a chosen item; texts longer than their fields are cut.
struct MenuCmd {
    char16_t szName[256] = {};
    char16_t szUserData[1024] = {};
    char16_t szText[1024] = {};
    int bChecked = 0;

    void Fill(const QString& name, const QString& userData, const QString& text, bool checked);
    static QString Read(const char16_t* field, size_t capacity);
};

class CMenuWnd : public WindowImplBase {
    Q_OBJECT
public:
    // The menu message posted to the owner (wParam: MenuCmd*).
    static constexpr UINT kMenuClickMessage = WM_USER + 121;

    // Builds the menu from a layout and shows it at point; null when the
    // layout cannot be built.
    static CMenuWnd* CreateMenu(WindowImplBase* owner, const QString& layout, QPoint point,
                                unsigned alignment);

    QString WindowClassName() const override { return QStringLiteral("MenuWnd"); }
    QString SkinFile() override { return layout_; }
    void Notify(TNotifyUI& msg) override;

    // Where the menu goes for a point, alignment and size, kept on screen.
    static QPoint PlaceMenu(QPoint point, unsigned alignment, QSize size, QRect screen);

protected:
    bool event(QEvent* e) override;

private:
    QPointer<WindowImplBase> owner_;
    QString layout_;
};

}  // namespace nx::ui
