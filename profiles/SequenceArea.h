// The area format in which mice and keyboards keep macros and recoil
// patterns in device memory, and the packed 4-byte event it is made of.
//
//   offset 0   u16 0x55AA (bytes AA 55)
//          2   u16 total size in bytes, header included
//          4   u16 n, number of sequences
//          6   10 zero bytes
//         16   u16 offset of sequence j from the start of the area, j < n
//   per sequence: u16 event count E, 2 zero bytes, then E packed events
//
// Total size = 16 + 6 n + 4 (E1 + ... + En). All values little-endian.
#pragma once

#include <json/json.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nx {

// One event as the device plays it: delay (little-endian), type with bit 7
// set for a press, button.
struct PackedMacroEvent {
    uint8_t delayLow = 0;
    uint8_t delayHigh = 0;
    uint8_t typeAndAction = 0;
    uint8_t button = 0;

    uint16_t Delay() const { return static_cast<uint16_t>(delayLow | delayHigh << 8); }
    bool operator==(const PackedMacroEvent&) const = default;
};
static_assert(sizeof(PackedMacroEvent) == 4);

#pragma pack(push, 1)
struct SequenceAreaHeader {
    uint8_t magic[2];      // AA 55
    uint8_t totalSize[2];
    uint8_t count[2];
    uint8_t zero[10];
};
struct SequenceHeader {
    uint8_t eventCount[2];
    uint8_t zero[2];
};
#pragma pack(pop)
static_assert(sizeof(SequenceAreaHeader) == 16);
static_assert(sizeof(SequenceHeader) == 4);

inline constexpr uint16_t kSequenceAreaMagic = 0x55AA;
inline constexpr uint16_t kMaxMacroDelay = 65535;

// The delay of a macro event: "Delay" as a number or as text of decimal
// digits (leading digits count, anything else gives 0); capped at 65535.
uint16_t MacroEventDelay(const Json::Value& event);
// The same conversion for a delay text.
uint16_t ParseDelayText(const std::string& text);
// Packs one macro event object ("Type", "Action", "Button", "Delay").
PackedMacroEvent PackEvent(const Json::Value& event);
// Packs every element of an "Events" array (non-objects are skipped).
std::vector<PackedMacroEvent> PackEvents(const Json::Value& events);

// Size of an area holding sequences of these event counts.
size_t SequenceAreaSize(const std::vector<size_t>& eventCounts);
// The area for these sequences; empty when it would not fit the 16-bit
// size and offset fields.
std::optional<std::vector<uint8_t>> BuildSequenceArea(
    const std::vector<std::vector<PackedMacroEvent>>& sequences);
// Reads an area back; empty when it is malformed (wrong magic, sizes or
// offsets outside the given bytes). Never reads beyond size bytes.
std::optional<std::vector<std::vector<PackedMacroEvent>>> ParseSequenceArea(const uint8_t* data,
                                                                           size_t size);

}  // namespace nx
