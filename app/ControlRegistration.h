// Registers the program's own control classes with the control factory, so
// that layouts built without the main window as callback find them by name.
#pragma once

#include <array>

namespace nx {

// In the order of registration.
inline constexpr std::array<const char*, 24> kCustomControlClasses = {
    "CCircleProgressUI",      "CChartViewUI",          "CWndUI",
    "CSelectPanelUI",         "CDeviceKeyButtonUI",    "CCloudShareListItemUI",
    "CUpdateInfoListItemUI",  "CDeviceOptionUI",       "CMpDevicePowerUI",
    "CComboEditContainerElementUI", "CHandImgButtonUI", "CHandImgSelectButtonUI",
    "CRedioMacroButtonUI",    "CAudioRecordUI",        "CLightControlUI",
    "CMacroControlUI",        "CKeySetControlUI",      "CDeviceProfileUI",
    "CShootControlUI",        "CMagicControlUI",       "CVoice6533ControlUI",
    "CNadrelUSBDevice",       "CNadrelMousePadDevice", "CNadrelVI6533Device",
};

void RegisterCustomControls();

}  // namespace nx
