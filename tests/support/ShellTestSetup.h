// What the program sets up before its main window, for tests that build one:
// the skin's resources, the window messages and the custom control classes.
// NXRB31_SKIN_DIR and NXRB31_SOURCE_DIR come from the test's build definitions.
#pragma once

#include <QString>
#include <QtGlobal>

#include "app/ControlRegistration.h"
#include "app/WindowMessages.h"
#include "profiles/DataFolders.h"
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

#ifdef NXRB31_SOURCE_DIR
// A window test's own home: settings and data under `home`, an English
// locale (a language remembered there comes first), the program's data
// from the source tree, the skin's resources, the system awake.
inline void UseHomeInEnglish(const QString& home) {
    qputenv("XDG_CONFIG_HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.toLocal8Bit());
    qputenv("LC_ALL", "en_US.UTF-8");
    SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
    PrepareShellResources();
    g_systemAwake = true;
}
#endif

}  // namespace nx::test
