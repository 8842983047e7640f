/*
 * Answers device questions from the tables in force. Kinds() returns the tables installed by the
 * newest live ScopedKindTables, else the program's own tables, and every lookup calls it on each
 * access. Interface lookups scan rows in table order and return the first match. Kind lookups go
 * through the product rows: receiver kinds map to the model kind of the device behind them, and
 * then to a device model row.
 */
#include "kinds/DeviceKinds.h"

#include <atomic>

namespace nx {

namespace {

bool SameFour(const DeviceInterfaceRow& r, uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber,
              uint16_t collection) {
    return r.vendorId == vendorId && r.productId == productId && r.interfaceNumber == interfaceNumber &&
           r.collection == collection;
}

// Null means the program's own tables are in force.
std::atomic<const KindTables*> g_tables{nullptr};

}  // namespace

const KindTables& Kinds() {
    static const KindTables program{kProducts, kDeviceModels, kDeviceInterfaceTable};
    const KindTables* tables = g_tables.load(std::memory_order_acquire);
    return tables ? *tables : program;
}

// Installs the given tables and keeps the ones they replace; the destructor puts those back.
// Scopes must therefore end in reverse order, and because only a pointer is kept, the tables must
// outlive the scope.
ScopedKindTables::ScopedKindTables(const KindTables& tables) : previous_(g_tables.exchange(&tables)) {}

ScopedKindTables::~ScopedKindTables() { g_tables.store(previous_); }

// The derived table keeps the numbering discovery, the device-list block and
// stored slots rely on.
static_assert(kInterfaceRowCount == 11);
// With kProducts in its order, rows 0-1 are the keyboard's command and notification collections,
// 2-3 its receiver's, 4-5 the mouse's, 6-7 the mouse receiver's, 8-9 the pad's, and 10 the
// headset's single collection.
static_assert(kDeviceInterfaceTable[0].partnerRow == 2 && kDeviceInterfaceTable[3].partnerRow == 1);
static_assert(kDeviceInterfaceTable[4].partnerRow == 6 && kDeviceInterfaceTable[7].partnerRow == 5);
static_assert(kDeviceInterfaceTable[8].pairable == 0 && kDeviceInterfaceTable[10].pairable == 0);

bool RecordsEqual(const DeviceInterfaceRow& a, const DeviceInterfaceRow& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId && a.interfaceNumber == b.interfaceNumber &&
           a.collection == b.collection && a.kind == b.kind && a.secondary == b.secondary &&
           a.usagePage == b.usagePage && a.usage == b.usage;
}

bool RecordsEqual(const DeviceSlot& a, const DeviceSlot& b) { return RecordsEqual(a.row, b.row); }

std::optional<size_t> FindInterfaceRow(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber,
                                       uint16_t collection) {
    for (size_t i = 0; i < Kinds().interfaces.size(); ++i)
        if (SameFour(Kinds().interfaces[i], vendorId, productId, interfaceNumber, collection)) return i;
    return std::nullopt;
}

std::optional<size_t> FindInterfaceRow(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber,
                                       uint16_t collection, uint16_t usagePage, uint16_t usage) {
    for (size_t i = 0; i < Kinds().interfaces.size(); ++i) {
        const DeviceInterfaceRow& r = Kinds().interfaces[i];
        if (SameFour(r, vendorId, productId, interfaceNumber, collection) && r.usagePage == usagePage &&
            r.usage == usage)
            return i;
    }
    return std::nullopt;
}

std::optional<size_t> FindPartnerRow(size_t row) {
    // Pairable is checked because partnerRow 0 is also a real row index; the pad and headset rows
    // keep 0 there.
    if (row >= Kinds().interfaces.size() || !Kinds().interfaces[row].pairable) return std::nullopt;
    return Kinds().interfaces[row].partnerRow;
}

size_t DeviceRowOf(size_t row) {
    // Example: row 2, the keyboard receiver's command row, has kind 9, a receiver kind, so it maps
    // to partner row 0. Row 0 maps to itself.
    if (row >= Kinds().interfaces.size() || !IsReceiverKind(Kinds().interfaces[row].kind)) return row;
    return FindPartnerRow(row).value_or(row);
}

const ProductRow* ProductOf(UsbId id) {
    for (const ProductRow& p : Kinds().products)
        if (p.id == id) return &p;
    return nullptr;
}

const ProductRow* ProductOf(const DeviceInterfaceRow& row) { return ProductOf(UsbId{row.vendorId, row.productId}); }

bool IsReceiverKind(uint16_t kind) {
    for (const ProductRow& p : Kinds().products)
        if (p.kind == kind) return p.link == ProductLink::kReceiver;
    return false;
}

uint16_t ModelKindOf(uint16_t kind) {
    // The first product row with the kind decides: 9 finds the keyboard receiver and gives 1. A
    // kind that no product has maps to itself.
    for (const ProductRow& p : Kinds().products)
        if (p.kind == kind) return p.modelKind;
    return kind;
}

bool HasReceiver(uint16_t kind) {
    const uint16_t model = ModelKindOf(kind);
    for (const ProductRow& p : Kinds().products)
        if (p.modelKind == model && p.link == ProductLink::kReceiver) return true;
    return false;
}

// Example: 6 maps to model kind 2, found at model row 0; 9 maps to 1, found at row 1.
std::optional<size_t> FindEntryRow(uint16_t kind) {
    const uint16_t model = ModelKindOf(kind);
    for (size_t i = 0; i < Kinds().models.size(); ++i)
        if (Kinds().models[i].kind == model) return i;
    return std::nullopt;
}

const DeviceModelRow* ModelOfKind(uint16_t kind) {
    const auto row = FindEntryRow(kind);
    return row ? &Kinds().models[*row] : nullptr;
}

const DeviceModelRow* ModelAt(size_t entryRow) {
    return entryRow < Kinds().models.size() ? &Kinds().models[entryRow] : nullptr;
}

}  // namespace nx
