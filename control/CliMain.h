// The command line for scripts: nx-rb31 list | get | set | profile |
// battery | status | quit (show and autostart are the program's own). A
// command goes through the running program's bus objects; without a running
// program it opens the devices in this process for that one command.
// docs/cli.md describes the commands, their JSON and their exit codes.
#pragma once

#include <string>
#include <vector>

namespace nx::cli {

struct Request {
    std::string command;               // "list", "get", ...
    std::vector<std::string> words;    // its arguments
    std::string device;                // -d, or NXRB31_DEVICE
    bool json = false;                 // --output json
    bool watch = false;                // status --watch
    bool help = false;
    bool simulate = false;
    std::vector<std::string> simulatedProducts;
    std::string traceHidFile;
    std::string replayHidFile;
    std::string error;                 // a usage error
};

// Whether argv's first word that is not an option is one of the commands
// handled here.
bool IsScriptCommand(int argc, char** argv);
Request ParseRequest(int argc, char** argv);

// Runs the command; the exit code.
int RunScriptCommand(int argc, char** argv);

}  // namespace nx::cli
