// --check-updates: the firmware version of a device is that of its cable
// link's command interface.
#include <gtest/gtest.h>

#include "app/UpdateCheckCommand.h"
#include "kinds/DeviceKinds.h"

namespace nx {
namespace {

// A listed interface built from one row of the interface table, keeping the row index and the
// given firmware version.
ListedInterface Listed(size_t row, uint16_t version) {
    const DeviceInterfaceRow& r = kDeviceInterfaceTable[row];
    return {"path", r.vendorId, r.productId, r.interfaceNumber, r.collection, r.usagePage, r.usage, r.kind, row, version};
}

// Returns the first row with this kind and secondary, or nullopt. The test dereferences the
// result, so each row it asks for must exist.
std::optional<size_t> RowOf(uint16_t kind, uint16_t secondary) {
    for (size_t i = 0; i < kDeviceInterfaceTable.size(); ++i)
        if (kDeviceInterfaceTable[i].kind == kind && kDeviceInterfaceTable[i].secondary == secondary) return i;
    return std::nullopt;
}

TEST(CheckUpdatesCommand, VersionOfTheCableCommandInterface) {
    const size_t mouseCommand = *RowOf(kKindMouse, kSecondaryCommand);
    const size_t mouseNotification = *RowOf(kKindMouse, kSecondaryNotification);
    const size_t mouseReceiver = *RowOf(kKindMouseReceiver, kSecondaryCommand);
    const size_t padCommand = *RowOf(kKindMousePad, kSecondaryCommand);
    // The notification and receiver interfaces carry higher versions (0x0999, 0x0888), so picking
    // either one would change the result from the cable command's 0x0107.
    const std::vector<ListedInterface> listed = {
        Listed(mouseNotification, 0x0999), Listed(mouseReceiver, 0x0888), Listed(mouseCommand, 0x0107),
        Listed(padCommand, 0x0200)};
    EXPECT_EQ(FirmwareVersionOfKind(listed, kKindMouse), 0x0107);
    EXPECT_EQ(FirmwareVersionOfKind(listed, kKindMousePad), 0x0200);
    // A kind with nothing listed gives 0.
    EXPECT_EQ(FirmwareVersionOfKind(listed, kKindKeyboard), 0);
    // Only the receiver there: no cable interface, no version.
    EXPECT_EQ(FirmwareVersionOfKind({Listed(mouseReceiver, 0x0888)}, kKindMouse), 0);
}

}  // namespace
}  // namespace nx
