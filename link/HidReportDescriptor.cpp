/*
 * Parses a HID report descriptor into per-collection field lists and capability records, then
 * answers usage and value queries on raw reports with HidP-style status codes.
 * ParseReportDescriptor hands the bytes to a one-shot HidDescriptorBuilder. Its Run decodes each
 * short item: global items update GlobalState, with Push and Pop saving and restoring copies, and
 * local items collect usages until the next main item clears them. Main items go to MainItem and
 * AddField, which lay fields out bit by bit per report type and report ID, and Finish then fills
 * in counts and byte lengths. The HidCollectionInfo queries expect reports whose first byte is the
 * report ID (0 without IDs), so field offsets are shifted by 8 bits when reading.
 */
#include "link/HidReportDescriptor.h"

#include <algorithm>
#include <array>
#include <map>

namespace nx::link {
namespace {

// Bounds that keep a hostile descriptor from costing memory or time.
constexpr size_t kMaxDescriptorLength = 4096;  // HID_MAX_DESCRIPTOR_SIZE of the kernel
// AddField rejects any item that would push the bit count of one report type and ID past this, so
// every running count stays within the 4095 bytes after the ID byte.
constexpr uint32_t kMaxReportBits = 4095 * 8;  // hidraw's largest report without its ID
constexpr uint32_t kMaxReportSize = 256;       // bits of one element, as the kernel allows
constexpr uint32_t kMaxValueBits = 32;         // widest field the value getters read
// Limits on local usages per main item, recorded data fields, Push depth and collection nesting;
// exceeding any of them makes Run fail with a reason instead of growing without bound.
constexpr size_t kMaxLocalUsages = 1024;
constexpr size_t kMaxFields = 4096;
constexpr int kMaxPushDepth = 16;
constexpr int kMaxCollectionDepth = 32;

// The global items in force; Push copies the whole struct onto the builder's stack_ and Pop
// restores it, so report ID, size, count and bounds return together.
struct GlobalState {
    uint16_t usagePage = 0;
    int64_t logicalMin = 0, logicalMax = 0;
    int64_t physicalMin = 0, physicalMax = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
    // Sizes of the logical bounds' items, needed to read the maximum as
    // unsigned when the minimum is not negative.
    uint8_t logicalMaxBytes = 0;
    // The maximum's item data before sign extension; Run substitutes it when the sign-extended
    // maximum is negative but the minimum is not, e.g. maximum byte 0xFF with minimum 0 gives 255
    // instead of -1.
    uint32_t logicalMaxRaw = 0;
};

// One Usage local item; min equals max, giving it the same shape as a range span when AddField
// copies it into a field.
struct LocalUsage {
    bool hasPage;  // a 4-byte usage carries its own page
    // Upper 16 bits of a 4-byte usage; ignored when hasPage is false.
    uint16_t page;
    uint16_t min, max;
};

// Local items seen since the last main item; Run clears it after every main item, so usages bind
// only to the next Input, Output, Feature or Collection.
struct LocalState {
    std::vector<LocalUsage> usages;
    bool haveMin = false, haveMax = false;
    // Usage Minimum and Maximum data; minBytes decides whether the minimum's upper half is taken
    // as the range's page.
    uint32_t usageMin = 0, usageMax = 0;
    uint8_t minBytes = 0, maxBytes = 0;

