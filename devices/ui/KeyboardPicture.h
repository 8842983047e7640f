// The keyboard's picture: where each logical key sits on the drawn keyboard
// (one table, in key units), the case drawn behind the keys, and the key
// button that draws its own cap lit by the key's LED.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

#include "controls/DeviceKeyButton.h"

class QPainter;

namespace nx::pages {

// A key of the picture: its logical key, its place and size in key units
// (from the top left of the key area) and the legend on its cap.
struct KeyboardKeyPlace {
    uint8_t key;
    float x, y, w, h;
    const char* legend;
};

// Every key the picture shows, in no particular order; a logical key appears
// at most once.
std::span<const KeyboardKeyPlace> KeyboardKeyPlaces();

// The picture's size at 100 %, and a key's rectangle on it.
QSize KeyboardPictureSize();
QRect KeyboardKeyRect(const KeyboardKeyPlace& place);

// Draws the case behind the keys, scaled and centred in the panel as the
// panel places its buttons.
void PaintKeyboardCase(QPainter& p, const QRect& panel);

// A key of the keyboard picture: its cap with the legend, lit from below in
// the colour of its LED while the button shows colours. A key that no longer
// does what its name says is outlined and shows what it does now on its cap,
// its own legend small in the corner.
class CKeyboardKeyButtonUI : public controls::CDeviceKeyButtonUI {
    Q_OBJECT
public:
    explicit CKeyboardKeyButtonUI(QWidget* parent = nullptr);

    void SetLegend(const QString& legend);
    const QString& Legend() const { return legend_; }
    // 1: the key does what its name says; 0: it was given something else.
    void SetKeyFlag(int flag);
    int GetKeyFlag() const { return keyFlag_; }
    // What the key does, shown on the cap while the flag is 0.
    void SetAssignment(const QString& text);
    const QString& Assignment() const { return assignment_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString legend_;
    QString assignment_;
    int keyFlag_ = 1;
};

}  // namespace nx::pages
