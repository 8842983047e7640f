/*
 * Exercises the HID report descriptor parser and the per-collection report readers. Descriptors
 * come from fixtures or are built item by item with DescriptorWriter, then parsed into one entry
 * per top-level collection, each with its capabilities, report lengths and owned report IDs.
 * Lengths always count one report ID byte, include constant padding and accept fields up to 256
 * bits, while malformed input is refused with a reason. GetUsages, GetUsageValue and
 * GetScaledUsageValue are checked both for decoded values and for each failing status.
 */
#include <gtest/gtest.h>

#include "link/HidReportDescriptor.h"
#include "tests/support/HidFixtures.h"

namespace nx::link {
namespace {

using test::DescriptorWriter;

// Adapts a byte vector to the pointer-and-length API; on failure, why (when given) receives the
// reason.
std::optional<HidDescriptorInfo> Parse(const std::vector<uint8_t>& d, std::string* why = nullptr) {
    return ParseReportDescriptor(d.data(), d.size(), why);
}

// Collections are indexed in descriptor order; indices 1, 2 and 3 hold the mouse, notification and
// command collections.
TEST(HidDescriptor, MouseInterfaceSplitsIntoItsTopLevelCollections) {
    const auto info = Parse(test::MouseInterfaceDescriptor());
    ASSERT_TRUE(info);
    ASSERT_EQ(info->collections.size(), 5u);
    EXPECT_TRUE(info->usesReportIds);

    const HidCaps& notify = info->collections[2].caps;
    EXPECT_EQ(notify.usagePage, 0x0C);
    EXPECT_EQ(notify.usage, 0x01);
    EXPECT_EQ(notify.inputReportByteLength, 3);  // ID + one 16-bit usage
    EXPECT_EQ(notify.outputReportByteLength, 0);
    EXPECT_EQ(notify.numberInputButtonCaps, 1);
    EXPECT_EQ(notify.numberInputValueCaps, 0);

    const HidCaps& command = info->collections[3].caps;
    EXPECT_EQ(command.usagePage, 0xFF1C);
    EXPECT_EQ(command.usage, 0x92);
    EXPECT_EQ(command.inputReportByteLength, 64);
    EXPECT_EQ(command.outputReportByteLength, 64);
    EXPECT_EQ(command.numberInputValueCaps, 1);
    EXPECT_EQ(command.numberLinkCollectionNodes, 1);
    // Report ID 3 is the notification collection's, so ownership is tracked per collection, not
    // per interface.
    EXPECT_TRUE(info->collections[3].OwnsReportId(4));
    EXPECT_FALSE(info->collections[3].OwnsReportId(3));

    const HidCaps& mouse = info->collections[1].caps;
    EXPECT_EQ(mouse.numberLinkCollectionNodes, 2);  // application + physical
    EXPECT_EQ(mouse.numberInputButtonCaps, 1);
    EXPECT_EQ(mouse.numberInputValueCaps, 2);  // X and Y
    // Five indices come from the button capability and two from the X and Y values.
    EXPECT_EQ(mouse.numberInputDataIndices, 5 + 2);
}

// Without report IDs the single report still counts a leading ID byte, here 1 + 3 data bytes, and
// belongs to ID 0.
TEST(HidDescriptor, ReportLengthCountsTheIdByteEvenWithoutIds) {
    const auto info = Parse(test::PlainMouseDescriptor());
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->usesReportIds);
    EXPECT_EQ(info->collections[0].caps.inputReportByteLength, 1 + 3);
    EXPECT_TRUE(info->collections[0].OwnsReportId(0));
}

// Report lengths count every main item, padding included, and fields of any
// width up to 256 bits; trailing zero bytes after the last collection are
// ignored.
TEST(HidDescriptor, ReportLengthsCountPaddingAndWideFields) {
    // Expected input, output and feature lengths in bytes; 0 means the collection has no report of
    // that type.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint16_t input, output, feature;
    };
    // Each case starts a fresh writer inside one vendor-page application collection.
    auto collection = [] { return DescriptorWriter().UsagePage(0xFF00).Usage(1).Collection(1); };
    std::vector<uint8_t> withTrailingZeros = test::PlainMouseDescriptor();
    withTrailingZeros.insert(withTrailingZeros.end(), {0x00, 0x00, 0x00});
    // In the first case, input is 8 data bits plus 16 constant bits, so 3 bytes + ID = 4, and
    // output is 4 + 12 bits, so 2 bytes + ID = 3. With several IDs, ID 2's 2 + 6 bytes beat ID 1's
    // 4, giving 1 + 8. A 256-bit field is 32 bytes.
    const Case cases[] = {
        {"trailing padding after the data",
         collection().Usage(2).ReportSize(8).ReportCount(1).Input(0x02)
             .ReportSize(8).ReportCount(2).Input(0x01)
             .Usage(3).ReportSize(1).ReportCount(4).Output(0x02)
             .ReportSize(1).ReportCount(12).Output(0x03)
             .EndCollection().Bytes(),
         1 + 3, 1 + 2, 0},
        {"90-byte feature report made only of padding",
         collection().ReportId(7).ReportSize(8).ReportCount(90).Feature(0x01).EndCollection().Bytes(),
         0, 0, 1 + 90},
        {"longest report of several IDs decides, padding included",
         collection().ReportId(1).Usage(2).ReportSize(8).ReportCount(4).Input(0x02)
             .ReportId(2).Usage(3).ReportSize(8).ReportCount(2).Input(0x02)
             .ReportSize(8).ReportCount(6).Input(0x01)
             .EndCollection().Bytes(),
         1 + 8, 0, 0},
        {"64-bit fields",
         collection().Usage(2).ReportSize(64).ReportCount(2).Input(0x02).EndCollection().Bytes(),
         1 + 16, 0, 0},
        {"one 256-bit field",
         collection().Usage(2).Item(0x74, 256, 2).ReportCount(1).Feature(0x02).EndCollection().Bytes(),
         0, 0, 1 + 32},
        {"trailing zero bytes", withTrailingZeros, 1 + 3, 0, 0},
    };
    for (const auto& c : cases) {
        std::string why;
        const auto info = Parse(c.bytes, &why);
        ASSERT_TRUE(info) << c.what << ": " << why;
        // Every case builds a single collection, so front() is the one under test.
        const HidCaps& caps = info->collections.front().caps;
        EXPECT_EQ(caps.inputReportByteLength, c.input) << c.what;
        EXPECT_EQ(caps.outputReportByteLength, c.output) << c.what;
        EXPECT_EQ(caps.featureReportByteLength, c.feature) << c.what;
    }
}

