// The main window's handlers of the lighting panel of the current device.
// Each reads the changed control, patches the device's light settings and
// runs the device's sequence: SetLightInfo, SaveProfile, ApplyLightSettings,
// the panel's own updates, then the write of the settings the device keeps,
// queued on the device's writer (app/DeviceWrites.h).
// Nothing happens without a current device with a panel.
#pragma once

#include <cstdint>

#include "ui/UiTypes.h"

namespace nx {
class CMainWnd;
}

namespace nx::light {

// "itemselect" of the mode, custom group and ZZCC lists.
void ListSelected(CMainWnd& window, ui::TNotifyUI& msg);
// "valuechanged" of "deng_light_slider" and "deng_speed_slider".
void ValueChanged(CMainWnd& window, ui::TNotifyUI& msg);
// "selectchanged" of "deng_FXL_check", "deng_FXR_check", "deng_7color_check".
void OptionChanged(CMainWnd& window, ui::TNotifyUI& msg);
// "colorchanged" of "deng_Color_Pallet".
void PaletteColorChanged(CMainWnd& window, ui::TNotifyUI& msg);
// "killfocus" of "deng_edit_R" (component 0), "deng_edit_G" (1), "deng_edit_B" (2).
void ColorEditKillFocus(CMainWnd& window, ui::TNotifyUI& msg, int component);
// Click on "color_option_"N.
void PresetColorClicked(CMainWnd& window, ui::TNotifyUI& msg);
// Click on "custom_bright_color_btn" (on 1) or "custom_off_color_btn" (on 0).
void CustomColorClicked(CMainWnd& window, int on);
// Click on "deng_colordp_btn": the colour through the colour picker, where
// the seven-colour choice is offered.
void PickPanelColor(CMainWnd& window, ui::TNotifyUI& msg);
inline void PickPanelColorRoute(CMainWnd& window, ui::TNotifyUI& msg, int) { PickPanelColor(window, msg); }

// The colour picker as a modal child of the main window: the colour to start
// from, whether the seven-colour choice is offered. Returns the modal result
// (1 confirmed); colour and sevenColor receive the choice. -1 when a picker is
// open already.
int RunColorPicker(CMainWnd& window, uint32_t& colour, bool offerSevenColor, int* sevenColor = nullptr);

}  // namespace nx::light
