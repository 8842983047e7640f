/*
 * Provides free functions that act on any widget by testing with qobject_cast which Qt class it
 * is; a null or unmatched widget is left as it is. Images, colour and user data are stored as
 * dynamic properties ("bkimage", "bkcolor", "foreimage", "userdata"), so the getters read back
 * what was set. Labels and buttons show a background image as a pixmap or icon. Other widgets get
 * a style sheet that ApplyBackground rebuilds from both background properties. Placement helpers
 * clamp windows to a screen, and VerticalScrollArea wraps a panel for vertical scrolling only.
 */
#include "ui/Controls.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>

#include "ui/PaintManager.h"

namespace nx::ui {
namespace {

// An empty name, or one starting with '/', is returned unchanged. Any other name is prefixed with
// the resource path.
QString ImagePath(const QString& image) {
    const QString file = ImageFile(image);
    if (file.isEmpty() || file.startsWith(QLatin1Char('/'))) return file;
    return CPaintManagerUI::GetResourcePath() + file;
}

// A container's background: its colour under its image, both in a style
// sheet of its own (scoped to it by name, so that its children keep theirs).
void ApplyBackground(QWidget* c) {
    // An unset property converts to 0, which means no colour.
    const uint32_t argb = c->property("bkcolor").toUInt();
    const QString image = c->property("bkimage").toString();
    QString rules;
    // Splits 0xAARRGGBB into bytes: 0x80FF0000 gives rgba(255,0,0,128).
    if (argb != 0)
        rules += QStringLiteral("background-color: rgba(%1,%2,%3,%4);")
                     .arg((argb >> 16) & 0xFF)
                     .arg((argb >> 8) & 0xFF)
                     .arg(argb & 0xFF)
                     .arg(argb >> 24);
    // Labels and buttons are skipped because SetBkImage gives them the image as a pixmap or icon;
    // a colour still applies to them.
    if (!image.isEmpty() && !qobject_cast<QLabel*>(c) && !qobject_cast<QAbstractButton*>(c))
        rules += QStringLiteral("border-image: url(\"%1\") 0 0 0 0 stretch stretch;").arg(ImagePath(image));
    if (rules.isEmpty()) {
        // Only a sheet of ours is taken away.
        if (c->property("_nxBkSheet").toBool()) c->setStyleSheet(QString());
        c->setProperty("_nxBkSheet", false);
        return;
    }
    // setStyleSheet replaces the widget's whole sheet. The flag records that the sheet came from
    // here, so clearing later removes only a sheet set by this function.
    c->setProperty("_nxBkSheet", true);
    // A plain QWidget paints a style-sheet background only with this attribute.
    c->setAttribute(Qt::WA_StyledBackground, true);
    // The "#name" selector limits the rules to the widget with that object name.
    c->setStyleSheet(c->objectName().isEmpty() ? rules
                                               : QStringLiteral("#%1 { %2 }").arg(c->objectName(), rules));
}

}  // namespace

// The file='...' part is matched anywhere in the string. Without it, the whole string is trimmed,
// so " b.png " gives "b.png".
QString ImageFile(const QString& image) {
    static const QRegularExpression fileAttr(QStringLiteral("file='([^']*)'"));
    const auto m = fileAttr.match(image);
    return m.hasMatch() ? m.captured(1) : image.trimmed();
}

void SetVisible(QWidget* c, bool visible) {
    if (c) c->setVisible(visible);
}

bool IsVisible(const QWidget* c) { return c && !c->isHidden(); }

void SetEnabled(QWidget* c, bool enabled) {
    if (c) c->setEnabled(enabled);
}

void SetText(QWidget* c, const QString& text) {
    // Checked in this order: label, button, line edit, then an editable combo. A non-editable
    // combo and any other widget ignore the text, although GetText still reads a combo's current
    // text.
    if (auto* label = qobject_cast<QLabel*>(c))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(c))
        button->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(c))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(c); combo && combo->isEditable())
        combo->setEditText(text);
}

QString GetText(const QWidget* c) {
    if (auto* label = qobject_cast<const QLabel*>(c)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(c)) return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(c)) return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(c)) return combo->currentText();
    return {};
}

void SetToolTip(QWidget* c, const QString& tip) {
    if (c) c->setToolTip(tip);
}

void SetUserData(QWidget* c, const QString& data) {
    if (c) c->setProperty("userdata", data);
}

QString GetUserData(const QWidget* c) { return c ? c->property("userdata").toString() : QString(); }

void SetBkImage(QWidget* c, const QString& image) {
    if (!c) return;
    c->setProperty("bkimage", image);
    // The pixmap becomes the label's content, and an empty image clears it.
    if (auto* label = qobject_cast<QLabel*>(c)) {
        label->setPixmap(image.isEmpty() ? QPixmap() : QPixmap(ImagePath(image)));
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(c)) {
        button->setIcon(image.isEmpty() ? QIcon() : QIcon(ImagePath(image)));
        return;
    }
    // Containers keep the image in the property, and the style sheet is rebuilt with the current
    // colour.
    ApplyBackground(c);
}

