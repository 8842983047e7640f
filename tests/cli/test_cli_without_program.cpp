// Commands with no program running: the command opens the devices itself.
// On the simulated mouse a set writes its one configuration and no light
// frame goes out. A supported device whose node the user cannot open: the
// command says so, names the node and the udev rule, and exits 6 (the node is
// umockdev's, a hidraw mouse in a fake sysfs with its /dev file mode 000, and
// the command runs as an ordinary user, nobody).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <json/json.h>

#include "tests/support/HidFixtures.h"

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[3];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        s += b;
    }
    return s;
}

// The mouse's interface 1 as /dev/hidraw5, in umockdev's record format
// (the node itself is made by the test).
std::string MouseRecord() {
    const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
    const std::string interface = usb + "/1-2:1.1";
    const std::string hid = interface + "/0003:320F:221C.0007";
    return "P: " + hid + "/hidraw/hidraw5\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw5\n"
           "L: device=../../../0003:320F:221C.0007\n\n"
           "P: " + hid + "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:0000320F:0000221C\nE: HID_NAME=Test mouse\n"
           "H: report_descriptor=" + Hex(nx::test::MouseInterfaceDescriptor()) + "\n\n"
           "P: " + interface + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=01\n\n"
           "P: " + usb + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: bcdDevice=0215\nA: idVendor=320f\nA: idProduct=221c\n";
}

struct Ran {
    int exit = -1;
    std::string out;
};

Ran Shell(const std::string& command) {
    Ran r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Command reports written to the simulated mouse, by code: the trace's W lines.
std::map<std::string, int> MouseCodes(const std::string& trace) {
    std::map<std::string, int> codes;
    std::ifstream in(trace);
    std::string ms, kind, path, hex;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        if (!(words >> ms >> kind >> path >> hex) || kind != "W" || path.rfind("sim:mouse/", 0) != 0) continue;
        if (hex.size() >= 8 && hex.compare(0, 2, "04") == 0) ++codes[hex.substr(6, 2)];
    }
    return codes;
}

TEST(CliWithoutTheProgram, ASetOpensTheDeviceWritesOnceAndStreamsNothing) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("nx-cli-local-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string trace = (dir / "wire.trace").string();
    const Ran r = Shell("env -u DBUS_SESSION_BUS_ADDRESS -u NXRB31_DEVICE HOME=" + dir.string() + " XDG_DATA_HOME=" +
                        dir.string() + " XDG_CONFIG_HOME=" + dir.string() +
                        " QT_QPA_PLATFORM=offscreen " NXRB31_BINARY " --simulate=mouse -o json set polling-rate 250"
                        " --trace-hid " + trace);
    const std::map<std::string, int> codes = MouseCodes(trace);
    fs::remove_all(dir);

    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_EQ(r.out, "{\"device\":\"mouse\",\"schema\":1,\"setting\":\"polling-rate\",\"value\":250}\n");
    // The connection's reads, then the set: two configurations, the second
    // with the settings block.
    EXPECT_EQ(codes.count("01") ? codes.at("01") : 0, 2);
    EXPECT_GE(codes.count("06") ? codes.at("06") : 0, 1);
    EXPECT_EQ(codes.count("12"), 0u) << "light frames were streamed";
}

// The headset's microphone level through its simulated audio chip, which
// takes it, or refuses the write: then the command fails, it is no success.
TEST(CliWithoutTheProgram, AMicrophoneLevelTheChipRefusesIsExitFive) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("nx-cli-headset-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* faults;
        int exit;
        const char* out;
    };
    const Case cases[] = {
        {"", 0, "{\"device\":\"headset\",\"schema\":1,\"setting\":\"microphone-level\",\"value\":7}\n"},
        {"fail-write=VolumeScalarControl", 5,
         "{\"error\":\"device\",\"message\":\"the headset's audio chip did not take the microphone level\",\"schema\":1}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        const Ran r = Shell("env -u DBUS_SESSION_BUS_ADDRESS -u NXRB31_DEVICE HOME=" + dir.string() + " XDG_DATA_HOME=" +
                            dir.string() + " XDG_CONFIG_HOME=" + dir.string() + " NXRB31_AUDIOCONF_FAULTS=" + c.faults +
                            " QT_QPA_PLATFORM=offscreen " NXRB31_BINARY " --simulate=headset -o json set microphone-level 7 2>&1");
        EXPECT_EQ(r.exit, c.exit) << r.out;
        EXPECT_EQ(r.out, c.out);
    }
    fs::remove_all(dir);
}

TEST(CliWithoutTheProgram, ANodeTheUserCannotOpenIsExitSixWithTheUdevHint) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the command as another user";
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("nx-cli-permission-" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    fs::permissions(dir, fs::perms::all);
    fs::permissions(dir / "data", fs::perms::all);
    std::ofstream(dir / "mouse.umockdev") << MouseRecord();

    // Inside the testbed: the node a plain file (no one answers it), everything
    // readable but the node, then the command
    // as nobody, its standard error to standard output.
    const std::string inner =
        "mkdir -p \"$UMOCKDEV_DIR/dev\" && : > \"$UMOCKDEV_DIR/dev/hidraw5\" && "
        "chmod -R a+rwX \"$UMOCKDEV_DIR\" && chmod 000 \"$UMOCKDEV_DIR/dev/hidraw5\" && "
        "exec setpriv --reuid=65534 --regid=65534 --clear-groups env -u DBUS_SESSION_BUS_ADDRESS "
        "HOME=" + dir.string() + " XDG_DATA_HOME=" + (dir / "data").string() + " XDG_CONFIG_HOME=" + (dir / "data").string() +
        " XDG_RUNTIME_DIR=" + dir.string() + " QT_QPA_PLATFORM=offscreen " NXRB31_BINARY " -o json battery -d mouse 2>&1";
    const Ran r = Shell("umockdev-run -d '" + (dir / "mouse.umockdev").string() + "' -- sh -c '" + inner + "'");
    fs::remove_all(dir);

    EXPECT_EQ(r.exit, 6) << r.out;
    // Its one line, nothing of Qt's (the runtime folder is not nobody's), as
    // the golden file of the command line has it.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    Json::Value got, golden;
    std::ifstream goldenFile(NXRB31_GOLDEN);
    ASSERT_TRUE(Json::Reader().parse(r.out, got)) << r.out;
    ASSERT_TRUE(Json::Reader().parse(goldenFile, golden));
    EXPECT_EQ(got, golden["no permission"]) << r.out;
}

}  // namespace
