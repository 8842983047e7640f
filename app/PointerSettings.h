// The main window's handlers of the performance and pointer settings of the
// current device: the five DPI stages of a mouse (on or off, the active one,
// resolution, colour), the polling rate, the pointer, scroll and
// double-click values, the free DPI pair, and the function tabs and picture
// views of the device page. Each reads the control, brings the page and the
// model up to date, stores the value in the profile, saves it and, for what
// the device keeps, writes the settings block.
#pragma once

#include <QStringList>

#include "devices/DeviceResult.h"
#include "ui/UiTypes.h"

namespace nx {
class CMainWnd;
}

namespace nx::pointer {

// "selectchanged" of the DPI checks, polling options, pointer and scroll checks.
void SelectionChanged(CMainWnd& window, ui::TNotifyUI& msg);
// "valuechanged" of the DPI sliders and the pointer, scroll and double-click sliders.
void ValueChanged(CMainWnd& window, ui::TNotifyUI& msg);
// "movevaluechanged" of "DPI_slider_"N and "zorat_DPI_slider_"N while dragged.
void SliderMoved(CMainWnd& window, ui::TNotifyUI& msg);
// "killfocus" of "DPI_edit_"N and "zorat_DPI_edit_"N.
void EditKillFocus(CMainWnd& window, ui::TNotifyUI& msg);
// Click on "DPI_color_option_"N: the stage colour through a colour choice.
void PickStageColor(CMainWnd& window, ui::TNotifyUI& msg);

// Click on "reset_repeat_btn": the key repeat test box is emptied.
void ResetKeyRepeat(CMainWnd& window);

// The function tabs: function page `page` of the current device.
void SwitchFunctionPage(CMainWnd& window, int page);
// "mouse_device_seting_option_"N: picture view N of the current mouse.
void ShowSettingsSubPage(CMainWnd& window, ui::TNotifyUI& msg);

// Click on "windowdeviceset_"N (0, 1): the desktop's own mouse settings,
// started on its own; nothing when the desktop has none we know.
void OpenSystemSettings(CMainWnd& window, ui::TNotifyUI& msg);
// The desktop's mouse settings program and its arguments for a value of
// XDG_CURRENT_DESKTOP (a colon-separated list); empty when unknown.
QStringList SystemMouseSettingsCommand(const QString& desktops);

// A write the user asked for that the device did not take, on the main
// window's status line.
void ShowWriteFailure(CMainWnd& window, devices::DeviceResult result);

// The free DPI pair's edit value: the number read from text, within 200..6500.
int ClampFreeDpi(const QString& text);

}  // namespace nx::pointer