TEST(HidDescriptor, PaddingOnlyReportBelongsToItsCollectionWithoutCaps) {
    // A 90-byte feature report of constant items gives the collection ownership of ID 7 but no
    // fields and no capabilities.
    const auto info = Parse(DescriptorWriter().UsagePage(0xFF00).Usage(1).Collection(1)
                                .ReportId(7).ReportSize(8).ReportCount(90).Feature(0x01)
                                .EndCollection().Bytes());
    ASSERT_TRUE(info);
    const HidCollectionInfo& c = info->collections[0];
    EXPECT_TRUE(c.OwnsReportId(7));
    EXPECT_TRUE(c.fields.empty());
    EXPECT_EQ(c.caps.numberFeatureButtonCaps + c.caps.numberFeatureValueCaps, 0);
    EXPECT_EQ(c.MaxUsageListLength(HidReportType::kFeature, 0), 0u);
    // Even a full-length report (ID 7 then 90 bytes) yields UsageNotFound, because no field
    // carries the usage.
    std::vector<uint8_t> report(91, 0xFF);
    report[0] = 7;
    uint32_t value = 0;
    EXPECT_EQ(c.GetUsageValue(HidReportType::kFeature, 0xFF00, 0, &value, report.data(), report.size()),
              kHidpStatusUsageNotFound);
}

