// Interface paths. Both HID back ends name one top-level collection of one
// interface with the same form:
//
//   <node>#vid_320f&pid_221c&mi_01&col04
//
// <node> is what the back end opens (/dev/hidraw3 for hidraw, sim:mouse/1 for
// the simulator); it never contains '#'. The tag part carries the vendor and
// product ids (4 hex digits), the USB interface number (2 hex digits) and the
// collection number (2 hex digits, counted from 1 in descriptor order). The
// "&col" tag is left out when the interface has a single top-level collection,
// which then parses as collection 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nx::link {

// Longest path an endpoint accepts, terminator excluded.
inline constexpr size_t kMaxHidPathLength = 259;

// 16-bit numbers after the tags "vid_", "pid_", "&mi_" and "&col", searched
// case-insensitively and read as hexadecimal; 0 when the tag is absent.
uint16_t VendorIdFromPath(std::string_view path);
uint16_t ProductIdFromPath(std::string_view path);
uint16_t InterfaceFromPath(std::string_view path);
uint16_t CollectionFromPath(std::string_view path);

// collection < 0 leaves out the "&col" tag.
std::string MakeHidPath(std::string_view node, uint16_t vendorId, uint16_t productId,
                        uint16_t interfaceNumber, int collection);
// The node part of a path (everything before the first '#').
std::string_view HidPathNode(std::string_view path);

// The value of one hexadecimal digit, either case; -1 for any other character.
int HexDigit(char c);

}  // namespace nx::link
