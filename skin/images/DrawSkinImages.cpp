// Draws the skin's images (icons, device pictures, the logo) as PNG files
// into the folder given: nx-skin-images <skin folder>. Everything is vector
// drawing, rendered large so that the window can scale it down cleanly.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace {

// Shared palette: kIcon is the resting colour of title-bar icons, kAccent their hot variant,
// kMuted draws unselected device pictures, and kDanger marks badges, the no-phone slash and the
// low battery.
const QColor kIcon(0xC3, 0xC9, 0xD4);
const QColor kMuted(0x6B, 0x73, 0x82);
const QColor kAccent(0x19, 0xD3, 0xC5);
const QColor kAccentDeep(0x0B, 0x8F, 0xB8);
const QColor kDanger(0xFF, 0x4D, 0x5E);

// Folder given on the command line; every name passed to Save is a path relative to it, such as
// "title/settings.png".
QString g_root;
// Counts images that could not be written; main turns any count above zero into exit status 1,
// after every image has been attempted.
int g_failures = 0;

using Draw = std::function<void(QPainter&)>;

// Draws into a size x size canvas whose coordinates run from 0 to 24.
void Save(const QString& name, int width, int height, qreal unitsWide, const Draw& draw) {
    // Premultiplied ARGB filled with transparent, so only the drawn shapes end up opaque in the
    // PNG.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives only in this inner block, so painting has ended when the image is
        // saved below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Both axes use the same factor, width / unitsWide, so drawing units stay square and the
        // height in units is height * unitsWide / width; e.g. 96 x 32 px with 24 units wide gives
        // 4 px per unit and a canvas 24 x 8 units tall.
        p.scale(width / unitsWide, width / unitsWide);
        draw(p);
    }
    const QString path = g_root + QLatin1Char('/') + name;
    // Creates the folder part of the path (everything before the last slash), so names with
    // subfolders like "common/device_ico/..." can be written without preparing folders first.
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    // A failed write is reported and counted but does not stop the run, so the remaining images
    // are still drawn.
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
}

// Square 64 px icon drawn on a 24-unit grid, about 2.67 px per unit.
void Icon(const QString& name, const Draw& draw) { Save(name, 64, 64, 24, draw); }

// Round caps and joins soften line ends and corners; the default width of 1.8 units comes to about
// 4.8 px at icon size.
QPen Stroke(const QColor& c, qreal w = 1.8) {
    QPen pen(c, w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// ---- title bar ----

void Gear(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    const QPointF centre(12, 12);
    // Eight teeth, one every 45 degrees, each a radial line from 7.2 to 9.6 units out; save and
    // restore keep each rotation from adding onto the previous one.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(centre);
        p.rotate(i * 45);
        p.drawLine(QPointF(0, -7.2), QPointF(0, -9.6));
        p.restore();
    }
    // The outer ring (radius 6.6) lies just inside where the teeth start at 7.2, leaving a small
    // gap before them.
    p.drawEllipse(centre, 6.6, 6.6);
    p.drawEllipse(centre, 2.6, 2.6);
}

void Gamepad(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c));
    QPainterPath body;
    body.moveTo(7, 7.5);
    body.lineTo(17, 7.5);
    body.cubicTo(20.5, 7.5, 22.5, 14, 22, 17);
    body.cubicTo(21.6, 19.4, 18.8, 19.6, 17.4, 17.2);
    body.lineTo(16, 15);
    body.lineTo(8, 15);
    body.lineTo(6.6, 17.2);
    body.cubicTo(5.2, 19.6, 2.4, 19.4, 2, 17);
    body.cubicTo(1.5, 14, 3.5, 7.5, 7, 7.5);
    p.drawPath(body);
    // These two lines form the cross of the direction pad on the left grip.
    p.drawLine(QPointF(6, 11), QPointF(10, 11));
    p.drawLine(QPointF(8, 9), QPointF(8, 13));
    // Switches to fill without outline for the two button dots on the right.
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(15.5, 10.2), 1.1, 1.1);
    p.drawEllipse(QPointF(17.6, 12.3), 1.1, 1.1);
}

