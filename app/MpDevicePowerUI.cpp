/*
 * Shows one device's power state from a layout file. Build loads the layout and keeps pointers to
 * its named parts. UpdatePowerStatus turns a status block into the bar, the percentage, the charge
 * image, the wireless mark and the phone picture. Whether the wireless mark and the phone appear
 * depends on the model row of the kind set with SetKind. Build must run first, because it sets the
 * manager that Activate uses and the part pointers that the updates draw on.
 */
#include "app/MpDevicePowerUI.h"

#include <QHBoxLayout>
#include <QStyle>
#include <algorithm>
#include <cstring>

#include "kinds/DeviceKinds.h"
#include "ui/Controls.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx {

using namespace ui;

namespace {

struct PhoneType {
    uint8_t code;
    const char* text;
    const char* image;
};

// Codes are matched against status byte 5; any other value, 0 included, falls back to kNoPhone.
constexpr PhoneType kPhoneTypes[] = {
    {1, "Phone_type_iphone", "file='power/Phone_type_iphone.png'"},
    {2, "Phone_type_samsung", "file='power/Phone_type_samsung.png'"},
    {3, "Phone_type_other", "file='power/Phone_type_other.png'"},
};
constexpr PhoneType kNoPhone = {0, "Phone_type_no_device", "file='power/Phone_type_no_device.png'"};

}  // namespace

CMpDevicePowerUI::CMpDevicePowerUI() {
    setObjectName(QStringLiteral("device_power_control"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// manager_ is kept even when creation fails. Each part is found by name anywhere under the loaded
// content, and a missing part stays null.
bool CMpDevicePowerUI::Build(CPaintManagerUI& manager, const QString& layoutFile) {
    manager_ = &manager;
    QWidget* content = CDialogBuilder().Create(layoutFile, nullptr, &manager, this);
    if (!content) return false;
    this->layout()->addWidget(content);
    auto find = [content](const char* name) { return content->findChild<QWidget*>(QString::fromLatin1(name)); };
    layout_ = find("device_power_Layout");
    value_ = find("device_power_value");
    wirelessLogo_ = find("device_wuxian_logo");
    status_ = find("device_power_status");
    progress_ = find("device_Power_progress");
    phoneType_ = find("device_phone_type");
    return true;
}

void CMpDevicePowerUI::SetPowerDisplay(bool show) { ui::SetVisible(layout_, show); }

void CMpDevicePowerUI::UpdatePowerStatus(const uint8_t* bytes, size_t length) {
    // Zero-filled, so a null pointer or a short block reads as zeros, and a longer block is cut at
    // kStatusBytes. With length 2, the wireless, low and phone bytes are all 0, which gives no
    // wireless mark and the no-device phone picture.
    uint8_t status[kStatusBytes] = {};
    if (bytes) std::memcpy(status, bytes, std::min(length, kStatusBytes));
    const uint8_t battery = status[0];
    const uint8_t charge = status[1];
    const bool wireless = status[3] != 0;
    // The device's own low-battery flag (15 % or less); charging lifts it.
    const bool low = status[4] != 0 && charge != kCharging;

    // The bar is drawn from the far end: it shows what is used up.
    SetValue(progress_, 100 - battery);
    // Re-polishes only when the flag changes, so the style sheet picks up the new "low" property
    // without restyling on every update. For example, battery 30 gives a bar value of 70.
    if (progress_ && progress_->property("low").toBool() != low) {
        progress_->setProperty("low", low);
        progress_->style()->unpolish(progress_);
        progress_->style()->polish(progress_);
    }
    SetText(value_, QStringLiteral("%1%2").arg(int(battery)).arg(QStringLiteral("%")));
    // With no model row for kind_, the wireless mark and the phone picture are left as they are.
    const DeviceModelRow* model = ModelOfKind(uint16_t(kind_));
    if (model && model->power.showsWirelessLogo) ui::SetVisible(wirelessLogo_, wireless);

    // A charge value other than the three states leaves status_ as it was, not hidden.
    switch (charge) {
        case kCharged:
            ui::SetVisible(status_, true);
            SetBkImage(status_, QStringLiteral("file='power/powered.png'"));
            break;
        case kCharging:
            // Charging shows, on the cable or on the receiver.
            ui::SetVisible(status_, true);
            SetBkImage(status_, wireless ? QStringLiteral("file='power/wuxian_powering.png'")
                                         : QStringLiteral("file='power/powering.png'"));
            break;
        case kOnBattery:
            ui::SetVisible(status_, true);
            SetBkImage(status_, low ? QStringLiteral("file='power/power_low.png'") : QStringLiteral("file='power/power.png'"));
            break;
        default:
            break;
    }

    if (model && model->power.showsPhone) {
        const PhoneType* phone = &kNoPhone;
        for (const PhoneType& p : kPhoneTypes)
            if (p.code == status[5]) phone = &p;
        // The label shows the picture; the text is its tip.
        const QString text = QString::fromLatin1(phone->text);
        if (phoneType_) {
            phoneType_->setProperty("phonetext", text);
            phoneType_->setProperty("tooltipid", text);
        }
        // The tip is the text looked up for the id, while the two properties keep the id itself.
        SetToolTip(phoneType_, CResourceManager::GetInstance().GetText(text));
        SetBkImage(phoneType_, QString::fromLatin1(phone->image));
        ui::SetVisible(phoneType_, true);
    }
}

// Does nothing until Build has set the manager.
void CMpDevicePowerUI::Activate() {
    if (manager_) manager_->SendNotify(this, QStringLiteral("selectchanged"));
}

}  // namespace nx
