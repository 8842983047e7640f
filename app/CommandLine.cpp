/*
 * Turns argv into a CommandLine: an optional leading command word, then flags and file options,
 * with every unrecognised word passed on in rest. After the loop, conflicting combinations are
 * reported through error. The usage text is rendered from the shared option table.
 */
#include "app/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "app/CommandOptions.h"

namespace nx {

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine cl;
    // The environment is read first, so that a --trace-hid on the line overrides it.
    if (const char* env = std::getenv("NXRB31_TRACE_HID")) cl.traceHidFile = env;
    int first = 1;
    // A command word counts only as the first argument; the same word later lands in rest. For
    // example, "autostart enable" puts enable into commandArgs and returns at once, skipping
    // option parsing and the conflict checks.
    if (argc > 1 && (std::strcmp(argv[1], "show") == 0 || std::strcmp(argv[1], "autostart") == 0)) {
        cl.command = argv[1];
        first = 2;
        // autostart takes its own words; show the program's options.
        if (cl.command == "autostart") {
            for (int i = 2; i < argc; ++i) cl.commandArgs.push_back(argv[i]);
            return cl;
        }
    }
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--list-devices") {
            cl.listDevices = true;
        } else if (arg == "--check-updates") {
            cl.checkUpdates = true;
        } else if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--trace-hid") {
            if (i + 1 >= argc) {
                cl.error = "--trace-hid needs a file name";
                // Parsing stops at the first malformed option, so later words are neither parsed
                // nor kept in rest.
                break;
            }
            cl.traceHidFile = argv[++i];
        } else if (arg.rfind("--trace-hid=", 0) == 0) {
            // The text after the twelve-character prefix is taken as is: a bare "--trace-hid="
            // sets an empty name and so clears a file named by the environment.
            cl.traceHidFile = arg.substr(12);
        } else if (arg == "--replay-hid") {
            if (i + 1 >= argc) {
                cl.error = "--replay-hid needs a file name";
                break;
            }
            cl.replayHidFile = argv[++i];
        } else if (arg.rfind("--replay-hid=", 0) == 0) {
            cl.replayHidFile = arg.substr(13);
            if (cl.replayHidFile.empty()) {
                cl.error = "--replay-hid needs a file name";
                break;
            }
        } else if (arg == "--background") {
            cl.background = true;
        } else if (arg == "--simulate") {
            cl.simulate = true;
        } else if (arg.rfind("--simulate=", 0) == 0) {
            cl.simulate = true;
            // For "--simulate=mouse,,pad" this gives mouse and pad, because empty items between
            // commas are skipped.
            std::stringstream list(arg.substr(11));
            std::string item;
            while (std::getline(list, item, ','))
                if (!item.empty()) cl.simulatedProducts.push_back(item);
        } else {
            cl.rest.push_back(arg);
        }
    }
    // Each check runs only while error is empty, so the first problem found is the one reported.
    if (cl.error.empty() && cl.command == "show" && cl.background)
        cl.error = "show and --background cannot be used together";
    if (cl.error.empty() && cl.simulate && !cl.replayHidFile.empty())
        cl.error = "--simulate and --replay-hid cannot be used together";
    // Recording into the trace being played back would spoil it for the next run.
    if (cl.error.empty() && !cl.replayHidFile.empty() && cl.replayHidFile == cl.traceHidFile)
        cl.error = "--trace-hid and --replay-hid name the same file";
    return cl;
}

const char* CommandLineUsage() {
    // Written from the one option table that the man page and the shell
    // completions come from as well.
    static const std::string text = cli::HelpText();
    return text.c_str();
}

}  // namespace nx