void Cloud(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c));
    QPainterPath path;
    path.moveTo(7, 18.5);
    path.cubicTo(3.5, 18.5, 2.5, 14, 5.6, 12.6);
    path.cubicTo(5.8, 8.2, 11.2, 6.4, 13.4, 9.4);
    path.cubicTo(16.6, 6.4, 20.8, 9.2, 19.6, 12.6);
    path.cubicTo(22.6, 13.4, 22, 18.5, 18.4, 18.5);
    path.closeSubpath();
    p.drawPath(path);
    // Upward arrow in the middle of the cloud: a shaft from y 16.6 up to 12, with two heads
    // meeting at its tip.
    p.drawLine(QPointF(12, 16.6), QPointF(12, 12));
    p.drawLine(QPointF(10.2, 13.8), QPointF(12, 12));
    p.drawLine(QPointF(13.8, 13.8), QPointF(12, 12));
}

void Eye(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c));
    QPainterPath path;
    path.moveTo(2.5, 12);
    path.cubicTo(6, 6, 18, 6, 21.5, 12);
    path.cubicTo(18, 18, 6, 18, 2.5, 12);
    p.drawPath(path);
    p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
}

void Palette(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c));
    QPainterPath path;
    path.moveTo(12, 3);
    path.cubicTo(17.5, 3, 21.5, 6.8, 21.5, 11.4);
    path.cubicTo(21.5, 14.8, 18.6, 15.6, 16.4, 15.2);
    path.cubicTo(14.4, 14.8, 13.4, 16.8, 14.6, 18.4);
    path.cubicTo(15.8, 20, 14.6, 21, 12, 21);
    path.cubicTo(7, 21, 2.5, 17, 2.5, 12);
    path.cubicTo(2.5, 7, 6.8, 3, 12, 3);
    p.drawPath(path);
    // The four paint dots are filled shapes, so the outline pen is dropped first.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (QPointF dot : {QPointF(7.4, 11.6), QPointF(9.4, 7.4), QPointF(14, 6.8), QPointF(17.4, 9.8)})
        p.drawEllipse(dot, 1.3, 1.3);
}

