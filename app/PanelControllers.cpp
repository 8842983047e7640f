#include "app/PanelControllers.h"

#include <QPointer>

#include "app/ColourPicker.h"
#include "app/DeviceList.h"
#include "app/DeviceOptionUI.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/PointerSettings.h"
#include "devices/ui/DevicePageUI.h"
#include "panels/LightControlUI.h"
#include "panels/PanelHost.h"
#include "panels/ShootControlUI.h"
#include "panels/recoil/RecoilController.h"
#include "panels/lighting/LightingController.h"

namespace nx {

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

panels::PanelHost HostOf(CMainWnd& window, pages::CDevicePageUI& page) {
    QPointer<CMainWnd> target(&window);
    QPointer<pages::CDevicePageUI> shown(&page);
    panels::PanelHost host;
    host.session = [target, shown]() -> devices::DeviceSession* {
        return target && shown ? SessionOf(*target, shown->Device()) : nullptr;
    };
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

void AttachRecoil(pages::CDevicePageUI& page, const panels::PanelHost& host) {
    if (auto* panel = page.findChild<panels::CShootControlUI*>()) new panels::RecoilController(*panel, host);
}

}  // namespace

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
}

void FlushPanelSaves(CMainWnd& window) {
    for (panels::LightingController* c : window.findChildren<panels::LightingController*>()) c->FlushProfileSave();
}

}  // namespace nx
