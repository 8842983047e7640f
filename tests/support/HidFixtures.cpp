/*
 * Builds HID report descriptors item by item, and lays out under a temporary folder a sysfs and
 * /dev tree shaped like the kernel's for hidraw nodes. AddNode writes a node's folders, attribute
 * files and links, plus an empty /dev file. OpenNode requires that /dev path to exist and returns
 * one end of a socketpair, keeping the other end as the device side the test reads and writes.
 * AddNode returns the bare hidraw name, while OpenNode, DeviceSide and Unplug key on the full /dev
 * path, built as RemoveNode builds it.
 */
#include "tests/support/HidFixtures.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace nx::test {

// prefix has its two size bits clear. bytes 0, 1 and 2 give size codes 0 to 2, and any other count
// gives 3, which means four bytes. The value goes low byte first, so Item(0x04, 0xFF1C, 2) writes
// 06 1C FF.
DescriptorWriter& DescriptorWriter::Item(uint8_t prefix, uint32_t value, int bytes) {
    const uint8_t sizeCode = bytes == 0 ? 0 : bytes == 1 ? 1 : bytes == 2 ? 2 : 3;
    bytes_.push_back(uint8_t(prefix | sizeCode));
    for (int i = 0; i < bytes; ++i) bytes_.push_back(uint8_t(value >> (8 * i)));
    return *this;
}

// Collection(1) is an application collection and Collection(0) a physical one. Input 0x02 is
// variable data, 0x01 is constant padding and 0x06 is relative data. Report 4 has 63 data bytes,
// 64 with its ID. Item(0x24, 0xFFFF, 2) writes the logical maximum as 26 FF FF, where LogicalMax
// would pick four bytes by Width.
std::vector<uint8_t> MouseInterfaceDescriptor() {
    DescriptorWriter d;
    // 1: keyboard
    d.UsagePage(0x01).Usage(0x06).Collection(1).ReportId(1)
        .UsagePage(0x07).UsageMin(0xE0).UsageMax(0xE7).LogicalMin(0).LogicalMax(1)
        .ReportSize(1).ReportCount(8).Input(0x02)
        .ReportSize(8).ReportCount(1).Input(0x01)
        .UsageMin(0).UsageMax(0xFF).LogicalMin(0).LogicalMax(0xFF).ReportSize(8).ReportCount(6).Input(0x00)
        .EndCollection();
    // 2: mouse with a pointer sub-collection
    d.UsagePage(0x01).Usage(0x02).Collection(1).ReportId(2).Usage(0x01).Collection(0)
        .UsagePage(0x09).UsageMin(1).UsageMax(5).LogicalMin(0).LogicalMax(1).ReportSize(1).ReportCount(5).Input(0x02)
        .ReportSize(3).ReportCount(1).Input(0x01)
        .UsagePage(0x01).Usage(0x30).Usage(0x31).LogicalMin(-32767).LogicalMax(32767).ReportSize(16).ReportCount(2).Input(0x06)
        .EndCollection().EndCollection();
    // 3: consumer notifications
    d.UsagePage(0x0C).Usage(0x01).Collection(1).ReportId(3)
        .UsageMin(0).UsageMax(0xFFFF).LogicalMin(0).Item(0x24, 0xFFFF, 2).ReportSize(16).ReportCount(1).Input(0x00)
        .EndCollection();
    // 4: vendor command collection, 64-byte reports with their ID
    d.Item(0x04, 0xFF1C, 2).Usage(0x92).Collection(1).ReportId(4)
        .Usage(0x01).LogicalMin(0).Item(0x24, 0xFF, 2).ReportSize(8).ReportCount(63).Input(0x02)
        .Usage(0x02).ReportCount(63).Output(0x02)
        .EndCollection();
    // 5: system control
    d.UsagePage(0x01).Usage(0x80).Collection(1).ReportId(5)
        .UsageMin(0x81).UsageMax(0x83).LogicalMin(0).LogicalMax(1).ReportSize(1).ReportCount(3).Input(0x02)
        .ReportCount(5).Input(0x01)
        .EndCollection();
    return d.Bytes();
}

std::vector<uint8_t> HeadsetInterfaceDescriptor() {
    DescriptorWriter d;
    d.UsagePage(0x0C).Usage(0x01).Collection(1)
        .ReportId(1).UsagePage(0x0C).Usage(0xE9).Usage(0xEA).Usage(0xE2).LogicalMin(0).LogicalMax(1)
        .ReportSize(1).ReportCount(3).Input(0x02).ReportCount(5).Input(0x01)
        .ReportId(4).Item(0x04, 0xFF1C, 2).Usage(0x01).LogicalMin(0).Item(0x24, 0xFF, 2).ReportSize(8).ReportCount(63).Input(0x02)
        .Usage(0x02).ReportCount(63).Output(0x02)
        .ReportId(0xFF).Usage(0x03).ReportCount(16).Output(0x02)
        .EndCollection();
    return d.Bytes();
}