void DrawTitleIcons() {
    // Each title icon is written twice from the same drawing function, once in kIcon and once in
    // kAccent as its "_hot" variant.
    Icon("title/settings.png", [](QPainter& p) { Gear(p, kIcon); });
    Icon("title/settings_hot.png", [](QPainter& p) { Gear(p, kAccent); });
    Icon("title/gamemode.png", [](QPainter& p) { Gamepad(p, kIcon); });
    Icon("title/gamemode_hot.png", [](QPainter& p) { Gamepad(p, kAccent); });
    Icon("title/cloud.png", [](QPainter& p) { Cloud(p, kIcon); });
    Icon("title/cloud_hot.png", [](QPainter& p) { Cloud(p, kAccent); });
    Icon("title/smarteyes.png", [](QPainter& p) { Eye(p, kIcon); });
    Icon("title/smarteyes_hot.png", [](QPainter& p) { Eye(p, kAccent); });
    Icon("title/skin.png", [](QPainter& p) { Palette(p, kIcon); });
    Icon("title/skin_hot.png", [](QPainter& p) { Palette(p, kAccent); });
    Icon("title/menu.png", [](QPainter& p) {
        p.setPen(Stroke(kIcon, 1.6));
        // Three bars 4.5 units apart, centred on y = 12.
        for (qreal y : {7.5, 12.0, 16.5}) p.drawLine(QPointF(6, y), QPointF(18, y));
    });
    Icon("title/min.png", [](QPainter& p) {
        p.setPen(Stroke(kIcon, 1.6));
        p.drawLine(QPointF(7, 12.5), QPointF(17, 12.5));
    });
    Icon("title/max.png", [](QPainter& p) {
        p.setPen(Stroke(kIcon, 1.6));
        p.drawRoundedRect(QRectF(7, 7, 10, 10), 1.2, 1.2);
    });
    Icon("title/restore.png", [](QPainter& p) {
        p.setPen(Stroke(kIcon, 1.6));
        p.drawRoundedRect(QRectF(6.5, 9, 8.5, 8.5), 1, 1);
        // Visible edges of the back window, drawn only where the front square leaves them
        // uncovered.
        p.drawPolyline(QPolygonF({QPointF(9, 9), QPointF(9, 6.5), QPointF(17.5, 6.5),
                                  QPointF(17.5, 15), QPointF(15, 15)}));
    });
    Icon("title/close.png", [](QPainter& p) {
        p.setPen(Stroke(kIcon, 1.6));
        p.drawLine(QPointF(7.5, 7.5), QPointF(16.5, 16.5));
        p.drawLine(QPointF(16.5, 7.5), QPointF(7.5, 16.5));
    });
    Icon("common/arrow_left.png", [](QPainter& p) {
        p.setPen(Stroke(kIcon, 2));
        p.drawPolyline(QPolygonF({QPointF(14.5, 6), QPointF(8.5, 12), QPointF(14.5, 18)}));
    });
    Icon("common/arrow_right.png", [](QPainter& p) {
        p.setPen(Stroke(kIcon, 2));
        p.drawPolyline(QPolygonF({QPointF(9.5, 6), QPointF(15.5, 12), QPointF(9.5, 18)}));
    });
    // 16 px drawn on 16 units gives one pixel per unit; the dot sits in the top right corner, from
    // 10 to 15.
    Save("common/badge.png", 16, 16, 16, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kDanger);
        p.drawEllipse(QRectF(10, 1, 5, 5));
    });
    // The tick of a checked box (drawn on the accent).
    Save("common/check.png", 16, 16, 16, [](QPainter& p) {
        // Dark stroke so the tick reads against the accent fill of a checked box.
        p.setPen(Stroke(QColor(0x11, 0x13, 0x18), 2.2));
        p.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4.5)}));
    });
    // The seven-colour mark of a colour preview.
    Save("common/base1.png", 96, 32, 24, [](QPainter& p) {
        QLinearGradient rainbow(QPointF(0, 0), QPointF(24, 0));
        const QColor stops[] = {QColor(255, 0, 0), QColor(255, 160, 0), QColor(255, 255, 0), QColor(0, 220, 0),
                                QColor(0, 200, 255), QColor(0, 60, 255), QColor(170, 0, 255)};
        // Seven stops spread evenly at i/6: 0, 1/6, ... up to 1 for the last colour.
        for (int i = 0; i < 7; ++i) rainbow.setColorAt(i / 6.0, stops[i]);
        p.setPen(Qt::NoPen);
        p.setBrush(rainbow);
        // The 24 x 8 rectangle fills the whole canvas, since 96 x 32 px at 4 px per unit is 24 x 8
        // units.
        p.drawRect(QRectF(0, 0, 24, 8));
    });
    Icon("common/sync.png", [](QPainter& p) {
        p.setPen(Stroke(kIcon, 2));
        // Qt arc angles are in sixteenths of a degree; the two 150-degree arcs leave gaps from 0
        // to 30 and from 180 to 210 degrees, where the two arrowheads sit.
        p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 150 * 16);
        p.drawArc(QRectF(5, 5, 14, 14), 210 * 16, 150 * 16);
        p.drawPolyline(QPolygonF({QPointF(4.2, 7.6), QPointF(5.6, 11), QPointF(9, 9.6)}));
        p.drawPolyline(QPolygonF({QPointF(19.8, 16.4), QPointF(18.4, 13), QPointF(15, 14.4)}));
    });
}

// ---- logo ----

void DrawLogo() {
    Save("common/logo.png", 128, 128, 24, [](QPainter& p) {
        QPainterPath hex;
        for (int i = 0; i < 6; ++i) {
            // Vertices every 60 degrees starting at -90, so the first one points straight up: for
            // i = 0 the point is (12, 1.5).
            const qreal a = (60.0 * i - 90) * M_PI / 180.0;
            const QPointF pt(12 + 10.5 * std::cos(a), 12 + 10.5 * std::sin(a));
            // The first vertex starts the path and the rest extend it.
            i == 0 ? hex.moveTo(pt) : hex.lineTo(pt);
        }
        hex.closeSubpath();
        QLinearGradient fill(QPointF(4, 2), QPointF(20, 22));
        fill.setColorAt(0, kAccent);
        fill.setColorAt(1, kAccentDeep);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(hex);
        // Three claw strokes.
        p.setBrush(QColor(0x10, 0x13, 0x18));
        for (int i = 0; i < 3; ++i) {
            QPainterPath claw;
            // Claws are 3.6 units apart, starting at x = 7.6, 11.2 and 14.8.
            const qreal x = 7.6 + i * 3.6;
            claw.moveTo(x, 17.5);
            // Both curves start and end on y = 17.5 and meet at the tip (x + 4.6, 6.2), so the
            // closed shape is a filled, tapering stroke.
            claw.cubicTo(x + 0.6, 12, x + 2.2, 8.6, x + 4.6, 6.2);
            claw.cubicTo(x + 3.6, 9.2, x + 2.6, 12.8, x + 2.2, 17.5);
            claw.closeSubpath();
            p.drawPath(claw);
        }
    });
}

