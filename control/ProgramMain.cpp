// nx-rb31: configuration utility for the NX-RB31 family of peripherals.
// The commands for scripts come first; everything else is the program.
#include <cstdio>
#include <string>

#include "app/Autostart.h"
#include "app/BackendSelection.h"
#include "app/CommandLine.h"
#include "app/DeviceListing.h"
#include "app/GuiMain.h"
#include "app/UpdateCheckCommand.h"
#include "control/CliMain.h"
#include "control/ProgramAddOns.h"
#include "link/HidTrace.h"
#include "platform/Diagnostics.h"

namespace {

// Prints one line per supported interface that opened, then one stderr line per device path that
// could not be opened; the result is 0 even when some paths failed.
int ListDevices() {
    std::vector<std::string> unopened;
    for (const auto& entry : nx::ListSupportedInterfaces(nullptr, &unopened))
        std::printf("%s\n", nx::FormatListedInterface(entry).c_str());
    for (const auto& path : unopened)
        std::fprintf(stderr, "nx-rb31: cannot open %s (is the udev rule installed?)\n",
                     path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    nx::ConfigureDiagnosticsFromEnvironment();
    // Script commands are recognised before ParseCommandLine runs, so its errors and usage text
    // never apply to them.
    if (nx::cli::IsScriptCommand(argc, argv)) return nx::cli::RunScriptCommand(argc, argv);
    const nx::CommandLine cl = nx::ParseCommandLine(argc, argv);
    if (!cl.error.empty()) {
        std::fprintf(stderr, "nx-rb31: %s\n%s", cl.error.c_str(), nx::CommandLineUsage());
        // Status 2 marks a command line that could not be used, and is also returned below when
        // the HID backend cannot be installed.
        return 2;
    }
    if (cl.help) {
        std::fputs(nx::CommandLineUsage(), stdout);
        return 0;
    }
    // Needs no device and no window.
    if (cl.command == "autostart") return nx::autostart::RunCommand(cl.commandArgs, stdout, stderr);
    // A trace file that cannot be opened is reported on stderr but does not stop the program.
    if (!cl.traceHidFile.empty() && !nx::link::StartHidTrace(cl.traceHidFile))
        std::fprintf(stderr, "nx-rb31: cannot open trace file '%s'\n", cl.traceHidFile.c_str());

    std::string error;
    if (!nx::InstallHidBackend(cl, error)) {
        std::fprintf(stderr, "nx-rb31: %s\n", error.c_str());
        return 2;
    }
    // Listing and the update check run only once the backend is installed, and neither opens a
    // window.
    if (cl.listDevices) return ListDevices();
    if (cl.checkUpdates) return nx::CheckUpdatesFromCommandLine(stdout);
    // DevicesOnTheBus is handed to RunGui as the function that puts the window's devices on the
    // session bus.
    return nx::RunGui(argc, argv, cl, nx::control::DevicesOnTheBus);
}
