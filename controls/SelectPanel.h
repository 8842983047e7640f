// The device picture's container: it draws the picture behind its buttons
// and lets the user drag a selection rectangle over it with the left
// button. When the button is released after a drag, every DeviceKeyButton
// child whose rectangle meets the selection is selected and every other
// one is not; then "click_select_end" goes to the window.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <functional>

namespace nx::controls {

class CDeviceKeyButtonUI;

class CSelectPanelUI : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(class QPainter&, const QRect&)>;

    explicit CSelectPanelUI(QWidget* parent = nullptr);

    // Draws the picture under the buttons (once per panel size and scale).
    void SetPicturePainter(Painter painter);

    // The selection rectangle while a drag is under way (empty otherwise).
    QRect SelectionRect() const { return dragging_ ? QRect(pressPoint_, currentPoint_).normalized() : QRect(); }
    // Selects the buttons that meet rect and deselects the others.
    void SelectButtons(const QRect& rect);
    QList<CDeviceKeyButtonUI*> Buttons() const;

protected:
    // With a "basesize" property the buttons' geometries are taken as laid
    // out for a panel of that size and follow the panel's size (centred).
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Painter painter_;
    // The picture as drawn once for the panel's size: the LED buttons on it
    // repaint many times a second, and the area under each is copied from
    // here instead of drawn again (gradients, paths).
    QPixmap picture_;
    QPoint pressPoint_;
    QPoint currentPoint_;
    bool pressed_ = false;
    bool dragging_ = false;
};

}  // namespace nx::controls