// ---- device pictures ----

void Mouse(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath body;
    body.moveTo(12, 3.5);
    body.cubicTo(17, 3.5, 18, 7.5, 18, 12);
    body.lineTo(18, 15);
    body.cubicTo(18, 19, 15.5, 21, 12, 21);
    body.cubicTo(8.5, 21, 6, 19, 6, 15);
    body.lineTo(6, 12);
    body.cubicTo(6, 7.5, 7, 3.5, 12, 3.5);
    p.drawPath(body);
    // Centre line dividing the two buttons, then the line below them.
    p.drawLine(QPointF(12, 3.6), QPointF(12, 10));
    p.drawLine(QPointF(6.2, 10.5), QPointF(17.8, 10.5));
    // Scroll wheel between the buttons.
    p.drawRoundedRect(QRectF(11.2, 5.4, 1.6, 3), 0.8, 0.8);
}

void Keyboard(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 6.5, 20, 11), 1.6, 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Rows 0 and 1 hold seven keys each and row 2 only two; keys are 1.6 units wide and 2.35
    // apart.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < (row == 2 ? 2 : 7); ++col)
            p.drawRoundedRect(QRectF(4 + col * 2.35, 8.4 + row * 2.6, 1.6, 1.6), 0.3, 0.3);
    // The space bar and a wider key complete the bottom row after its two small keys.
    p.drawRoundedRect(QRectF(8.7, 13.6, 6.6, 1.6), 0.3, 0.3);
    p.drawRoundedRect(QRectF(16.3, 13.6, 3.8, 1.6), 0.3, 0.3);
}

void Pad(QPainter& p, const QColor& c, bool lit) {
    p.setPen(Stroke(c, 1.3));
    p.setBrush(Qt::NoBrush);
    QTransform skew;
    // Save and restore confine the translate and shear to the pad; with the origin at the centre,
    // the rectangle from -8 to 8 is centred and the shear slants it sideways by a quarter of each
    // unit of height.
    p.save();
    p.translate(12, 12);
    p.shear(-0.25, 0);
    p.drawRoundedRect(QRectF(-8, -6, 16, 12), 1.8, 1.8);
    // The soft pad differs from the hard one only by this thinner inner outline.
    if (lit) {
        p.setPen(Stroke(c, 0.8));
        p.drawRoundedRect(QRectF(-6.6, -4.6, 13.2, 9.2), 1.2, 1.2);
    }
    p.restore();
}

void Headset(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.4));
    p.setBrush(Qt::NoBrush);
    // Upper half of an ellipse (0 to 180 degrees) forms the headband above the two ear cups.
    p.drawArc(QRectF(4.5, 3.5, 15, 16), 0, 180 * 16);
    p.drawRoundedRect(QRectF(3.2, 11.5, 4, 7.5), 1.6, 1.6);
    p.drawRoundedRect(QRectF(16.8, 11.5, 4, 7.5), 1.6, 1.6);
    p.drawPolyline(QPolygonF({QPointF(5.2, 19), QPointF(5.2, 20.5), QPointF(9, 21)}));
}

void Hub(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4, 9, 16, 6), 1.5, 1.5);
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(6.5 + i * 4, 11, 2, 2));
}

void Unknown(QPainter& p, const QColor& c) {
    p.setPen(Stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 4, 14, 16), 2.5, 2.5);
    QPainterPath q;
    q.moveTo(9.8, 10);
    q.cubicTo(9.8, 7, 14.6, 7, 14.4, 10);
    q.cubicTo(14.3, 11.8, 12, 12, 12, 14);
    p.drawPath(q);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 16.6), 0.9, 0.9);
}

void SyncBadge(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    // Dark disc first, so the device outline under the badge is covered before the arc is drawn.
    p.setBrush(QColor(0x11, 0x13, 0x18));
    p.drawEllipse(QPointF(19.5, 4.5), 3.6, 3.6);
    p.setPen(Stroke(c, 1));
    // A 280-degree arc leaves an 80-degree gap so it reads as a circular arrow.
    p.drawArc(QRectF(17.2, 2.2, 4.6, 4.6), 40 * 16, 280 * 16);
}

