/*
 * Checks the helpers that read the vendor, product, interface and collection numbers out of a HID
 * path's suffix, and the helpers that build such a path and split the node back off it.
 * Lower-case, upper-case, partial, empty and malformed paths are all covered.
 */
#include <gtest/gtest.h>

#include "link/HidPath.h"

namespace nx::link {
namespace {

TEST(HidPath, ParsesTheFourNumbers) {
    struct Case {
        const char* path;
        uint16_t vid, pid, mi, col;
    };
    // A field that is absent or has no hex digits reads as 0. Only the low 16 bits of a longer
    // number are kept, so vid_12345 gives 0x2345 and col1f gives 0x1F.
    const Case cases[] = {
        {"/dev/hidraw3#vid_320f&pid_221c&mi_01&col04", 0x320F, 0x221C, 1, 4},
        {"\\\\?\\HID#VID_320F&PID_221C&MI_01&COL04#7&1&0&0003", 0x320F, 0x221C, 1, 4},
        {"/dev/hidraw9#vid_0c76&pid_1630&mi_03", 0x0C76, 0x1630, 3, 0},  // one collection
        {"/dev/hidraw1#vid_320f&pid_221c", 0x320F, 0x221C, 0, 0},
        {"/dev/hidraw1", 0, 0, 0, 0},
        {"#vid_12345&pid_&mi_zz&col1f", 0x2345, 0, 0, 0x1F},  // truncated to 16 bits; no digits
        {"", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Streaming the path into each expectation names the failing case in the test output.
        EXPECT_EQ(VendorIdFromPath(c.path), c.vid) << c.path;
        EXPECT_EQ(ProductIdFromPath(c.path), c.pid) << c.path;
        EXPECT_EQ(InterfaceFromPath(c.path), c.mi) << c.path;
        EXPECT_EQ(CollectionFromPath(c.path), c.col) << c.path;
    }
}

TEST(HidPath, MakeAndSplitRoundTrip) {
    // vid and pid are written as four lower-case hex digits and mi and col as two, so 0x0A becomes
    // col0a.
    const std::string p = MakeHidPath("/dev/hidraw12", 0x320F, 0x5001, 1, 0x0A);
    EXPECT_EQ(p, "/dev/hidraw12#vid_320f&pid_5001&mi_01&col0a");
    EXPECT_EQ(HidPathNode(p), "/dev/hidraw12");
    EXPECT_EQ(CollectionFromPath(p), 0x0A);
    // A collection of -1 leaves the col field off entirely, which gives the one-collection form
    // parsed above.
    EXPECT_EQ(MakeHidPath("/dev/hidraw0", 0x0C76, 0x1630, 3, -1), "/dev/hidraw0#vid_0c76&pid_1630&mi_03");
}

}  // namespace
}  // namespace nx::link
