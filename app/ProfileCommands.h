// The main window's handlers of the profile control of the current device's
// page: the profile buttons, the fold button, the restore of the defaults
// and the profile chosen in the combo box, each followed by the reload of
// the device and the write of its settings where the current profile or its
// contents changed.
#pragma once

#include <QString>

#include "ui/UiTypes.h"

namespace nx {
class CMainWnd;
namespace devices {
class CNadrelUSBDevice;
}
namespace pages {
class CDeviceProfileUI;
}

namespace profile {

// "device_add_btn", "device_sub_btn", "device_copy_btn", "device_import_btn",
// "device_export_btn", "device_reset_btn", "device_profile_edit_save_btn".
void ProfileCommand(CMainWnd& window, ui::TNotifyUI& msg, int index);
// "default_btn": the current profile back to the kind's defaults, after the
// user agreed.
void RestoreDefaults(CMainWnd& window, ui::TNotifyUI& msg, int index);
// "profile_fun_spread_btn".
void ProfileListFold(CMainWnd& window, ui::TNotifyUI& msg, int index);
// Timer 1055 after a choice in "device_profile_combo".
void ApplySelectedProfile(CMainWnd& window);

// The profile control of the current device's page, or null.
pages::CDeviceProfileUI* CurrentProfilePanel(CMainWnd& window);
// The device takes the panel's current profile, loads it and writes it;
// a failed macro write is told in the message box.
void ReloadDevice(CMainWnd& window, devices::CNadrelUSBDevice& device, pages::CDeviceProfileUI& panel);

// The file dialogs (tests answer them): the chosen path, empty when none.
// suggested: the file the dialog starts on (a save: the profile's name in the
// user's documents folder), empty to start where the dialog likes.
using FileChooser = QString (*)(CMainWnd& window, bool save, const QString& suggested);
// The file an export suggests for a profile: "<name>.json" in the user's
// documents folder (the home folder without one); a separator in the name
// becomes "_".
QString SuggestedExportPath(const QString& profileName);
void SetFileChooser(FileChooser chooser);

}  // namespace profile
}  // namespace nx
