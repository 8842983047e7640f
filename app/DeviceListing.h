// The supported interfaces present on the machine, found the way discovery
// finds them: enumerate, match the four numbers of the path, open to read the
// top-level usage, match all six.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "link/HidBackend.h"

namespace nx {

struct ListedInterface {
    std::string path;
    uint16_t vendorId, productId, interfaceNumber, collection, usagePage, usage, kind;
    size_t row;
    uint16_t versionNumber;  // the interface's HID attributes
};

// Paths that match a row by their numbers but could not be opened are put in
// unopened (typically: no permission on the node).
std::vector<ListedInterface> ListSupportedInterfaces(link::HidBackend* backend,
                                                     std::vector<std::string>* unopened = nullptr);

// One line per interface, tab-separated (the --list-devices format).
std::string FormatListedInterface(const ListedInterface& entry);

}  // namespace nx
