#include "app/BackendSelection.h"

namespace nx {

bool InstallHidBackend(const CommandLine& commandLine, std::string& error) {
    if (commandLine.simulate) {
        error = "the device simulator is not part of this build";
        return false;
    }
    return true;  // the default back end is hidraw
}

}  // namespace nx