void SetForeImage(QWidget* c, const QString& image) {
    if (!c) return;
    c->setProperty("foreimage", image);
    // The fore image lies over the control, the full size of it.
    const QString overlayName = c->objectName() + QStringLiteral("__fore");
    auto* overlay = c->findChild<QLabel*>(overlayName, Qt::FindDirectChildrenOnly);
    if (image.isEmpty()) {
        // The overlay is only hidden, not deleted, and the next image reuses it.
        if (overlay) overlay->hide();
        return;
    }
    if (!overlay) {
        overlay = new QLabel(c);
        overlay->setObjectName(overlayName);
        // Mouse events pass through the overlay to the control beneath.
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        overlay->setScaledContents(true);
    }
    overlay->setPixmap(QPixmap(ImagePath(image)));
    // Sized to the control's rect at the time of this call.
    overlay->setGeometry(c->rect());
    overlay->show();
    overlay->raise();
}

QString GetForeImage(const QWidget* c) { return c ? c->property("foreimage").toString() : QString(); }

void SetBkColor(QWidget* c, uint32_t argb) {
    if (!c) return;
    c->setProperty("bkcolor", argb);
    ApplyBackground(c);
}

uint32_t GetBkColor(const QWidget* c) { return c ? c->property("bkcolor").toUInt() : 0; }
QString GetBkImage(const QWidget* c) { return c ? c->property("bkimage").toString() : QString(); }

bool IsSelected(const QWidget* c) {
    auto* button = qobject_cast<const QAbstractButton*>(c);
    return button && button->isChecked();
}

void Selected(QWidget* c, bool selected, bool notify) {
    auto* button = qobject_cast<QAbstractButton*>(c);
    if (!button) return;
    // Made checkable first, because setChecked has no effect on a button that is not checkable.
    button->setCheckable(true);
    if (notify) {
        button->setChecked(selected);
        return;
    }
    // Without notification: the other options of the group change silently
    // too.
    QList<QAbstractButton*> blocked{button};
    // In an exclusive group, checking one button unchecks another, so the signals of every button
    // in the group are blocked.
    if (button->group()) blocked = button->group()->buttons();
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    // The blockers live until the function returns, so the signals are unblocked only after
    // setChecked and any change it causes to other buttons.
    for (QAbstractButton* b : blocked) blockers.push_back(std::make_unique<QSignalBlocker>(b));
    button->setChecked(selected);
}

// Only stacked and tab widgets are handled. An out-of-range index or any other widget gives false
// and changes nothing.
bool SelectItem(QWidget* c, int index) {
    if (auto* stack = qobject_cast<QStackedWidget*>(c)) {
        if (index < 0 || index >= stack->count()) return false;
        stack->setCurrentIndex(index);
        return true;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(c)) {
        if (index < 0 || index >= tabs->count()) return false;
        tabs->setCurrentIndex(index);
        return true;
    }
    return false;
}

int GetCurSel(const QWidget* c) {
    if (auto* stack = qobject_cast<const QStackedWidget*>(c)) return stack->currentIndex();
    if (auto* tabs = qobject_cast<const QTabWidget*>(c)) return tabs->currentIndex();
    if (auto* combo = qobject_cast<const QComboBox*>(c)) return combo->currentIndex();
    if (auto* list = qobject_cast<const QListWidget*>(c)) return list->currentRow();
    // Any other kind of widget gives -1.
    return -1;
}

bool SelectListItem(QWidget* c, int index, bool notify) {
    std::unique_ptr<QSignalBlocker> blocker;
    // The blocker exists before the type checks and is released on every return path.
    if (!notify && c) blocker = std::make_unique<QSignalBlocker>(c);
    if (auto* combo = qobject_cast<QComboBox*>(c)) {
        // -1 is accepted and clears the selection. Anything below -1 or at or past count() is
        // refused.
        if (index < -1 || index >= combo->count()) return false;
        combo->setCurrentIndex(index);
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(c)) {
        if (index < -1 || index >= list->count()) return false;
        list->setCurrentRow(index);
        return true;
    }
    return false;
}

void SetValue(QWidget* c, int value) {
    // QAbstractSlider also covers scroll bars and dials.
    if (auto* slider = qobject_cast<QAbstractSlider*>(c))
        slider->setValue(value);
    else if (auto* bar = qobject_cast<QProgressBar*>(c))
        bar->setValue(value);
}

int GetValue(const QWidget* c) {
    if (auto* slider = qobject_cast<const QAbstractSlider*>(c)) return slider->value();
    if (auto* bar = qobject_cast<const QProgressBar*>(c)) return bar->value();
    return 0;
}

void SetRange(QWidget* c, int minimum, int maximum) {
    if (auto* slider = qobject_cast<QAbstractSlider*>(c))
        slider->setRange(minimum, maximum);
    else if (auto* bar = qobject_cast<QProgressBar*>(c))
        bar->setRange(minimum, maximum);
}

// right()+1-width is the leftmost x that still fits. For area x 0..1919 and width 300, x=1800
// becomes 1620. For width 2000 the bound is -80, so max() gives 0 and the left edge stays in the
// area. An empty area leaves the point as it is.
QPoint KeepInside(QPoint topLeft, QSize size, const QRect& area) {
    if (area.isEmpty()) return topLeft;
    const int x = std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    const int y = std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    return {x, y};
}

QRect ScreenAreaAt(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    // Falls back to the primary screen. With no screen at all the result is an empty QRect.
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QScrollArea* VerticalScrollArea(QWidget* content, const QString& name, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width and the horizontal bar is off, so only vertical
    // scrolling remains.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the content fills its background, so the page underneath shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    return scroll;
}

}  // namespace nx::ui
