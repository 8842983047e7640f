/*
 * Holds this process's registered message numbers and the two globals that the main window and the
 * workers share. The hook, mouse and game names are registered during static initialisation. The
 * instance-show and GUID-named messages are registered only when their functions run, so until
 * then Messages() reports 0 for them.
 */
#include "app/WindowMessages.h"

#include "platform/qt/MessageRegistry.h"
#include "ui/MenuWnd.h"

namespace nx {

// Checked at compile time: the menu window's click number must equal the number the main window
// routes.
static_assert(UM_MENU_CLICK == ui::CMenuWnd::kMenuClickMessage);

std::atomic<CMainWnd*> g_mainWindow{nullptr};
std::atomic<bool> g_systemAwake{true};

namespace {

RegisteredMessages g_messages;

// The hook, mouse and game messages are registered when the program loads,
// as every module that uses them does.
const bool g_staticNames = [] {
    // The returned numbers are discarded; only the registration is needed here.
    for (const char* name : kHookMessageNames) RegisterWindowMessage(name);
    for (const char* name : kMouseNotificationNames) RegisterWindowMessage(name);
    for (const char* name : kGameMessageNames) RegisterWindowMessage(name);
    return true;
}();

}  // namespace

uint32_t RegisterInstanceShowMessage() {
    g_messages.instanceShow = RegisterWindowMessage(kInstanceShowName);
    return g_messages.instanceShow;
}

void RegisterGuidMessages() {
    g_messages.settingsForward = RegisterWindowMessage(kSettingsForwardName);
    g_messages.lightControlBroadcast = RegisterWindowMessage(kLightControlBroadcastName);
    g_messages.lightControlRequest = RegisterWindowMessage(kLightControlRequestName);
    g_messages.deviceListQuery = RegisterWindowMessage(kDeviceListQueryName);
    g_messages.audioHelper = RegisterWindowMessage(kAudioHelperName);
}

const RegisteredMessages& Messages() { return g_messages; }

}  // namespace nx
