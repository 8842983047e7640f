// The drawn pictures of the mouse page: the mouse from above and from the
// side, in the page's 300 x 330 picture frame (scaled to the panel).
#pragma once

#include <QRect>
#include <QString>
#include <functional>

class QPainter;

namespace nx::pages {

using PicturePainter = std::function<void(QPainter&, const QRect&)>;
// The painter of a picture name ("mouse_top", "mouse_side"); empty for others.
PicturePainter FindPicture(const QString& name);

}  // namespace nx::pages
