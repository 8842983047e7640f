/*
 * Checks the static device tables against fixed expectations. Interface lookups by vendor,
 * product, interface and collection number, optionally narrowed by usage page and usage, must land
 * on known row indices or on nothing. Pairable rows must point at each other, and a device and its
 * receiver must share one list entry. The derived interface table must match a literal copy row
 * for row, since slots, the device-list block and arrival messages number these rows.
 */
#include <gtest/gtest.h>

#include "kinds/DeviceKinds.h"

namespace nx {
namespace {

// One lookup: the four path numbers and the row index expected back.
struct LookupCase {
    uint16_t vid, pid, mi, col;
    int row;  // -1: none
};

TEST(DeviceTables, InterfaceLookupByPathNumbers) {
    // Row numbers follow the expected table further down: product 0x221C collection 4 is row 4 and
    // its collection 3 is row 5. The misses cover an unlisted collection, interface 0, an unknown
    // vendor and the headset on another interface.
    const LookupCase cases[] = {
        {0x320F, 0x221C, 1, 4, 4},   // mouse command interface
        {0x320F, 0x221C, 1, 3, 5},   // mouse notifications
        {0x320F, 0x221D, 1, 4, 6},   // mouse receiver
        {0x320F, 0x5078, 1, 4, 0},
        {0x320F, 0x5001, 1, 3, 3},
        {0x320F, 0x1004, 1, 3, 9},
        {0x0C76, 0x1630, 3, 0, 10},  // headset: no collection tag
        {0x0C76, 0x1630, 1, 0, -1},
        {0x320F, 0x221C, 1, 2, -1},
        {0x320F, 0x221C, 0, 4, -1},
        {0x1234, 0x221C, 1, 4, -1},
    };
    for (const auto& c : cases) {
        const auto row = FindInterfaceRow(c.vid, c.pid, c.mi, c.col);
        // Folding an empty result into -1 lets hits and misses share one comparison.
        EXPECT_EQ(row ? int(*row) : -1, c.row) << std::hex << c.vid << ":" << c.pid << " mi " << c.mi
                                               << " col " << c.col;
    }
}

// When usage page and usage are given they must match the row as well: the headset row carries
// 0x000C/0x0001 and the command row 0xFF1C/0x0092, so swapping the pairs fails both lookups.
TEST(DeviceTables, StrongLookupNeedsTheUsage) {
    EXPECT_EQ(FindInterfaceRow(0x0C76, 0x1630, 3, 0, 0x0C, 0x01), 10u);
    EXPECT_FALSE(FindInterfaceRow(0x0C76, 0x1630, 3, 0, 0xFF1C, 0x92));
    EXPECT_EQ(FindInterfaceRow(0x320F, 0x221C, 1, 4, 0xFF1C, 0x92), 4u);
    EXPECT_FALSE(FindInterfaceRow(0x320F, 0x221C, 1, 4, 0x0C, 0x01));
}

// For example rows 0 and 2 pair products 0x5078 and 0x5001 on collection 4; rows 8 to 10 are not
// pairable and must have no partner.
TEST(DeviceTables, PartnersAreMutualAndEntriesCoverReceiverKinds) {
    for (size_t row = 0; row < kDeviceInterfaceTable.size(); ++row) {
        const auto partner = FindPartnerRow(row);
        if (!kDeviceInterfaceTable[row].pairable) {
            EXPECT_FALSE(partner);
            continue;
        }
        ASSERT_TRUE(partner);
        EXPECT_EQ(FindPartnerRow(*partner), row);
        EXPECT_EQ(kDeviceInterfaceTable[*partner].collection, kDeviceInterfaceTable[row].collection);
        EXPECT_NE(kDeviceInterfaceTable[*partner].productId, kDeviceInterfaceTable[row].productId);
        // A device and its receiver show up as the same list entry.
        EXPECT_EQ(FindEntryRow(kDeviceInterfaceTable[row].kind),
                  FindEntryRow(kDeviceInterfaceTable[*partner].kind));
    }
    EXPECT_EQ(FindEntryRow(kKindMouseReceiver), 0u);
    EXPECT_EQ(FindEntryRow(kKindKeyboardReceiver), 1u);
    EXPECT_EQ(FindEntryRow(kKindHeadset), 3u);
    EXPECT_FALSE(FindEntryRow(4));
    // Every entry row's product has its command interface in the table.
    for (const auto& model : kDeviceModels) {
        // Scans every row; any one with the model's cable product, the command secondary and the
        // model's kind satisfies it.
        bool found = false;
        for (const auto& r : kDeviceInterfaceTable)
            found = found || (r.vendorId == model.cableProduct.vendorId &&
                              r.productId == model.cableProduct.productId && r.secondary == kSecondaryCommand &&
                              r.kind == model.kind);
        EXPECT_TRUE(found) << model.modelName;
    }
}

// The debug log tells arrivals apart by their line: each model has its own.
TEST(DeviceTables, EveryModelHasItsOwnArrivalLine) {
    // Each pair is compared once, with j starting after i; STRNE compares string contents, not
    // pointers.
    for (size_t i = 0; i < kDeviceModels.size(); ++i) {
        EXPECT_STRNE(kDeviceModels[i].arrivalTrace, "") << kDeviceModels[i].modelName;
        for (size_t j = i + 1; j < kDeviceModels.size(); ++j)
            EXPECT_STRNE(kDeviceModels[i].arrivalTrace, kDeviceModels[j].arrivalTrace)
                << kDeviceModels[i].modelName << " and " << kDeviceModels[j].modelName;
    }
}

// The interface table is derived from the product rows; slots, the device-list
// block and the arrival messages number its rows, so the derived table must be
// the documented one, row for row.
TEST(DeviceTables, DerivedInterfaceTableIsTheDocumentedOne) {
    // vendor, product, interface, collection, kind, secondary, usage page, usage, pairable, partner
    const DeviceInterfaceRow expected[] = {
        {0x320F, 0x5078, 1, 4, 1, 0, 0xFF1C, 0x0092, 1, 2},
        {0x320F, 0x5078, 1, 3, 1, 255, 0x000C, 0x0001, 1, 3},
        {0x320F, 0x5001, 1, 4, 9, 0, 0xFF1C, 0x0092, 1, 0},
        {0x320F, 0x5001, 1, 3, 9, 255, 0x000C, 0x0001, 1, 1},
        {0x320F, 0x221C, 1, 4, 2, 0, 0xFF1C, 0x0092, 1, 6},
        {0x320F, 0x221C, 1, 3, 2, 255, 0x000C, 0x0001, 1, 7},
        {0x320F, 0x221D, 1, 4, 6, 0, 0xFF1C, 0x0092, 1, 4},
        {0x320F, 0x221D, 1, 3, 6, 255, 0x000C, 0x0001, 1, 5},
        {0x320F, 0x1004, 1, 4, 3, 0, 0xFF1C, 0x0092, 0, 0},
        {0x320F, 0x1004, 1, 3, 3, 255, 0x000C, 0x0001, 0, 0},
        {0x0C76, 0x1630, 3, 0, 7, 0, 0x000C, 0x0001, 0, 0},
    };
    // The fatal size check keeps the indexing below inside both arrays.
    ASSERT_EQ(kDeviceInterfaceTable.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DeviceInterfaceRow& a = kDeviceInterfaceTable[i];
        const DeviceInterfaceRow& e = expected[i];
        // pairable and partnerRow are checked on their own; partnerRow only for pairable rows,
        // since the others hold 0 there.
        EXPECT_TRUE(RecordsEqual(a, e)) << "row " << i;
        EXPECT_EQ(a.pairable, e.pairable) << "row " << i;
        if (e.pairable) EXPECT_EQ(a.partnerRow, e.partnerRow) << "row " << i;
        // Receiver rows resolve to their partner row and every other row to itself: if row 6's
        // kind is a receiver kind, DeviceRowOf(6) is 4.
        EXPECT_EQ(DeviceRowOf(i), IsReceiverKind(e.kind) ? size_t(e.partnerRow) : i) << "row " << i;
    }
}

// Two slots from row 4 that differ only in their run-time fields, pairable and partnerRow still
// compare equal, while a changed usage breaks equality. The slot built with 0 and an empty path
// counts as free.
TEST(DeviceTables, SlotEqualityIgnoresRunTimeFields) {
    DeviceSlot a{kDeviceInterfaceTable[4], 0, ""};
    DeviceSlot b{kDeviceInterfaceTable[4], 1, "/dev/hidraw3#vid_320f&pid_221c&mi_01&col04"};
    b.row.pairable = 0;
    b.row.partnerRow = 9;
    EXPECT_TRUE(RecordsEqual(a, b));
    EXPECT_TRUE(a.IsFree());
    EXPECT_FALSE(b.IsFree());
    DeviceSlot c = a;
    c.row.usage = 1;
    EXPECT_FALSE(RecordsEqual(a, c));
}

}  // namespace
}  // namespace nx
