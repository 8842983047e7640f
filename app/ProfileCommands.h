// The profile control of each device page: the profile buttons, the fold
// button and the profile chosen in the list, each followed by the reload of
// the device and the write of its settings where the current profile or its
// contents changed.
#pragma once

#include <QString>


namespace nx {
class CMainWnd;
namespace devices {
class CNadrelUSBDevice;
}
namespace pages {
class CDeviceProfileUI;
class CDevicePageUI;
}

namespace profile {

// The controller of a page's profile control: its buttons (new, delete,
// copy, import, export, reset, rename), its fold button and its list.
void AttachProfileController(CMainWnd& window, pages::CDevicePageUI& page);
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
