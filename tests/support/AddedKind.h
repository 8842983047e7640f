// A kind the program does not have: a second mouse pad model with a product
// id of its own. It is what a new kind adds (a product row, a model row and
// its classes, here the pad's device and page), put in force over the
// program's tables with ScopedKindTables, and simulated with the pad's
// firmware. The device-kind suite and the window tests run it.
#pragma once

#include <array>
#include <vector>

#include "kinds/DeviceKinds.h"
#include "sim/SimFirmware.h"

namespace nx::test {

inline constexpr uint16_t kAddedKind = 10;
inline constexpr UsbId kAddedProduct{0x320F, 0x1005};

inline constexpr ProductRow kAddedProductRow{
    "pad-2", kAddedProduct, kAddedKind, kAddedKind, ProductLink::kCable, {},
    kVendorCommandCollection, true, kConsumerNotificationCollection};

// The pad's model row under the new kind and product.
inline constexpr DeviceModelRow kAddedModelRow = [] {
    DeviceModelRow row{};
    for (const DeviceModelRow& model : kDeviceModels)
        if (model.kind == kKindMousePad) row = model;
    row.kind = kAddedKind;
    row.modelName = "MousePad2";
    row.cableProduct = kAddedProduct;
    row.arrivalTrace = "添加一个第二鼠标垫设备";
    return row;
}();

// The program's tables with the added kind's rows after them.
inline const KindTables& TablesWithAddedKind() {
    static const std::vector<ProductRow> products = [] {
        std::vector<ProductRow> rows(kProducts.begin(), kProducts.end());
        rows.push_back(kAddedProductRow);
        return rows;
    }();
    static const std::vector<DeviceModelRow> models = [] {
        std::vector<DeviceModelRow> rows(kDeviceModels.begin(), kDeviceModels.end());
        rows.push_back(kAddedModelRow);
        return rows;
    }();
    static const std::vector<DeviceInterfaceRow> interfaces = [] {
        std::vector<DeviceInterfaceRow> rows(CountInterfaceRows(products));
        DeriveInterfaceRows(products, rows);
        return rows;
    }();
    static const KindTables tables{products, models, interfaces};
    return tables;
}

// The simulator's model of the added kind: the pad's firmware under the new
// product; simulated as the first added device.
inline sim::SimModel AddedSimModel() {
    sim::SimModel model = sim::ModelOf(sim::SimDevice::kPad);
    model.name = "pad-2";
    model.kind = kAddedKind;
    model.productId = kAddedProduct.productId;
    return model;
}
inline constexpr sim::SimDevice kAddedSimDevice = sim::SimDevice(sim::kSimDeviceCount);

}  // namespace nx::test
