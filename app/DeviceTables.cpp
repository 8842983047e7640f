/*
 * Holds the static device tables and their lookups. The interface rows are matched against HID
 * paths, and there is one entry row and one layout row per device model. The functions compare
 * records, find an interface row by four or six numbers, find a row's partner, and map a kind to
 * its entry row.
 */
#include "app/DeviceTables.h"

namespace nx {

// clang-format off
const std::array<DeviceInterfaceRow, kInterfaceRowCount> kDeviceInterfaceTable = {{
    // vendor  product interface collection kind secondary usagePage usage pairable partner
    {0x320F, 0x5078, 1, 4, kKindKeyboard,         kSecondaryCommand,      0xFF1C, 0x0092, 1, 2},
    {0x320F, 0x5078, 1, 3, kKindKeyboard,         kSecondaryNotification, 0x000C, 0x0001, 1, 3},
    {0x320F, 0x5001, 1, 4, kKindKeyboardReceiver, kSecondaryCommand,      0xFF1C, 0x0092, 1, 0},
    {0x320F, 0x5001, 1, 3, kKindKeyboardReceiver, kSecondaryNotification, 0x000C, 0x0001, 1, 1},
    {0x320F, 0x221C, 1, 4, kKindMouse,            kSecondaryCommand,      0xFF1C, 0x0092, 1, 6},
    {0x320F, 0x221C, 1, 3, kKindMouse,            kSecondaryNotification, 0x000C, 0x0001, 1, 7},
    {0x320F, 0x221D, 1, 4, kKindMouseReceiver,    kSecondaryCommand,      0xFF1C, 0x0092, 1, 4},
    {0x320F, 0x221D, 1, 3, kKindMouseReceiver,    kSecondaryNotification, 0x000C, 0x0001, 1, 5},
    {0x320F, 0x1004, 1, 4, kKindMousePad,         kSecondaryCommand,      0xFF1C, 0x0092, 0, 0},
    {0x320F, 0x1004, 1, 3, kKindMousePad,         kSecondaryNotification, 0x000C, 0x0001, 0, 0},
    {0x0C76, 0x1630, 3, 0, kKindHeadset,          kSecondaryCommand,      0x000C, 0x0001, 0, 0},
}};

// Every entry row uses the same entry layout file; the macro is undefined right after the table.
#define NX_ENTRY_LAYOUT "XML/CustomControlXML/DeviceOption.xml"
// This table has the same size as the layout table below, with one row each for mouse, keyboard,
// mouse pad and headset, the order of FindEntryRow's indexes.
const std::array<DeviceEntryRow, kEntryRowCount> kDeviceEntryTable = {{
    {NX_ENTRY_LAYOUT, "tab_header_device", "device_power_switch", "mouse",    1, 0x320F, 0x221C, kKindMouse,    0},
    {NX_ENTRY_LAYOUT, "tab_header_device", "device_power_switch", "keyboard", 0, 0x320F, 0x5078, kKindKeyboard, 0},
    {NX_ENTRY_LAYOUT, "tab_header_device", "device_power_switch", "MousePad", 2, 0x320F, 0x1004, kKindMousePad, 0},
    {NX_ENTRY_LAYOUT, "tab_header_device", "device_power_switch", "HD",       3, 0x0C76, 0x1630, kKindHeadset,  0},
}};
#undef NX_ENTRY_LAYOUT

// The fifth field names each model's page layout file, in the entry table's order.
const std::array<DeviceLayoutRow, kEntryRowCount> kDeviceLayoutTable = {{
    {15,  11,  1, -1, "XML/DeviceXml/mousedevice.xml",    "zorat_light"},
    {170, 170, 0, -1, "XML/DeviceXml/keyboarddevice.xml", "zorat_light"},
    {15,  0,   0, -1, "XML/DeviceXml/mousepaddevice.xml", "zorat_light"},
    {13,  0,   0, -1, "XML/DeviceXml/vi6533device.xml",   "zorat_light"},
}};
// clang-format on

bool RecordsEqual(const DeviceInterfaceRow& a, const DeviceInterfaceRow& b) {
    // Eight fields are compared while pairable and partner are left out, so two records of the
    // same interface compare equal whatever their pairing.
    return a.vendorId == b.vendorId && a.productId == b.productId &&
           a.interfaceNumber == b.interfaceNumber && a.collection == b.collection &&
           a.kind == b.kind && a.secondary == b.secondary && a.usagePage == b.usagePage &&
           a.usage == b.usage;
}

bool RecordsEqual(const DeviceSlot& a, const DeviceSlot& b) { return RecordsEqual(a.row, b.row); }

std::optional<size_t> FindInterfaceRow(uint16_t vendorId, uint16_t productId,
                                       uint16_t interfaceNumber, uint16_t collection) {
    // The first match wins; in this table no two rows share all four numbers.
    for (size_t i = 0; i < kDeviceInterfaceTable.size(); ++i) {
        const auto& r = kDeviceInterfaceTable[i];
        if (r.vendorId == vendorId && r.productId == productId &&
            r.interfaceNumber == interfaceNumber && r.collection == collection)
            return i;
    }
    return std::nullopt;
}

// This form also checks usage page and usage, which are known only after a path is opened.
std::optional<size_t> FindInterfaceRow(uint16_t vendorId, uint16_t productId,
                                       uint16_t interfaceNumber, uint16_t collection,
                                       uint16_t usagePage, uint16_t usage) {
    for (size_t i = 0; i < kDeviceInterfaceTable.size(); ++i) {
        const auto& r = kDeviceInterfaceTable[i];
        if (r.vendorId == vendorId && r.productId == productId &&
            r.interfaceNumber == interfaceNumber && r.collection == collection &&
            r.usagePage == usagePage && r.usage == usage)
            return i;
    }
    return std::nullopt;
}

std::optional<size_t> FindPartnerRow(size_t row) {
    // Out-of-range rows and unpaired rows have no partner. For example, row 0 gives 2, row 2 gives
    // 0, and row 8 (not pairable) gives none.
    if (row >= kDeviceInterfaceTable.size() || !kDeviceInterfaceTable[row].pairable)
        return std::nullopt;
    return kDeviceInterfaceTable[row].partnerRow;
}

std::optional<size_t> FindEntryRow(uint16_t kind) {
    switch (kind) {
        // Receiver kinds share the entry row of their device kind, so a mouse and its receiver
        // both map to row 0; unknown kinds give none.
        case kKindMouse:
        case kKindMouseReceiver: return 0;
        case kKindKeyboard:
        case kKindKeyboardReceiver: return 1;
        case kKindMousePad: return 2;
        case kKindHeadset: return 3;
        default: return std::nullopt;
    }
}

}  // namespace nx
