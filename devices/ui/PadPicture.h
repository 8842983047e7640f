// The drawn picture of the mouse pad: the mat seen from above with its LED
// strip around the edge and the phone's charging place, in a 560 x 300 frame
// (scaled to the panel), and where each LED lies on it.
#pragma once

#include <QRect>
#include <QSize>

#include "devices/ui/MousePicture.h"

namespace nx::pages {

// The frame the picture and the LED places are laid out in.
QSize PadPictureSize();
// LED i (0..14): 0 at the cable end, 1..7 along the far edge away from it,
// 8..14 along the near edge back towards it, so that LEDs 1 and 14, ...,
// 7 and 8 face each other. Empty for other indices.
QRect PadLedRect(int led);
inline constexpr int kPadPictureLeds = 15;

void PaintPad(QPainter& p, const QRect& r);

}  // namespace nx::pages
