/*
 * Sends the four recoil patterns to the device through the session when the recoil panel asks for
 * a write, and reports any failure to the host.
 */
#include "panels/recoil/RecoilController.h"

#include "devices/DeviceSession.h"
#include "panels/ShootControlUI.h"

namespace nx::panels {

RecoilController::RecoilController(CShootControlUI& panel, PanelHost host) : QObject(&panel), host_(std::move(host)) {
    connect(&panel, &CShootControlUI::writeRequested, this, &RecoilController::Write);
}

void RecoilController::Write() {
    devices::DeviceSession* session = host_.session();
    // Without a session, kNoDevice is reported at once and nothing is written.
    if (!session) return host_.tellFailure(devices::DeviceResult::kNoDevice);
    session->WriteRecoil([tell = host_.tellFailure](devices::DeviceResult result) {
        if (!devices::Ok(result)) tell(result);
    });
}

}  // namespace nx::panels