TEST(HidDescriptor, FieldsWiderThanAValueReadAsTooSmallTheRestStillRead) {
    DescriptorWriter d;
    // Layout after the ID byte: the 64-bit value in bytes 1 to 8, the 32-bit value in 9 to 12, and
    // the 40-bit button index in 13 to 17, which gives the 18-byte input length.
    d.UsagePage(0xFF00).Usage(1).Collection(1)
        .Usage(2).LogicalMin(0).LogicalMax(100).PhysicalMin(0).PhysicalMax(1000)
        .ReportSize(64).ReportCount(1).Input(0x02)       // too wide for a value
        .Usage(3).ReportSize(32).ReportCount(1).Input(0x02)  // the widest that reads
        .UsagePage(0x09).UsageMin(1).UsageMax(3).LogicalMin(1).LogicalMax(3)
        .Item(0x74, 40, 1).ReportCount(1).Input(0x00)    // a 40-bit array of buttons
        .EndCollection();
    const auto info = Parse(d.Bytes());
    ASSERT_TRUE(info);
    const HidCollectionInfo& c = info->collections[0];
    ASSERT_EQ(c.caps.inputReportByteLength, 1 + 8 + 4 + 5);
    std::vector<uint8_t> report(c.caps.inputReportByteLength, 0);
    report[1] = 50;
    // Little-endian, so bytes 78 56 34 12 read back as 0x12345678.
    report[9] = 0x78, report[10] = 0x56, report[11] = 0x34, report[12] = 0x12;
    // With logical range 1 to 3 over usages 1 to 3, index 2 maps to usage 2.
    report[13] = 2;  // button 2
    uint32_t raw = 0;
    int32_t scaled = 0;
    // The 64-bit field cannot fit the 32-bit result, so both the raw and the scaled read return
    // BufferTooSmall.
    EXPECT_EQ(c.GetUsageValue(HidReportType::kInput, 0xFF00, 2, &raw, report.data(), report.size()),
              kHidpStatusBufferTooSmall);
    EXPECT_EQ(c.GetScaledUsageValue(HidReportType::kInput, 0xFF00, 2, &scaled, report.data(), report.size()),
              kHidpStatusBufferTooSmall);
    EXPECT_EQ(c.GetUsageValue(HidReportType::kInput, 0xFF00, 3, &raw, report.data(), report.size()),
              kHidpStatusSuccess);
    EXPECT_EQ(raw, 0x12345678u);
    uint16_t usages[4] = {};
    uint32_t count = 4;
    EXPECT_EQ(c.GetUsages(HidReportType::kInput, 0x09, usages, &count, report.data(), report.size()),
              kHidpStatusSuccess);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(usages[0], 2);
    // An index with a bit set above the 32nd is beyond the logical range.
    report[17] = 0x80;
    count = 4;
    EXPECT_EQ(c.GetUsages(HidReportType::kInput, 0x09, usages, &count, report.data(), report.size()),
              kHidpStatusSuccess);
    // The out-of-range index still returns success, only with an empty list.
    EXPECT_EQ(count, 0u);
}

