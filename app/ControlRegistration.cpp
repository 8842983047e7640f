#include "app/ControlRegistration.h"

#include "app/PendingHandlers.h"
#include "audio/CAudioRecordUI.h"
#include "devices/ui/SoundPanels.h"
#include "controls/DeviceKeyButton.h"
#include "controls/SelectPanel.h"
#include "devices/ui/DeviceProfileUI.h"
#include "panels/LightControlUI.h"
#include "ui/ControlFactory.h"
#include "update/ui/UpdateInfoListItemUI.h"

namespace nx {

void RegisterCustomControls() {
    ui::CControlFactory& factory = ui::CControlFactory::GetInstance();
    for (const char* name : kCustomControlClasses) {
        const QString className = QString::fromLatin1(name);
        factory.RegistControl(className, [className] { return pending::CreatePendingControl(className); });
    }
    // The classes that exist already take the place of their stand-ins.
    factory.RegistControl(QStringLiteral("CSelectPanelUI"), [] { return new controls::CSelectPanelUI; });
    factory.RegistControl(QStringLiteral("CAudioRecordUI"), [] { return new audio::CAudioRecordUI; });
    factory.RegistControl(QStringLiteral("CDeviceKeyButtonUI"), [] { return new controls::CDeviceKeyButtonUI; });
    factory.RegistControl(QStringLiteral("CDeviceProfileUI"), [] { return new pages::CDeviceProfileUI; });
    factory.RegistControl(QStringLiteral("CLightControlUI"), [] { return new panels::CLightControlUI; });
    factory.RegistControl(QStringLiteral("CVoice6533ControlUI"), [] { return new audio::CVoice6533ControlUI; });
    factory.RegistControl(QStringLiteral("CMagicControlUI"), [] { return new audio::CMagicControlUI; });
    factory.RegistControl(QStringLiteral("CUpdateInfoListItemUI"), [] {
        auto* row = new update::CUpdateInfoListItemUI;
        row->Build(nullptr);
        return row;
    });
}

}  // namespace nx
