// The mouse pad page: the drawn pad with its fifteen LEDs lit by the live
// frame, the profile control, and the lighting area of the pad (the place of
// its lighting panel, with the LED row meanwhile).
#pragma once

#include <memory>

#include "devices/ui/DevicePageUI.h"

namespace nx::devices {
class CNadrelMousePadDevice;
}

namespace nx::pages {

class CMousePadDevicePageUI : public CDevicePageUI {
    Q_OBJECT
public:
    explicit CMousePadDevicePageUI(std::unique_ptr<devices::CNadrelMousePadDevice> pad);

    devices::CNadrelMousePadDevice* Pad() const;

    void BuildDevicePage() override;
    // The container the lighting panel goes into ("LightControlItem").
    QWidget* LightPanelPlace() const { return FindControl(QStringLiteral("LightControlItem")); }

private:
    // Places one LED button per LED of the picture when the layout brings none.
    void FillPicture(controls::CSelectPanelUI* panel);
};

}  // namespace nx::pages