    void Clear() { *this = LocalState(); }
};

// Reads item data of the given byte count as a signed value, e.g. 0xFF in 1 byte gives -1 while
// 0x00FF in 2 bytes gives 255; a zero-byte item yields 0.
int64_t SignExtend(uint32_t v, uint8_t bytes) {
    switch (bytes) {
        case 1: return static_cast<int8_t>(v);
        case 2: return static_cast<int16_t>(v);
        case 4: return static_cast<int32_t>(v);
        default: return 0;
    }
}

// Bits are numbered from the least significant bit of byte 0 upward, the HID report bit order.
bool BitAt(const uint8_t* report, uint32_t bit) { return report[bit / 8] & (1u << (bit % 8)); }

// Up to 32 bits of a field; callers never ask for more.
uint32_t ExtractBits(const uint8_t* report, uint32_t firstBit, uint32_t bits) {
    // Bit i of the field becomes bit i of the result.
    uint32_t v = 0;
    for (uint32_t i = 0; i < bits && i < 32; ++i)
        if (BitAt(report, firstBit + i)) v |= 1u << i;
    return v;
}

// One array element of any width as a number. False when it does not fit in
// 64 bits (it is then beyond every logical range a descriptor can state).
bool ReadElement(const uint8_t* report, uint32_t firstBit, uint32_t bits, bool isSigned,
                 int64_t* value) {
    // The lowest 64 bits are assembled first; wider elements are accepted only if the remaining
    // bits add no magnitude.
    uint64_t low = 0;
    const uint32_t lowBits = std::min<uint32_t>(bits, 64);
    for (uint32_t i = 0; i < lowBits; ++i)
        if (BitAt(report, firstBit + i)) low |= uint64_t(1) << i;
    if (bits < 64) {
        // Sign-extends from the field's top bit, e.g. a 4-bit field 1110 becomes -2.
        if (isSigned && bits > 0 && (low >> (bits - 1)) & 1) low |= ~uint64_t(0) << bits;
        *value = static_cast<int64_t>(low);
        return true;
    }
    // Wider elements: every bit above the 64th must repeat the sign (or be 0).
    const bool top = (low >> 63) & 1;
    const bool fill = isSigned && top;
    // An unsigned value with bit 63 set would not fit int64_t, so it is treated as out of range.
    if (!isSigned && top) return false;
    for (uint32_t i = 64; i < bits; ++i)
        if (BitAt(report, firstBit + i) != fill) return false;
    *value = static_cast<int64_t>(low);
    return true;
}

// Interprets the low bits of raw as two's complement, e.g. raw 0xE with 4 bits has sign bit 8 set
// and gives 14 - 16 = -2; at 32 bits the int32_t cast does the same.
int64_t SignedFromBits(uint32_t raw, uint32_t bits) {
    if (bits == 0 || bits >= 32) return static_cast<int32_t>(raw);
    const uint32_t sign = 1u << (bits - 1);
    return (raw & sign) ? static_cast<int64_t>(raw) - (int64_t(1) << bits) : raw;
}

}  // namespace

// Single-use parser behind ParseReportDescriptor: Run walks the items once, and the members below
// hold the parse state between items.
class HidDescriptorBuilder {
  public:
    std::optional<HidDescriptorInfo> Run(const uint8_t* d, size_t n, std::string* error);

  private:
    // Records the reason when the caller asked for one and returns false, so handlers can return
    // Fail(...) directly.
    bool Fail(const char* why) {
        if (error_) *error_ = why;
        return false;
    }
    bool MainItem(uint8_t tag, uint32_t data);
    bool AddField(HidReportType type, uint32_t flags);
    void Finish();
    static uint16_t ReportByteLength(const std::map<uint8_t, uint32_t>& ends);

