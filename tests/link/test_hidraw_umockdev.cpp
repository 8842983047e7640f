// The hidraw back end on its real path: libudev enumeration, open(2) of the
// node, HIDIOCGRAWINFO / HIDIOCGRDESC, poll and read. umockdev stands in for
// the kernel; the test answers the ioctls and plays the device on the pty.
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/DeviceListing.h"
#include "link/HidEndpoint.h"
#include "link/HidrawBackend.h"
#include "tests/support/HidFixtures.h"

namespace nx::link {
namespace {

const std::vector<uint8_t>& Descriptor() {
    static const std::vector<uint8_t> d = test::MouseInterfaceDescriptor();
    return d;
}

gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    if (request == HIDIOCGRAWINFO) {
        hidraw_devinfo info{};
        info.bustype = 3;
        info.vendor = 0x320F;
        info.product = 0x221C;
        umockdev_ioctl_data_update(arg, 0, reinterpret_cast<guint8*>(&info), sizeof info);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    if (request == HIDIOCGRDESCSIZE) {
        int size = int(Descriptor().size());
        umockdev_ioctl_data_update(arg, 0, reinterpret_cast<guint8*>(&size), sizeof size);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    if (request == HIDIOCGRDESC) {
        umockdev_ioctl_data_update(arg, 4, const_cast<guint8*>(Descriptor().data()),
                                   int(Descriptor().size()));
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    return FALSE;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[3];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        s += b;
    }
    return s;
}

// A mouse on USB port 1-<port> whose interface 1 is /dev/hidraw<node>.
std::string MouseRecord(int port, int node) {
    const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(port);
    const std::string interface = usb + "/1-" + std::to_string(port) + ":1.1";
    const std::string hid = interface + "/0003:320F:221C.000" + std::to_string(node + 2);
    const std::string name = "hidraw" + std::to_string(node);
    return "P: " + hid + "/hidraw/" + name + "\n"
           "N: " + name + "\n"
           "E: SUBSYSTEM=hidraw\n"
           "E: DEVNAME=/dev/" + name + "\n"
           "L: device=../../../" + hid.substr(hid.rfind('/') + 1) + "\n"
           "\n"
           "P: " + hid + "\n"
           "E: SUBSYSTEM=hid\n"
           "E: HID_ID=0003:0000320F:0000221C\n"
           "E: HID_NAME=Test mouse\n"
           "H: report_descriptor=" + Hex(Descriptor()) + "\n"
           "\n"
           "P: " + interface + "\n"
           "E: SUBSYSTEM=usb\n"
           "E: DEVTYPE=usb_interface\n"
           "A: bInterfaceNumber=01\n"
           "\n"
           "P: " + usb + "\n"
           "E: SUBSYSTEM=usb\n"
           "E: DEVTYPE=usb_device\n"
           "A: bcdDevice=0215\n"
           "A: idVendor=320f\n"
           "A: idProduct=221c\n";
}

class Umockdev : public ::testing::Test {
  protected:
    void SetUp() override {
        testbed = umockdev_testbed_new();
        GError* error = nullptr;
        ASSERT_TRUE(umockdev_testbed_add_from_string(testbed, MouseRecord(2, 5).c_str(), &error))
            << (error ? error->message : "");
        handler = umockdev_ioctl_base_new();
        g_signal_connect(handler, "handle-ioctl", G_CALLBACK(HandleIoctl), nullptr);
        ASSERT_TRUE(umockdev_testbed_attach_ioctl(testbed, "/dev/hidraw5", handler, &error))
            << (error ? error->message : "");
    }
    void TearDown() override {
        if (handler) g_object_unref(handler);
        if (testbed) g_object_unref(testbed);
    }

    // Runs work on a thread while this thread serves the ioctls.
    template <typename F>
    void WithIoctls(F work) {
        std::atomic<bool> done{false};
        std::thread t([&] {
            work();
            done = true;
        });
        while (!done) g_main_context_iteration(nullptr, FALSE), std::this_thread::sleep_for(std::chrono::microseconds(200));
        t.join();
    }

    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;
};

TEST_F(Umockdev, EnumeratesOpensAndReadsThroughTheKernelInterfaces) {
    HidrawBackend backend;  // the real /sys and /dev, as umockdev shows them
    std::vector<ListedInterface> listed;
    WithIoctls([&] { listed = ListSupportedInterfaces(&backend); });
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(FormatListedInterface(listed[1]),
              "/dev/hidraw5#vid_320f&pid_221c&mi_01&col04\t320f\t221c\t01\t04\tff1c\t0092\t2");

    HidEndpoint endpoint(&backend);
    bool opened = false;
    WithIoctls([&] { opened = endpoint.OpenEndpoint(listed[1].path, true, true, true, false); });
    ASSERT_TRUE(opened);
    EXPECT_EQ(endpoint.Attributes().versionNumber, 0x0215);
    EXPECT_EQ(endpoint.Caps().inputReportByteLength, 64);

    // The device answers on the pty, one report at a time.
    const int device = umockdev_testbed_get_dev_fd(testbed, "/dev/hidraw5");
    ASSERT_GE(device, 0);
    uint8_t request[64] = {4, 0x01, 0x00, 0x01};
    uint32_t n = 0;
    ASSERT_TRUE(endpoint.WriteReport(request, sizeof request, &n, 1000));
    uint8_t seen[64];
    size_t got = 0;
    while (got < sizeof seen) {
        const ssize_t r = ::read(device, seen + got, sizeof seen - got);
        ASSERT_GT(r, 0);
        got += size_t(r);
    }
    EXPECT_EQ(0, memcmp(seen, request, 64));

    uint8_t reply[64] = {4, 0x01, 0x00, 0x01};
    ASSERT_EQ(::write(device, reply, sizeof reply), 64);
    uint8_t buf[64] = {};
    ASSERT_TRUE(endpoint.ReadReport(buf, sizeof buf, &n, 1000));
    EXPECT_EQ(buf[0], 4);
    EXPECT_EQ(buf[3], 0x01);

    // Nothing more: the read times out and the endpoint stays usable.
    EXPECT_FALSE(endpoint.ReadReport(buf, sizeof buf, &n, 100));
    EXPECT_TRUE(endpoint.IsOpen());
}

bool ReadableWithin(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1 && (p.revents & POLLIN);
}

bool Lists(HidrawBackend& backend, const std::string& node) {
    std::vector<std::string> paths;
    if (!backend.Enumerate(paths)) return false;
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return p.rfind(node + "#", 0) == 0; });
}

// A plug and an unplug each make the monitor readable; after the drain the
// listing and the presence open tell what changed, without any periodic pass.
TEST_F(Umockdev, MonitorFiresOnPlugAndUnplug) {
    HidrawBackend::Options options;
    options.udevControl.clear();  // umockdev plays the daemon
    HidrawBackend backend(options);
    const int notifier = backend.ChangeNotifierFd();
    ASSERT_GE(notifier, 0);
    EXPECT_EQ(backend.ChangeNotifierFd(), notifier);
    backend.DrainChangeNotifier();
    EXPECT_FALSE(ReadableWithin(notifier, 50));
    EXPECT_TRUE(Lists(backend, "/dev/hidraw5"));
    EXPECT_FALSE(Lists(backend, "/dev/hidraw6"));

    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_add_from_string(testbed, MouseRecord(3, 6).c_str(), &error))
        << (error ? error->message : "");
    ASSERT_TRUE(ReadableWithin(notifier, 1000)) << "no event for the plug";
    backend.DrainChangeNotifier();
    EXPECT_FALSE(ReadableWithin(notifier, 0));
    EXPECT_TRUE(Lists(backend, "/dev/hidraw6"));
    const int present = backend.Open("/dev/hidraw6#vid_320f&pid_221c&mi_01&col04", false, false, false);
    EXPECT_GE(present, 0);
    if (present >= 0) ::close(present);

