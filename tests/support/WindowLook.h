// What the window tests check on a shown widget: where its texts come from,
// whether they fit, whether its drawing can be read and whether an enabled
// control looks enabled. The colours are read from what is actually drawn.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextDocumentFragment>
#include <QWidget>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace nx::test {

// The ids and the values of a language file.
struct LanguageFile {
    QSet<QString> ids;
    QStringList values;
};

inline LanguageFile ReadLanguageFile(const QString& path) {
    LanguageFile file;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return file;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.attributes().hasAttribute("id")) {
            file.ids.insert(xml.attributes().value("id").toString());
            file.values << xml.attributes().value("value").toString();
        }
    return file;
}

inline QSet<QString> LatinWords(const QString& text) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression colour(QStringLiteral("#[0-9A-Fa-f]{6}"));
    QSet<QString> words;
    QString t = text;
    t.remove(colour);
    for (auto it = word.globalMatch(t); it.hasNext();) words.insert(it.next().captured());
    return words;
}

// The texts a widget can show, each with what it is: the text of a label or
// button, a place holder, a tool tip, a group title, the items of a list
// (not of the profile list: profile names are the user's).
inline std::vector<std::pair<QString, QString>> OwnTexts(QWidget* w) {
    std::vector<std::pair<QString, QString>> texts;
    auto add = [&texts](const QString& what, const QString& text) {
        if (text.trimmed().isEmpty()) return;
        const QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
        texts.emplace_back(what, plain);
    };
    if (auto* label = qobject_cast<QLabel*>(w)) add("text", label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) add("text", button->text());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) add("placeholder", edit->placeholderText());
    if (auto* group = qobject_cast<QGroupBox*>(w)) add("title", group->title());
    add("tooltip", w->toolTip());
    if (w->property("placeholderText").isValid()) add("placeholder", w->property("placeholderText").toString());
    for (const char* tip : {"tiptitle", "tiptext"}) add(tip, w->property(tip).toString());
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->objectName() != "device_profile_combo")
        for (int i = 0; i < combo->count(); ++i) add("item", combo->itemText(i));
    return texts;
}

// Why the text of a shown label or button does not fit its width ("120 px in
// 96"), or empty. A label that wraps or elides on purpose is left out, as are
// rich texts, pictures and the key caps of a device picture.
inline QString TextCut(QWidget* w) {
    if (!w->isVisible() || w->width() <= 0) return {};
    QString text;
    int room = 0;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (!label->pixmap().isNull()) return {};
        // A label that wraps needs the height of its lines.
        if (label->wordWrap() && !label->text().trimmed().isEmpty()) {
            const QRect room = label->contentsRect();
            const int needed = label->fontMetrics()
                                   .boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, label->text())
                                   .height();
            return needed > room.height() ? QStringLiteral("%1 px high in %2").arg(needed).arg(room.height()) : QString();
        }
        if (Qt::mightBeRichText(label->text())) return {};
        text = label->text();
        room = label->contentsRect().width() - 2 * label->margin() - label->indent() * (label->indent() > 0);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // The chosen item, beside the arrow and within the padding.
        text = combo->currentText();
        room = combo->width() - 40;
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (w->inherits("nx::controls::CDeviceKeyButtonUI")) return {};
        text = button->text();
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        room = button->width() - icon - (qobject_cast<QPushButton*>(w) ? 8 : 24);
    }
    if (text.trimmed().isEmpty() || text.contains(QChar(0x2026))) return {};
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
    return widest > room ? QStringLiteral("%1 px in %2").arg(widest).arg(room) : QString();
}

// WCAG 2 relative luminance and contrast ratio.
inline double RelativeLuminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

inline double ContrastRatio(QRgb a, QRgb b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The two colours of a drawing: the most common one is the background; the
// text is the colour of the drawing's k-th most contrasting pixel, with k a
// meaningful number of pixels (a glyph's solid strokes, not its smoothed
// edges; at least 3, else 1/1000 of the drawing or 1/25 of what is not
// background, whichever is less). Null when only the background is drawn.
struct DrawnColours {
    QRgb background = 0;
    QRgb text = 0;
    double ratio = 0;
};

inline std::optional<DrawnColours> ReadDrawnColours(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) ++counts[line[x] | 0xff000000u];
    }
    DrawnColours drawn;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), drawn.background = it.key();
    std::vector<std::pair<double, QRgb>> byContrast;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.key() != drawn.background) byContrast.emplace_back(ContrastRatio(it.key(), drawn.background), it.key());
    std::sort(byContrast.begin(), byContrast.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const int area = rgb.width() * rgb.height();
    const int meaningful = std::max(3, std::min(area / 1000, (area - most) / 25));
    int covered = 0;
    for (const auto& [ratio, colour] : byContrast)
        if ((covered += counts.value(colour)) >= meaningful) {
            drawn.text = colour;
            drawn.ratio = ratio;
            return drawn;
        }
    return std::nullopt;
}

// The part of a window's picture that shows w (clipped by the scroll areas
// and frames around it); null when none of it shows.
inline QImage CropOf(const QImage& windowPicture, QWidget* w) {
    const QRect visible = w->visibleRegion().boundingRect();
    if (visible.isEmpty()) return {};
    const QRect inWindow(w->mapTo(w->window(), visible.topLeft()), visible.size());
    const qreal dpr = windowPicture.devicePixelRatio();
    const QRect pixels = QRectF(QPointF(inWindow.topLeft()) * dpr, QSizeF(inWindow.size()) * dpr).toAlignedRect();
    return windowPicture.copy(pixels.intersected(windowPicture.rect()));
}

inline QString ColourName(QRgb c) { return QColor(c).name(); }

// Whether an enabled control draws the same when disabled: then it either
// looks disabled now or gives no cue when it is.
inline bool DrawsTheSameDisabled(QWidget* w) {
    const QImage enabled = w->grab().toImage();
    w->setEnabled(false);
    const QImage disabled = w->grab().toImage();
    w->setEnabled(true);
    return enabled == disabled;
}

}  // namespace nx::test
