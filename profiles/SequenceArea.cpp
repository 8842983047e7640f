/*
 * Converts macro events between their JSON form and a packed binary area. Each JSON event becomes
 * a PackedMacroEvent holding a 16-bit delay, a type byte whose top bit marks a key-down, and a
 * button byte. BuildSequenceArea lays the sequences out as a header (magic, total size, sequence
 * count), a table of 16-bit offsets, then each sequence's header, which starts with its event
 * count, followed by its events. ParseSequenceArea reverses this, checking bounds as it goes.
 */
#include "profiles/SequenceArea.h"

#include <cstring>

#include "profiles/JsonFields.h"

namespace nx {

namespace {

// Little-endian: 0x1234 is stored as 0x34 then 0x12. Values above 0xFFFF lose their high bits,
// which is why BuildSequenceArea checks the total first.
void PutU16(uint8_t* p, size_t value) {
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// Reads leading decimal digits only, stopping at the first other character: "250ms" gives 250,
// while "x5" and "" give 0. The value clamps as soon as it passes kMaxMacroDelay, so long digit
// strings cannot overflow.
uint16_t ParseDelayText(const std::string& text) {
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        if (value > kMaxMacroDelay) return kMaxMacroDelay;
    }
    return static_cast<uint16_t>(value);
}

// A delay may be a string or a number. Negative values and values JsonInteger rejects give 0;
// larger ones are clamped.
uint16_t MacroEventDelay(const Json::Value& event) {
    const Json::Value& d = JsonMember(event, "Delay");
    if (d.isString()) return ParseDelayText(d.asString());
    const std::optional<int64_t> n = JsonInteger(d);
    if (!n || *n < 0) return 0;
    return *n > kMaxMacroDelay ? kMaxMacroDelay : static_cast<uint16_t>(*n);
}

PackedMacroEvent PackEvent(const Json::Value& event) {
    PackedMacroEvent p;
    const uint16_t delay = MacroEventDelay(event);
    p.delayLow = static_cast<uint8_t>(delay & 0xFF);
    p.delayHigh = static_cast<uint8_t>(delay >> 8);
    p.typeAndAction = JsonReadInt<uint8_t>(event, "Type");
    // Example: Type 3 with Action "down" gives 0x83. Any other Action leaves the top bit as Type
    // set it.
    if (JsonReadString(event, "Action") == "down") p.typeAndAction |= 0x80;
    p.button = JsonReadInt<uint8_t>(event, "Button");
    return p;
}

std::vector<PackedMacroEvent> PackEvents(const Json::Value& events) {
    std::vector<PackedMacroEvent> packed;
    if (!events.isArray()) return packed;
    packed.reserve(events.size());
    for (Json::ArrayIndex i = 0; i < events.size(); ++i)
        if (events[i].isObject()) packed.push_back(PackEvent(events[i]));
    return packed;
}

size_t SequenceAreaSize(const std::vector<size_t>& eventCounts) {
    // Each sequence costs a 2-byte offset-table entry and its SequenceHeader, plus its events.
    size_t total = sizeof(SequenceAreaHeader) + eventCounts.size() * (2 + sizeof(SequenceHeader));
    for (size_t e : eventCounts) total += e * sizeof(PackedMacroEvent);
    return total;
}

std::optional<std::vector<uint8_t>> BuildSequenceArea(
    const std::vector<std::vector<PackedMacroEvent>>& sequences) {
    std::vector<size_t> counts;
    counts.reserve(sequences.size());
    for (const auto& s : sequences) counts.push_back(s.size());
    const size_t total = SequenceAreaSize(counts);
    // Every size and offset is a 16-bit field, so an area longer than 0xFFFF bytes cannot be
    // described and is refused.
    if (total > 0xFFFF) return std::nullopt;

    std::vector<uint8_t> area(total, 0);
    PutU16(&area[0], kSequenceAreaMagic);
    PutU16(&area[2], total);
    PutU16(&area[4], sequences.size());
    // The first sequence starts right after the offset table.
    size_t offset = sizeof(SequenceAreaHeader) + 2 * sequences.size();
    for (size_t j = 0; j < sequences.size(); ++j) {
        PutU16(&area[sizeof(SequenceAreaHeader) + 2 * j], offset);
        // The event count fills the first two bytes of the sequence header. Any further header
        // bytes stay zero from the vector's initial fill.
        PutU16(&area[offset], sequences[j].size());
        offset += sizeof(SequenceHeader);
        for (const PackedMacroEvent& e : sequences[j]) {
            std::memcpy(&area[offset], &e, sizeof e);
            offset += sizeof e;
        }
    }
    return area;
}

std::optional<std::vector<std::vector<PackedMacroEvent>>> ParseSequenceArea(const uint8_t* data,
                                                                           size_t size) {
    if (!data || size < sizeof(SequenceAreaHeader)) return std::nullopt;
    if (GetU16(data) != kSequenceAreaMagic) return std::nullopt;
    const size_t total = GetU16(data + 2);
    const size_t n = GetU16(data + 4);
    // The declared total must fit in the buffer and leave room for the header and offset table.
    // All later checks are bounded by total, not by size.
    if (total > size || total < sizeof(SequenceAreaHeader) + 2 * n) return std::nullopt;

    std::vector<std::vector<PackedMacroEvent>> sequences(n);
    for (size_t j = 0; j < n; ++j) {
        const size_t offset = GetU16(data + sizeof(SequenceAreaHeader) + 2 * j);
        if (offset + sizeof(SequenceHeader) > total) return std::nullopt;
        const size_t count = GetU16(data + offset);
        const size_t first = offset + sizeof(SequenceHeader);
        // Comparing count with the remaining room divided by the event size avoids overflowing
        // count times the event size.
        if (count > (total - first) / sizeof(PackedMacroEvent)) return std::nullopt;
        sequences[j].resize(count);
        if (count) std::memcpy(sequences[j].data(), data + first, count * sizeof(PackedMacroEvent));
    }
    return sequences;
}

}  // namespace nx
