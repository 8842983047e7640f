/*
 * Draws the mouse pad from above in a fixed 560 x 300 frame and gives where each of its 15 LEDs
 * lies in that frame. PaintPad draws a light guide under each rectangle of PadLedRect, so LED
 * buttons placed at those rectangles line up with the picture. The painter is scaled uniformly and
 * centred in the target, and its state is restored at the end.
 */
#include "devices/ui/PadPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace nx::pages {
namespace {

constexpr qreal kPadW = 560, kPadH = 300;
const QColor kPadEdge(0x39, 0x41, 0x4d);
const QColor kPadSeam(0x0b, 0x0d, 0x11);

}  // namespace

QSize PadPictureSize() { return QSize(int(kPadW), int(kPadH)); }

// LED 0 is an upright bar at the cable end; LEDs 1..7 step 68 units to the right along the top,
// LED 1 at x 66 and LED 7 at 474; LEDs 8..14 run right to left along the bottom, LED 8 at 474 and
// LED 14 at 66. Any other index gives an empty rectangle.
QRect PadLedRect(int led) {
    if (led == 0) return QRect(26, 128, 10, 44);
    if (led >= 1 && led <= 7) return QRect(66 + (led - 1) * 68, 26, 44, 10);
    if (led >= 8 && led <= 14) return QRect(66 + (14 - led) * 68, 264, 44, 10);
    return {};
}

void PaintPad(QPainter& p, const QRect& r) {
    p.save();
    // Example: r of 280 x 300 gives s = min(0.5, 1) = 0.5, so the frame is drawn 280 x 150 and
    // moved 75 down.
    const qreal s = qMin(r.width() / kPadW, r.height() / kPadH);
    p.translate(r.left() + (r.width() - kPadW * s) / 2, r.top() + (r.height() - kPadH * s) / 2);
    p.scale(s, s);
    p.setRenderHint(QPainter::Antialiasing);

    // Shadow under the mat.
    QRadialGradient floor(QPointF(280, 160), 300);
    floor.setColorAt(0, QColor(0x19, 0xd3, 0xc5, 30));
    floor.setColorAt(1, QColor(0x19, 0xd3, 0xc5, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(floor);
    p.drawRoundedRect(QRectF(4, 8, 552, 290), 30, 30);

    // The rim that carries the LEDs, then the cloth inside it.
    QLinearGradient rim(0, 14, 0, 286);
    rim.setColorAt(0, QColor(0x2a, 0x30, 0x3a));
    rim.setColorAt(1, QColor(0x15, 0x18, 0x1e));
    p.setPen(QPen(kPadEdge, 1.6));
    p.setBrush(rim);
    p.drawRoundedRect(QRectF(14, 14, 532, 272), 24, 24);
    QLinearGradient cloth(0, 44, 0, 256);
    cloth.setColorAt(0, QColor(0x20, 0x25, 0x2d));
    cloth.setColorAt(1, QColor(0x17, 0x1a, 0x20));
    p.setPen(QPen(kPadSeam, 2));
    p.setBrush(cloth);
    p.drawRoundedRect(QRectF(46, 44, 484, 212), 14, 14);
    // The weave of the cloth.
    p.save();
    QPainterPath inside;
    inside.addRoundedRect(QRectF(48, 46, 480, 208), 13, 13);
    p.setClipPath(inside, Qt::IntersectClip);
    p.setPen(QPen(QColor(0x24, 0x29, 0x32), 1));
    for (int x = 60; x < 580; x += 14) p.drawLine(QPointF(x, 46), QPointF(x - 30, 254));
    p.restore();

    // The cable end with its hub.
    p.setPen(QPen(kPadEdge, 1.2));
    p.setBrush(QColor(0x23, 0x28, 0x31));
    p.drawRoundedRect(QRectF(0, 122, 20, 56), 6, 6);
    p.setBrush(kPadSeam);
    p.drawRoundedRect(QRectF(4, 140, 10, 20), 3, 3);

    // The phone's charging place, bottom right of the cloth.
    const QRectF coil(420, 150, 86, 86);
    p.setPen(QPen(QColor(0x3a, 0x44, 0x52), 2, Qt::DashLine));
    p.setBrush(QColor(0x1b, 0x1f, 0x26));
    p.drawEllipse(coil);
    p.setPen(QPen(QColor(0x5f, 0x68, 0x77), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath bolt;
    bolt.moveTo(467, 168);
    bolt.lineTo(453, 196);
    bolt.lineTo(466, 196);
    bolt.lineTo(457, 220);
    bolt.lineTo(475, 188);
    bolt.lineTo(462, 188);
    bolt.closeSubpath();
    p.drawPath(bolt);

    // The logo mark on the cloth.
    QPainterPath mark;
    mark.moveTo(84, 230);
    mark.lineTo(96, 216);
    mark.lineTo(108, 230);
    mark.moveTo(84, 242);
    mark.lineTo(96, 228);
    mark.lineTo(108, 242);
    p.setPen(QPen(QColor(0x4a, 0x53, 0x61), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(mark);

    // The light guides under the LEDs.
    p.setPen(Qt::NoPen);
    p.setBrush(kPadSeam);
    // Each guide is the LED rectangle grown by 3 on every side, so a button at PadLedRect sits on
    // a dark border 3 units wide.
    for (int i = 0; i < kPadPictureLeds; ++i) p.drawRoundedRect(QRectF(PadLedRect(i)).adjusted(-3, -3, 3, 3), 5, 5);
    p.restore();
}

}  // namespace nx::pages
