/*
 * Lists the supported HID interfaces present on the machine in two passes. Each path is first
 * matched against the interface rows by vendor, product, interface and collection. Then it is
 * opened to read its usage page and usage, and kept only if a row matches all six. Each kept
 * interface can be formatted as one tab-separated line.
 */
#include "app/DeviceListing.h"

#include <cstdio>

#include "kinds/DeviceKinds.h"
#include "link/HidEndpoint.h"
#include "link/HidPath.h"

namespace nx {

std::vector<ListedInterface> ListSupportedInterfaces(link::HidBackend* backend,
                                                     std::vector<std::string>* unopened) {
    std::vector<ListedInterface> found;
    link::HidEndpoint lister(backend);
    if (!lister.EnumerateHidPaths()) return found;
    while (const std::string* path = lister.NextHidPath()) {
        const uint16_t vid = link::VendorIdFromPath(*path);
        const uint16_t pid = link::ProductIdFromPath(*path);
        const uint16_t mi = link::InterfaceFromPath(*path);
        const uint16_t col = link::CollectionFromPath(*path);
        // Only paths that pass the four-number match are opened at all.
        if (!FindInterfaceRow(vid, pid, mi, col)) continue;
        link::HidEndpoint probe(backend);
        if (!probe.OpenEndpoint(*path, true, false, true, false)) {
            if (unopened) unopened->push_back(*path);
            continue;
        }
        const auto& caps = probe.Caps();
        // The row is looked up again with usage page and usage. A path that matches by its numbers
        // but not by its usage is skipped and is not reported as unopened.
        const auto row = FindInterfaceRow(vid, pid, mi, col, caps.usagePage, caps.usage);
        if (!row) continue;
        found.push_back({*path, vid, pid, mi, col, caps.usagePage, caps.usage,
                         Kinds().interfaces[*row].kind, *row, probe.Attributes().versionNumber});
    }
    return found;
}

std::string FormatListedInterface(const ListedInterface& e) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "\t%04x\t%04x\t%02x\t%02x\t%04x\t%04x\t%u", e.vendorId,
                  e.productId, e.interfaceNumber, e.collection, e.usagePage, e.usage,
                  unsigned(e.kind));
    return e.path + numbers;
}

}  // namespace nx