// Each case must fail and must leave a non-empty reason.
TEST(HidDescriptor, MalformedDescriptorsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Input for the "too long" case.
    const std::vector<uint8_t> big(5000, 0x00);
    // "report far too long" asks for 2000 fields of 32 bits, 8000 bytes; "report size above 256
    // bits" is one bit wider than the widest field accepted earlier.
    const Case cases[] = {
        {"empty", {}},
        {"truncated item", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x26}},
        {"unbalanced collection", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01}},
        {"end without collection", {0xC0}},
        {"report id zero", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x00, 0xC0}},
        {"pop without push", {0xB4}},
        {"truncated long item", {0xFE, 0x10, 0x00, 0x01}},
        {"report far too long",
         DescriptorWriter().UsagePage(1).Usage(2).Collection(1).ReportSize(32).ReportCount(2000)
             .Input(2).EndCollection().Bytes()},
        {"no collection", {0x05, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}},
        {"too long", big},
        {"report size above 256 bits",
         DescriptorWriter().UsagePage(1).Usage(2).Collection(1).Item(0x74, 257, 2).ReportCount(1)
             .Input(2).EndCollection().Bytes()},
        // Zero bytes are tolerated only as trailing padding.
        {"zero byte between collections",
         {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xC0, 0x00, 0x09, 0x02, 0xA1, 0x01, 0xC0}},
        {"zero byte inside a collection", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x00, 0xC0}},
        {"item after trailing zero", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xC0, 0x00, 0xC0}},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(Parse(c.bytes, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(HidDescriptor, UsagesAndValuesOfAnInputReport) {
    const auto info = Parse(test::MouseInterfaceDescriptor());
    ASSERT_TRUE(info);
    const HidCollectionInfo& mouse = info->collections[1];
    // Buttons 1 and 3 down, X = -2, Y = 300.
    const uint8_t report[] = {2, 0x05, 0xFE, 0xFF, 0x2C, 0x01};
    uint16_t usages[8] = {};
    uint32_t count = 8;
    EXPECT_EQ(mouse.GetUsages(HidReportType::kInput, 0x09, usages, &count, report, sizeof report),
              kHidpStatusSuccess);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(usages[0], 1);
    EXPECT_EQ(usages[1], 3);

    uint32_t raw = 0;
    int32_t scaled = 0;
    EXPECT_EQ(mouse.GetUsageValue(HidReportType::kInput, 0x01, 0x30, &raw, report, sizeof report),
              kHidpStatusSuccess);
    EXPECT_EQ(raw, 0xFFFEu);  // raw bits, not sign-extended
    EXPECT_EQ(mouse.GetUsageValue(HidReportType::kInput, 0x01, 0x31, &raw, report, sizeof report),
              kHidpStatusSuccess);
    EXPECT_EQ(raw, 300u);
    // No physical range: scaling is refused.
    EXPECT_EQ(mouse.GetScaledUsageValue(HidReportType::kInput, 0x01, 0x30, &scaled, report, sizeof report),
              kHidpStatusBadLogPhyValues);
    // Unknown usage, short report, and a report of another ID.
    EXPECT_EQ(mouse.GetUsageValue(HidReportType::kInput, 0x01, 0x38, &raw, report, sizeof report),
              kHidpStatusUsageNotFound);
    // Only 3 of the 6 bytes are given, too few for the collection's input report.
    EXPECT_EQ(mouse.GetUsageValue(HidReportType::kInput, 0x01, 0x30, &raw, report, 3),
              kHidpStatusInvalidReportLength);
    // ID 5 is not among the mouse collection's report IDs.
    const uint8_t other[] = {5, 0, 0, 0, 0, 0};
    EXPECT_EQ(mouse.GetUsageValue(HidReportType::kInput, 0x01, 0x30, &raw, other, sizeof other),
              kHidpStatusIncompatibleReportId);
}

TEST(HidDescriptor, ScaledValuesFollowThePhysicalRange) {
    DescriptorWriter d;
    // No report ID is declared, so byte 0 of each report is the ID 0 byte. Usage 0x32 maps logical
    // 0..200 onto physical -100..100; usage 0x33 is a 4-bit field mapping 1..8 onto 0..315, and
    // 0x42 adds the null-state bit.
    d.UsagePage(0x01).Usage(0x04).Collection(1)
        .Usage(0x32).LogicalMin(0).LogicalMax(200).PhysicalMin(-100).PhysicalMax(100)
        .ReportSize(8).ReportCount(1).Input(0x02)
        .Usage(0x33).LogicalMin(1).LogicalMax(8).PhysicalMin(0).PhysicalMax(315)
        .ReportSize(4).ReportCount(1).Input(0x42)  // null state
        .ReportSize(4).ReportCount(1).Input(0x01)
        .EndCollection();
    const auto info = Parse(d.Bytes());
    ASSERT_TRUE(info);
    const HidCollectionInfo& c = info->collections[0];
    int32_t v = 0;
    const uint8_t r1[] = {0, 150, 0x03};
    EXPECT_EQ(c.GetScaledUsageValue(HidReportType::kInput, 1, 0x32, &v, r1, 3), kHidpStatusSuccess);
    // 150 scales as -100 + 150 × 200 / 200 = 50.
    EXPECT_EQ(v, 50);
    EXPECT_EQ(c.GetScaledUsageValue(HidReportType::kInput, 1, 0x33, &v, r1, 3), kHidpStatusSuccess);
    // The low nibble of 0x03 gives 3, and (3 - 1) × 315 / 7 = 90.
    EXPECT_EQ(v, 90);
    const uint8_t r2[] = {0, 0, 0x00};  // hat switch at rest (0 is below its logical minimum)
    EXPECT_EQ(c.GetScaledUsageValue(HidReportType::kInput, 1, 0x33, &v, r2, 3), kHidpStatusNull);
}

}  // namespace
}  // namespace nx::link
