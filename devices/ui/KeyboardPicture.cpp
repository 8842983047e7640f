/*
 * Describes the drawn keyboard as a compile-time table of key places in key units. Each entry
 * gives the logical key, its position and size, and its legend, and a static_assert rejects a key
 * placed twice. Px turns units into pixels at 40 per unit, inside a border of 0.45 units. From
 * this, KeyboardPictureSize, KeyboardKeyRect and the case painter all work out matching geometry,
 * so buttons placed from the rects sit in the case's wells. CKeyboardKeyButtonUI draws each key:
 * LED glow, cap, legend or reassigned function, then selection and disabled overlays. Its setters
 * repaint only when a value changes.
 */
#include "devices/ui/KeyboardPicture.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>

namespace nx::pages {
namespace {

// One key unit at 100 %, and the case's border around the key area.
constexpr int kUnit = 40;
// The 0.45 unit border is 18 px around the key area.
constexpr float kBorder = 0.45f;
// The key area: a macro column, the main block, the navigation block and the
// number pad, six rows with a gap under the function row.
constexpr float kMain = 1.5f;
// The blocks start at 1.5, 16.75 and 20 units, and the area is 24 units wide, so the picture is
// Px(24.9) = 996 by Px(7.4) = 296 pixels.
constexpr float kNav = kMain + 15.25f;
constexpr float kPad = kNav + 3.25f;
constexpr float kAreaW = kPad + 4.0f;
constexpr float kAreaH = 6.5f;
// Row 0 is the function row at 0. Rows 1 to 5 start at 1.5 to 5.5, which leaves half a unit of
// gap, and the last row ends at 6.5 = kAreaH.
constexpr float Row(int r) { return r == 0 ? 0.0f : 1.5f + float(r - 1); }

// clang-format off
constexpr KeyboardKeyPlace kPlaces[] = {
    // Macro keys.
    {120, 0, Row(1), 1, 1, "M1"}, {121, 0, Row(2), 1, 1, "M2"}, {122, 0, Row(3), 1, 1, "M3"},
    {123, 0, Row(4), 1, 1, "M4"}, {124, 0, Row(5), 1, 1, "M5"},
    // Function row.
    {0, kMain, Row(0), 1, 1, "Esc"},
    {1, kMain + 2, Row(0), 1, 1, "F1"}, {2, kMain + 3, Row(0), 1, 1, "F2"},
    {3, kMain + 4, Row(0), 1, 1, "F3"}, {4, kMain + 5, Row(0), 1, 1, "F4"},
    {5, kMain + 6.5f, Row(0), 1, 1, "F5"}, {6, kMain + 7.5f, Row(0), 1, 1, "F6"},
    {7, kMain + 8.5f, Row(0), 1, 1, "F7"}, {8, kMain + 9.5f, Row(0), 1, 1, "F8"},
    {9, kMain + 11, Row(0), 1, 1, "F9"}, {10, kMain + 12, Row(0), 1, 1, "F10"},
    {11, kMain + 13, Row(0), 1, 1, "F11"}, {12, kMain + 14, Row(0), 1, 1, "F12"},
    {13, kNav, Row(0), 1, 1, "PrtSc"}, {14, kNav + 1, Row(0), 1, 1, "ScrLk"}, {15, kNav + 2, Row(0), 1, 1, "Pause"},
    {16, kPad + 2, Row(0), 1, 1, "GM"}, {17, kPad + 3, Row(0), 1, 1, ""},
    // Number row.
    {21, kMain, Row(1), 1, 1, "`"}, {22, kMain + 1, Row(1), 1, 1, "1"}, {23, kMain + 2, Row(1), 1, 1, "2"},
    {24, kMain + 3, Row(1), 1, 1, "3"}, {25, kMain + 4, Row(1), 1, 1, "4"}, {26, kMain + 5, Row(1), 1, 1, "5"},
    {27, kMain + 6, Row(1), 1, 1, "6"}, {28, kMain + 7, Row(1), 1, 1, "7"}, {29, kMain + 8, Row(1), 1, 1, "8"},
    {30, kMain + 9, Row(1), 1, 1, "9"}, {31, kMain + 10, Row(1), 1, 1, "0"}, {32, kMain + 11, Row(1), 1, 1, "-"},
    {33, kMain + 12, Row(1), 1, 1, "="}, {34, kMain + 13, Row(1), 2, 1, "Backspace"},
    {35, kNav, Row(1), 1, 1, "Ins"}, {36, kNav + 1, Row(1), 1, 1, "Home"}, {37, kNav + 2, Row(1), 1, 1, "PgUp"},
    {38, kPad, Row(1), 1, 1, "Num"}, {39, kPad + 1, Row(1), 1, 1, "/"}, {40, kPad + 2, Row(1), 1, 1, "*"},
    {41, kPad + 3, Row(1), 1, 1, "-"},
    // Top letter row.
    {42, kMain, Row(2), 1.5f, 1, "Tab"}, {43, kMain + 1.5f, Row(2), 1, 1, "Q"}, {44, kMain + 2.5f, Row(2), 1, 1, "W"},
    {45, kMain + 3.5f, Row(2), 1, 1, "E"}, {46, kMain + 4.5f, Row(2), 1, 1, "R"}, {47, kMain + 5.5f, Row(2), 1, 1, "T"},
    {48, kMain + 6.5f, Row(2), 1, 1, "Y"}, {49, kMain + 7.5f, Row(2), 1, 1, "U"}, {50, kMain + 8.5f, Row(2), 1, 1, "I"},
    {51, kMain + 9.5f, Row(2), 1, 1, "O"}, {52, kMain + 10.5f, Row(2), 1, 1, "P"},
    {53, kMain + 11.5f, Row(2), 1, 1, "["}, {54, kMain + 12.5f, Row(2), 1, 1, "]"},
    {55, kMain + 13.5f, Row(2), 1.5f, 1, "\\"},
    {56, kNav, Row(2), 1, 1, "Del"}, {57, kNav + 1, Row(2), 1, 1, "End"}, {58, kNav + 2, Row(2), 1, 1, "PgDn"},
    {59, kPad, Row(2), 1, 1, "7"}, {60, kPad + 1, Row(2), 1, 1, "8"}, {61, kPad + 2, Row(2), 1, 1, "9"},
    {119, kPad + 3, Row(2), 1, 2, "+"},
    // Home row.
    {63, kMain, Row(3), 1.75f, 1, "Caps"}, {64, kMain + 1.75f, Row(3), 1, 1, "A"},
    {65, kMain + 2.75f, Row(3), 1, 1, "S"}, {66, kMain + 3.75f, Row(3), 1, 1, "D"},
    {67, kMain + 4.75f, Row(3), 1, 1, "F"}, {68, kMain + 5.75f, Row(3), 1, 1, "G"},
    {69, kMain + 6.75f, Row(3), 1, 1, "H"}, {70, kMain + 7.75f, Row(3), 1, 1, "J"},
    {71, kMain + 8.75f, Row(3), 1, 1, "K"}, {72, kMain + 9.75f, Row(3), 1, 1, "L"},
    {73, kMain + 10.75f, Row(3), 1, 1, ";"}, {74, kMain + 11.75f, Row(3), 1, 1, "'"},
    {75, kMain + 12.75f, Row(3), 2.25f, 1, "Enter"},
    {76, kPad, Row(3), 1, 1, "4"}, {77, kPad + 1, Row(3), 1, 1, "5"}, {78, kPad + 2, Row(3), 1, 1, "6"},
    // Bottom letter row.
    {84, kMain, Row(4), 2.25f, 1, "Shift"}, {85, kMain + 2.25f, Row(4), 1, 1, "Z"},
    {86, kMain + 3.25f, Row(4), 1, 1, "X"}, {87, kMain + 4.25f, Row(4), 1, 1, "C"},
    {88, kMain + 5.25f, Row(4), 1, 1, "V"}, {89, kMain + 6.25f, Row(4), 1, 1, "B"},
    {90, kMain + 7.25f, Row(4), 1, 1, "N"}, {91, kMain + 8.25f, Row(4), 1, 1, "M"},
    {92, kMain + 9.25f, Row(4), 1, 1, ","}, {93, kMain + 10.25f, Row(4), 1, 1, "."},
    {94, kMain + 11.25f, Row(4), 1, 1, "/"}, {95, kMain + 12.25f, Row(4), 2.75f, 1, "Shift"},
    {96, kNav + 1, Row(4), 1, 1, "\u2191"},
    {97, kPad, Row(4), 1, 1, "1"}, {98, kPad + 1, Row(4), 1, 1, "2"}, {99, kPad + 2, Row(4), 1, 1, "3"},
    {118, kPad + 3, Row(4), 1, 2, "Enter"},
    // Space row.
    {105, kMain, Row(5), 1.5f, 1, "Ctrl"}, {106, kMain + 1.5f, Row(5), 1, 1, "Win"},
    {107, kMain + 2.5f, Row(5), 1.5f, 1, "Alt"}, {108, kMain + 4, Row(5), 6, 1, ""},
    {109, kMain + 10, Row(5), 1, 1, "Alt"}, {125, kMain + 11, Row(5), 1, 1, "Win"},
    {110, kMain + 12, Row(5), 1, 1, "FN"}, {111, kMain + 13, Row(5), 1, 1, "Color"},
    {112, kMain + 14, Row(5), 1, 1, "Ctrl"},
    {113, kNav, Row(5), 1, 1, "\u2190"}, {114, kNav + 1, Row(5), 1, 1, "\u2193"}, {115, kNav + 2, Row(5), 1, 1, "\u2192"},
    {116, kPad, Row(5), 2, 1, "0"}, {117, kPad + 2, Row(5), 1, 1, "."},
};
// clang-format on

constexpr bool EachKeyOnce() {
    // seen has 256 slots, so every key number in the table must be below 256. Keys here go up to
    // 125.
    std::array<bool, 256> seen{};
    for (const KeyboardKeyPlace& p : kPlaces) {
        if (seen[p.key]) return false;
        seen[p.key] = true;
    }
    return true;
}
// The check runs at compile time; a duplicate key number stops the build.
static_assert(EachKeyOnce(), "a logical key placed twice");

int Px(float units) { return int(units * kUnit + 0.5f); }

}  // namespace

// The span covers the whole static table, so it stays valid for the life of the program.
std::span<const KeyboardKeyPlace> KeyboardKeyPlaces() { return kPlaces; }

QSize KeyboardPictureSize() { return {Px(kAreaW + 2 * kBorder), Px(kAreaH + 2 * kBorder)}; }

QRect KeyboardKeyRect(const KeyboardKeyPlace& place) {
    const int left = Px(kBorder + place.x), top = Px(kBorder + place.y);
    // Each edge is rounded on its own and the right and bottom edges are taken one pixel in, so
    // neighbouring keys meet with no gap or overlap. Esc at x 1.5 and row 0 gives the corners (78,
    // 18) and (117, 57), a 40 x 40 key.
    return QRect(QPoint(left, top), QPoint(Px(kBorder + place.x + place.w) - 1, Px(kBorder + place.y + place.h) - 1));
}

void PaintKeyboardCase(QPainter& p, const QRect& panel) {
    const QSize base = KeyboardPictureSize();
    // Uniform scale and centring, as in the headset picture, so the case lines up with buttons
    // scaled by the same rule.
    const qreal s = qMin(qreal(panel.width()) / base.width(), qreal(panel.height()) / base.height());
    p.save();
    p.translate(panel.left() + (panel.width() - base.width() * s) / 2,
                panel.top() + (panel.height() - base.height() * s) / 2);
    p.scale(s, s);
    const QRectF body(2, 2, base.width() - 4, base.height() - 4);
    // A soft floor under the case.
    QRadialGradient floor(body.center() + QPointF(0, body.height() * 0.25), body.width() * 0.55);
    floor.setColorAt(0, QColor(0x19, 0xd3, 0xc5, 26));
    floor.setColorAt(1, QColor(0x19, 0xd3, 0xc5, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(floor);
    p.drawRect(QRectF(0, 0, base.width(), base.height()));
    QLinearGradient fill(0, body.top(), 0, body.bottom());
    fill.setColorAt(0, QColor(0x2a, 0x30, 0x3a));
    fill.setColorAt(1, QColor(0x15, 0x18, 0x1e));
    p.setPen(QPen(QColor(0x39, 0x41, 0x4d), 1.6));
    p.setBrush(fill);
    p.drawRoundedRect(body, 14, 14);
    // The plate the keys sit on, one well per block.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0b, 0x0d, 0x11));
    // Each well reaches 4.8 px past its block on every side. Its origin is rounded with Px, but
    // its size is not.
    const qreal pad = kUnit * 0.12;
    auto well = [&](float x, float y, float w, float h) {
        p.drawRoundedRect(QRectF(Px(kBorder + x) - pad, Px(kBorder + y) - pad, w * kUnit + 2 * pad,
                                 h * kUnit + 2 * pad),
                          6, 6);
    };
    // The wells are, in order: the macro column, the function row, the main block, the top and
    // upper rows of the navigation block, the up arrow, the bottom row of arrows, the two top keys
    // of the pad, and the pad's 4 x 5 block.
    well(0, Row(1), 1, 5);
    well(kMain, Row(0), 15, 1);
    well(kMain, Row(1), 15, 5);
    well(kNav, Row(0), 3, 1);
    well(kNav, Row(1), 3, 2);
    well(kNav + 1, Row(4), 1, 1);
    well(kNav, Row(5), 3, 1);
    well(kPad + 2, Row(0), 2, 1);
    well(kPad, Row(1), 4, 5);
    // The status lights above the number pad.
    p.setBrush(QColor(0x39, 0x41, 0x4d));
    // Three dots 16 px apart, starting 10 px right of the pad's left edge, centred half a unit
    // down in the function row.
    for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(Px(kBorder + kPad) + 10 + i * 16, Px(kBorder + 0.5f)), 3, 3);
    p.restore();
}

// --- The key button --------------------------------------------------------------

CKeyboardKeyButtonUI::CKeyboardKeyButtonUI(QWidget* parent) : CDeviceKeyButtonUI(parent) {}

// Each setter returns early when the value is unchanged, so a refresh with the same texts causes
// no repaint.
void CKeyboardKeyButtonUI::SetLegend(const QString& legend) {
    if (legend == legend_) return;
    legend_ = legend;
    update();
}

void CKeyboardKeyButtonUI::SetKeyFlag(int flag) {
    if (flag == keyFlag_) return;
    keyFlag_ = flag;
    update();
}

void CKeyboardKeyButtonUI::SetAssignment(const QString& text) {
    if (text == assignment_) return;
    assignment_ = text;
    update();
}

void CKeyboardKeyButtonUI::changeEvent(QEvent* event) {
    // Enabling or disabling changes the legend colour and the dimming veil, so the key is
    // repainted.
    if (event->type() == QEvent::EnabledChange) update();
    CDeviceKeyButtonUI::changeEvent(event);
}

void CKeyboardKeyButtonUI::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1.5 px inset keeps the antialiased outline inside the widget. For a 40 x 40 key, unit is
    // 37 and radius is about 5.9.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal unit = qMin(r.width(), r.height());
    const qreal radius = unit * 0.16;
    const QColor accent(0x19, 0xd3, 0xc5);
    // A key counts as lit only when it shows colour and its alpha is above zero; otherwise the
    // glow is near-black.
    const bool lit = IsShowColor() && GetAlpha() > 0;
    const QColor led = lit ? ShownColor() : QColor(0x0b, 0x0d, 0x11);
    // The LED shines around the cap and through its legend.
    p.setPen(Qt::NoPen);
    p.setBrush(led);
    p.drawRoundedRect(r, radius, radius);
    const qreal rim = qMax(1.5, unit * 0.09);
    // The cap is inset by the rim on three sides and 1.6 rims at the bottom, so more of the LED
    // shows below it.
    const QRectF cap = r.adjusted(rim, rim, -rim, -rim * 1.6);
    QLinearGradient capFill(0, cap.top(), 0, cap.bottom());
    capFill.setColorAt(0, QColor(0x2c, 0x32, 0x3c));
    capFill.setColorAt(1, QColor(0x1c, 0x20, 0x27));
    p.setBrush(capFill);
    p.drawRoundedRect(cap, radius * 0.8, radius * 0.8);
    // keyFlag_ is 0 when SetKeyInfo found the function text differs from the key's name.
    const bool reassigned = keyFlag_ == 0;
    const QColor amber(0xff, 0xb0, 0x20);
    // Text shrunk until it fits `room`, elided when even the smallest size
    // does not.
    auto drawFitted = [&p, &cap](const QString& text, const QRectF& room, qreal share, int flags) {
        QFont font = p.font();
        // The size starts at the given share of the cap's smaller side, at least 6 px. It shrinks
        // one pixel at a time until the text fits the room's width less 3, or 6 px is reached; any
        // text still too long is elided.
        int pixels = qMax(6, int(qMin(cap.width(), cap.height()) * share));
        font.setPixelSize(pixels);
        while (pixels > 6 && QFontMetricsF(font).horizontalAdvance(text) > room.width() - 3) font.setPixelSize(--pixels);
        p.setFont(font);
        p.drawText(room, flags, QFontMetricsF(font).elidedText(text, Qt::ElideRight, room.width() - 2));
    };
    if (reassigned && !assignment_.isEmpty()) {
        // What the key does now, in the cap's middle; its own name small
        // in the top left corner.
        p.setPen(isEnabled() ? amber : QColor(0x5f, 0x68, 0x77));
        drawFitted(assignment_, cap.adjusted(1, cap.height() * 0.3, -1, 0), 0.24, Qt::AlignCenter);
        if (!legend_.isEmpty()) {
            p.setPen(QColor(0x8a, 0x93, 0xa3));
            drawFitted(legend_, cap.adjusted(3, 1, -1, -cap.height() * 0.55), 0.2, Qt::AlignLeft | Qt::AlignTop);
        }
    } else if (!legend_.isEmpty()) {
        // The legend's size follows the key; long ones shrink to fit the cap.
        QFont font = p.font();
        // Legends over three characters start smaller. With unit 37, "Esc" starts at 11 px and
        // "Backspace" at 9 px, then shrinks to fit the cap, but not below 5 px.
        int pixels = qMax(6, int(unit * (legend_.size() > 3 ? 0.26 : 0.32)));
        font.setPixelSize(pixels);
        while (pixels > 5 && QFontMetricsF(font).horizontalAdvance(legend_) > cap.width() - 3) font.setPixelSize(--pixels);
        p.setFont(font);
        // A lit legend takes the LED's hue, with saturation capped at 120 and value at least 170,
        // so it stays readable. An achromatic LED reports hue -1, which is taken as 0.
        QColor text = lit ? QColor::fromHsv(led.hsvHue() < 0 ? 0 : led.hsvHue(), qMin(led.hsvSaturation(), 120),
                                            qMax(led.value(), 170))
                          : QColor(0xc9, 0xcf, 0xd8);
        if (!isEnabled()) text = QColor(0x5f, 0x68, 0x77);
        p.setPen(text);
        p.drawText(cap, Qt::AlignCenter, legend_);
    }
    // The amber outline shows for any reassigned key, even one whose assignment text is empty.
    if (reassigned) {
        // Reassigned: the cap outlined in amber.
        p.setPen(QPen(amber, qMax(1.5, unit * 0.05)));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(cap, radius * 0.8, radius * 0.8);
    }
    // A selected key gets the full-strength accent at 2 px; hover or press alone is fainter, and a
    // pressed key gets the stronger veil.
    if (IsSelected() || isDown() || underMouse()) {
        QColor edge = accent;
        edge.setAlpha(IsSelected() ? 255 : 170);
        p.setPen(QPen(edge, IsSelected() ? 2.0 : 1.5));
        QColor veil = accent;
        veil.setAlpha(IsSelected() || isDown() ? 60 : 28);
        p.setBrush(veil);
        p.drawRoundedRect(r, radius, radius);
    }
    // The disabled veil is drawn last, so it dims everything painted before it.
    if (!isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x0b, 0x0d, 0x11, 150));
        p.drawRoundedRect(r, radius, radius);
    }
}

}  // namespace nx::pages
