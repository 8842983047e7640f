// Starts the window and runs the program until it ends; returns the exit code.
#pragma once

#include <functional>
#include <memory>

#include "app/CommandLine.h"

class QDBusConnection;

namespace nx {

class CMainWnd;

// What the program hangs on its window once it is made (the devices' bus
// objects): made with the window and the session bus, let go after the
// window has gone.
using WindowAddOn = std::function<std::shared_ptr<void>(CMainWnd& window, QDBusConnection& session)>;

int RunGui(int argc, char** argv, const CommandLine& commandLine, const WindowAddOn& addOn = {});

// The program's devices without showing anything and without the bus (a
// command while no program runs; a QApplication must exist): body gets the
// started window and whether the first device scan is done yet; its result
// is returned once the window has closed and the writes still queued have
// gone out.
int RunHidden(const std::function<int(CMainWnd& window, const bool& scanned)>& body);

}  // namespace nx