void DrawDevicePictures() {
    struct Family {
        const char* name;
        std::function<void(QPainter&, const QColor&)> draw;
    };
    // Each family yields four files: normal and selected, each also with the sync badge added.
    const Family families[] = {
        {"ms_device", Mouse},
        {"kb_device", Keyboard},
        {"hard_mp_device", [](QPainter& p, const QColor& c) { Pad(p, c, false); }},
        {"soft_mp_device", [](QPainter& p, const QColor& c) { Pad(p, c, true); }},
        {"hd_device", Headset},
        {"hub_device", Hub},
        {"unknow_device", Unknown},
    };
    for (const Family& f : families) {
        const QString base = QStringLiteral("common/device_ico/") + QLatin1String(f.name);
        // The lambdas capture f by reference; Save calls them before returning, while f is still
        // in scope.
        Save(base + "_normal.png", 96, 96, 24, [&](QPainter& p) { f.draw(p, kMuted); });
        Save(base + "_selected.png", 96, 96, 24, [&](QPainter& p) { f.draw(p, kAccent); });
        Save(base + "_synchro_normal.png", 96, 96, 24, [&](QPainter& p) {
            f.draw(p, kMuted);
            SyncBadge(p, kMuted);
        });
        Save(base + "_synchro_selected.png", 96, 96, 24, [&](QPainter& p) {
            f.draw(p, kAccent);
            SyncBadge(p, kAccent);
        });
    }
    // The no-device picture: a keyboard and a mouse waiting for a cable.
    Save("common/nodevice.png", 360, 200, 36, [](QPainter& p) {
        QRadialGradient glow(QPointF(18, 10), 16);
        glow.setColorAt(0, QColor(0x19, 0xD3, 0xC5, 40));
        glow.setColorAt(1, QColor(0x19, 0xD3, 0xC5, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(18, 10), 16, 10);
        p.save();
        p.translate(1.5, 1);
        Keyboard(p, kMuted);
        p.restore();
        p.save();
        p.translate(22, 3.2);
        // The mouse is drawn at 0.62 of its normal size beside the keyboard.
        p.scale(0.62, 0.62);
        Mouse(p, kMuted);
        p.restore();
        QPen dashed = Stroke(kAccent, 0.6);
        dashed.setDashPattern({2, 2.2});
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        QPainterPath cable;
        cable.moveTo(29.4, 5.2);
        cable.cubicTo(30, 1.2, 35, 2, 34.4, 8);
        cable.cubicTo(33.8, 14, 29, 17.4, 24.6, 17.2);
        p.drawPath(cable);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(22.2, 16.3, 2.4, 1.8), 0.4, 0.4);
    });
}

// ---- power and phone pictures ----

void Battery(QPainter& p, const QColor& c, int bars, bool bolt) {
    p.setPen(Stroke(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 7, 17, 10), 1.8, 1.8);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(20, 10, 2, 4), 0.6, 0.6);
    // Charge bars fill from the left, 4.2 units apart; bars gives how many are drawn.
    for (int i = 0; i < bars; ++i) p.drawRoundedRect(QRectF(4.4 + i * 4.2, 8.9, 3.2, 6.2), 0.6, 0.6);
    if (bolt) {
        // The bolt is drawn after the bars, so it lies over them.
        p.setBrush(QColor(0xFF, 0xC8, 0x3D));
        p.drawPolygon(QPolygonF({QPointF(12.5, 6.5), QPointF(8.5, 12.6), QPointF(11.2, 12.6),
                                 QPointF(10, 17.5), QPointF(14.2, 11.2), QPointF(11.6, 11.2)}));
    }
}

void Phone(QPainter& p, const QColor& c, int kind) {
    p.setPen(Stroke(c, 1.4));
    p.setBrush(Qt::NoBrush);
    // kind 1 gets rounder corners and an earpiece line, kind 2 a dot, kind 0 a red slash, and any
    // other kind the plain outline.
    p.drawRoundedRect(QRectF(7, 3, 10, 18), kind == 1 ? 2.6 : 1.6, kind == 1 ? 2.6 : 1.6);
    if (kind == 1) p.drawLine(QPointF(10.5, 5), QPointF(13.5, 5));
    if (kind == 2) p.drawPoint(QPointF(12, 5));
    if (kind == 0) {
        p.setPen(Stroke(kDanger, 1.4));
        p.drawLine(QPointF(5, 21), QPointF(19, 3));
    }
}

