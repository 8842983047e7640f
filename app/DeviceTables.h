// The supported devices: kinds, the interface table, the device slot, the
// device entry and layout tables. Everything the program knows about a device
// before it talks to it stands here; matching, the udev rule, the simulator's
// product list and --list-devices all read these tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace nx {

enum DeviceKind : uint16_t {
    kKindKeyboard = 1,
    kKindMouse = 2,
    kKindMousePad = 3,
    kKindMouseReceiver = 6,     // a mouse reached through its receiver
    kKindHeadset = 7,
    kKindKeyboardReceiver = 9,  // a keyboard reached through its receiver
};

// Secondary column: the command interface of a device, or its notification one.
inline constexpr uint16_t kSecondaryCommand = 0;
inline constexpr uint16_t kSecondaryNotification = 255;

inline constexpr uint16_t kUsagePageVendorCommand = 0xFF1C;
inline constexpr uint16_t kUsageVendorCommand = 0x0092;
inline constexpr uint16_t kUsagePageConsumer = 0x000C;
inline constexpr uint16_t kUsageConsumerControl = 0x0001;

// One row of the device interface table; all fields unsigned 16-bit.
struct DeviceInterfaceRow {
    uint16_t vendorId;
    uint16_t productId;
    uint16_t interfaceNumber;
    uint16_t collection;
    uint16_t kind;
    uint16_t secondary;
    uint16_t usagePage;
    uint16_t usage;
    uint16_t pairable;
    uint16_t partnerRow;
};

inline constexpr size_t kInterfaceRowCount = 11;
extern const std::array<DeviceInterfaceRow, kInterfaceRowCount> kDeviceInterfaceTable;

// A row of the interface table plus what discovery learns at run time.
// Device objects keep a copy as their device record.
struct DeviceSlot {
    DeviceInterfaceRow row{};
    uint16_t connected = 0;
    std::string path;

    bool IsFree() const { return connected == 0 && path.empty(); }
};

// Equal when the eight identifying fields match; connected flag, pairable,
// partner and path are ignored.
bool RecordsEqual(const DeviceInterfaceRow& a, const DeviceInterfaceRow& b);
bool RecordsEqual(const DeviceSlot& a, const DeviceSlot& b);

struct DeviceEntryRow {
    const char* entryLayout;
    const char* group;
    const char* powerSwitch;
    const char* modelName;
    int defaultLightIndex;
    uint16_t vendorId;
    uint16_t productId;
    uint16_t kind;
    uint16_t subKind;
};

struct DeviceLayoutRow {
    int ledCount;
    int keyCount;
    int powerSupported;
    int logoLed;  // -1: none
    const char* pageLayout;
    const char* lightConfiguration;
};

inline constexpr size_t kEntryRowCount = 4;
extern const std::array<DeviceEntryRow, kEntryRowCount> kDeviceEntryTable;
extern const std::array<DeviceLayoutRow, kEntryRowCount> kDeviceLayoutTable;

// Lookups. Each returns the first matching row index in table order.
std::optional<size_t> FindInterfaceRow(uint16_t vendorId, uint16_t productId,
                                       uint16_t interfaceNumber, uint16_t collection);
std::optional<size_t> FindInterfaceRow(uint16_t vendorId, uint16_t productId,
                                       uint16_t interfaceNumber, uint16_t collection,
                                       uint16_t usagePage, uint16_t usage);
// The partner row of a pairable row (the same collection of the other
// product); none for a row that is not pairable or an index out of range.
std::optional<size_t> FindPartnerRow(size_t row);
// The device entry row of a kind: 2 and 6 share row 0, 1 and 9 row 1.
std::optional<size_t> FindEntryRow(uint16_t kind);

}  // namespace nx
