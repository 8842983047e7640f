// Small drawn indicators of the device page: the battery badge with its
// charge state and the row of the device's LEDs in their live colours.
#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

namespace nx::pages {

class CPowerBadgeUI : public QWidget {
    Q_OBJECT
public:
    explicit CPowerBadgeUI(QWidget* parent = nullptr);
    // battery 0..100 (clamped), charging, on the receiver link, the device's
    // low-battery flag (drawn only while not charging). The tool tip is the
    // page's, in its language.
    void SetStatus(int battery, bool charging, bool wireless, bool low);
    int Battery() const { return battery_; }
    bool Charging() const { return charging_; }
    // Drawn as low: the flag is raised and the device is not charging.
    bool Low() const { return low_ && !charging_; }
    bool Known() const { return known_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int battery_ = 0;
    bool charging_ = false;
    bool wireless_ = false;
    bool low_ = false;
    bool known_ = false;
};

class CLedStripUI : public QWidget {
    Q_OBJECT
public:
    explicit CLedStripUI(QWidget* parent = nullptr);
    void SetCount(int count);
    void SetLed(int index, QColor color);
    // The same without a repaint; true when the colour changed.
    bool StoreLed(int index, QColor color);
    QColor Led(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QColor> leds_;
};

}  // namespace nx::pages
