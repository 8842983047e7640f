// The program built without its window has no commands for scripts and
// nothing on the bus.
#include "control/CliMain.h"
#include "control/ProgramAddOns.h"

namespace nx {

bool cli::IsScriptCommand(int, char**) { return false; }
int cli::RunScriptCommand(int, char**) { return 1; }
std::shared_ptr<void> control::DevicesOnTheBus(CMainWnd&, QDBusConnection&) { return nullptr; }

}  // namespace nx
