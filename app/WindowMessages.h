// The messages of the program: the registered ones that other programs of
// the family know by name, and the main window's private ones.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "ui/UiTypes.h"

namespace nx {

class CMainWnd;

// Registered message names.
inline constexpr char kInstanceShowName[] = "NX-RB31";
inline constexpr char kSettingsForwardName[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}";
inline constexpr char kLightControlBroadcastName[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
inline constexpr char kLightControlRequestName[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}";
inline constexpr char kDeviceListQueryName[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}";
inline constexpr char kAudioHelperName[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";

// The input hook's keyboard-side and mouse-side messages.
inline constexpr std::array<const char*, 14> kHookMessageNames = {
    "WM_HOOK_KEY_SINGLEKEY_MSG",       "WM_HOOK_KEY_HITKEY_MSG",
    "WM_HOOK_KEY_KBMACRO_MSG",         "WM_HOOK_KEY_MSMACRO_MSG",
    "WM_HOOK_KEY_KBMACROSINGLE_MSG",   "WM_HOOK_KEY_KBMACROPREVIOUS_MSG",
    "WM_HOOK_KEY_KBMACROLATER_MSG",    "WM_HOOK_KEY_MSMACROSINGLE_MSG",
    "WM_HOOK_KEY_MSMACROPREVIOUS_MSG", "WM_HOOK_KEY_MSMACROLATER_MSG",
    "WM_HOOK_MOU_SINGLEKEY_MSG",       "WM_HOOK_MOU_HITKEY_MSG",
    "WM_HOOK_MOU_KBMACRO_MSG",         "WM_HOOK_MOU_MSMACRO_MSG",
};
inline constexpr std::array<const char*, 5> kMouseNotificationNames = {
    "UWM_MOUSERBUTTONDOWN_USER_MSG", "UWM_MOUSELBUTTONUP_USER_MSG",
    "UWM_MOUSELBUTTONDOWN_USER_MSG", "UWM_MOUSERBUTTONUP_USER_MSG", "UWM_MOUSEMOVE_USER_MSG",
};
inline constexpr std::array<const char*, 4> kGameMessageNames = {
    "Game_Start", "Game_End", "Game_Kill", "Game_Death",
};

// The numbers of the registered messages in this process.
struct RegisteredMessages {
    uint32_t instanceShow = 0;           // WM_INSTANCE_SHOW_MSG
    uint32_t settingsForward = 0;        // WM_SETTINGS_FORWARD_MSG
    uint32_t lightControlBroadcast = 0;  // WM_LIGHT_CONTROL_BROADCAST_MSG
    uint32_t lightControlRequest = 0;    // WM_LIGHT_CONTROL_REQUEST_MSG
    uint32_t deviceListQuery = 0;        // WM_DEVICE_LIST_QUERY_MSG
    uint32_t audioHelper = 0;            // WM_AUDIO_HELPER_MSG
};

// Registers the product name; the number of WM_INSTANCE_SHOW_MSG.
uint32_t RegisterInstanceShowMessage();
// Registers the five GUID-named messages in their order.
void RegisterGuidMessages();
const RegisteredMessages& Messages();

// The main window's private messages.
enum : ui::UINT {
    UM_TRAY_NOTIFY = ui::WM_USER + 1,  // 1025
    UM_HOOK_SWITCH = 1054,
    UM_MENU_CLICK = 1145,
    UM_SHOW_SETTING_PROGRESS = 3072,
    UM_LANGUAGE_APPLIED = 3089,
    UM_DEVICE_ARRIVED = 3090,
    UM_DEVICE_REMOVED = 3091,
    UM_OPEN_SETTINGS = 3093,
    UM_CLEAR_SETTINGS_BADGE = 3094,
    UM_RESERVED_3330 = 3330,
    UM_DEVICE_ENTRY_STATE = 3331,
};

// The main window, the target of every message a worker sends; set by the
// main window once it exists.
extern std::atomic<CMainWnd*> g_mainWindow;
// Cleared on suspend, set on resume.
extern std::atomic<bool> g_systemAwake;

}  // namespace nx
