#include "app/ControlRegistration.h"

#include "app/PendingHandlers.h"
#include "ui/ControlFactory.h"

namespace nx {

void RegisterCustomControls() {
    ui::CControlFactory& factory = ui::CControlFactory::GetInstance();
    for (const char* name : kCustomControlClasses) {
        const QString className = QString::fromLatin1(name);
        factory.RegistControl(className, [className] { return pending::CreatePendingControl(className); });
    }
}

}  // namespace nx