    std::string* error_ = nullptr;
    HidDescriptorInfo info_;
    GlobalState global_;
    // Saved GlobalState copies from Push items, at most kMaxPushDepth deep.
    std::vector<GlobalState> stack_;
    LocalState local_;
    // Collection nesting depth; 0 means the next Collection starts a new top-level collection.
    int depth_ = 0;
    std::vector<uint16_t> linkStack_;  // link collection index at each depth of the open TLC
    // Running bit counts per report type and report ID.
    std::array<std::map<uint8_t, uint32_t>, kHidReportTypeCount> bits_;
    // Per top-level collection, type and report ID: the bit after the
    // collection's last item, padding included.
    std::vector<std::array<std::map<uint8_t, uint32_t>, kHidReportTypeCount>> ends_;
    // Non-constant fields counted across all collections, checked against kMaxFields.
    size_t fieldCount_ = 0;
};

// Lays out one Input, Output or Feature item: advances the running bit count for its type and
// report ID by size times count, records the extent and report ID on the open top-level
// collection, and for non-constant items builds an HidField plus one button or value capability
// per usage span. Offsets come from bits_, which all collections share, so two collections using
// the same report ID place their fields one after the other.
bool HidDescriptorBuilder::AddField(HidReportType type, uint32_t flags) {
    const bool constant = flags & 0x01;
    const bool variable = flags & 0x02;
    const bool nullState = flags & 0x40;
    uint32_t& bitCount = bits_[static_cast<int>(type)][global_.reportId];
    // Computed in 64 bits, since 256 bits times a 32-bit count could overflow uint32_t before the
    // length check.
    const uint64_t total = uint64_t(global_.reportSize) * global_.reportCount;
    if (bitCount + total > kMaxReportBits) return Fail("report too long");
    const uint32_t offset = bitCount;
    bitCount += static_cast<uint32_t>(total);

    // An item of zero bits takes no space and is recorded nowhere.
    if (total == 0) return true;
    // Items outside every collection still advanced the offset above but belong to no collection.
    if (depth_ == 0 || info_.collections.empty()) return true;  // outside any collection
    HidCollectionInfo& tlc = info_.collections.back();
    // Padding is part of the report: it counts in the report's length and its
    // report ID belongs to the collection, but it has no usages to read.
    uint32_t& end = ends_.back()[static_cast<int>(type)][global_.reportId];
    end = std::max(end, bitCount);
    if (std::find(tlc.reportIds.begin(), tlc.reportIds.end(), global_.reportId) == tlc.reportIds.end())
        tlc.reportIds.push_back(global_.reportId);
    // Constant items are padding; they stop here, after their length and ID were recorded.
    if (constant) return true;
    if (++fieldCount_ > kMaxFields) return Fail("too many fields");

    HidField f;
    f.type = type;
    f.reportId = global_.reportId;
    f.bitOffset = offset;
    f.reportSize = static_cast<uint16_t>(global_.reportSize);
    f.reportCount = static_cast<uint16_t>(global_.reportCount);
    f.isArray = !variable;
    // Arrays always report their usages as buttons; a variable item counts as buttons only when
    // each element is one bit.
    f.isButton = !variable || global_.reportSize == 1;
    f.usagePage = global_.usagePage;
    f.logicalMin = global_.logicalMin;
    f.logicalMax = global_.logicalMax;
    f.physicalMin = global_.physicalMin;
    f.physicalMax = global_.physicalMax;
    f.hasNull = nullState;
    // Index of the innermost open collection within the current top-level collection, 0 for the
    // top-level collection itself.
    f.linkCollection = linkStack_.empty() ? 0 : linkStack_.back();

    for (const LocalUsage& u : local_.usages) {
        const uint16_t page = u.hasPage ? u.page : global_.usagePage;
        f.usages.push_back({page, u.min, u.max});
    }
    // Usage Minimum and Maximum become one span after the listed usages; a missing Maximum gives a
    // one-usage span at the Minimum, a missing Minimum starts at 0, and reversed bounds are
    // swapped, e.g. minimum 8 and maximum 1 give 1..8.
    if (local_.haveMin || local_.haveMax) {
        const uint32_t mn = local_.haveMin ? local_.usageMin : 0;
        const uint32_t mx = local_.haveMax ? local_.usageMax : mn;
        // A 4-byte Usage Minimum carries its page in its upper half, as a 4-byte Usage does.
        const uint16_t page = (local_.minBytes == 4) ? uint16_t(mn >> 16) : global_.usagePage;
        uint16_t lo = uint16_t(mn & 0xFFFF), hi = uint16_t(mx & 0xFFFF);
        if (hi < lo) std::swap(lo, hi);
        f.usages.push_back({page, lo, hi});
    }
    // A field with no usages still gets one span of usage 0, so the queries can take its front and
    // back span.
    if (f.usages.empty()) f.usages.push_back({global_.usagePage, 0, 0});
    if (!f.usages.empty()) f.usagePage = f.usages.front().page;

    const int t = static_cast<int>(type);
    uint16_t* dataIndices = type == HidReportType::kInput    ? &tlc.caps.numberInputDataIndices
                            : type == HidReportType::kOutput ? &tlc.caps.numberOutputDataIndices
                                                             : &tlc.caps.numberFeatureDataIndices;
    // Each span yields one capability; a value range records reportCount 1, while a single value
    // usage keeps the whole count.
    for (const auto& span : f.usages) {
        const bool range = span.min != span.max;
        if (f.isButton) {
            HidButtonCap c;
            c.usagePage = span.page;
            c.reportId = f.reportId;
            c.isRange = range;
            c.usageMin = span.min;
            c.usageMax = span.max;
            c.linkCollection = f.linkCollection;
            tlc.buttonCaps[t].push_back(c);
        } else {
            HidValueCap c;
            c.usagePage = span.page;
            c.reportId = f.reportId;
            c.isRange = range;
            c.usageMin = span.min;
            c.usageMax = span.max;
            c.reportSize = f.reportSize;
            c.reportCount = range ? 1 : f.reportCount;
            // Bounds stay 64-bit in the field but are clamped into int32_t for the capability
            // record.
            c.logicalMin = static_cast<int32_t>(std::clamp<int64_t>(f.logicalMin, INT32_MIN, INT32_MAX));
            c.logicalMax = static_cast<int32_t>(std::clamp<int64_t>(f.logicalMax, INT32_MIN, INT32_MAX));
            c.physicalMin = static_cast<int32_t>(std::clamp<int64_t>(f.physicalMin, INT32_MIN, INT32_MAX));
            c.physicalMax = static_cast<int32_t>(std::clamp<int64_t>(f.physicalMax, INT32_MIN, INT32_MAX));
            c.hasNull = f.hasNull;
            c.linkCollection = f.linkCollection;
            tlc.valueCaps[t].push_back(c);
        }
        // Each span adds its width to the data-index count, saturating at 0xFFFF; e.g. span 1..8
        // adds 8.
        const uint32_t indices = uint32_t(span.max - span.min) + 1;
        *dataIndices = static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, *dataIndices + indices));
    }
    tlc.fields.push_back(std::move(f));
    return true;
}

