// The key assignment panel and the macro editor in a mouse or keyboard page:
// placed into the page's "KeySetControlItem" and "MacroControlItem" areas
// and set up as the page is built, and found again by the main window.
#pragma once

#include <QString>

class QWidget;

namespace nx::pages {
class CDevicePageUI;
}

namespace nx::panels {

class CKeySetControlUI;
class CMacroControlUI;
class CShootControlUI;

// Places and initialises the panels (once): key panel and macro editor on
// mice and keyboards, the recoil panel on mice; nothing for other kinds.
void AttachKeyPanels(pages::CDevicePageUI& page, QWidget* mainWindow);
CKeySetControlUI* KeyPanelOf(const QWidget* page);
CMacroControlUI* MacroPanelOf(const QWidget* page);
CShootControlUI* ShootPanelOf(const QWidget* page);
// The key panel's macro list from the editor's library.
void RefreshKeyPanelMacros(const QWidget* page);
// The translated name of key `key` of the page's device.
QString KeyNameOf(const pages::CDevicePageUI& page, int key);

}  // namespace nx::panels
