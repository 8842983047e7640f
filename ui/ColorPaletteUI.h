// The colour palette: a field of hues (left to right) and saturations (top
// to bottom) over a bar of brightness. A click or a drag chooses a colour
// and reports it (colorChanged, "colorchanged" through the paint manager);
// SelectColor shows a colour without reporting it.
#pragma once

#include <QWidget>
#include <cstdint>

namespace nx::ui {

class CColorPaletteUI : public QWidget {
    Q_OBJECT
public:
    explicit CColorPaletteUI(QWidget* parent = nullptr);

    // 0xAARRGGBB; alpha is always 255.
    uint32_t GetSelectColor() const { return color_; }
    void SelectColor(uint32_t argb);

    QSize sizeHint() const override { return {260, 160}; }

signals:
    void colorChanged(uint argb);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect FieldRect() const;
    QRect BarRect() const;
    void PickAt(const QPoint& pos, bool fromBar);
    void Choose(uint32_t argb);

    uint32_t color_ = 0xFFFF0000u;
    int hue_ = 0;          // 0..359
    int saturation_ = 255;
    int value_ = 255;
    bool draggingBar_ = false;
    QImage field_;
};

}  // namespace nx::ui
