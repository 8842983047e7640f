/*
 * Parses and builds the interface paths: each tag number comes from a case-insensitive scan for
 * its tag followed by a hex read, and a path is a node plus a formatted tag suffix.
 */
#include "link/HidPath.h"

#include <cstdio>

namespace nx::link {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Reads "%x" after the first case-insensitive occurrence of tag; the number is
// read as an unsigned value and kept to its low 16 bits (USB ids are 16-bit).
uint16_t NumberAfterTag(std::string_view path, std::string_view tag) {
    if (path.size() < tag.size()) return 0;
    for (size_t i = 0; i + tag.size() <= path.size(); ++i) {
        size_t k = 0;
        while (k < tag.size() && Lower(path[i + k]) == tag[k]) ++k;
        // The tag does not start at i, so the scan moves on one character.
        if (k != tag.size()) continue;
        size_t p = i + tag.size();
        // "%x" accepts an optional 0x prefix.
        if (p + 1 < path.size() && path[p] == '0' && Lower(path[p + 1]) == 'x' &&
            p + 2 < path.size() && HexDigit(path[p + 2]) >= 0)
            p += 2;
        uint32_t v = 0;
        // Reads hex digits until the first other character; for "VID_320F&" the loop yields 0x320f
        // and stops at '&'.
        for (; p < path.size() && HexDigit(path[p]) >= 0; ++p) v = (v << 4) | uint32_t(HexDigit(path[p]));
        // Returns at the first match, so a tag with no digits after it gives 0 rather than a later
        // occurrence.
        return uint16_t(v);
    }
    return 0;
}

}  // namespace

uint16_t VendorIdFromPath(std::string_view path) { return NumberAfterTag(path, "vid_"); }
uint16_t ProductIdFromPath(std::string_view path) { return NumberAfterTag(path, "pid_"); }
uint16_t InterfaceFromPath(std::string_view path) { return NumberAfterTag(path, "&mi_"); }
uint16_t CollectionFromPath(std::string_view path) { return NumberAfterTag(path, "&col"); }

std::string MakeHidPath(std::string_view node, uint16_t vendorId, uint16_t productId,
                        uint16_t interfaceNumber, int collection) {
    char tags[64];
    // For node "/dev/hidraw3", ids 0x320f and 0x221c, interface 1 and collection 4, this gives
    // "/dev/hidraw3#vid_320f&pid_221c&mi_01&col04".
    if (collection >= 0)
        std::snprintf(tags, sizeof tags, "#vid_%04x&pid_%04x&mi_%02x&col%02x", vendorId, productId,
                      interfaceNumber, collection);
    else
        std::snprintf(tags, sizeof tags, "#vid_%04x&pid_%04x&mi_%02x", vendorId, productId,
                      interfaceNumber);
    std::string path(node);
    path += tags;
    return path;
}

std::string_view HidPathNode(std::string_view path) {
    const size_t hash = path.find('#');
    // A path with no '#' is all node.
    return hash == std::string_view::npos ? path : path.substr(0, hash);
}

}  // namespace nx::link