std::vector<uint8_t> PlainMouseDescriptor() {
    DescriptorWriter d;
    // With no ReportId item, reports carry no ID byte: one byte of three buttons and five padding
    // bits, then 8-bit relative X and Y.
    d.UsagePage(0x01).Usage(0x02).Collection(1).Usage(0x01).Collection(0)
        .UsagePage(0x09).UsageMin(1).UsageMax(3).LogicalMin(0).LogicalMax(1).ReportSize(1).ReportCount(3).Input(0x02)
        .ReportSize(5).ReportCount(1).Input(0x01)
        .UsagePage(0x01).Usage(0x30).Usage(0x31).LogicalMin(-127).LogicalMax(127).ReportSize(8).ReportCount(2).Input(0x06)
        .EndCollection().EndCollection();
    return d.Bytes();
}

namespace {

void WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

void WriteText(const std::string& path, const std::string& text) { WriteFile(path, text.data(), text.size()); }

}  // namespace

FakeSysfs::FakeSysfs() {
    // mkdtemp replaces the XXXXXX in templ and creates the folder, so each instance gets its own
    // root.
    char templ[] = "/tmp/nx-sysfs-XXXXXX";
    root_ = ::mkdtemp(templ);
    sysRoot_ = root_ + "/sys";
    devRoot_ = root_ + "/dev";
    fs::create_directories(sysRoot_ + "/class/hidraw");
    fs::create_directories(devRoot_);
}

FakeSysfs::~FakeSysfs() {
    // The error_code keeps a failed removal from throwing in the destructor.
    for (auto& [node, fd] : deviceSides_)
        if (fd >= 0) ::close(fd);
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::string FakeSysfs::AddNode(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber,
                               const std::vector<uint8_t>& descriptor, uint16_t bcdDevice) {
    // The counter only grows, so names are never reused after RemoveNode. The third call (n = 2)
    // makes usb1/1-3, a HID folder ending in .0003, and hidraw2.
    const int n = nextNode_++;
    char buf[256];
    std::snprintf(buf, sizeof buf, "devices/pci0000:00/0000:00:14.0/usb1/1-%d", n + 1);
    const std::string usbDevice = buf;
    std::snprintf(buf, sizeof buf, "%s/1-%d:1.%d", usbDevice.c_str(), n + 1, interfaceNumber);
    const std::string usbInterface = buf;
    std::snprintf(buf, sizeof buf, "%s/0003:%04X:%04X.%04X", usbInterface.c_str(), vendorId,
                  productId, n + 1);
    const std::string hidDevice = buf;
    const std::string name = "hidraw" + std::to_string(n);
    const std::string hidraw = hidDevice + "/hidraw/" + name;

    fs::create_directories(sysRoot_ + "/" + hidraw);
    // Written as lowercase hex with a newline: the default 0x0102 gives 0102, and interface 1
    // gives 01.
    std::snprintf(buf, sizeof buf, "%04x\n", bcdDevice);
    WriteText(sysRoot_ + "/" + usbDevice + "/bcdDevice", buf);
    std::snprintf(buf, sizeof buf, "%02x\n", interfaceNumber);
    WriteText(sysRoot_ + "/" + usbInterface + "/bInterfaceNumber", buf);
    std::snprintf(buf, sizeof buf, "DRIVER=hid-generic\nHID_ID=0003:%08X:%08X\nHID_NAME=Test device\n",
                  vendorId, productId);
    WriteText(sysRoot_ + "/" + hidDevice + "/uevent", buf);
    WriteFile(sysRoot_ + "/" + hidDevice + "/report_descriptor", descriptor.data(), descriptor.size());
    // device points two levels up from hidraw/<name> to the HID folder. The class link is relative
    // to sys/class/hidraw and resolves to the same hidraw folder.
    fs::create_directory_symlink("../..", sysRoot_ + "/" + hidraw + "/device");
    fs::create_directory_symlink("../../" + hidraw, sysRoot_ + "/class/hidraw/" + name);
    // Empty on purpose: the file exists only so OpenNode's check finds the node.
    WriteText(devRoot_ + "/" + name, "");
    devicePaths_[name] = hidDevice;
    return name;
}

void FakeSysfs::RemoveNode(const std::string& name) {
    std::error_code ec;
    // Only the class link and the /dev file go, and the devices folders stay. Closing the device
    // side makes the program's end read end-of-file.
    fs::remove(sysRoot_ + "/class/hidraw/" + name, ec);
    fs::remove(devRoot_ + "/" + name, ec);
    Unplug(devRoot_ + "/" + name);
}

int FakeSysfs::OpenNode(const std::string& node, int flags) {
    if (!fs::exists(node)) return -1;
    int sv[2];
    // SOCK_SEQPACKET keeps message boundaries, so each write on one end arrives as one read on the
    // other, as a hidraw report does.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return -1;
    if (flags & O_NONBLOCK) ::fcntl(sv[0], F_SETFL, O_NONBLOCK);
    auto it = deviceSides_.find(node);
    // A reopen closes the earlier device side, so an end from the previous open sees its peer
    // gone.
    if (it != deviceSides_.end() && it->second >= 0) ::close(it->second);
    deviceSides_[node] = sv[1];
    ++opens_;
    return sv[0];
}

int FakeSysfs::DeviceSide(const std::string& node) const {
    auto it = deviceSides_.find(node);
    return it == deviceSides_.end() ? -1 : it->second;
}

void FakeSysfs::Unplug(const std::string& node) {
    auto it = deviceSides_.find(node);
    if (it != deviceSides_.end() && it->second >= 0) {
        ::close(it->second);
        // Marked -1 so a second Unplug and the destructor skip it, and DeviceSide then reports -1.
        it->second = -1;
    }
}

}  // namespace nx::test
