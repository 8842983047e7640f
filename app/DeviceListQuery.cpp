/*
 * Fills the answer block for a device-list query: the version digits, the model row count, then
 * vendor id, product id and kind of each model row.
 */
#include "app/DeviceListQuery.h"

#include "kinds/DeviceKinds.h"

namespace nx {

std::array<uint8_t, kDeviceListBlockSize> BuildDeviceListBlock() {
    std::array<uint8_t, kDeviceListBlockSize> block{};
    size_t at = 0;
    auto put = [&](uint32_t v) {
        // Values past byte 1024 are dropped: 256 four-byte slots hold the five leading values and
        // 83 full rows.
        if (at + 4 > block.size()) return;
        for (int i = 0; i < 4; ++i) block[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    for (uint32_t digit : kProgramVersionDigits) put(digit);
    put(static_cast<uint32_t>(Kinds().models.size()));
    for (const DeviceModelRow& row : Kinds().models) {
        put(row.cableProduct.vendorId);
        put(row.cableProduct.productId);
        put(row.kind);
    }
    return block;
}

}  // namespace nx
