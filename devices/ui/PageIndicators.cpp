/*
 * Two small painted widgets. CPowerBadgeUI keeps the last status given to SetStatus and draws a
 * battery outline, a fill by percent, a bolt while charging and the percent text; before the first
 * SetStatus all of it is dim and the text is "--". CLedStripUI keeps one colour per LED and paints
 * them as a row of rounded cells; SetCount resets every colour to black, and SetLed repaints only
 * when a colour really changes.
 */
#include "devices/ui/PageIndicators.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace nx::pages {
namespace {
const QColor kAccent(0x19, 0xd3, 0xc5);
const QColor kText(0xe6, 0xe9, 0xef);
const QColor kDim(0x5f, 0x68, 0x77);
const QColor kLow(0xe5, 0x48, 0x4d);
}  // namespace

CPowerBadgeUI::CPowerBadgeUI(QWidget* parent) : QWidget(parent) {}

void CPowerBadgeUI::SetStatus(int battery, bool charging, bool wireless, bool low) {
    // Levels outside 0..100 are clamped, so 130 draws a full bar and -5 an empty one.
    battery_ = std::clamp(battery, 0, 100);
    charging_ = charging;
    wireless_ = wireless;
    low_ = low;
    // From here on the badge draws in colour; nothing in this class sets it back to unknown.
    known_ = true;
    update();
}

void CPowerBadgeUI::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Every size is in units of height / 28, so the badge scales with its height; at 28 px high a
    // unit is 1 px and the body is 30 x 14 px at (2, 7).
    const qreal h = height(), unit = h / 28.0;
    // Battery outline.
    const QRectF body(2 * unit, 7 * unit, 30 * unit, 14 * unit);
    // Red only when Low(): the flag is set and the device is not charging; a low battery that is
    // charging keeps the accent colour.
    const QColor level = !known_ ? kDim : (Low() ? kLow : kAccent);
    p.setPen(QPen(known_ ? kText : kDim, 1.4 * unit));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, 3 * unit, 3 * unit);
    p.setPen(Qt::NoPen);
    p.setBrush(known_ ? kText : kDim);
    p.drawRoundedRect(QRectF(body.right() + 1 * unit, 11 * unit, 2.5 * unit, 6 * unit), 1, 1);
    if (known_) {
        const QRectF inner = body.adjusted(2.5 * unit, 2.5 * unit, -2.5 * unit, -2.5 * unit);
        p.setBrush(level);
        // The bar grows in proportion to the level: the inner width is 30 - 5 = 25 units, so at 40
        // % the bar is 10 units wide.
        p.drawRoundedRect(QRectF(inner.left(), inner.top(), inner.width() * battery_ / 100.0, inner.height()),
                          1.5 * unit, 1.5 * unit);
    }
    if (charging_) {
        // A bolt over the battery.
        QPainterPath bolt;
        const QPointF c = body.center();
        // The bolt's points are offsets from the body's centre times the unit, so it scales and
        // stays centred on the battery.
        bolt.moveTo(c + QPointF(1.5, -7) * unit);
        bolt.lineTo(c + QPointF(-4, 1) * unit);
        bolt.lineTo(c + QPointF(-0.5, 1) * unit);
        bolt.lineTo(c + QPointF(-1.5, 7) * unit);
        bolt.lineTo(c + QPointF(4, -1) * unit);
        bolt.lineTo(c + QPointF(0.5, -1) * unit);
        bolt.closeSubpath();
        p.setPen(QPen(QColor(0x11, 0x13, 0x18), 1.2 * unit));
        p.setBrush(QColor(0xff, 0xd4, 0x4d));
        p.drawPath(bolt);
    }
    QFont f = font();
    f.setPixelSize(int(12 * unit));
    f.setBold(true);
    p.setFont(f);
    p.setPen(known_ ? kText : kDim);
    // The text starts at 40 units, right of the body (ending at 32) and its terminal (ending at
    // 35.5).
    const QRectF textRect(40 * unit, 0, width() - 40 * unit, h);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, known_ ? QStringLiteral("%1%").arg(battery_) : QStringLiteral("--"));
}

CLedStripUI::CLedStripUI(QWidget* parent) : QWidget(parent) {}

void CLedStripUI::SetCount(int count) {
    // A negative count is taken as zero, giving an empty strip that paints nothing.
    leds_.assign(size_t(std::max(count, 0)), QColor(0, 0, 0));
    update();
}

void CLedStripUI::SetLed(int index, QColor color) {
    if (StoreLed(index, color)) update();
}

bool CLedStripUI::StoreLed(int index, QColor color) {
    // An index out of range is ignored; an unchanged colour also returns false, so SetLed skips
    // the repaint.
    if (index < 0 || size_t(index) >= leds_.size() || leds_[size_t(index)] == color) return false;
    leds_[size_t(index)] = color;
    return true;
}

QColor CLedStripUI::Led(int index) const {
    // An index out of range gives an invalid QColor.
    return index >= 0 && size_t(index) < leds_.size() ? leds_[size_t(index)] : QColor();
}

void CLedStripUI::paintEvent(QPaintEvent*) {
    if (leds_.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = int(leds_.size());
    // The width minus the gaps is shared equally, up to 30 per cell; e.g. 15 LEDs in 300 px give
    // (300 - 84) / 15 = 14.4 px each.
    const qreal gap = 6, w = std::min<qreal>((width() - gap * (n - 1)) / n, 30), h = height() - 8;
    for (int i = 0; i < n; ++i) {
        const QRectF r(i * (w + gap), 4, w, h);
        const QColor c = leds_[size_t(i)];
        QColor glow = c;
        glow.setAlpha(90);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawRoundedRect(r.adjusted(-2, -2, 2, 2), 7, 7);
        // Colours with an HSV value under 12 fill as a dark grey so an unlit LED still shows as a
        // cell; the glow around it uses the real colour.
        p.setBrush(c.value() < 12 ? QColor(0x22, 0x27, 0x30) : c);
        p.setPen(QPen(QColor(0x0b, 0x0d, 0x11), 1));
        p.drawRoundedRect(r, 5, 5);
    }
}

}  // namespace nx::pages