void DrawPowerPictures() {
    Icon("power/powered.png", [](QPainter& p) { Battery(p, kAccent, 4, false); });
    Icon("power/powering.png", [](QPainter& p) { Battery(p, kAccent, 2, true); });
    Icon("power/wuxian_powering.png", [](QPainter& p) { Battery(p, kIcon, 2, true); });
    Icon("power/power.png", [](QPainter& p) { Battery(p, kIcon, 3, false); });
    // The device's low-battery flag is raised: one bar, in the warning colour.
    Icon("power/power_low.png", [](QPainter& p) { Battery(p, kDanger, 1, false); });
    Icon("power/wuxian.png", [](QPainter& p) {
        p.setPen(Stroke(kIcon, 1.6));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 3; ++i) {
            // Radii 3, 6.4 and 9.8 around (12, 17); each arc spans 45 to 135 degrees, so the waves
            // open upward from the dot.
            const qreal r = 3 + i * 3.4;
            p.drawArc(QRectF(12 - r, 17 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(kIcon);
        p.drawEllipse(QPointF(12, 17), 1.4, 1.4);
    });
    Icon("power/Phone_type_iphone.png", [](QPainter& p) { Phone(p, kIcon, 1); });
    Icon("power/Phone_type_samsung.png", [](QPainter& p) { Phone(p, kIcon, 2); });
    Icon("power/Phone_type_other.png", [](QPainter& p) { Phone(p, kIcon, 3); });
    Icon("power/Phone_type_no_device.png", [](QPainter& p) { Phone(p, kMuted, 0); });
}

// ---- main page backgrounds (the skin chooser) ----

// A dark backdrop: a diagonal gradient with soft light spots and thin lines.
void Backdrop(QPainter& p, QColor from, QColor to, QColor glow, int lines) {
    // Always a 480 x 300 grid; DrawBackgrounds renders it at 1 px per unit.
    const QRectF area(0, 0, 480, 300);
    QLinearGradient g(area.topLeft(), area.bottomRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(area, g);
    for (int i = 0; i < 3; ++i) {
        // Spots centred at x 80, 240 and 400, alternating y between 60 and 230, with alpha falling
        // 60, 45, 30.
        QRadialGradient spot(QPointF(80 + i * 160, 60 + (i % 2) * 170), 150);
        QColor c = glow;
        c.setAlpha(60 - i * 15);
        spot.setColorAt(0, c);
        spot.setColorAt(1, Qt::transparent);
        p.fillRect(area, spot);
    }
    QColor line = glow;
    line.setAlpha(28);
    p.setPen(QPen(line, 1));
    // Each line climbs from the bottom edge to the top, shifted 180 units to the right; lines are
    // 42 units apart, and lines = 0 draws none.
    for (int i = 0; i < lines; ++i) p.drawLine(QPointF(-60 + i * 42, 300), QPointF(120 + i * 42, 0));
}

void DrawBackgrounds() {
    auto save = [](const QString& name, QColor from, QColor to, QColor glow, int lines) {
        // Arguments are captured by value into the drawing callback passed to Save.
        Save(name, 480, 300, 480, [=](QPainter& p) { Backdrop(p, from, to, glow, lines); });
    };
    save("common/background.png", QColor(0x11, 0x13, 0x18), QColor(0x0b, 0x0d, 0x11), kAccent, 0);
    save("skin/bg_1.png", QColor(0x0f, 0x1c, 0x2e), QColor(0x07, 0x0b, 0x14), QColor(0x3a, 0x8d, 0xff), 14);
    save("skin/bg_2.png", QColor(0x22, 0x10, 0x2c), QColor(0x0c, 0x07, 0x12), QColor(0xd0, 0x4c, 0xff), 0);
    save("skin/bg_3.png", QColor(0x0d, 0x24, 0x1e), QColor(0x06, 0x0e, 0x0c), QColor(0x2a, 0xe0, 0x9a), 8);
    save("skin/bg_4.png", QColor(0x2a, 0x16, 0x0e), QColor(0x10, 0x08, 0x06), QColor(0xff, 0x8a, 0x3a), 20);
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the skin folder; anything else prints the usage and exits with status
    // 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: nx-skin-images <skin folder>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // Each group writes its own files independently, so their order does not matter.
    DrawTitleIcons();
    DrawLogo();
    DrawDevicePictures();
    DrawPowerPictures();
    DrawBackgrounds();
    return g_failures == 0 ? 0 : 1;
}
