// The hidraw back end on its real path: libudev enumeration, open(2) of the
// node, HIDIOCGRAWINFO / HIDIOCGRDESC, poll and read. umockdev stands in for
// the kernel; the test answers the ioctls and plays the device on the pty.
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <umockdev.h>
#include <unistd.h>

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

class Umockdev : public ::testing::Test {
  protected:
    void SetUp() override {
        testbed = umockdev_testbed_new();
        const std::string record =
            "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1/0003:320F:221C.0007/hidraw/hidraw5\n"
            "N: hidraw5\n"
            "E: SUBSYSTEM=hidraw\n"
            "E: DEVNAME=/dev/hidraw5\n"
            "L: device=../../../0003:320F:221C.0007\n"
            "\n"
            "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1/0003:320F:221C.0007\n"
            "E: SUBSYSTEM=hid\n"
            "E: HID_ID=0003:0000320F:0000221C\n"
            "E: HID_NAME=Test mouse\n"
            "H: report_descriptor=" + Hex(Descriptor()) + "\n"
            "\n"
            "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1\n"
            "E: SUBSYSTEM=usb\n"
            "E: DEVTYPE=usb_interface\n"
            "A: bInterfaceNumber=01\n"
            "\n"
            "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2\n"
            "E: SUBSYSTEM=usb\n"
            "E: DEVTYPE=usb_device\n"
            "A: bcdDevice=0215\n"
            "A: idVendor=320f\n"
            "A: idProduct=221c\n";
        GError* error = nullptr;
        ASSERT_TRUE(umockdev_testbed_add_from_string(testbed, record.c_str(), &error))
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

}  // namespace
}  // namespace nx::link