// Dispatches a main item by tag: data items go to AddField with their flag bits, while Collection
// and End Collection track nesting. A Collection at depth 0 opens a new HidCollectionInfo whose
// usage and page come from the first local usage, or else from the Usage Minimum; nested
// collections only get the next link-collection index.
bool HidDescriptorBuilder::MainItem(uint8_t tag, uint32_t data) {
    switch (tag) {
        case 0x8: return AddField(HidReportType::kInput, data);
        case 0x9: return AddField(HidReportType::kOutput, data);
        case 0xB: return AddField(HidReportType::kFeature, data);
        case 0xA: {  // Collection
            if (depth_ >= kMaxCollectionDepth) return Fail("collections nested too deep");
            if (depth_ == 0) {
                if (info_.collections.size() >= 255) return Fail("too many top-level collections");
                HidCollectionInfo tlc;
                tlc.caps.usagePage = global_.usagePage;
                if (!local_.usages.empty()) {
                    const LocalUsage& u = local_.usages.front();
                    tlc.caps.usagePage = u.hasPage ? u.page : global_.usagePage;
                    tlc.caps.usage = u.min;
                } else if (local_.haveMin) {
                    tlc.caps.usage = uint16_t(local_.usageMin & 0xFFFF);
                }
                tlc.caps.numberLinkCollectionNodes = 1;
                info_.collections.push_back(std::move(tlc));
                ends_.emplace_back();
                // Resets the link stack to the top-level collection's own index 0; ends_ gains the
                // new collection's extent maps at the same position as info_.collections.
                linkStack_.assign(1, 0);
            } else {
                HidCollectionInfo& tlc = info_.collections.back();
                // Link-collection indices are handed out in order of appearance inside the
                // top-level collection, starting at 1 for the first nested one.
                const uint16_t index = tlc.caps.numberLinkCollectionNodes;
                if (index == 0xFFFF) return Fail("too many collections");
                tlc.caps.numberLinkCollectionNodes++;
                linkStack_.push_back(index);
            }
            ++depth_;
            return true;
        }
        case 0xC:  // End Collection
            if (depth_ == 0) return Fail("end collection without collection");
            --depth_;
            // Closing the top-level collection empties the stack, and later fields fall under the
            // depth 0 case in AddField.
            if (!linkStack_.empty()) linkStack_.pop_back();
            return true;
        default: return Fail("unknown main item");
    }
}

// Turns the per-ID end bits of one report type into the longest report's byte length plus the ID
// byte, e.g. 13 bits for ID 1 and 40 bits for ID 2 give max(2, 5) + 1 = 6; no report of the type
// gives 0.
uint16_t HidDescriptorBuilder::ReportByteLength(const std::map<uint8_t, uint32_t>& ends) {
    uint32_t longest = 0;
    for (const auto& [id, bits] : ends) longest = std::max(longest, (bits + 7) / 8);
    // The report ID byte is always counted (0 when the device numbers no
    // reports). kMaxReportBits keeps the sum within 16 bits.
    return longest ? uint16_t(longest + 1) : 0;
}

