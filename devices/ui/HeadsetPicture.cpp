/*
 * Draws the headset in a fixed 440 x 300 frame and places its LEDs in that same frame.
 * PaintHeadset scales the frame uniformly and centres it in the target rectangle. HeadsetLedRect
 * works out each LED's square from the same cup centres and ring radius that the drawing uses, so
 * LED buttons placed in frame coordinates sit on the drawn rings once the panel scales them alike.
 */
#include "devices/ui/HeadsetPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace nx::pages {
namespace {

constexpr qreal kFrameW = 440, kFrameH = 300;
constexpr QPointF kLeftCup(104, 196), kRightCup(336, 196);
constexpr qreal kRingRadius = 66;
const QColor kEdge(0x39, 0x41, 0x4d);

// Angles run counter-clockwise from the right, and y is subtracted because screen y grows
// downward. For example, 90 degrees on the left cup gives (104, 130), the top of the ring.
QPointF RingPoint(QPointF centre, qreal degrees) {
    const qreal a = degrees * M_PI / 180.0;
    return {centre.x() + kRingRadius * std::cos(a), centre.y() - kRingRadius * std::sin(a)};
}

void PaintCup(QPainter& p, QPointF c) {
    QRadialGradient shell(c, 86);
    shell.setColorAt(0, QColor(0x2a, 0x30, 0x3a));
    shell.setColorAt(1, QColor(0x13, 0x16, 0x1b));
    p.setPen(QPen(kEdge, 1.6));
    p.setBrush(shell);
    p.drawEllipse(c, 84, 84);
    p.setPen(QPen(QColor(0x0b, 0x0d, 0x11), 3));
    p.setBrush(QColor(0x1b, 0x1f, 0x26));
    p.drawEllipse(c, 48, 48);
    p.setPen(QPen(QColor(0x24, 0x29, 0x32), 1));
    // Grooves at radii 12, 21, 30 and 39 inside the 48 inner circle.
    for (int r = 12; r < 48; r += 9) p.drawEllipse(c, r, r);
}

}  // namespace

QSize HeadsetPictureSize() { return QSize(int(kFrameW), int(kFrameH)); }

QRect HeadsetLedRect(int led) {
    QPointF at;
    if (led >= 0 && led <= 6)
        at = RingPoint(kLeftCup, 90 + led * 30);  // top, over the outer side, to the bottom
    else if (led >= 7 && led <= 12)
        at = RingPoint(kRightCup, 270 + (led - 7) * 30 + 15);  // bottom, over the outer side, up
    else
        return {};
    // The point's coordinates are truncated to int, then a 16 x 16 square is centred on them.
    return QRect(int(at.x()) - 8, int(at.y()) - 8, 16, 16);
}

void PaintHeadset(QPainter& p, const QRect& r) {
    p.save();
    // The smaller of the two ratios keeps the aspect. For a 880 x 300 rectangle, s = min(2, 1) =
    // 1, and the frame is moved right by (880 - 440) / 2 = 220.
    const qreal s = qMin(r.width() / kFrameW, r.height() / kFrameH);
    p.translate(r.left() + (r.width() - kFrameW * s) / 2, r.top() + (r.height() - kFrameH * s) / 2);
    p.scale(s, s);
    p.setRenderHint(QPainter::Antialiasing);

    // The band over the head, from cup to cup.
    QPainterPath band;
    // The band starts 20 units to the outside of each cup and 70 units above its centre; the two
    // control points at y = -20 pull it up above the frame's top edge.
    band.moveTo(kLeftCup.x() - 20, kLeftCup.y() - 70);
    band.cubicTo(60, -20, 380, -20, kRightCup.x() + 20, kRightCup.y() - 70);
    QLinearGradient bandFill(0, 0, 0, 140);
    bandFill.setColorAt(0, QColor(0x2f, 0x36, 0x41));
    bandFill.setColorAt(1, QColor(0x17, 0x1a, 0x20));
    p.setBrush(Qt::NoBrush);
    // A wide round-capped stroke gives the band's body; the thin second pass over the same path
    // draws its edge.
    p.setPen(QPen(QBrush(bandFill), 22, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(band);
    p.setPen(QPen(kEdge, 1.2));
    p.drawPath(band);

    PaintCup(p, kLeftCup);
    PaintCup(p, kRightCup);
    // The light rings the LEDs sit in.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x19, 0xd3, 0xc5, 40), 14));
    p.drawEllipse(kLeftCup, kRingRadius, kRingRadius);
    p.drawEllipse(kRightCup, kRingRadius, kRingRadius);
    // restore undoes the scale, translation and pen, so the caller's painter state is left as it
    // was.
    p.restore();
}

}  // namespace nx::pages
