#include "controls/DeviceKeyButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/WindowImplBase.h"

namespace nx::controls {

void NotifyWindow(QWidget* control, const QString& type) {
    if (!control) return;
    if (auto* window = dynamic_cast<ui::WindowImplBase*>(control->window()))
        window->PaintManager().SendNotify(control, type);
}

CDeviceKeyButtonUI::CDeviceKeyButtonUI(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void CDeviceKeyButtonUI::SetColor(uint32_t word, uint8_t alpha) {
    if (StoreColor(word, alpha) && showColor_) update();
}

bool CDeviceKeyButtonUI::StoreColor(uint32_t word, uint8_t alpha) {
    if (word == word_ && alpha == alpha_) return false;
    word_ = word;
    alpha_ = alpha;
    return true;
}

QColor CDeviceKeyButtonUI::ShownColor() const {
    const int r = int(word_ & 0xFF), b = int(word_ >> 8 & 0xFF), g = int(word_ >> 16 & 0xFF);
    return QColor(r * alpha_ / 255, g * alpha_ / 255, b * alpha_ / 255);
}

void CDeviceKeyButtonUI::SetShowColor(bool show) {
    if (show == showColor_) return;
    showColor_ = show;
    update();
}

void CDeviceKeyButtonUI::SetSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void CDeviceKeyButtonUI::SetLook(Look look) {
    look_ = look;
    setCursor(look == Look::kKey ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

bool CDeviceKeyButtonUI::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        hovered_ = e->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(e);
}

void CDeviceKeyButtonUI::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        NotifyWindow(this, QStringLiteral("dbclick"));
    QAbstractButton::mouseDoubleClickEvent(e);
}

void CDeviceKeyButtonUI::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (look_ == Look::kLed)
        PaintLed(p, r);
    else
        PaintKey(p, r);
}

void CDeviceKeyButtonUI::PaintKey(QPainter& p, const QRectF& r) {
    // A key zone: invisible until hovered, pressed or selected; its label
    // marker is a small dot at the centre.
    const QColor accent(0x19, 0xd3, 0xc5);
    const bool active = selected_ || isDown() || hovered_ || isChecked();
    const qreal radius = qMin(r.width(), r.height()) / 2.5;
    if (active) {
        QColor fill = accent;
        fill.setAlpha(selected_ || isDown() ? 70 : 36);
        p.setBrush(fill);
        QColor edge = accent;
        edge.setAlpha(selected_ ? 255 : 170);
        p.setPen(QPen(edge, 1.5));
        p.drawRoundedRect(r, radius, radius);
    }
    if (showColor_) {
        const qreal d = qMin(r.width(), r.height()) * 0.35;
        p.setPen(Qt::NoPen);
        p.setBrush(ShownColor());
        p.drawEllipse(r.center(), d / 2, d / 2);
    }
    if (!text().isEmpty() && active) {
        p.setPen(QColor(0xe6, 0xe9, 0xef));
        p.drawText(r, Qt::AlignCenter, text());
    }
}

void CDeviceKeyButtonUI::PaintLed(QPainter& p, const QRectF& r) {
    // An LED: a lit capsule with a soft glow of its colour.
    const QColor c = showColor_ ? ShownColor() : QColor(0x2a, 0x30, 0x3a);
    const qreal radius = qMin(r.width(), r.height()) / 2;
    if (showColor_ && alpha_ > 0) {
        QRadialGradient glow(r.center(), qMax(r.width(), r.height()));
        QColor inner = c;
        inner.setAlpha(110);
        QColor outer = c;
        outer.setAlpha(0);
        glow.setColorAt(0, inner);
        glow.setColorAt(1, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawRoundedRect(rect(), radius + 2, radius + 2);
    }
    p.setBrush(c);
    p.setPen(QPen(selected_ ? QColor(0xf4, 0xf6, 0xfa) : QColor(0x0b, 0x0d, 0x11, 160),
                  selected_ ? 2.0 : 1.0));
    const QRectF core = r.adjusted(r.width() * 0.18, r.height() * 0.18, -r.width() * 0.18,
                                   -r.height() * 0.18);
    const qreal coreRadius = qMin(core.width(), core.height()) / 2;
    p.drawRoundedRect(core, coreRadius, coreRadius);
}

}  // namespace nx::controls
