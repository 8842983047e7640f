// The parts of the shell without widgets: indexed control names, the
// device-list answer, the worker slots and the message registry.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include "app/DeviceListQuery.h"
#include "app/ParseIndexedName.h"
#include "app/WorkerSlots.h"
#include "platform/qt/MessageBus.h"
#include "platform/qt/MessageRegistry.h"

namespace nx {
namespace {

TEST(ParseIndexedName, SplitsAtTheLastUnderscore) {
    struct Case {
        const char* name;
        bool matches;
        const char* prefix;
        int index;
    };
    const Case cases[] = {
        {"DPI_slider_3", true, "DPI_slider_", 3},
        {"color_option_12", true, "color_option_", 12},
        {"zorat_DPI_slider_0", true, "zorat_DPI_slider_", 0},
        {"key_butt_keysave", true, "key_butt_", 0},      // non-numeric tail reads as 0
        {"key_", true, "key_", 0},                       // empty tail
        {"key_7abc", true, "key_", 7},                   // digits up to the first non-digit
        {"key_-4", true, "key_", -4},
        {"key_ 15", true, "key_", 15},                   // leading blank skipped
        {"key_99999999999", true, "key_", INT_MAX},      // clamped, no overflow
        {"key_-99999999999", true, "key_", INT_MIN},
        {"_5", true, "_", 5},
        {"closebtn", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string prefix = "unchanged";
        int index = -12345;
        EXPECT_EQ(ParseIndexedName(c.name, prefix, index), c.matches) << c.name;
        if (!c.matches) continue;
        EXPECT_EQ(prefix, c.prefix) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
}

TEST(DeviceListQuery, BlockIsByteForByteTheDocumentedLayout) {
    // Version 2.3.0.2, four rows, then vendor, product and kind of each row.
    const uint32_t words[] = {2, 3, 0, 2, 4,
                              0x320F, 0x221C, 2,
                              0x320F, 0x5078, 1,
                              0x320F, 0x1004, 3,
                              0x0C76, 0x1630, 7};
    std::array<uint8_t, 1024> expected{};
    size_t at = 0;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) expected[at++] = uint8_t(w >> (8 * i));
    EXPECT_EQ(BuildDeviceListBlock(), expected);
    EXPECT_EQ(kDeviceListDataKind, 5u);
}

TEST(WorkerSlots, StopSignalsEveryWorkerAndWaitsForALateOne) {
    WorkerSlots workers;
    EXPECT_FALSE(workers.Start(0, [](const ThreadParam&) {}));  // no events yet
    workers.Create(nullptr);
    std::atomic<bool> cooperativeStopped{false};
    std::atomic<bool> lateDone{false};
    ASSERT_TRUE(workers.Start(0, [&](const ThreadParam& p) {
        while (!p.stop->Wait(std::chrono::milliseconds(1))) {
        }
        cooperativeStopped = true;
    }));
    ASSERT_TRUE(workers.Start(8, [&](const ThreadParam& p) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(p.stop->IsSet());
        lateDone = true;
    }));
    EXPECT_FALSE(workers.Start(0, [](const ThreadParam&) {}));   // slot busy
    EXPECT_FALSE(workers.Start(20, [](const ThreadParam&) {}));  // no such slot
    EXPECT_TRUE(workers.IsRunning(0));

    // The late worker is counted, and no thread is left running behind the
    // window's back.
    EXPECT_EQ(workers.StopAll(std::chrono::milliseconds(50)), 1);
    EXPECT_TRUE(cooperativeStopped);
    EXPECT_TRUE(lateDone);
    EXPECT_FALSE(workers.IsRunning(8));
}

TEST(MessageRegistry, SameNameSameNumberFromEveryThread) {
    const uint32_t first = RegisterWindowMessage("registry-test-a");
    EXPECT_GE(first, kFirstRegisteredMessage);
    EXPECT_LE(first, kLastRegisteredMessage);
    uint32_t fromThread = 0;
    std::thread([&] { fromThread = RegisterWindowMessage("registry-test-a"); }).join();
    EXPECT_EQ(fromThread, first);
    EXPECT_NE(RegisterWindowMessage("registry-test-b"), first);
    EXPECT_NE(RegisterWindowMessage("Registry-test-a"), first);  // case matters
    EXPECT_EQ(RegisteredMessageName(first), "registry-test-a");
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    // Looking a name up never registers it.
    EXPECT_EQ(FindWindowMessage("registry-test-never"), 0u);
    EXPECT_EQ(FindWindowMessage("registry-test-never"), 0u);
    EXPECT_EQ(FindWindowMessage("registry-test-a"), first);
    EXPECT_EQ(RegisteredMessageName(0x1234), "");
}

TEST(MessageBus, WindowTitlesBecomeValidBusNames) {
    struct Case {
        const char* title;
        const char* busName;
    };
    const Case cases[] = {
        {"NX-RB31", "org.nxrb31.Window.NX_2dRB31"},
        {"DiviVova", "org.nxrb31.Window.DiviVova"},
        {"", "org.nxrb31.Window._"},
        {"3D", "org.nxrb31.Window._33D"},  // an element may not start with a digit
        {"a.b_c", "org.nxrb31.Window.a_2eb_5fc"},
        {"\xe4\xb8\xad", "org.nxrb31.Window._e4_b8_ad"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBus::BusNameForTitle(QString::fromUtf8(c.title)), c.busName) << c.title;
}

}  // namespace
}  // namespace nx
