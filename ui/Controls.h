// What the program reads and sets on controls, whatever widget stands for
// them: text, visibility, user data, images, options, tab layouts, lists and
// sliders. Every function accepts null and then does nothing (or answers a
// neutral value), as control look-ups may fail.
#pragma once

#include <QString>
#include <QWidget>

class QScrollArea;

namespace nx::ui {

void SetVisible(QWidget* control, bool visible);
// The control's own visible flag (not whether its parents are shown).
bool IsVisible(const QWidget* control);
void SetEnabled(QWidget* control, bool enabled);

void SetText(QWidget* control, const QString& text);
QString GetText(const QWidget* control);
void SetToolTip(QWidget* control, const QString& tip);
void SetUserData(QWidget* control, const QString& data);
QString GetUserData(const QWidget* control);

// Images are paths under the resource path, or a toolkit image description
// such as "file='power/powered.png'" of which the file is taken. An empty
// image removes it.
void SetBkImage(QWidget* control, const QString& image);
void SetForeImage(QWidget* control, const QString& image);
QString GetForeImage(const QWidget* control);
// 0xAARRGGBB; 0 clears the colour. A container shows its colour under its
// background image.
void SetBkColor(QWidget* control, uint32_t argb);
uint32_t GetBkColor(const QWidget* control);
QString GetBkImage(const QWidget* control);

// Options (checkable buttons).
bool IsSelected(const QWidget* option);
// notify false: no "selectchanged" notification.
void Selected(QWidget* option, bool selected, bool notify = true);

// Tab layouts (a stacked widget): shows page index.
bool SelectItem(QWidget* tabLayout, int index);
int GetCurSel(const QWidget* control);
// Combos and lists: selects item index, with or without notification.
bool SelectListItem(QWidget* list, int index, bool notify = true);

// Sliders and progress bars.
void SetValue(QWidget* control, int value);
int GetValue(const QWidget* control);
void SetRange(QWidget* control, int minimum, int maximum);

// The file of an image description ("file='a.png' dest='...'" -> "a.png").
QString ImageFile(const QString& image);

// The top-left corner that keeps a window of `size` inside `area` (a
// screen's available geometry), moved as little as possible; a window larger
// than the area keeps its top-left corner in it.
QPoint KeepInside(QPoint topLeft, QSize size, const QRect& area);
// The available geometry of the screen at `point` (the primary screen's when
// none is there); empty without any screen.
QRect ScreenAreaAt(QPoint point);

// A scroll area around a panel that scrolls upwards rather than making its
// page (and the window) larger than the window's own size: no frame, the
// panel takes the area's width, both drawn over the page's background.
// Takes `content` (its layout already set).
QScrollArea* VerticalScrollArea(QWidget* content, const QString& name, QWidget* parent = nullptr);

}  // namespace nx::ui