// Runs once after the last item: copies the descriptor-wide report-ID flag into each collection,
// sorts reportIds so OwnsReportId can binary-search, and fills caps' counts and byte lengths, with
// indices 0, 1 and 2 following HidReportType's input, output and feature values.
void HidDescriptorBuilder::Finish() {
    for (size_t c = 0; c < info_.collections.size(); ++c) {
        HidCollectionInfo& tlc = info_.collections[c];
        tlc.usesReportIds = info_.usesReportIds;
        std::sort(tlc.reportIds.begin(), tlc.reportIds.end());
        tlc.caps.numberInputButtonCaps = uint16_t(tlc.buttonCaps[0].size());
        tlc.caps.numberInputValueCaps = uint16_t(tlc.valueCaps[0].size());
        tlc.caps.numberOutputButtonCaps = uint16_t(tlc.buttonCaps[1].size());
        tlc.caps.numberOutputValueCaps = uint16_t(tlc.valueCaps[1].size());
        tlc.caps.numberFeatureButtonCaps = uint16_t(tlc.buttonCaps[2].size());
        tlc.caps.numberFeatureValueCaps = uint16_t(tlc.valueCaps[2].size());
        tlc.caps.inputReportByteLength = ReportByteLength(ends_[c][0]);
        tlc.caps.outputReportByteLength = ReportByteLength(ends_[c][1]);
        tlc.caps.featureReportByteLength = ReportByteLength(ends_[c][2]);
    }
}

