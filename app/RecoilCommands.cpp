// The main window's handlers of the mouse's recoil pattern panel: gun and
// bullet choice, the edits, reset, import, export and the write of all four
// patterns to the mouse. Each acts only while the current device is a mouse.
#include <QFileDialog>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/DeviceWrites.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/PendingHandlers.h"
#include "devices/NadrelMouseDevice.h"
#include "panels/KeyPanels.h"
#include "panels/ShootControlUI.h"
#include "ui/Controls.h"

namespace nx::pending {
namespace {

struct CurrentMouse {
    devices::CNadrelMouseDevice* mouse = nullptr;
    panels::CShootControlUI* panel = nullptr;
};

CurrentMouse FindMouse(CMainWnd& window) {
    auto* mouse = dynamic_cast<devices::CNadrelMouseDevice*>(CurrentDevice(window));
    if (!mouse) return {};
    return {mouse, panels::ShootPanelOf(FindDevicePage(window, mouse))};
}

QString ChooseShootFile(CMainWnd& window, bool save) {
    const QString filter = QStringLiteral("Shoot Files(*.shoot)");
    return save ? QFileDialog::getSaveFileName(&window, QString(), QString(), filter)
                : QFileDialog::getOpenFileName(&window, QString(), QString(), filter);
}

}  // namespace

void RecoilCommand(CMainWnd& window, TNotifyUI& msg, int) {
    const CurrentMouse c = FindMouse(window);
    if (!c.panel) return;
    const QString name = msg.senderName.toLower();
    if (name == QLatin1String("bullet_selected_prev")) return c.panel->SelectBullet(c.panel->CurrentBullet() - 1);
    if (name == QLatin1String("bullet_selected_next")) return c.panel->SelectBullet(c.panel->CurrentBullet() + 1);
    if (name == QLatin1String("shootdate_reset_btn")) return c.panel->ResetGun(c.panel->CurrentGun());
    if (name == QLatin1String("shootdate_import_btn")) return c.panel->ImportGunFile(ChooseShootFile(window, false));
    if (name == QLatin1String("shootdate_export_btn")) return c.panel->ExportGunFile(ChooseShootFile(window, true));
    if (name == QLatin1String("shootdate_save_btn")) {
        // The area is built here and sent on the mouse's writer; a failure
        // is told once it ran.
        writes::Queue(window, *c.mouse, writes::kRecoilKey, c.mouse->PrepareRecoilPatterns(),
                      writes::Failure::kTraceOnly, [&window](devices::DeviceResult result) {
                          if (!devices::Ok(result))
                              ShowMessageBox(&window, QString(),
                                             QString::fromLatin1(devices::DeviceResultTextId(result)),
                                             window.DisplayScale(), true, kMessageNotice);
                      });
    }
}

void RecoilSelectionChanged(CMainWnd& window, TNotifyUI& msg, int index) {
    const CurrentMouse c = FindMouse(window);
    if (!c.panel) return;
    const QString name = msg.senderName.toLower();
    const bool selected = msg.pSender ? ui::IsSelected(msg.pSender) : msg.wParam != 0;
    if (name == QLatin1String("bullet_x_check")) return c.panel->UpdateDirectionText(true);
    if (name == QLatin1String("bullet_y_check")) return c.panel->UpdateDirectionText(false);
    // An option that was left reports too; the one chosen acts.
    if (!selected) return;
    if (name.startsWith(QLatin1String("shoot_gun_op_"))) {
        c.panel->SelectGun(index);
        c.panel->ShowBullet();
    } else if (name.startsWith(QLatin1String("bullet_op_"))) {
        c.panel->SelectBullet(index);
    }
}

void RecoilEditKillFocus(CMainWnd& window, TNotifyUI&, int) {
    const CurrentMouse c = FindMouse(window);
    if (c.panel) c.panel->SaveBullet();
}

}  // namespace nx::pending
