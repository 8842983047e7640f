// A button of the device picture: a key the user can click (name "key_"N)
// or an LED that shows its live colour (user data "light_"N). It shows a
// colour word with an alpha while its show-colour flag is set, reports
// "dbclick" on a double click and carries a selected flag that the drag
// selection of its SelectPanel sets.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <cstdint>

namespace nx::controls {

class CDeviceKeyButtonUI : public QAbstractButton {
    Q_OBJECT
public:
    // What the button draws: a key zone of the picture or an LED.
    enum class Look { kKey, kLed };

    explicit CDeviceKeyButtonUI(QWidget* parent = nullptr);

    // The colour word is R | B << 8 | G << 16, as the light frame hands it on.
    void SetColor(uint32_t word, uint8_t alpha);
    // The same without a repaint; true when the colour changed (the caller
    // repaints later).
    bool StoreColor(uint32_t word, uint8_t alpha);
    uint32_t GetColor() const { return word_; }
    uint8_t GetAlpha() const { return alpha_; }
    // The colour as drawn (alpha folded into the colour over black).
    QColor ShownColor() const;
    void SetShowColor(bool show);
    bool IsShowColor() const { return showColor_; }
    void SetSelected(bool selected);
    bool IsSelected() const { return selected_; }

    void SetLook(Look look);
    Look GetLook() const { return look_; }

    static uint32_t MakeColorWord(uint8_t r, uint8_t g, uint8_t b) {
        return uint32_t(r) | uint32_t(b) << 8 | uint32_t(g) << 16;
    }

    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void PaintKey(class QPainter& p, const QRectF& r);
    void PaintLed(class QPainter& p);
    // The LED's shape at the present size, pixel ratio and selection, drawn
    // once: how much of the colour each pixel takes with and without the
    // glow, and the rim over it.
    void PrepareLedShape(QSize pixels, qreal ratio);
    // The LED in its present colour from the prepared shape: one pass over
    // the pixels, no painter. A colour change costs this, not a painted
    // gradient (whose fills the raster engine spreads over a thread pool).
    void ComposeLed();

    struct LedShape {
        QSize pixels;
        qreal ratio = 0;
        bool selected = false;
        QImage lit;     // Alpha8: the capsule and its glow
        QImage unlit;   // Alpha8: the capsule alone
        QImage rim;     // ARGB32 premultiplied
    };
    LedShape ledShape_;
    QImage ledImage_;
    bool ledImageStale_ = true;

    uint32_t word_ = 0;
    uint8_t alpha_ = 0;
    bool showColor_ = false;
    bool selected_ = false;
    bool hovered_ = false;
    Look look_ = Look::kKey;
};

// Sends a notification of a control to the window it lives in (nothing when
// the control is not inside one of the program's windows).
void NotifyWindow(QWidget* control, const QString& type);

}  // namespace nx::controls
