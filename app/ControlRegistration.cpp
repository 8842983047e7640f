/*
 * Lists the control class names that layouts may use, each with an optional maker function, and
 * registers the ones with a maker in the shared control factory singleton. Most makers build a
 * default-constructed widget through Make. The update row runs Build first. The three device page
 * classes go through pages::CreateDevicePage with their own class name.
 */
#include "app/ControlRegistration.h"

#include "app/DeviceOptionUI.h"
#include "app/MainWnd.h"
#include "app/MpDevicePowerUI.h"
#include "audio/CAudioRecordUI.h"
#include "devices/ui/SoundPanels.h"
#include "controls/DeviceKeyButton.h"
#include "controls/SelectPanel.h"
#include "devices/ui/DevicePageUI.h"
#include "devices/ui/DeviceProfileUI.h"
#include "panels/KeySetControlUI.h"
#include "panels/LightControlUI.h"
#include "panels/MacroControlUI.h"
#include "panels/ShootControlUI.h"
#include "ui/ControlFactory.h"
#include "update/ui/UpdateInfoListItemUI.h"

namespace nx {

namespace {

// Each instantiation is a plain function with no state, so its address fits ControlClass::make.
template <typename T>
QWidget* Make() {
    return new T;
}

QWidget* MakeUpdateRow() {
    auto* row = new update::CUpdateInfoListItemUI;
    // Unlike the other controls, this row runs Build(nullptr) before the factory returns it.
    row->Build(nullptr);
    return row;
}

// The class name is a template argument, so each page class gets a maker function of its own. The
// name arrays below have static storage, as such arguments require.
template <const char* kClass>
QWidget* MakePage() {
    return pages::CreateDevicePage(QString::fromLatin1(kClass));
}

constexpr char kBaseDevice[] = "CNadrelUSBDevice";
constexpr char kPadDevice[] = "CNadrelMousePadDevice";
constexpr char kHeadsetDevice[] = "CNadrelVI6533Device";

}  // namespace

// In the order of registration.
const std::array<ControlClass, 24> kControlClasses = {{
    {"CCircleProgressUI", nullptr},
    {"CChartViewUI", nullptr},
    {"CWndUI", nullptr},
    {"CSelectPanelUI", Make<controls::CSelectPanelUI>},
    {"CDeviceKeyButtonUI", Make<controls::CDeviceKeyButtonUI>},
    {"CCloudShareListItemUI", nullptr},
    {"CUpdateInfoListItemUI", MakeUpdateRow},
    {"CDeviceOptionUI", Make<CDeviceOptionUI>},
    {"CMpDevicePowerUI", Make<CMpDevicePowerUI>},
    {"CComboEditContainerElementUI", nullptr},
    {"CHandImgButtonUI", nullptr},
    {"CHandImgSelectButtonUI", nullptr},
    {"CRedioMacroButtonUI", nullptr},
    {"CAudioRecordUI", Make<audio::CAudioRecordUI>},
    {"CLightControlUI", Make<panels::CLightControlUI>},
    {"CMacroControlUI", Make<panels::CMacroControlUI>},
    {"CKeySetControlUI", Make<panels::CKeySetControlUI>},
    {"CDeviceProfileUI", Make<pages::CDeviceProfileUI>},
    {"CShootControlUI", Make<panels::CShootControlUI>},
    {"CMagicControlUI", Make<audio::CMagicControlUI>},
    {"CVoice6533ControlUI", Make<audio::CVoice6533ControlUI>},
    {kBaseDevice, MakePage<kBaseDevice>},
    {kPadDevice, MakePage<kPadDevice>},
    {kHeadsetDevice, MakePage<kHeadsetDevice>},
}};

void RegisterCustomControls() {
    ui::CControlFactory& factory = ui::CControlFactory::GetInstance();
    // Entries without a maker stay in the table but are never registered, so the factory does not
    // know those names.
    for (const ControlClass& c : kControlClasses)
        if (c.make) factory.RegistControl(QString::fromLatin1(c.name), c.make);
}

}  // namespace nx