    // The kernel's order: the node goes, the event is sent, the device
    // leaves sysfs (umockdev's removal keeps the node and sends nothing).
    const char* gone = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.1/0003:320F:221C.0008/hidraw/hidraw6";
    const std::string node = std::string(umockdev_testbed_get_root_dir(testbed)) + "/dev/hidraw6";
    ASSERT_EQ(::unlink(node.c_str()), 0);
    umockdev_testbed_uevent(testbed, gone, "remove");
    umockdev_testbed_remove_device(testbed, gone);
    ASSERT_TRUE(ReadableWithin(notifier, 1000)) << "no event for the unplug";
    backend.DrainChangeNotifier();
    EXPECT_FALSE(Lists(backend, "/dev/hidraw6"));
    EXPECT_TRUE(Lists(backend, "/dev/hidraw5"));
    const int stale = backend.Open("/dev/hidraw6#vid_320f&pid_221c&mi_01&col04", false, false, false);
    EXPECT_LT(stale, 0);
    if (stale >= 0) ::close(stale);
}

// No monitor on a sysfs root of the tests' own (the watcher then polls).
TEST(HidrawNotifier, NoneOnAnotherSysfsRoot) {
    HidrawBackend::Options options;
    options.sysRoot = "/nonexistent/sys";
    HidrawBackend backend(options);
    EXPECT_EQ(backend.ChangeNotifierFd(), -1);
    backend.DrainChangeNotifier();  // harmless without one
}

}  // namespace
}  // namespace nx::link
