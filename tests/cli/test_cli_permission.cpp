// A supported device whose node the user cannot open: the command says so,
// names the node and the udev rule, and exits 6. The node is umockdev's (a
// hidraw mouse in a fake sysfs, its /dev file mode 000) and the command runs
// as an ordinary user (nobody), with no program running.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

TEST(CliPermission, ANodeTheUserCannotOpenIsExitSixWithTheUdevHint) {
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
