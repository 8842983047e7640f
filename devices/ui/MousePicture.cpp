/*
 * Draws the mouse from above and from the side with QPainter paths and gradients, and maps picture
 * names to painters. Each painter saves the painter state, fits the fixed 300 x 330 frame into the
 * target rectangle, draws a soft floor shadow, the body and then its details over it, and restores
 * the state, so the caller's transform, pen and brush are unchanged afterwards. FindPicture also
 * hands out the pad painter from PadPicture for "mousepad".
 */
#include "devices/ui/MousePicture.h"

#include "devices/ui/PadPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace nx::pages {
namespace {

constexpr qreal kFrameW = 300, kFrameH = 330;
const QColor kEdge(0x39, 0x41, 0x4d);
const QColor kSeam(0x0b, 0x0d, 0x11);

// One scale for both axes keeps the aspect ratio, and the frame is centred along the axis with
// room left. Example: r of 600 x 330 gives s = min(2, 1) = 1, so the frame keeps its size and
// moves 150 to the right.
void FitFrame(QPainter& p, const QRect& r) {
    const qreal s = qMin(r.width() / kFrameW, r.height() / kFrameH);
    p.translate(r.left() + (r.width() - kFrameW * s) / 2, r.top() + (r.height() - kFrameH * s) / 2);
    p.scale(s, s);
}

// A radial gradient from a faint accent at the centre to transparent at radius rx; with ry smaller
// than rx the ellipse is flattened, as in the side view.
void Floor(QPainter& p, QPointF centre, qreal rx, qreal ry) {
    QRadialGradient shade(centre, rx);
    shade.setColorAt(0, QColor(0x19, 0xd3, 0xc5, 34));
    shade.setColorAt(1, QColor(0x19, 0xd3, 0xc5, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(centre, rx, ry);
}

// A closed outline symmetric about x = 150: each curve on the right has its mirror (x to 300 - x)
// on the left, e.g. (212, 16) and (88, 16), from the nose at y 16 to the tail at y 320.
QPainterPath TopBody() {
    QPainterPath path;
    path.moveTo(150, 16);
    path.cubicTo(212, 16, 244, 52, 246, 104);
    path.cubicTo(247, 150, 234, 176, 236, 206);
    path.cubicTo(238, 236, 250, 258, 246, 282);
    path.cubicTo(240, 312, 196, 320, 150, 320);
    path.cubicTo(104, 320, 60, 312, 54, 282);
    path.cubicTo(50, 258, 62, 236, 64, 206);
    path.cubicTo(66, 176, 53, 150, 54, 104);
    path.cubicTo(56, 52, 88, 16, 150, 16);
    return path;
}

// The order of drawing is the order of layers: the filled body first, then buttons, seams, wheel
// and mark on top of it.
void PaintTop(QPainter& p, const QRect& r) {
    p.save();
    FitFrame(p, r);
    Floor(p, {150, 170}, 170, 170);
    const QPainterPath body = TopBody();
    QLinearGradient fill(0, 16, 0, 320);
    fill.setColorAt(0, QColor(0x2a, 0x30, 0x3a));
    fill.setColorAt(0.55, QColor(0x1d, 0x21, 0x29));
    fill.setColorAt(1, QColor(0x15, 0x18, 0x1e));
    p.setPen(QPen(kEdge, 1.6));
    p.setBrush(fill);
    p.drawPath(body);

    // Side buttons on the left flank.
    p.setBrush(QColor(0x23, 0x28, 0x31));
    p.setPen(QPen(kEdge, 1.2));
    // Each side button starts 2 units below its y; the test gives heights 22, 30, 30 and 22, since
    // 96 is below 128, 128 and 166 are at least 128, and 206 takes the first branch.
    for (qreal y : {96.0, 128.0, 166.0, 206.0})
        p.drawRoundedRect(QRectF(34, y + 2, 14, y >= 206 ? 22 : (y >= 128 ? 30 : 22)), 4, 4);

    // Button seams: the split and the palm line.
    p.setPen(QPen(kSeam, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The split runs from the nose down to the wheel well; the second piece covers the gap between
    // the DPI buttons and the palm line.
    p.drawLine(QPointF(150, 17), QPointF(150, 48));
    p.drawLine(QPointF(150, 168), QPointF(150, 136));
    QPainterPath palm;
    palm.moveTo(58, 132);
    palm.cubicTo(100, 150, 200, 150, 242, 132);
    p.drawPath(palm);
    // Wheel well and wheel.
    p.setPen(Qt::NoPen);
    p.setBrush(kSeam);
    // The well is drawn before the wheel so the wheel sits in it with 6 units of dark margin on
    // each side (136..164 around 142..158).
    p.drawRoundedRect(QRectF(136, 48, 28, 52), 10, 10);
    QLinearGradient wheel(140, 0, 160, 0);
    wheel.setColorAt(0, QColor(0x2b, 0x31, 0x3b));
    wheel.setColorAt(0.5, QColor(0x4a, 0x53, 0x61));
    wheel.setColorAt(1, QColor(0x2b, 0x31, 0x3b));
    p.setBrush(wheel);
    p.drawRoundedRect(QRectF(142, 54, 16, 40), 7, 7);
    p.setPen(QPen(QColor(0x1a, 0x1e, 0x25), 1.2));
    // Six ridges 6 units apart, from y 59 to 89, all inside the wheel's span of 54..94.
    for (int i = 0; i < 6; ++i) p.drawLine(QPointF(144, 59 + i * 6), QPointF(156, 59 + i * 6));
    // DPI buttons below the wheel.
    p.setPen(QPen(kEdge, 1.2));
    p.setBrush(QColor(0x23, 0x28, 0x31));
    p.drawRoundedRect(QRectF(142, 105, 16, 14), 4, 4);
    p.drawRoundedRect(QRectF(142, 123, 16, 14), 4, 4);
    p.drawEllipse(QRectF(142, 146, 16, 16));
    // Key under the palm.
    p.drawRoundedRect(QRectF(136, 252, 28, 14), 6, 6);
    // Logo mark above the rear light.
    p.setPen(QPen(QColor(0x5f, 0x68, 0x77), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(140, 218);
    mark.lineTo(150, 206);
    mark.lineTo(160, 218);
    mark.moveTo(140, 230);
    mark.lineTo(150, 218);
    mark.lineTo(160, 230);
    // Two chevrons 12 units apart, stroked only since the brush is off.
    p.drawPath(mark);
    p.restore();
}

void PaintSide(QPainter& p, const QRect& r) {
    p.save();
    FitFrame(p, r);
    // A flat shadow, 150 wide and 40 high, centred just below the body's base line at y 224.
    Floor(p, {150, 226}, 150, 40);
    QPainterPath body;
    body.moveTo(28, 214);
    body.cubicTo(24, 184, 40, 150, 92, 132);
    body.cubicTo(150, 110, 220, 108, 256, 134);
    body.cubicTo(284, 154, 286, 196, 276, 214);
    body.cubicTo(272, 222, 262, 224, 250, 224);
    // The base is a straight line at y 224, the line the feet hang from.
    body.lineTo(48, 224);
    body.cubicTo(36, 224, 29, 222, 28, 214);
    QLinearGradient fill(0, 110, 0, 224);
    fill.setColorAt(0, QColor(0x2a, 0x30, 0x3a));
    fill.setColorAt(1, QColor(0x15, 0x18, 0x1e));
    p.setPen(QPen(kEdge, 1.6));
    p.setBrush(fill);
    p.drawPath(body);
    // Side buttons and the thumb rest.
    p.setBrush(QColor(0x23, 0x28, 0x31));
    p.setPen(QPen(kEdge, 1.2));
    p.drawRoundedRect(QRectF(82, 160, 40, 14), 6, 6);
    p.drawRoundedRect(QRectF(128, 160, 40, 14), 6, 6);
    p.setPen(QPen(kSeam, 2));
    // The seam runs across the side at y 192, between the side buttons above and the base.
    p.drawLine(QPointF(40, 192), QPointF(266, 192));
    // Feet.
    p.setPen(Qt::NoPen);
    p.setBrush(kSeam);
    p.drawRoundedRect(QRectF(50, 224, 40, 4), 2, 2);
    p.drawRoundedRect(QRectF(208, 224, 40, 4), 2, 2);
    p.restore();
}

}  // namespace

// Names must match exactly; any other name gives an empty std::function, which a caller has to
// test before calling.
PicturePainter FindPicture(const QString& name) {
    if (name == QLatin1String("mouse_top")) return PaintTop;
    if (name == QLatin1String("mouse_side")) return PaintSide;
    if (name == QLatin1String("mousepad")) return PaintPad;
    return {};
}

}  // namespace nx::pages
