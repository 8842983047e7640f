// Prints the udev rule that lets the logged-in user open the hidraw nodes of
// every supported product, made from the device interface table.
#include <cstdio>
#include <set>
#include <utility>

#include "app/DeviceTables.h"

int main() {
    std::puts("# Lets the user at the seat open the HID interfaces of the NX-RB31 devices");
    std::puts("# and their receivers. Generated from the device table by nx-udev-rule.");
    std::set<std::pair<uint16_t, uint16_t>> seen;
    for (const auto& row : nx::kDeviceInterfaceTable) {
        if (!seen.insert({row.vendorId, row.productId}).second) continue;
        std::printf("KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%04x\", "
                    "ATTRS{idProduct}==\"%04x\", TAG+=\"uaccess\"\n",
                    row.vendorId, row.productId);
    }
    return 0;
}
