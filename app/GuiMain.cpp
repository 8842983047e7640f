#include "app/GuiMain.h"

#include <cstdio>

namespace nx {

int RunGui(int, char**, const CommandLine&) {
    std::fprintf(stderr, "nx-rb31: the main window is not part of this build yet\n");
    return 1;
}

}  // namespace nx
