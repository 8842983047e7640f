// Starts the window and runs the program until it ends; returns the exit code.
#pragma once

#include "app/CommandLine.h"

namespace nx {

int RunGui(int argc, char** argv, const CommandLine& commandLine);

// The commands for scripts (list, get, set, profile, battery, status, quit):
// -1 when argv names none of them, otherwise the command's exit code.
int RunScriptCommandLine(int argc, char** argv);

}  // namespace nx
