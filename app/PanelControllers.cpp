/*
 * Wires the controllers of one device page when the page is made. One PanelHost gives the
 * lighting, recoil and performance controllers a way to find the page's device session and to
 * report write failures through the window. The key-macro and profile controllers and the function
 * tabs are attached as well. Every callback holds QPointers to the window and the page and does
 * nothing, or returns null, once either is gone. SessionOf maps a device to its session through
 * the window's device list, and FlushPanelSaves asks every lighting controller under the window to
 * save its profile.
 */
#include "app/PanelControllers.h"

#include <QAbstractButton>
#include <QPointer>

#include "app/AudioPanelController.h"
#include "app/ColourPicker.h"
#include "app/DeviceList.h"
#include "app/DeviceOptionUI.h"
#include "app/KeyMacroControllers.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/PointerSettings.h"
#include "app/ProfileCommands.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelUSBDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "devices/ui/KeyboardDevicePageUI.h"
#include "devices/ui/MouseDevicePageUI.h"
#include "panels/LightControlUI.h"
#include "panels/PanelHost.h"
#include "panels/ShootControlUI.h"
#include "panels/recoil/RecoilController.h"
#include "panels/lighting/LightingController.h"
#include "panels/performance/PerformanceControllers.h"

namespace nx {

// Several entries may share a device. A visible entry's session wins, otherwise the first entry
// that has a session. The result is null when the list is not made, the device is null or no entry
// has a session.
devices::DeviceSession* SessionOf(CMainWnd& window, const devices::CNadrelUSBDevice* device) {
    DeviceList* list = window.DeviceListIfMade();
    if (!list || !device) return nullptr;
    devices::DeviceSession* any = nullptr;
    for (const DeviceEntry& d : list->Entries()) {
        if (d.device != device || !d.session) continue;
        if (d.entry && d.entry->IsVisibleFlag()) return d.session;
        if (!any) any = d.session;
    }
    return any;
}

namespace {

// The session is looked up again on each call, so it follows the device list rather than being
// fixed when the controllers are attached.
panels::PanelHost HostOf(CMainWnd& window, pages::CDevicePageUI& page) {
    QPointer<CMainWnd> target(&window);
    QPointer<pages::CDevicePageUI> shown(&page);
    panels::PanelHost host;
    host.session = [target, shown]() -> devices::DeviceSession* {
        return target && shown ? SessionOf(*target, shown->Device()) : nullptr;
    };
    // showFailure goes to pointer::ShowWriteFailure. tellFailure instead shows a notice box with
    // the result's text id at the window's display scale.
    host.showFailure = [target](devices::DeviceResult result) {
        if (target) pointer::ShowWriteFailure(*target, result);
    };
    host.tellFailure = [target](devices::DeviceResult result) {
        if (target)
            ShowMessageBox(target, QString(), QString::fromLatin1(devices::DeviceResultTextId(result)),
                           target->DisplayScale(), true, kMessageNotice);
    };
    return host;
}

// The page's function tabs (lighting, keys, macros, ...) switch its function
// page; the device remembers the one shown.
void ConnectFunctionTabs(pages::CDevicePageUI& page) {
    // Tab object names paired with function page numbers; a tab missing from the page is skipped.
    static const struct {
        const char* tab;
        int page;
    } kTabs[] = {{"deng_Op_tab", 1},        {"key_Op_tab", 2},   {"macro_Op_tab", 3},
                 {"system_Op_tab", 4},      {"cursor_Op_tab", 5}, {"6533_voice_Op_tab", 6},
                 {"magic_Op_tab", 7},       {"Virtual7.1_Op_tab", 8}, {"shoot_Op_tab", 10}};
    QPointer<pages::CDevicePageUI> shown(&page);
    for (const auto& t : kTabs)
        if (auto* tab = page.findChild<QAbstractButton*>(QLatin1String(t.tab)))
            QObject::connect(tab, &QAbstractButton::toggled, &page, [shown, n = t.page](bool on) {
                // Only a tab turning on acts, and only while the page and its device exist. The
                // device records the function page before the page shows it.
                if (!on || !shown || !shown->Device()) return;
                shown->Device()->ShowFunctionSwitch(n);
                shown->ShowFunctionSwitch(n);
            });
}

void AttachPerformance(CMainWnd& window, pages::CDevicePageUI& page, const panels::PanelHost& host) {
    QPointer<CMainWnd> target(&window);
    if (auto* mouse = qobject_cast<pages::CMouseDevicePageUI*>(&page)) {
        // The colour callback is true only when the picker returns 1; the DPI callback passes the
        // typed and stored values to SayDpiSnapped.
        new panels::MousePerformanceController(
            *mouse, host,
            [target](uint32_t& colour) { return target && light::RunColorPicker(*target, colour, false) == 1; },
            [target](int typed, int stored) {
                if (target) pointer::SayDpiSnapped(*target, typed, stored);
            });
    } else if (auto* keyboard = qobject_cast<pages::CKeyboardDevicePageUI*>(&page)) {
        new panels::KeyboardPerformanceController(*keyboard, host);
        // The UI thread does not wait for the custom mode's table.
        keyboard->Keyboard()->SendCustomTableOnWriter(true);
        audiopanel::AttachAudioPanelController(*keyboard);
    }
}

void AttachRecoil(pages::CDevicePageUI& page, const panels::PanelHost& host) {
    // Only pages with a shoot control get a recoil controller.
    if (auto* panel = page.findChild<panels::CShootControlUI*>()) new panels::RecoilController(*panel, host);
}

}  // namespace

// The lighting controller is made only when the page has a light control; the other attachments
// run for every page, in this order.
void AttachPanelControllers(CMainWnd& window, pages::CDevicePageUI& page) {
    const panels::PanelHost host = HostOf(window, page);
    if (auto* panel = page.findChild<panels::CLightControlUI*>()) {
        QPointer<CMainWnd> target(&window);
        new panels::LightingController(*panel, page, host,
                                       [target](uint32_t& colour, bool offerSeven, int& sevenColour) {
                                           return target &&
                                                  light::RunColorPicker(*target, colour, offerSeven, &sevenColour) == 1;
                                       });
    }
    AttachRecoil(page, host);
    keymacro::AttachKeyMacroControllers(window, page);
    profile::AttachProfileController(window, page);
    AttachPerformance(window, page, host);
    ConnectFunctionTabs(page);
}

void FlushPanelSaves(CMainWnd& window) {
    // Searches all descendants of the window, so only controllers parented somewhere under it are
    // flushed.
    for (panels::LightingController* c : window.findChildren<panels::LightingController*>()) c->FlushProfileSave();
}

}  // namespace nx