// Decodes items left to right. Each short item's prefix gives data size (low 2 bits, via kSizes),
// type (next 2 bits) and tag (high 4 bits). Any handler failure, truncated item or unbalanced
// collection ends the parse with nullopt and the reason in error.
std::optional<HidDescriptorInfo> HidDescriptorBuilder::Run(const uint8_t* d, size_t n,
                                                          std::string* error) {
    error_ = error;
    if (n > kMaxDescriptorLength) {
        Fail("descriptor too long");
        return std::nullopt;
    }
    size_t i = 0;
    while (i < n) {
        const uint8_t prefix = d[i++];
        // A long item is prefix, data-size byte, tag byte, then that many data bytes; its content
        // is ignored.
        if (prefix == 0xFE) {  // long item: skipped
            if (i + 2 > n) { Fail("truncated long item"); return std::nullopt; }
            const size_t size = d[i];
            i += 2;
            if (i + size > n) { Fail("truncated long item"); return std::nullopt; }
            i += size;
            continue;
        }
        static constexpr uint8_t kSizes[4] = {0, 1, 2, 4};
        // Size code 3 means 4 data bytes, not 3.
        const uint8_t size = kSizes[prefix & 3];
        const uint8_t type = (prefix >> 2) & 3;
        const uint8_t tag = prefix >> 4;
        if (i + size > n) { Fail("truncated item"); return std::nullopt; }
        uint32_t data = 0;
        // Data bytes are little-endian, e.g. 0x34 0x12 give 0x1234.
        for (uint8_t k = 0; k < size; ++k) data |= uint32_t(d[i + k]) << (8 * k);
        i += size;

        // Zero bytes after the last End Collection are padding some devices
        // send; anything else there is still read as items.
        if (prefix == 0x00 && depth_ == 0 && !info_.collections.empty() &&
            std::all_of(d + i, d + n, [](uint8_t b) { return b == 0; }))
            break;

        bool ok = true;
        switch (type) {
            case 0:
                ok = MainItem(tag, data);
                // Locals apply to one main item only, so they are dropped after each.
                local_.Clear();
                break;
            case 1:
                switch (tag) {
                    // Only the low 16 bits of the page item are kept.
                    case 0x0: global_.usagePage = uint16_t(data); break;
                    case 0x1: global_.logicalMin = SignExtend(data, size); break;
                    case 0x2:
                        global_.logicalMax = SignExtend(data, size);
                        global_.logicalMaxBytes = size;
                        global_.logicalMaxRaw = data;
                        break;
                    case 0x3: global_.physicalMin = SignExtend(data, size); break;
                    case 0x4: global_.physicalMax = SignExtend(data, size); break;
                    case 0x5: case 0x6: break;  // unit exponent, unit
                    case 0x7:
                        // Checked before any field can use the size, which bounds ReadElement's
                        // loops.
                        if (data > kMaxReportSize) ok = Fail("report size above 256 bits");
                        global_.reportSize = data;
                        break;
                    case 0x8:
                        // Only IDs 1 to 255 are accepted, and any ID item marks the descriptor,
                        // and through Finish every collection, as using report IDs.
                        if (data == 0 || data > 255) ok = Fail("bad report ID");
                        global_.reportId = uint8_t(data);
                        info_.usesReportIds = true;
                        break;
                    case 0x9: global_.reportCount = data; break;
                    case 0xA:
                        if (int(stack_.size()) >= kMaxPushDepth) ok = Fail("push too deep");
                        else stack_.push_back(global_);
                        break;
                    case 0xB:
                        if (stack_.empty()) ok = Fail("pop without push");
                        else { global_ = stack_.back(); stack_.pop_back(); }
                        break;
                    default: ok = Fail("unknown global item"); break;
                }
                // A maximum read as negative while the minimum is not
                // negative is an unsigned number.
                if (global_.logicalMin >= 0 && global_.logicalMax < 0)
                    global_.logicalMax = global_.logicalMaxRaw;
                break;
            case 2:
                switch (tag) {
                    case 0x0:
                        if (local_.usages.size() >= kMaxLocalUsages) { ok = Fail("too many usages"); break; }
                        // A 4-byte usage keeps its upper half as its page; a shorter one takes the
                        // global page later, in AddField, when the main item arrives.
                        local_.usages.push_back({size == 4, uint16_t(data >> 16), uint16_t(data),
                                                 uint16_t(data)});
                        break;
                    // A later Minimum or Maximum before the same main item replaces the earlier
                    // one.
                    case 0x1: local_.haveMin = true; local_.usageMin = data; local_.minBytes = size; break;
                    case 0x2: local_.haveMax = true; local_.usageMax = data; local_.maxBytes = size; break;
                    default: break;  // designators, strings, delimiters
                }
                break;
            // Type 3 is reserved for short items; the long-item prefix, which also has type 3, was
            // handled above.
            default: ok = Fail("reserved item type"); break;
        }
        if (!ok) return std::nullopt;
    }
    // Every Collection must be closed, and at least one top-level collection must exist, before
    // the result is built.
    if (depth_ != 0) {
        Fail("unbalanced collection");
        return std::nullopt;
    }
    if (info_.collections.empty()) {
        Fail("no top-level collection");
        return std::nullopt;
    }
    Finish();
    return std::move(info_);
}

std::optional<HidDescriptorInfo> ParseReportDescriptor(const uint8_t* data, size_t length,
                                                       std::string* error) {
    // A null pointer with bytes is rejected without a reason; a null pointer with zero length
    // reaches Run and fails there for having no collection.
    if (!data && length) return std::nullopt;
    // A fresh builder per call, because Run moves its result out of the builder.
    HidDescriptorBuilder builder;
    return builder.Run(data, length, error);
}

// Without report IDs only ID 0 belongs to the collection; otherwise the ID must be in the list
// Finish sorted.
bool HidCollectionInfo::OwnsReportId(uint8_t id) const {
    if (!usesReportIds) return id == 0;
    return std::binary_search(reportIds.begin(), reportIds.end(), id);
}

// Upper bound for GetUsages: an array field adds its reportCount if any of its spans is on the
// page, and a variable button field adds each element whose usage is on the page, extra elements
// repeating the last span as in GetUsages.
uint32_t HidCollectionInfo::MaxUsageListLength(HidReportType type, uint16_t usagePage) const {
    uint32_t n = 0;
    for (const HidField& f : fields) {
        if (f.type != type || !f.isButton) continue;
        if (f.isArray) {
            bool onPage = usagePage == 0;
            for (const auto& s : f.usages) onPage = onPage || s.page == usagePage;
            if (onPage) n += f.reportCount;
        } else {
            for (uint32_t e = 0; e < f.reportCount; ++e) {
                const auto& s = f.usages[std::min<size_t>(e, f.usages.size() - 1)];
                if (usagePage == 0 || s.page == usagePage) ++n;
            }
        }
    }
    return n;
}

