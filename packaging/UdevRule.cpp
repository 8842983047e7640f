// Prints the udev rule that lets the logged-in user open the hidraw nodes of
// every supported product, made from the product table.
#include <cstdio>

#include "kinds/DeviceKinds.h"

int main() {
    std::puts("# Lets the user at the seat open the HID interfaces of the NX-RB31 devices");
    std::puts("# and their receivers. Generated from the device table by nx-udev-rule.");
    for (const nx::ProductRow& product : nx::kProducts)
        std::printf("KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%04x\", "
                    "ATTRS{idProduct}==\"%04x\", TAG+=\"uaccess\"\n",
                    product.id.vendorId, product.id.productId);
    return 0;
}
