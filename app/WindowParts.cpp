#include "app/WindowParts.h"

#include "app/AboutWnd.h"
#include "app/DevicePages.h"
#include "app/LanguageApply.h"
#include "app/MainWnd.h"
#include "app/SetWnd.h"
#include "app/SkinFrame.h"
#include "app/WindowMessages.h"
#include "ui/Controls.h"
#include "ui/WindowImplBase.h"

namespace nx::parts {


// Device list and discovery: app/DeviceList.cpp and app/DeviceDiscovery.cpp
// (with GiveLightControl and SetPowerQuerySuspended).
void RefreshDeviceTexts(CMainWnd& window) { RefreshDevicePageTexts(window); }


// Language: app/LanguageApply.cpp. Skins: app/SkinFrame.cpp.
void ApplySavedLanguage(CMainWnd& window) { language::ApplySavedLanguage(window); }
void LanguageApplied(CMainWnd& window, WPARAM wParam, LPARAM) { language::ApplyLanguage(window, int(wParam)); }
void SubscribeSkinObserver(CMainWnd& window) { SkinObserver().Subscribe(&window); }
void OpenSkinChooser(CMainWnd& window, TNotifyUI& msg, int) { new CSkinFrame(&window, msg.pSender); }

// About window: app/AboutWnd.cpp.
ui::WindowImplBase* CreateAboutWindow(CMainWnd& window) {
    auto* about = new CAboutWnd;
    if (!about->Create(&window, QStringLiteral("  "), 0, 0, 800, 572, true)) {
        delete about;
        return nullptr;
    }
    return about;
}

// The settings window itself: app/SetWnd.cpp.
ui::WindowImplBase* CreateSettingsWindow(CMainWnd& window) { return CreateSetWnd(window); }





}  // namespace nx::parts
