// The program's command-line options.
#pragma once

#include <string>
#include <vector>

namespace nx {

struct CommandLine {
    bool listDevices = false;
    bool checkUpdates = false;                   // --check-updates: the update check without a window
    bool help = false;
    bool simulate = false;
    bool background = false;                     // --background: start without showing the window
    // A command word first on the line: "show" (the window, starting the
    // program when it does not run) or "autostart" with commandArgs.
    std::string command;
    std::vector<std::string> commandArgs;
    std::vector<std::string> simulatedProducts;  // empty with simulate: every product
    std::string traceHidFile;                    // --trace-hid FILE or NXRB31_TRACE_HID
    std::string replayHidFile;                   // --replay-hid FILE: a trace played back
    std::vector<std::string> rest;               // options left for the window (Qt's own)
    std::string error;                           // set when an option is malformed
};

// Parses argv; the environment supplies defaults (NXRB31_TRACE_HID).
CommandLine ParseCommandLine(int argc, char** argv);
const char* CommandLineUsage();

}  // namespace nx
