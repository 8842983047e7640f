#include <gtest/gtest.h>

#include "link/HidReportDescriptor.h"
#include "tests/support/HidFixtures.h"

namespace nx::link {
namespace {

using test::DescriptorWriter;

std::optional<HidDescriptorInfo> Parse(const std::vector<uint8_t>& d, std::string* why = nullptr) {
    return ParseReportDescriptor(d.data(), d.size(), why);
}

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
    EXPECT_TRUE(info->collections[3].OwnsReportId(4));
    EXPECT_FALSE(info->collections[3].OwnsReportId(3));

    const HidCaps& mouse = info->collections[1].caps;
    EXPECT_EQ(mouse.numberLinkCollectionNodes, 2);  // application + physical
    EXPECT_EQ(mouse.numberInputButtonCaps, 1);
    EXPECT_EQ(mouse.numberInputValueCaps, 2);  // X and Y
    EXPECT_EQ(mouse.numberInputDataIndices, 5 + 2);
}

TEST(HidDescriptor, ReportLengthCountsTheIdByteEvenWithoutIds) {
    const auto info = Parse(test::PlainMouseDescriptor());
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->usesReportIds);
    EXPECT_EQ(info->collections[0].caps.inputReportByteLength, 1 + 3);
    EXPECT_TRUE(info->collections[0].OwnsReportId(0));
}

TEST(HidDescriptor, MalformedDescriptorsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> big(5000, 0x00);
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
    EXPECT_EQ(mouse.GetUsageValue(HidReportType::kInput, 0x01, 0x30, &raw, report, 3),
              kHidpStatusInvalidReportLength);
    const uint8_t other[] = {5, 0, 0, 0, 0, 0};
    EXPECT_EQ(mouse.GetUsageValue(HidReportType::kInput, 0x01, 0x30, &raw, other, sizeof other),
              kHidpStatusIncompatibleReportId);
}

TEST(HidDescriptor, ScaledValuesFollowThePhysicalRange) {
    DescriptorWriter d;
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
    EXPECT_EQ(v, 50);
    EXPECT_EQ(c.GetScaledUsageValue(HidReportType::kInput, 1, 0x33, &v, r1, 3), kHidpStatusSuccess);
    EXPECT_EQ(v, 90);
    const uint8_t r2[] = {0, 0, 0x00};  // hat switch at rest (0 is below its logical minimum)
    EXPECT_EQ(c.GetScaledUsageValue(HidReportType::kInput, 1, 0x33, &v, r2, 3), kHidpStatusNull);
}

}  // namespace
}  // namespace nx::link