uint32_t HidCollectionInfo::CheckReport(HidReportType type, const uint8_t* report,
                                        size_t length) const {
    const uint16_t need = type == HidReportType::kInput    ? caps.inputReportByteLength
                          : type == HidReportType::kOutput ? caps.outputReportByteLength
                                                           : caps.featureReportByteLength;
    // need is 0 when the collection has no report of this type, which also fails; longer buffers
    // are accepted.
    if (!report || need == 0 || length < need) return kHidpStatusInvalidReportLength;
    return kHidpStatusSuccess;
}

// Lists the set button usages of one page. capacity comes from *usageCount on entry, and
// *usageCount returns how many were stored; usages beyond capacity are dropped and give
// kHidpStatusBufferTooSmall. Fields are matched by page before report ID, so a page present only
// under other IDs gives kHidpStatusIncompatibleReportId and one absent everywhere gives
// kHidpStatusUsageNotFound.
uint32_t HidCollectionInfo::GetUsages(HidReportType type, uint16_t usagePage, uint16_t* usages,
                                      uint32_t* usageCount, const uint8_t* report,
                                      size_t length) const {
    const uint32_t capacity = usageCount ? *usageCount : 0;
    if (usageCount) *usageCount = 0;
    const uint32_t check = CheckReport(type, report, length);
    if (check != kHidpStatusSuccess) return check;
    // The ID byte, 0 for devices without IDs, is compared with the reportId each field was
    // recorded under.
    const uint8_t id = report[0];
    bool pageSeen = false, pageInReport = false;
    uint32_t found = 0;
    bool tooSmall = false;
    auto emit = [&](uint16_t u) {
        if (found < capacity && usages) usages[found++] = u;
        else tooSmall = true;
    };
    for (const HidField& f : fields) {
        if (f.type != type || !f.isButton) continue;
        bool onPage = false;
        for (const auto& s : f.usages) onPage = onPage || s.page == usagePage;
        if (!onPage) continue;
        pageSeen = true;
        if (f.reportId != id) continue;
        pageInReport = true;
        // Field offsets start after the ID byte, hence the 8-bit shift.
        const uint32_t first = 8 + f.bitOffset;
        if (f.isArray) {
            // Each element holds the index of a usage, offset by the logical minimum.
            for (uint32_t e = 0; e < f.reportCount; ++e) {
                int64_t v;
                // Elements that do not fit in 64 bits, or fall outside the logical range, are
                // treated as empty slots.
                if (!ReadElement(report, first + e * f.reportSize, f.reportSize, f.logicalMin < 0, &v))
                    continue;
                if (v < f.logicalMin || v > f.logicalMax) continue;
                // E.g. logical minimum 1 and element value 3 give index 2; with spans 4..5 and
                // 10..12 the loop skips the first span's two usages and lands on 10.
                int64_t index = v - f.logicalMin;
                for (const auto& s : f.usages) {
                    const int64_t span = int64_t(s.max) - s.min + 1;
                    if (index < span) {
                        const uint16_t u = uint16_t(s.min + index);
                        // A resolved usage of 0 is not reported.
                        if (s.page == usagePage && u != 0) emit(u);
                        break;
                    }
                    index -= span;
                }
            }
        } else {
            // One bit per usage; the usages of a range are taken in order.
            uint32_t e = 0;
            // E.g. a span 1..8 over 8 one-bit elements reports usage 3 when element 2 is set.
            for (const auto& s : f.usages) {
                for (uint32_t u = s.min; u <= s.max && e < f.reportCount; ++u, ++e)
                    if (s.page == usagePage && ExtractBits(report, first + e, 1)) emit(uint16_t(u));
            }
            for (; e < f.reportCount; ++e) {  // extra bits take the last usage
                const auto& s = f.usages.back();
                if (s.page == usagePage && ExtractBits(report, first + e, 1)) emit(s.max);
            }
        }
    }
    if (usageCount) *usageCount = found;
    if (!pageSeen) return kHidpStatusUsageNotFound;
    if (!pageInReport) return kHidpStatusIncompatibleReportId;
    return tooSmall ? kHidpStatusBufferTooSmall : kHidpStatusSuccess;
}

