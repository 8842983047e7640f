/*
 * Drives HidEndpoint through HidrawBackend over a FakeSysfs tree, so enumeration, opening and
 * report traffic run on nodes the tests create. Enumeration yields one path per top-level
 * collection, and the device listing keeps only interfaces present in the device tables. An open
 * gathers attributes, capabilities and per-usage data entries; reads and writes then pass through
 * the socket that DeviceSide returns for a node. Reads keep only reports the opened collection
 * owns, complete short ones, honour timeouts and end at once on close, reopen or unplug. Unpacking
 * decodes one input report into the data entries.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/DeviceListing.h"
#include "link/HidEndpoint.h"
#include "link/HidPath.h"
#include "link/HidrawBackend.h"
#include "tests/support/HidFixtures.h"

namespace nx::link {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Routes the backend's sysfs root, device root and node opening to sys, so every node the backend
// sees is one a test added.
class HidrawFixture : public ::testing::Test {
  public:
    HidrawFixture() {
        HidrawBackend::Options options;
        options.sysRoot = sys.SysRoot();
        options.devRoot = sys.DevRoot();
        options.openNode = [this](const std::string& node, int flags) { return sys.OpenNode(node, flags); };
        backend = std::make_unique<HidrawBackend>(options);
    }

    // One full enumeration pass, drained until NextHidPath returns null.
    std::vector<std::string> Paths() {
        HidEndpoint e(backend.get());
        EXPECT_TRUE(e.EnumerateHidPaths());
        std::vector<std::string> out;
        while (const std::string* p = e.NextHidPath()) out.push_back(*p);
        return out;
    }

    std::string Node(const std::string& name) { return sys.DevRoot() + "/" + name; }

    // Interface 1 of product 0x221C with the five-collection descriptor; version 0x0107 is read
    // back by the open test.
    std::string AddMouse() { return sys.AddNode(0x320F, 0x221C, 1, test::MouseInterfaceDescriptor(), 0x0107); }

    test::FakeSysfs sys;
    std::unique_ptr<HidrawBackend> backend;
};

TEST_F(HidrawFixture, NothingPresent) {
    HidEndpoint e(backend.get());
    EXPECT_TRUE(e.EnumerateHidPaths());
    EXPECT_EQ(e.HidPathCount(), 0u);
    EXPECT_EQ(e.NextHidPath(), nullptr);
}

TEST_F(HidrawFixture, OnePathPerTopLevelCollection) {
    const std::string mouse = AddMouse();
    const std::string headset = sys.AddNode(0x0C76, 0x1630, 3, test::HeadsetInterfaceDescriptor());
    const std::string other = sys.AddNode(0x046D, 0xC077, 0, test::PlainMouseDescriptor());
    // Paths come in the order the nodes were added: the mouse gives collections 1 to 5, and
    // single-collection nodes carry -1 as their collection.
    const auto paths = Paths();
    std::vector<std::string> expected;
    for (int c = 1; c <= 5; ++c) expected.push_back(MakeHidPath(Node(mouse), 0x320F, 0x221C, 1, c));
    expected.push_back(MakeHidPath(Node(headset), 0x0C76, 0x1630, 3, -1));
    expected.push_back(MakeHidPath(Node(other), 0x046D, 0xC077, 0, -1));
    EXPECT_EQ(paths, expected);

    // Removal shows on the next pass.
    sys.RemoveNode(headset);
    // Five mouse paths and the plain mouse remain.
    EXPECT_EQ(Paths().size(), 6u);
}

TEST_F(HidrawFixture, ListingKeepsTheSupportedCollectionsOnly) {
    const std::string mouse = AddMouse();
    const std::string headset = sys.AddNode(0x0C76, 0x1630, 3, test::HeadsetInterfaceDescriptor());
    sys.AddNode(0x046D, 0xC077, 0, test::PlainMouseDescriptor());
    sys.AddNode(0x320F, 0x221C, 0, test::PlainMouseDescriptor());  // the mouse's boot interface
    // The 0x046D mouse matches no table row, and neither does interface 0 of product 0x221C. Each
    // line holds the path, then vendor, product, interface and collection in hex, usage page,
    // usage and kind; the headset's -1 collection prints as 00.
    const auto listed = ListSupportedInterfaces(backend.get());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(FormatListedInterface(listed[0]),
              MakeHidPath(Node(mouse), 0x320F, 0x221C, 1, 3) + "\t320f\t221c\t01\t03\t000c\t0001\t2");
    EXPECT_EQ(FormatListedInterface(listed[1]),
              MakeHidPath(Node(mouse), 0x320F, 0x221C, 1, 4) + "\t320f\t221c\t01\t04\tff1c\t0092\t2");
    EXPECT_EQ(FormatListedInterface(listed[2]),
              MakeHidPath(Node(headset), 0x0C76, 0x1630, 3, -1) + "\t0c76\t1630\t03\t00\t000c\t0001\t7");
}

TEST_F(HidrawFixture, OpenGathersAttributesCapabilitiesAndDataLists) {
    const std::string mouse = AddMouse();
    HidEndpoint e(backend.get());
    // Collection 4 is the command collection, with 64-byte reports in both directions.
    ASSERT_TRUE(e.OpenEndpoint(MakeHidPath(Node(mouse), 0x320F, 0x221C, 1, 4), true, true, true, false));
    EXPECT_TRUE(e.IsOpen());
    EXPECT_EQ(e.Attributes().vendorId, 0x320F);
    EXPECT_EQ(e.Attributes().productId, 0x221C);
    EXPECT_EQ(e.Attributes().versionNumber, 0x0107);
    EXPECT_EQ(e.Caps().usagePage, 0xFF1C);
    EXPECT_EQ(e.Caps().usage, 0x92);
    EXPECT_EQ(e.Caps().inputReportByteLength, 64);
    EXPECT_EQ(e.Caps().outputReportByteLength, 64);
    EXPECT_EQ(e.InterfaceNumber(), 1u);
    EXPECT_EQ(e.CollectionNumber(), 4u);
    // The input side's buffer is sized to the input report length.
    EXPECT_EQ(e.Side(HidReportType::kInput).reportBuffer.size(), 64u);
    // One value entry per usage of the value capability.
    ASSERT_EQ(e.InputData().size(), 1u);
    EXPECT_FALSE(e.InputData()[0].isButton);
    EXPECT_EQ(e.InputData()[0].reportId, 4u);

    HidEndpoint n(backend.get());
    ASSERT_TRUE(n.OpenEndpoint(MakeHidPath(Node(mouse), 0x320F, 0x221C, 1, 3), true, false, true, false));
    ASSERT_EQ(n.InputData().size(), 1u);
    EXPECT_TRUE(n.InputData()[0].isButton);
    // The notification collection's one button entry spans the whole usage range yet lists a
    // single usage.
    EXPECT_EQ(n.InputData()[0].usageMin, 0u);
    EXPECT_EQ(n.InputData()[0].usageMax, 0xFFFFu);
    EXPECT_EQ(n.InputData()[0].maxUsageListLength, 1u);
}

TEST_F(HidrawFixture, OpenFailures) {
    const std::string mouse = AddMouse();
    struct Case {
        const char* what;
        std::string path;
    };
    // Paths that cannot be opened: a node that does not exist, collection 6 of five, no collection
    // on a multi-collection interface, and a path over 259 characters.
    const Case cases[] = {
        {"node gone", MakeHidPath(sys.DevRoot() + "/hidraw77", 0x320F, 0x221C, 1, 4)},
        {"collection beyond the descriptor", MakeHidPath(Node(mouse), 0x320F, 0x221C, 1, 6)},
        {"collection 0 of an interface with several", MakeHidPath(Node(mouse), 0x320F, 0x221C, 1, -1)},
        {"path longer than 259", MakeHidPath(Node(mouse) + std::string(260, 'x'), 0x320F, 0x221C, 1, 4)},
    };
    // A failed open must leave no capabilities behind.
    for (const auto& c : cases) {
        HidEndpoint e(backend.get());
        EXPECT_FALSE(e.OpenEndpoint(c.path, true, true, true, false)) << c.what;
        EXPECT_FALSE(e.IsOpen()) << c.what;
        EXPECT_EQ(e.Caps().inputReportByteLength, 0) << c.what;
    }
    // A failed reopen leaves a previously open endpoint closed.
    HidEndpoint e(backend.get());
    ASSERT_TRUE(e.OpenEndpoint(MakeHidPath(Node(mouse), 0x320F, 0x221C, 1, 4), true, true, true, false));
    // The failed second open leaves the endpoint closed rather than still on collection 4.
    EXPECT_FALSE(e.OpenEndpoint(cases[0].path, true, true, true, false));
    EXPECT_FALSE(e.IsOpen());
}

// Opens the command collection and keeps the device-side socket through which tests inject reports
// and read what was written.
class OpenMouse : public HidrawFixture {
  public:
    void SetUp() override {
        name = AddMouse();
        ASSERT_TRUE(command.OpenEndpoint(MakeHidPath(Node(name), 0x320F, 0x221C, 1, 4), true, true, true, false));
        device = sys.DeviceSide(Node(name));
        ASSERT_GE(device, 0);
    }
    void DeviceSends(std::vector<uint8_t> report) {
        // Each report must go out in a single send of its full size; an ASSERT here returns only
        // from this helper.
        ASSERT_EQ(::send(device, report.data(), report.size(), 0), ssize_t(report.size()));
    }

    std::string name;
    HidEndpoint command{backend.get()};
    int device = -1;
};

TEST_F(OpenMouse, WriteSendsTheWholeReport) {
    // Byte 0 is ID 4, the command collection's report ID.
    uint8_t report[64] = {4, 1, 0, 1};
    uint32_t written = 0;
    ASSERT_TRUE(command.WriteReport(report, sizeof report, &written, 1000));
    EXPECT_EQ(written, 64u);
    uint8_t got[128];
    // Receiving into 128 bytes shows that exactly 64 arrived.
    ASSERT_EQ(::recv(device, got, sizeof got, 0), 64);
    EXPECT_EQ(0, memcmp(got, report, 64));
}

TEST_F(OpenMouse, ReadKeepsOnlyReportsOfItsCollection) {
    // IDs 3 and 2 belong to other collections of the same node and are skipped, so only the ID 4
    // reply is returned.
    DeviceSends({3, 0x01, 0x04});        // notification collection's report
    DeviceSends({2, 0, 0, 0, 0, 0});     // mouse movement
    std::vector<uint8_t> reply(64, 0);
    reply[0] = 4;
    reply[3] = 0x03;
    DeviceSends(reply);
    uint8_t buf[64] = {};
    uint32_t n = 0;
    ASSERT_TRUE(command.ReadReport(buf, sizeof buf, &n, 1000));
    EXPECT_EQ(n, 64u);
    EXPECT_EQ(buf[0], 4);
    EXPECT_EQ(buf[3], 0x03);
}

TEST_F(OpenMouse, ShortReportIsCompletedToTheInputLength) {
    // ID 4 with two data bytes; the read must fill the rest up to 64 with zeros over the 0x55
    // pattern.
    DeviceSends({4, 0xAA, 0xBB});
    uint8_t buf[64];
    memset(buf, 0x55, sizeof buf);
    uint32_t n = 0;
    ASSERT_TRUE(command.ReadReport(buf, sizeof buf, &n, 1000));
    EXPECT_EQ(n, 64u);
    EXPECT_EQ(buf[2], 0xBB);
    EXPECT_EQ(buf[63], 0);
}

TEST_F(OpenMouse, TimeOutThenReadsNormally) {
    uint8_t buf[64];
    uint32_t n = 99;
    const auto start = Clock::now();
    // With nothing sent, a 200 ms read returns false, resets the count to 0 and waits about the
    // timeout.
    EXPECT_FALSE(command.ReadReport(buf, sizeof buf, &n, 200));
    const auto waited = Clock::now() - start;
    EXPECT_EQ(n, 0u);
    EXPECT_GE(waited, milliseconds(190));
    EXPECT_LT(waited, milliseconds(1000));
    EXPECT_TRUE(command.IsOpen());
    // The endpoint still reads after a timeout; 64 bytes of 4 form an ID 4 report.
    DeviceSends(std::vector<uint8_t>(64, 4));
    EXPECT_TRUE(command.ReadReport(buf, sizeof buf, &n, 200));
    EXPECT_EQ(n, 64u);
}

// A reader that waits without limit is released at once by whatever ends
// the wait from outside: closing, reopening, or the device going away.
TEST_F(OpenMouse, EndlessReadIsReleased) {
    // openAfter is whether the endpoint should still count as open once the reader returns; after
    // an unplug it does until closed.
    struct Case {
        const char* what;
        std::function<void(OpenMouse&)> release;
        bool openAfter;
    };
    const Case cases[] = {
        {"close", [](OpenMouse& f) { f.command.CloseEndpoint(); }, false},
        {"reopen",
         [](OpenMouse& f) {
             EXPECT_TRUE(f.command.OpenEndpoint(MakeHidPath(f.Node(f.name), 0x320F, 0x221C, 1, 4), true,
                                                true, true, false));
         },
         true},
        {"unplug", [](OpenMouse& f) { f.sys.Unplug(f.Node(f.name)); }, true},
    };
    for (const auto& c : cases) {
        // The close case leaves the endpoint closed, so the next case opens it again first.
        if (!command.IsOpen())
            ASSERT_TRUE(command.OpenEndpoint(MakeHidPath(Node(name), 0x320F, 0x221C, 1, 4), true, true, true, false));
        bool result = true;
        Clock::time_point returned;
        std::thread reader([&] {
            uint8_t buf[64];
            // nullptr for the byte count is accepted.
            result = command.ReadReport(buf, sizeof buf, nullptr, kInfinite);
            returned = Clock::now();
        });
        while (!command.ReadPending()) std::this_thread::sleep_for(milliseconds(1));
        std::this_thread::sleep_for(milliseconds(20));
        const auto released = Clock::now();
        c.release(*this);
        reader.join();
        EXPECT_FALSE(result) << c.what;
        EXPECT_LT(returned - released, milliseconds(1000)) << c.what;  // the read waits without end otherwise
        EXPECT_EQ(command.IsOpen(), c.openAfter) << c.what;
        // No read may stay pending after the release.
        EXPECT_FALSE(command.ReadPending()) << c.what;
    }
    // After the unplug the endpoint closes and reopens cleanly.
    command.CloseEndpoint();
    EXPECT_TRUE(command.OpenEndpoint(MakeHidPath(Node(name), 0x320F, 0x221C, 1, 4), true, true, true, false));
}

TEST_F(HidrawFixture, UnpackNotificationReports) {
    const std::string mouse = AddMouse();
    HidEndpoint n(backend.get());
    ASSERT_TRUE(n.OpenEndpoint(MakeHidPath(Node(mouse), 0x320F, 0x221C, 1, 3), true, false, true, false));
    // The notification collection has a single button entry, the one this test watches.
    HidData& entry = n.InputData()[0];

    // ID 3 with usage bytes 0x01 0x04, read little-endian as 0x0401.
    const uint8_t code[] = {3, 0x01, 0x04};
    ASSERT_TRUE(n.UnpackInputReport(code, sizeof code));
    EXPECT_TRUE(entry.isSet);
    EXPECT_EQ(entry.status, kHidpStatusSuccess);
    EXPECT_EQ(entry.usageList[0], 0x0401);

    // A report of an ID no entry has leaves every entry as it was.
    entry.isSet = false;
    // No entry owns ID 9, yet the call still succeeds.
    const uint8_t foreign[] = {9, 0x23, 0x11};
    EXPECT_TRUE(n.UnpackInputReport(foreign, sizeof foreign));
    EXPECT_FALSE(entry.isSet);
    EXPECT_EQ(entry.usageList[0], 0x0401);

    // Release: no usage, the list is terminated with 0.
    const uint8_t release[] = {3, 0x00, 0x00};
    ASSERT_TRUE(n.UnpackInputReport(release, sizeof release));
    EXPECT_EQ(entry.usageList[0], 0);
}

TEST_F(HidrawFixture, UnpackDropsUsagesOutsideTheEntryRange) {
    // Two button capabilities on one page: each entry keeps only its own range.
    test::DescriptorWriter d;
    // Report 7: buttons 1 to 4 in bits 0-3 and buttons 9 to 12 in bits 4-7 of the first data byte,
    // then an 8-bit X.
    d.UsagePage(0x01).Usage(0x05).Collection(1).ReportId(7)
        .UsagePage(0x09).UsageMin(1).UsageMax(4).LogicalMin(0).LogicalMax(1).ReportSize(1).ReportCount(4).Input(0x02)
        .UsageMin(9).UsageMax(12).ReportCount(4).Input(0x02)
        .UsagePage(0x01).Usage(0x30).LogicalMin(0).LogicalMax(255).ReportSize(8).ReportCount(1).Input(0x02)
        .EndCollection();
    const std::string pad = sys.AddNode(0x1234, 0x0001, 0, d.Bytes());
    HidEndpoint e(backend.get());
    ASSERT_TRUE(e.OpenEndpoint(MakeHidPath(Node(pad), 0x1234, 1, 0, -1), true, false, true, false));
    auto& data = e.InputData();
    ASSERT_EQ(data.size(), 3u);
    // The length covers both button capabilities on page 0x09, 4 + 4 usages.
    ASSERT_EQ(data[0].maxUsageListLength, 8u);
    const uint8_t report[] = {7, 0b0101'0010, 77};  // buttons 2, 9, 11; X = 77
    // 0b0101'0010 sets bit 1 (button 2), bit 4 (button 9) and bit 6 (button 11); each entry keeps
    // only the usages of its own range.
    ASSERT_TRUE(e.UnpackInputReport(report, sizeof report));
    EXPECT_EQ(data[0].usageList[0], 2);
    EXPECT_EQ(data[0].usageList[1], 0);
    EXPECT_EQ(data[1].usageList[0], 9);
    EXPECT_EQ(data[1].usageList[1], 11);
    EXPECT_EQ(data[1].usageList[2], 0);
    EXPECT_EQ(data[2].value, 77u);
    EXPECT_TRUE(data[2].isSet);
    // A report too short for its collection fails on the value entry.
    EXPECT_FALSE(e.UnpackInputReport(report, 2));
    // Two bytes stop before X, so the value entry records InvalidReportLength.
    EXPECT_EQ(data[2].status, kHidpStatusInvalidReportLength);
}

TEST_F(HidrawFixture, InterfaceWithoutReportIdsReadsWithIdZeroInFront) {
    const std::string plain = sys.AddNode(0x046D, 0xC077, 0, test::PlainMouseDescriptor());
    HidEndpoint e(backend.get());
    ASSERT_TRUE(e.OpenEndpoint(MakeHidPath(Node(plain), 0x046D, 0xC077, 0, -1), true, false, true, false));
    const uint8_t bare[] = {0x01, 0x05, 0xFB};
    // The device sends its 3-byte report with no ID byte.
    ASSERT_EQ(::send(sys.DeviceSide(Node(plain)), bare, sizeof bare, 0), 3);
    uint8_t buf[8] = {};
    uint32_t n = 0;
    ASSERT_TRUE(e.ReadReport(buf, e.Caps().inputReportByteLength, &n, 1000));
    // The read puts a 0 ID byte in front, giving the 4-byte input length.
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0x01);
    ASSERT_TRUE(e.UnpackInputReport(buf, n));
    // Button byte 0x01 decodes as button 1.
    EXPECT_EQ(e.InputData()[0].usageList[0], 1);
}

}  // namespace
}  // namespace nx::link
