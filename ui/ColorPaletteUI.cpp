/*
 * Draws an HSV colour picker: a cached image with hue running left to right and saturation top to
 * bottom at full value, over a bar from black to the current hue and saturation. A press decides
 * whether the drag edits the bar or the field. PickAt turns the pointer into hue, saturation or
 * value, and Choose stores the opaque colour and emits colorChanged. SelectColor works the other
 * way, setting the HSV fields from a colour without emitting. paintEvent rebuilds the field image
 * only when its size no longer matches.
 */
#include "ui/ColorPaletteUI.h"

#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace nx::ui {
namespace {

constexpr int kBarHeight = 14;
constexpr int kGap = 6;

}  // namespace

CColorPaletteUI::CColorPaletteUI(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 60);
    setCursor(Qt::CrossCursor);
}

QRect CColorPaletteUI::FieldRect() const { return QRect(0, 0, width(), std::max(1, height() - kBarHeight - kGap)); }
QRect CColorPaletteUI::BarRect() const { return QRect(0, height() - kBarHeight, width(), kBarHeight); }

// A null image never matches the field size, so the next paint rebuilds it.
void CColorPaletteUI::resizeEvent(QResizeEvent*) { field_ = QImage(); }

void CColorPaletteUI::SelectColor(uint32_t argb) {
    // Any alpha in the argument is dropped; the stored colour is always opaque.
    color_ = 0xFF000000u | (argb & 0xFFFFFF);
    const QColor c = QColor::fromRgb(color_);
    int h = 0, s = 0, v = 0;
    c.getHsv(&h, &s, &v);
    // Greys keep the hue the palette showed.
    if (h >= 0) hue_ = h;
    saturation_ = s;
    value_ = v;
    update();
}

void CColorPaletteUI::Choose(uint32_t argb) {
    color_ = 0xFF000000u | (argb & 0xFFFFFF);
    update();
    emit colorChanged(color_);
}

void CColorPaletteUI::PickAt(const QPoint& pos, bool fromBar) {
    if (fromBar) {
        const QRect bar = BarRect();
        // Maps x over width-1 pixels to 0..255, rounded. For a bar 260 wide, x=129 gives
        // 255*129/259+0.5 = 127.5, so 127. The clamp covers drags past either end.
        value_ = std::clamp(int(255.0 * (pos.x() - bar.left()) / std::max(1, bar.width() - 1) + 0.5), 0, 255);
    } else {
        const QRect field = FieldRect();
        // Hue spans 0..359 across the field, and saturation runs from 255 on the top row to 0 on
        // the bottom row.
        hue_ = std::clamp(int(359.0 * (pos.x() - field.left()) / std::max(1, field.width() - 1) + 0.5), 0, 359);
        saturation_ = std::clamp(int(255.0 - 255.0 * (pos.y() - field.top()) / std::max(1, field.height() - 1) + 0.5), 0, 255);
        if (value_ == 0) value_ = 255;  // a dark palette would hide the choice
    }
    // The colour is rebuilt from the kept HSV integers, so a grey pick still keeps its hue for the
    // field mark.
    Choose(QColor::fromHsv(hue_, saturation_, value_).rgb());
}

void CColorPaletteUI::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // This is decided once per press, so a drag stays on the bar or the field even when it crosses
    // the gap. With the field's bottom row at 139, a press at y > 142 counts as the bar.
    draggingBar_ = event->position().toPoint().y() > FieldRect().bottom() + kGap / 2;
    PickAt(event->position().toPoint(), draggingBar_);
}

void CColorPaletteUI::mouseMoveEvent(QMouseEvent* event) {
    // Uses buttons(), the buttons held during the move, because button() is none for move events.
    if (event->buttons() & Qt::LeftButton) PickAt(event->position().toPoint(), draggingBar_);
}

void CColorPaletteUI::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect field = FieldRect();
    // The per-pixel loop runs only when the size has changed, not on every paint.
    if (field_.size() != field.size()) {
        field_ = QImage(field.size(), QImage::Format_RGB32);
        for (int y = 0; y < field.height(); ++y) {
            // Row 0 gets saturation 255 and the last row 0. This is the inverse of the mapping in
            // PickAt.
            const int s = 255 - 255 * y / std::max(1, field.height() - 1);
            auto* line = reinterpret_cast<QRgb*>(field_.scanLine(y));
            for (int x = 0; x < field.width(); ++x)
                line[x] = QColor::fromHsv(359 * x / std::max(1, field.width() - 1), s, 255).rgb();
        }
    }
    p.drawImage(field.topLeft(), field_);
    const QRect bar = BarRect();
    QLinearGradient shade(bar.topLeft(), bar.topRight());
    shade.setColorAt(0, Qt::black);
    // The bright end shows what value 255 would give for the current hue and saturation.
    shade.setColorAt(1, QColor::fromHsv(hue_, saturation_, 255));
    p.fillRect(bar, shade);
    // The marks of the chosen colour.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    // Inverts the mapping in PickAt, so the ring sits on the picked pixel up to rounding.
    const QPoint mark(field.left() + hue_ * (field.width() - 1) / 359,
                      field.top() + (255 - saturation_) * (field.height() - 1) / 255);
    p.drawEllipse(mark, 5, 5);
    const int vx = bar.left() + value_ * (bar.width() - 1) / 255;
    p.drawRect(QRect(vx - 2, bar.top() - 1, 4, bar.height() + 2));
}

}  // namespace nx::ui
