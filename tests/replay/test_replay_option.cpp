// --replay-hid FILE: parsed with its companions, and the trace becomes the
// process's HID back end.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "app/BackendSelection.h"
#include "app/CommandLine.h"
#include "link/HidBackend.h"

namespace nx {
namespace {

// Puts a program name in front as argv[0] and gives ParseCommandLine pointers into the strings of
// args, which live until the call returns.
CommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "nx-rb31");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseCommandLine(int(argv.size()), argv.data());
}

TEST(ReplayOption, ParsedWithItsFileOrRefused) {
    ::unsetenv("NXRB31_TRACE_HID");
    struct Case {
        std::vector<std::string> args;
        std::string file;
        bool error;
    };
    // A replay file goes with --list-devices or a trace to another file; it is refused when
    // missing or empty, next to --simulate, or when the trace names the same file, and in the last
    // two cases the file is still recorded.
    const Case cases[] = {
        {{"--replay-hid", "a.trace"}, "a.trace", false},
        {{"--replay-hid=b.trace", "--list-devices"}, "b.trace", false},
        {{"--replay-hid=a.trace", "--trace-hid", "c.trace"}, "a.trace", false},
        {{"--replay-hid"}, "", true},
        {{"--replay-hid="}, "", true},
        {{"--simulate", "--replay-hid", "a.trace"}, "a.trace", true},
        {{"--replay-hid", "a.trace", "--trace-hid=a.trace"}, "a.trace", true},
    };
    for (const auto& c : cases) {
        const CommandLine cl = Parse(c.args);
        EXPECT_EQ(cl.replayHidFile, c.file) << c.args[0];
        EXPECT_EQ(!cl.error.empty(), c.error) << c.args[0] << ": " << cl.error;
    }
}

// A trace of one interface line, installed as the back end, enumerates exactly that line's path;
// once the file is deleted, installing fails and the error names the file.
TEST(ReplayOption, TheTraceBecomesTheDefaultBackEnd) {
    char name[] = "/tmp/nx-replay-option-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        std::ofstream out(name);
        out << "3 I /dev/hidraw9#vid_320f&pid_221c&mi_01 320f 221c 0100 0600ff0901a101c0\n";
    }
    std::string error;
    ASSERT_TRUE(InstallHidBackend(Parse({"--replay-hid", name}), error)) << error;
    std::vector<std::string> paths;
    EXPECT_TRUE(link::DefaultHidBackend().Enumerate(paths));
    EXPECT_EQ(paths, std::vector<std::string>{"/dev/hidraw9#vid_320f&pid_221c&mi_01"});
    // Clears the process-wide default back end so later tests don't see the replayed device.
    link::SetDefaultHidBackend(nullptr);

    ::unlink(name);
    EXPECT_FALSE(InstallHidBackend(Parse({"--replay-hid", name}), error));
    EXPECT_NE(error.find(name), std::string::npos);
}

}  // namespace
}  // namespace nx
