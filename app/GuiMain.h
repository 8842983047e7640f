// Starts the window and runs the program until it ends; returns the exit code.
#pragma once

#include "app/CommandLine.h"

namespace nx {

int RunGui(int argc, char** argv, const CommandLine& commandLine);

}  // namespace nx
