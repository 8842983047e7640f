// Feeds arbitrary bytes to the report-descriptor parser and, when it accepts
// them, decodes an input report of the same bytes through every collection.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/HidReportDescriptor.h"

using namespace nx::link;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // First byte: where the descriptor ends and the report begins.
    const size_t split = 1 + (size_t(data[0]) * (size - 1)) / 255;
    const uint8_t* desc = data + 1;
    const size_t descLen = split - 1;
    const std::vector<uint8_t> report(data + split, data + size);

    const auto info = ParseReportDescriptor(desc, descLen);
    if (!info) return 0;
    for (const HidCollectionInfo& c : info->collections) {
        for (int t = 0; t < kHidReportTypeCount; ++t) {
            const auto type = static_cast<HidReportType>(t);
            for (const HidButtonCap& cap : c.buttonCaps[t]) {
                uint32_t max = c.MaxUsageListLength(type, cap.usagePage);
                std::vector<uint16_t> usages(max + 1);
                uint32_t count = max;
                c.GetUsages(type, cap.usagePage, usages.data(), &count, report.data(), report.size());
                if (count > max) __builtin_trap();
            }
            for (const HidValueCap& cap : c.valueCaps[t]) {
                uint32_t v;
                int32_t s;
                c.GetUsageValue(type, cap.usagePage, cap.usageMin, &v, report.data(), report.size());
                c.GetScaledUsageValue(type, cap.usagePage, cap.usageMax, &s, report.data(), report.size());
            }
        }
    }
    return 0;
}
