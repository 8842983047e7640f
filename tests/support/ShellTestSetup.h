// What the program sets up before its main window, for tests that build one:
// the skin's resources, the window messages and the custom control classes.
// NXRB31_SKIN_DIR comes from the test's build definitions.
#pragma once

#include <QString>

#include "app/ControlRegistration.h"
#include "app/WindowMessages.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx::test {

inline void PrepareShellResources() {
    ui::CPaintManagerUI::SetResourcePath(QStringLiteral(NXRB31_SKIN_DIR));
    ui::CResourceManager::GetInstance().LoadResource(QStringLiteral("res.xml"));
    RegisterInstanceShowMessage();
    RegisterGuidMessages();
    RegisterCustomControls();
}

}  // namespace nx::test
