// Report descriptors and a fake sysfs tree that look like the real devices,
// for tests that run the hidraw back end without hardware.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nx::test {

// Short-item writer for report descriptors.
class DescriptorWriter {
  public:
    DescriptorWriter& Item(uint8_t prefixWithoutSize, uint32_t value, int bytes);
    DescriptorWriter& UsagePage(uint16_t page) { return Item(0x04, page, page > 0xFF ? 2 : 1); }
    DescriptorWriter& Usage(uint16_t usage) { return Item(0x08, usage, usage > 0xFF ? 2 : 1); }
    DescriptorWriter& UsageMin(uint16_t u) { return Item(0x18, u, u > 0xFF ? 2 : 1); }
    DescriptorWriter& UsageMax(uint16_t u) { return Item(0x28, u, u > 0xFF ? 2 : 1); }
    DescriptorWriter& LogicalMin(int32_t v) { return Item(0x14, uint32_t(v), Width(v)); }
    DescriptorWriter& LogicalMax(int32_t v) { return Item(0x24, uint32_t(v), Width(v)); }
    DescriptorWriter& PhysicalMin(int32_t v) { return Item(0x34, uint32_t(v), Width(v)); }
    DescriptorWriter& PhysicalMax(int32_t v) { return Item(0x44, uint32_t(v), Width(v)); }
    DescriptorWriter& ReportSize(uint32_t bits) { return Item(0x74, bits, 1); }
    DescriptorWriter& ReportCount(uint32_t n) { return Item(0x94, n, n > 0xFF ? 2 : 1); }
    DescriptorWriter& ReportId(uint8_t id) { return Item(0x84, id, 1); }
    DescriptorWriter& Input(uint8_t flags) { return Item(0x80, flags, 1); }
    DescriptorWriter& Output(uint8_t flags) { return Item(0x90, flags, 1); }
    DescriptorWriter& Feature(uint8_t flags) { return Item(0xB0, flags, 1); }
    DescriptorWriter& Collection(uint8_t type) { return Item(0xA0, type, 1); }
    DescriptorWriter& EndCollection() { return Item(0xC0, 0, 0); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

  private:
    static int Width(int32_t v) { return (v >= -128 && v <= 127) ? 1 : (v >= -32768 && v <= 32767) ? 2 : 4; }
    std::vector<uint8_t> bytes_;
};

// Interface 1 of the mouse: keyboard (ID 1), mouse (ID 2), consumer
// notifications (ID 3, collection 3), vendor commands (ID 4, 64-byte reports,
// collection 4), system control (ID 5).
std::vector<uint8_t> MouseInterfaceDescriptor();
// The headset's interface 3: one consumer collection taking command reports
// (ID 4) and lighting output reports (ID 0xFF).
std::vector<uint8_t> HeadsetInterfaceDescriptor();
// A plain boot mouse without report IDs.
std::vector<uint8_t> PlainMouseDescriptor();

// A sysfs root and a /dev root in a temporary folder. Nodes are opened
// through OpenNode, which hands out one end of a SOCK_SEQPACKET socketpair
// and keeps the other (the "device side") for the test.
class FakeSysfs {
  public:
    FakeSysfs();
    ~FakeSysfs();

    // Adds a USB HID interface; returns the hidraw name ("hidraw3").
    std::string AddNode(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber,
                        const std::vector<uint8_t>& descriptor, uint16_t bcdDevice = 0x0102);
    void RemoveNode(const std::string& name);

    const std::string& SysRoot() const { return sysRoot_; }
    const std::string& DevRoot() const { return devRoot_; }

    int OpenNode(const std::string& node, int flags);
    // The device side of the last open of a node; -1 when never opened.
    int DeviceSide(const std::string& node) const;
    // Closes the device side, as an unplug does.
    void Unplug(const std::string& node);
    int OpenCount() const { return opens_; }

  private:
    std::string root_, sysRoot_, devRoot_;
    int nextNode_ = 0;
    int opens_ = 0;
    std::map<std::string, std::string> devicePaths_;  // name -> HID device folder
    std::map<std::string, int> deviceSides_;
};

}  // namespace nx::test