// Finds the value field holding a usage and the element that carries it. Element numbers run
// across the field's spans in order, so with spans 0x30 and 0x31..0x32, usage 0x32 is element 1 +
// 1 = 2; an element past reportCount is pulled back to the last one. status tells a usage found
// only under another report ID apart from one found nowhere.
const HidField* HidCollectionInfo::FindValueField(HidReportType type, uint16_t usagePage,
                                                  uint16_t usage, uint8_t reportId,
                                                  size_t* element, uint32_t* status) const {
    bool seen = false;
    for (const HidField& f : fields) {
        if (f.type != type || f.isButton) continue;
        size_t e = 0;
        for (const auto& s : f.usages) {
            if (s.page == usagePage && usage >= s.min && usage <= s.max) {
                seen = true;
                if (f.reportId == reportId) {
                    // A single usage covers every element; a range one each.
                    *element = (s.min == s.max) ? e : e + (usage - s.min);
                    if (*element >= f.reportCount) *element = f.reportCount - 1;
                    *status = kHidpStatusSuccess;
                    return &f;
                }
            }
            e += size_t(s.max - s.min) + 1;
        }
    }
    *status = seen ? kHidpStatusIncompatibleReportId : kHidpStatusUsageNotFound;
    return nullptr;
}

// Returns the element's raw bits, unsigned and not sign-extended; value is left untouched on any
// failure.
uint32_t HidCollectionInfo::GetUsageValue(HidReportType type, uint16_t usagePage, uint16_t usage,
                                          uint32_t* value, const uint8_t* report,
                                          size_t length) const {
    const uint32_t check = CheckReport(type, report, length);
    if (check != kHidpStatusSuccess) return check;
    size_t element = 0;
    uint32_t status = 0;
    const HidField* f = FindValueField(type, usagePage, usage, report[0], &element, &status);
    if (!f) return status;
    if (f->reportSize > kMaxValueBits) return kHidpStatusBufferTooSmall;
    const uint32_t raw = ExtractBits(report, 8 + f->bitOffset + uint32_t(element) * f->reportSize,
                                     f->reportSize);
    if (value) *value = raw;
    return kHidpStatusSuccess;
}

// Maps the element's logical value linearly onto the physical range, truncating toward zero:
// logical 0..255, physical 0..1000 and raw 128 give 128 * 1000 / 255 = 501. Both ranges must be
// increasing; a value outside the logical range gives kHidpStatusNull when the field has a null
// state, kHidpStatusValueOutOfRange otherwise.
uint32_t HidCollectionInfo::GetScaledUsageValue(HidReportType type, uint16_t usagePage,
                                                uint16_t usage, int32_t* value,
                                                const uint8_t* report, size_t length) const {
    const uint32_t check = CheckReport(type, report, length);
    if (check != kHidpStatusSuccess) return check;
    size_t element = 0;
    uint32_t status = 0;
    const HidField* f = FindValueField(type, usagePage, usage, report[0], &element, &status);
    if (!f) return status;
    if (value) *value = 0;
    if (f->reportSize > kMaxValueBits) return kHidpStatusBufferTooSmall;
    if (f->logicalMin >= f->logicalMax || f->physicalMin >= f->physicalMax)
        return kHidpStatusBadLogPhyValues;
    const uint32_t raw = ExtractBits(report, 8 + f->bitOffset + uint32_t(element) * f->reportSize,
                                     f->reportSize);
    // Raw bits are read as signed only when the logical minimum is negative.
    const int64_t v = f->logicalMin < 0 ? SignedFromBits(raw, f->reportSize) : int64_t(raw);
    if (v < f->logicalMin || v > f->logicalMax)
        return f->hasNull ? kHidpStatusNull : kHidpStatusValueOutOfRange;
    // The 128-bit type keeps the product of two 64-bit differences exact before the division.
    const __int128 scaled = __int128(v - f->logicalMin) * (f->physicalMax - f->physicalMin) /
                                (f->logicalMax - f->logicalMin) +
                            f->physicalMin;
    // The result is clamped into int32_t rather than wrapped.
    if (value) *value = static_cast<int32_t>(std::clamp<__int128>(scaled, INT32_MIN, INT32_MAX));
    return kHidpStatusSuccess;
}

}  // namespace nx::link
