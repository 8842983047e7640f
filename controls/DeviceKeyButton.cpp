/*
 * Draws one clickable zone of a device picture, either as a key zone that shows only while
 * hovered, pressed, checked or selected, or as an LED capsule lit in the zone's colour. The colour
 * arrives as a packed word plus an alpha that scales its brightness. For LEDs, PrepareLedShape
 * builds cover masks and a rim image once per size, pixel ratio and selection state, ComposeLed
 * tints them into a cached image only when marked stale, and PaintLed copies that image.
 * Double-clicks reach the window's paint manager as a "dbclick" notification.
 */
#include "controls/DeviceKeyButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/WindowImplBase.h"

namespace nx::controls {

void NotifyWindow(QWidget* control, const QString& type) {
    // A null control, or one whose top-level window is not a WindowImplBase, sends nothing.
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
    // Repaints only when the colour is shown, yet StoreColor has already marked the LED image
    // stale, so a later paint uses the new colour.
    if (StoreColor(word, alpha) && showColor_) update();
}

bool CDeviceKeyButtonUI::StoreColor(uint32_t word, uint8_t alpha) {
    if (word == word_ && alpha == alpha_) return false;
    word_ = word;
    alpha_ = alpha;
    ledImageStale_ = true;
    return true;
}

QColor CDeviceKeyButtonUI::ShownColor() const {
    // The word holds red in its low byte, blue in the next and green above it; word 0x00FF8040
    // with alpha 128 gives red 64*128/255=32, green 255*128/255=128, blue 128*128/255=64.
    const int r = int(word_ & 0xFF), b = int(word_ >> 8 & 0xFF), g = int(word_ >> 16 & 0xFF);
    return QColor(r * alpha_ / 255, g * alpha_ / 255, b * alpha_ / 255);
}

void CDeviceKeyButtonUI::SetShowColor(bool show) {
    if (show == showColor_) return;
    showColor_ = show;
    // Stale because ComposeLed picks both the colour and the cover mask from showColor_.
    ledImageStale_ = true;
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
    switch (e->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        // The hover look also ends when the pointer leaves without a hover
        // event (a popup opened over the zone, the window left in a jump)
        // or the zone is hidden.
        case QEvent::Leave:
        case QEvent::Hide:
            // Leave and Hide are not HoverEnter, so they clear hovered_ just as HoverLeave does;
            // the repaint happens only when the state really changes.
            if (hovered_ != (e->type() == QEvent::HoverEnter)) {
                hovered_ = e->type() == QEvent::HoverEnter;
                update();
            }
            break;
        default: break;
    }
    return QAbstractButton::event(e);
}

void CDeviceKeyButtonUI::mouseDoubleClickEvent(QMouseEvent* e) {
    // Only a left double-click inside the zone notifies; the base handler still runs for every
    // double-click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        NotifyWindow(this, QStringLiteral("dbclick"));
    QAbstractButton::mouseDoubleClickEvent(e);
}

void CDeviceKeyButtonUI::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (look_ == Look::kLed)
        PaintLed(p);
    else
        PaintKey(p, r);
}

