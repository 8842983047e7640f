/*
 * Builds a pop-up menu window from a layout, sizes it, places it with PlaceMenu inside the screen
 * area and shows it. A click on a named button fills a heap MenuCmd whose fixed UTF-16 fields are
 * copied and zero-terminated. The menu posts the command's pointer to the owner and closes. When
 * the window is hidden, event() closes it with IDCANCEL. MenuCmd::Read turns a field back into a
 * string.
 */
#include "ui/MenuWnd.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>

#include "ui/Controls.h"

namespace nx::ui {
namespace {

void CopyField(char16_t* field, size_t capacity, const QString& text) {
    // Copies at most capacity-1 units and always writes a terminator. A 300-character name in the
    // 256-unit field keeps 255 characters.
    const size_t n = std::min<size_t>(size_t(text.size()), capacity - 1);
    for (size_t i = 0; i < n; ++i) field[i] = text[qsizetype(i)].unicode();
    field[n] = 0;
}

}  // namespace

void MenuCmd::Fill(const QString& name, const QString& userData, const QString& text,
                   bool checked) {
    CopyField(szName, std::size(szName), name);
    CopyField(szUserData, std::size(szUserData), userData);
    CopyField(szText, std::size(szText), text);
    bChecked = checked ? 1 : 0;
}

QString MenuCmd::Read(const char16_t* field, size_t capacity) {
    size_t n = 0;
    while (n < capacity && field[n]) ++n;
    return QString::fromUtf16(field, qsizetype(n));
}

CMenuWnd* CMenuWnd::CreateMenu(WindowImplBase* owner, const QString& layout, QPoint point,
                               unsigned alignment) {
    auto* menu = new CMenuWnd;
    menu->owner_ = owner;
    menu->layout_ = layout;
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    // If the window cannot be created, the menu is deleted here and null is returned.
    if (!menu->Create(nullptr, QStringLiteral("Menu"), 0, 0, 10, 10, true)) {
        delete menu;
        return nullptr;
    }
    menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    menu->adjustSize();
    QRect area = ScreenAreaAt(point);
    // Without any screen, a 65536-pixel square is used, so KeepInside only keeps the menu at
    // non-negative coordinates.
    if (area.isEmpty()) area = QRect(0, 0, 1 << 16, 1 << 16);
    menu->move(PlaceMenu(point, alignment, menu->size(), area));
    menu->ShowWindow(true, true);
    return menu;
}

QPoint CMenuWnd::PlaceMenu(QPoint point, unsigned alignment, QSize size, QRect screen) {
    // For point (500,400) and size 120x80, Right|Bottom gives (380,320). The Left and Top flags
    // match the default of placing the corner at the point.
    const int x = (alignment & eMenuAlignment_Right) ? point.x() - size.width() : point.x();
    const int y = (alignment & eMenuAlignment_Bottom) ? point.y() - size.height() : point.y();
    return KeepInside({x, y}, size, screen);
}

void CMenuWnd::Notify(TNotifyUI& msg) {
    if (msg.sType != QLatin1String("click")) return;
    auto* item = qobject_cast<QAbstractButton*>(msg.pSender.data());
    // Only clicks on buttons that have an object name count as items.
    if (!item || msg.senderName.isEmpty()) return;
    // owner_ is a QPointer, so a destroyed owner reads as null and no command is allocated; the
    // menu still closes.
    if (owner_) {
        auto* cmd = new MenuCmd;
        cmd->Fill(msg.senderName, item->property("userdata").toString(), item->text(),
                  item->isChecked());
        owner_->PostMessage(kMenuClickMessage, reinterpret_cast<WPARAM>(cmd), 0);
    }
    Close(IDOK);
}

bool CMenuWnd::event(QEvent* e) {
    // A pop-up that loses the focus goes away.
    if (e->type() == QEvent::Hide && !IsDestroyed()) {
        // The base class handles the hide first, and then the menu closes.
        const bool r = WindowImplBase::event(e);
        Close(IDCANCEL);
        return r;
    }
    return WindowImplBase::event(e);
}

}  // namespace nx::ui
