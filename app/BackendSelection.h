// Chooses the HID back end of the process from the command line: hidraw, the
// device simulator with --simulate, or a wire trace played back with
// --replay-hid.
#pragma once

#include <string>

#include "app/CommandLine.h"

namespace nx {

// False with a message in error when the choice cannot be made.
bool InstallHidBackend(const CommandLine& commandLine, std::string& error);

}  // namespace nx