void CDeviceKeyButtonUI::PaintKey(QPainter& p, const QRectF& r) {
    // A key zone: invisible until hovered, pressed or selected; its label
    // marker is a small dot at the centre.
    const QColor accent(0x19, 0xd3, 0xc5);
    // hovered_ alone is not enough: underMouse() must also agree, which drops a stale hover state.
    const bool active = selected_ || isDown() || (hovered_ && underMouse()) || isChecked();
    const qreal radius = qMin(r.width(), r.height()) / 2.5;
    if (active) {
        QColor fill = accent;
        // Selected or pressed zones get a stronger fill (alpha 70) than hovered or checked ones
        // (36).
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
    // The label is drawn only while the zone is active, so idle key zones show at most the colour
    // dot.
    if (!text().isEmpty() && active) {
        p.setPen(QColor(0xe6, 0xe9, 0xef));
        p.drawText(r, Qt::AlignCenter, text());
    }
}

void CDeviceKeyButtonUI::PrepareLedShape(QSize pixels, qreal ratio) {
    // The shape records size, ratio and selection so PaintLed can tell when it must be rebuilt;
    // the rim's pen depends on selection.
    ledShape_ = {pixels, ratio, selected_, {}, {}, {}};
    const QRectF whole(QPointF(0, 0), QSizeF(pixels) / ratio);
    const QRectF r = whole.adjusted(1.5, 1.5, -1.5, -1.5);
    // The capsule is inset 18% on each side of r, so a 40-pixel-wide r gives a core 25.6 wide.
    const QRectF core = r.adjusted(r.width() * 0.18, r.height() * 0.18, -r.width() * 0.18, -r.height() * 0.18);
    const qreal radius = qMin(r.width(), r.height()) / 2;
    const qreal coreRadius = qMin(core.width(), core.height()) / 2;
    auto canvas = [&] {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    };
    // A soft glow of the colour, under an opaque capsule.
    QImage glow = canvas();
    {
        QPainter p(&glow);
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient shade(r.center(), qMax(r.width(), r.height()));
        shade.setColorAt(0, QColor(255, 255, 255, 110));
        shade.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(whole, radius + 2, radius + 2);
    }
    QImage capsule = canvas();
    QImage rim = canvas();
    {
        QPainter p(&capsule);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(core, coreRadius, coreRadius);
        QPainter q(&rim);
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(QPen(selected_ ? QColor(0xf4, 0xf6, 0xfa) : QColor(0x0b, 0x0d, 0x11, 160), selected_ ? 2.0 : 1.0));
        q.setBrush(Qt::NoBrush);
        q.drawRoundedRect(core, coreRadius, coreRadius);
    }
    // Both masks are single-channel alpha: unlit is the capsule alone, lit is the capsule merged
    // with the glow.
    ledShape_.lit = QImage(pixels, QImage::Format_Alpha8);
    ledShape_.unlit = QImage(pixels, QImage::Format_Alpha8);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* g = reinterpret_cast<const QRgb*>(glow.constScanLine(y));
        const auto* c = reinterpret_cast<const QRgb*>(capsule.constScanLine(y));
        uchar* lit = ledShape_.lit.scanLine(y);
        uchar* unlit = ledShape_.unlit.scanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            const int a = qAlpha(c[x]);
            unlit[x] = uchar(a);
            // Alpha of the glow laid under the capsule: capsule 128 over glow 100 gives 128 +
            // 100*127/255 = 177, a full capsule stays 255.
            lit[x] = uchar(a + qAlpha(g[x]) * (255 - a) / 255);
        }
    }
    ledShape_.rim = rim;
    ledImageStale_ = true;
}

void CDeviceKeyButtonUI::ComposeLed() {
    const QSize pixels = ledShape_.pixels;
    // The buffer is reallocated only on a size change; otherwise every pixel is overwritten below.
    if (ledImage_.size() != pixels) ledImage_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    ledImage_.setDevicePixelRatio(ledShape_.ratio);
    const QColor c = showColor_ ? ShownColor() : QColor(0x2a, 0x30, 0x3a);
    // The glow appears only for a shown colour with nonzero alpha; a hidden colour draws the
    // capsule in a fixed dark grey.
    const QImage& cover = showColor_ && alpha_ > 0 ? ledShape_.lit : ledShape_.unlit;
    const int red = c.red(), green = c.green(), blue = c.blue();
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* a = cover.constScanLine(y);
        const auto* rim = reinterpret_cast<const QRgb*>(ledShape_.rim.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(ledImage_.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // The colour at this pixel's cover, the rim over it (both
            // premultiplied).
            const int k = 255 - qAlpha(rim[x]);
            const int ca = a[x];
            out[x] = qRgba(qRed(rim[x]) + red * ca / 255 * k / 255, qGreen(rim[x]) + green * ca / 255 * k / 255,
                           qBlue(rim[x]) + blue * ca / 255 * k / 255, qAlpha(rim[x]) + ca * k / 255);
        }
    }
    ledImageStale_ = false;
}

void CDeviceKeyButtonUI::PaintLed(QPainter& p) {
    // An LED: a lit capsule with a soft glow of its colour, drawn from its
    // prepared shape as one unscaled copy.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // A zero-area widget draws nothing and never allocates images.
    if (pixels.isEmpty()) return;
    // The shape is rebuilt only on a change of device-pixel size, ratio or selection; colour
    // changes only recompose.
    if (ledShape_.pixels != pixels || ledShape_.ratio != ratio || ledShape_.selected != selected_)
        PrepareLedShape(pixels, ratio);
    if (ledImageStale_) ComposeLed();
    // The image carries the device pixel ratio, so it is drawn at logical size without scaling.
    p.drawImage(QPointF(0, 0), ledImage_);
}

}  // namespace nx::controls
