/*
 * Builds the mouse pad page on top of the shared device page. After the base build it looks up the
 * picture panel by name inside the page, fills it with one LED button per pad LED if it has none
 * yet, and gives it the pad painter. The device is owned by the base class, and Pad() casts it
 * back; the constructor takes only a pad device.
 */
#include "devices/ui/MousePadDevicePageUI.h"

#include <QCoreApplication>
#include <QResizeEvent>

#include "controls/DeviceKeyButton.h"
#include "controls/SelectPanel.h"
#include "devices/NadrelMousePadDevice.h"
#include "devices/ui/PadPicture.h"
#include "ui/Controls.h"

namespace nx::pages {

using controls::CDeviceKeyButtonUI;
using controls::CSelectPanelUI;

CMousePadDevicePageUI::CMousePadDevicePageUI(std::unique_ptr<devices::CNadrelMousePadDevice> pad)
    : CDevicePageUI(std::move(pad), QStringLiteral("CNadrelMousePadDevice")) {}

devices::CNadrelMousePadDevice* CMousePadDevicePageUI::Pad() const {
    return static_cast<devices::CNadrelMousePadDevice*>(device_.get());
}

void CMousePadDevicePageUI::FillPicture(CSelectPanelUI* panel) {
    // Any existing button means the layout or an earlier build already placed them, so building
    // the page again adds no second set.
    if (!panel->Buttons().isEmpty()) return;
    panel->setProperty("basesize", PadPictureSize());
    for (int i = 0; i < kPadPictureLeds; ++i) {
        auto* button = new CDeviceKeyButtonUI(panel);
        button->setObjectName(QStringLiteral("mousepad_led_") + QString::number(i));
        ui::SetUserData(button, QStringLiteral("light_") + QString::number(i));
        button->setProperty("look", QStringLiteral("led"));
        // The rectangle is in the 560 x 300 pad frame, e.g. LED 1 at (66, 26, 44, 10), and is kept
        // unscaled in "_nxBaseGeometry" as well as set as the geometry.
        const QRect r = PadLedRect(i);
        button->setGeometry(r);
        button->setProperty("_nxBaseGeometry", r);
    }
    // A panel that is already shown has had its resize event before these buttons existed, so one
    // with equal old and new size is sent to have it handle a resize again with them.
    if (panel->isVisible()) {
        QResizeEvent again(panel->size(), panel->size());
        QCoreApplication::sendEvent(panel, &again);
    }
}

void CMousePadDevicePageUI::BuildDevicePage() {
    CDevicePageUI::BuildDevicePage();
    // The picture sits inside the page's card, not at its top level.
    auto* panel = findChild<CSelectPanelUI*>(QStringLiteral("mousepad_device_key_light"));
    // With an empty device name the panel gets no buttons, is not stored as the selected panel and
    // gets no painter.
    if (panel && !device_->GetDeviceName().empty()) {
        FillPicture(panel);
        selectPanel_ = panel;
        BindPicturePanel(panel);
        panel->SetPicturePainter(PaintPad);
    }
}

}  // namespace nx::pages
