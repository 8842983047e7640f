// Our own HID report-descriptor parser. It splits a descriptor into its
// top-level collections, works out each collection's report lengths (one
// leading byte for the report ID always counted, 0 when the device numbers
// no reports: the program's buffers have that byte in front) and
// capabilities, and extracts usages and values from input reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nx::link {

// Status codes of the HID parser, as the endpoint's data entries record them.
inline constexpr uint32_t kHidpStatusSuccess = 0x00110000;
inline constexpr uint32_t kHidpStatusNull = 0x80110001;
inline constexpr uint32_t kHidpStatusInvalidReportLength = 0xC0110003;
inline constexpr uint32_t kHidpStatusUsageNotFound = 0xC0110004;
inline constexpr uint32_t kHidpStatusValueOutOfRange = 0xC0110005;
inline constexpr uint32_t kHidpStatusBadLogPhyValues = 0xC0110006;
inline constexpr uint32_t kHidpStatusBufferTooSmall = 0xC0110007;
inline constexpr uint32_t kHidpStatusIncompatibleReportId = 0xC011000A;

enum class HidReportType { kInput = 0, kOutput = 1, kFeature = 2 };
inline constexpr int kHidReportTypeCount = 3;

// One data field of a main item: ReportCount elements of ReportSize bits.
struct HidField {
    HidReportType type = HidReportType::kInput;
    uint8_t reportId = 0;
    uint32_t bitOffset = 0;     // from the first bit after the report ID byte
    uint16_t reportSize = 0;    // bits per element
    uint16_t reportCount = 0;
    bool isArray = false;
    bool isButton = false;      // array, or 1-bit variable
    uint16_t usagePage = 0;
    // Usages of the field in order; a range contributes one pair.
    struct UsageSpan { uint16_t page, min, max; };
    std::vector<UsageSpan> usages;
    int64_t logicalMin = 0, logicalMax = 0;
    int64_t physicalMin = 0, physicalMax = 0;
    bool hasNull = false;
    uint16_t linkCollection = 0;
};

struct HidButtonCap {
    uint16_t usagePage = 0;
    uint8_t reportId = 0;
    bool isRange = false;
    uint16_t usageMin = 0, usageMax = 0;  // the single usage twice when not a range
    uint16_t linkCollection = 0;
};

struct HidValueCap {
    uint16_t usagePage = 0;
    uint8_t reportId = 0;
    bool isRange = false;
    uint16_t usageMin = 0, usageMax = 0;
    uint16_t reportSize = 0, reportCount = 0;
    int32_t logicalMin = 0, logicalMax = 0;
    int32_t physicalMin = 0, physicalMax = 0;
    bool hasNull = false;
    uint16_t linkCollection = 0;
};

// The capability record of one top-level collection.
struct HidCaps {
    uint16_t usage = 0;
    uint16_t usagePage = 0;
    uint16_t inputReportByteLength = 0;
    uint16_t outputReportByteLength = 0;
    uint16_t featureReportByteLength = 0;
    uint16_t numberLinkCollectionNodes = 0;
    uint16_t numberInputButtonCaps = 0, numberInputValueCaps = 0, numberInputDataIndices = 0;
    uint16_t numberOutputButtonCaps = 0, numberOutputValueCaps = 0, numberOutputDataIndices = 0;
    uint16_t numberFeatureButtonCaps = 0, numberFeatureValueCaps = 0, numberFeatureDataIndices = 0;
};

// Everything known of one top-level (application) collection, read from the
// report descriptor hidraw hands out (HIDIOCGRDESC).
struct HidCollectionInfo {
    HidCaps caps;
    bool usesReportIds = false;
    std::vector<uint8_t> reportIds;  // input, output and feature IDs of this collection
    std::vector<HidField> fields;
    std::vector<HidButtonCap> buttonCaps[kHidReportTypeCount];
    std::vector<HidValueCap> valueCaps[kHidReportTypeCount];

    bool OwnsReportId(uint8_t id) const;
    // HidP_MaxUsageListLength: usage page 0 counts every page.
    uint32_t MaxUsageListLength(HidReportType type, uint16_t usagePage) const;
    // HidP_GetUsages: the button usages of a page that are on in the report.
    uint32_t GetUsages(HidReportType type, uint16_t usagePage, uint16_t* usages,
                       uint32_t* usageCount, const uint8_t* report, size_t length) const;
    // HidP_GetUsageValue and HidP_GetScaledUsageValue. A field wider than
    // 32 bits does not fit the value: kHidpStatusBufferTooSmall.
    uint32_t GetUsageValue(HidReportType type, uint16_t usagePage, uint16_t usage,
                           uint32_t* value, const uint8_t* report, size_t length) const;
    uint32_t GetScaledUsageValue(HidReportType type, uint16_t usagePage, uint16_t usage,
                                 int32_t* value, const uint8_t* report, size_t length) const;

  private:
    uint32_t CheckReport(HidReportType type, const uint8_t* report, size_t length) const;
    const HidField* FindValueField(HidReportType type, uint16_t usagePage, uint16_t usage,
                                   uint8_t reportId, size_t* element, uint32_t* status) const;
    friend class HidDescriptorBuilder;
};

struct HidDescriptorInfo {
    std::vector<HidCollectionInfo> collections;  // top-level collections in descriptor order
    bool usesReportIds = false;
};

// Parses a report descriptor; nullopt with a reason when it is malformed.
std::optional<HidDescriptorInfo> ParseReportDescriptor(const uint8_t* data, size_t length,
                                                       std::string* error = nullptr);

}  // namespace nx::link
