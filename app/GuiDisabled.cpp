// The program built without its window: it still lists devices.
#include <cstdio>

#include "app/GuiMain.h"

namespace nx {

int RunGui(int, char**, const CommandLine&, const WindowAddOn&) {
    std::fprintf(stderr, "nx-rb31: this build has no window (NXRB31_BUILD_GUI=OFF)\n");
    return 1;
}

int RunHidden(const std::function<int(CMainWnd&, const bool&)>&) { return 1; }

}  // namespace nx
