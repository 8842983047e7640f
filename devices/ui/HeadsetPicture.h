// The drawn picture of the headset: the band and the two ear cups seen from
// the front, with the light ring of each cup, in a 440 x 300 frame (scaled to
// the panel), and where each of its thirteen LEDs lies on it.
#pragma once

#include <QRect>
#include <QSize>

class QPainter;

namespace nx::pages {

QSize HeadsetPictureSize();
// LED i (0..12): 0..6 round the left cup's ring from top to bottom, 7..12
// round the right cup's ring from bottom to top. Empty for other indices.
QRect HeadsetLedRect(int led);
inline constexpr int kHeadsetPictureLeds = 13;

void PaintHeadset(QPainter& p, const QRect& r);

}  // namespace nx::pages
