// nx-rb31 --check-updates: the settings window's update check without a
// window. The connected devices are found the way --list-devices finds them;
// each device's firmware version is that of its cable link's command
// interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/DeviceListing.h"

namespace nx {

// The firmware version of a device kind among the listed interfaces: the
// version of the cable product's command interface, 0 when it is not there.
int FirmwareVersionOfKind(const std::vector<ListedInterface>& listed, uint16_t kind);

// Runs the check and prints one tab-separated line per product row: name,
// installed version text, new version text, status code. Result: 0 when the
// update service answered, 1 when it was unreachable for every product.
int CheckUpdatesFromCommandLine(std::FILE* out);

}  // namespace nx
