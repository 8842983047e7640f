/*
 * Keeps the device picture and the buttons laid on it. A picture painter draws once into a cached
 * pixmap per panel size and pixel ratio, and each paint copies only the exposed areas from it.
 * With a "basesize" property, resizing rescales every direct button child from the geometry it
 * first had. Left-button press, move and release track a drag that, past a small threshold, draws
 * a selection rectangle, sets each button's selected flag on release and then notifies the window.
 */
#include "controls/SelectPanel.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QVariant>
#include <QPainter>

#include "controls/DeviceKeyButton.h"

namespace nx::controls {
namespace {
// A press that moves less than this is a click, not a drag.
constexpr int kDragThreshold = 3;
}  // namespace

CSelectPanelUI::CSelectPanelUI(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, false);
}

void CSelectPanelUI::SetPicturePainter(Painter painter) {
    painter_ = std::move(painter);
    // A null pixmap fails the size check in paintEvent, so the next paint redraws the picture with
    // the new painter.
    picture_ = QPixmap();
    update();
}

QList<CDeviceKeyButtonUI*> CSelectPanelUI::Buttons() const {
    return findChildren<CDeviceKeyButtonUI*>(Qt::FindDirectChildrenOnly);
}

void CSelectPanelUI::SelectButtons(const QRect& selection) {
    // Hidden buttons are deselected even when their geometry meets the selection.
    for (CDeviceKeyButtonUI* button : Buttons())
        button->SetSelected(!button->isHidden() && button->geometry().intersects(selection));
}

void CSelectPanelUI::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize base = property("basesize").toSize();
    if (base.isEmpty()) return;
    // The buttons keep their proportions and are centred. For example, a base of 400x200 in an
    // 800x300 panel gives scale min(2, 1.5) = 1.5 and origin (100, 0), so a button laid at
    // (10,20,18,18) becomes (115,30,27,27).
    const qreal scale = qMin(qreal(width()) / base.width(), qreal(height()) / base.height());
    const QPointF origin((width() - base.width() * scale) / 2, (height() - base.height() * scale) / 2);
    for (CDeviceKeyButtonUI* button : Buttons()) {
        QVariant laid = button->property("_nxBaseGeometry");
        // The first resize stores each button's geometry as its layout geometry, and later resizes
        // scale from that geometry, so rounding never accumulates.
        if (!laid.isValid()) {
            laid = button->geometry();
            button->setProperty("_nxBaseGeometry", laid);
        }
        const QRect r = laid.toRect();
        button->setGeometry(QRectF(origin.x() + r.x() * scale, origin.y() + r.y() * scale, r.width() * scale,
                                   r.height() * scale)
                                .toRect());
    }
}

void CSelectPanelUI::paintEvent(QPaintEvent* event) {
    if (painter_) {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        // The picture is redrawn only when the panel's pixel size or scale changed; an LED repaint
        // reuses it.
        if (picture_.size() != pixels || picture_.devicePixelRatio() != ratio) {
            picture_ = QPixmap(pixels);
            picture_.setDevicePixelRatio(ratio);
            picture_.fill(Qt::transparent);
            QPainter draw(&picture_);
            draw.setRenderHint(QPainter::Antialiasing);
            painter_(draw, rect());
        }
    }
    QPainter p(this);
    if (!picture_.isNull()) {
        // Each changed LED's own rectangle: small copies, where one copy of
        // their bounding box would blend most of the picture.
        const qreal ratio = picture_.devicePixelRatio();
        for (const QRect& area : event->region())
            p.drawPixmap(area, picture_, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    }
    p.setRenderHint(QPainter::Antialiasing);
    if (dragging_) {
        const QRect sel = SelectionRect();
        p.setPen(QPen(QColor(0x19, 0xd3, 0xc5), 1, Qt::DashLine));
        p.setBrush(QColor(0x19, 0xd3, 0xc5, 40));
        // The half-pixel inset puts the 1-pixel pen on pixel centres inside the rectangle.
        p.drawRect(QRectF(sel).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void CSelectPanelUI::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressed_ = true;
    dragging_ = false;
    pressPoint_ = currentPoint_ = e->position().toPoint();
}

void CSelectPanelUI::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_) return QWidget::mouseMoveEvent(e);
    currentPoint_ = e->position().toPoint();
    // Manhattan distance: a move of (2,1) gives 3 and starts the drag, while (1,1) stays a click.
    if (!dragging_ && (currentPoint_ - pressPoint_).manhattanLength() >= kDragThreshold) dragging_ = true;
    if (dragging_) update();
}

void CSelectPanelUI::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(e);
    pressed_ = false;
    currentPoint_ = e->position().toPoint();
    // A click without a drag changes no selection and sends nothing.
    if (!dragging_) return;
    // Taken before dragging_ is cleared, because SelectionRect is empty once no drag is under way.
    const QRect selection = SelectionRect();
    dragging_ = false;
    SelectButtons(selection);
    update();
    NotifyWindow(this, QStringLiteral("click_select_end"));
}

}  // namespace nx::controls
