// The supported devices, one row each: what the program knows about a
// product and a device model before it talks to it. Discovery, the device
// list and its entries, the links, the pages, the profile folders, the
// simulator, the udev rule and --list-devices all read these rows; nothing
// else repeats a vendor or product id, a partner or a per-kind rule.
//
// Two tables:
//   kProducts      one row per USB product (a device's cable product, or its
//                  2.4 GHz receiver): ids, link, partner named by ids, and the
//                  HID collections that carry commands and notifications.
//   kDeviceModels  one row per device model (a device list entry): counts,
//                  layouts, names, power, notification policy, page class.
// The device interface table (one row per HID collection the program uses,
// in the order discovery numbers its slots) is derived from kProducts.
//
// Adding a device kind: a row in each table and its classes; see
// docs/adding-a-device-kind.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace nx {

enum DeviceKind : uint16_t {
    kKindKeyboard = 1,
    kKindMouse = 2,
    kKindMousePad = 3,
    kKindMouseReceiver = 6,     // a mouse reached through its receiver
    kKindHeadset = 7,
    kKindKeyboardReceiver = 9,  // a keyboard reached through its receiver
};

// Secondary column: the command interface of a device, or its notification one.
inline constexpr uint16_t kSecondaryCommand = 0;
inline constexpr uint16_t kSecondaryNotification = 255;

inline constexpr uint16_t kUsagePageVendorCommand = 0xFF1C;
inline constexpr uint16_t kUsageVendorCommand = 0x0092;
inline constexpr uint16_t kUsagePageConsumer = 0x000C;
inline constexpr uint16_t kUsageConsumerControl = 0x0001;

// --- products ------------------------------------------------------------------

struct UsbId {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    constexpr bool operator==(const UsbId&) const = default;
    constexpr bool IsNone() const { return vendorId == 0 && productId == 0; }
};

// How a product reaches its device: it is the device (cable), or the
// device's 2.4 GHz receiver.
enum class ProductLink : uint8_t { kCable, kReceiver };

// One HID top-level collection of a product.
struct HidCollectionId {
    uint16_t interfaceNumber = 0;
    uint16_t collection = 0;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
};

struct ProductRow {
    const char* name;       // for traces and the simulator's node names
    UsbId id;
    uint16_t kind;          // interface-table kind: 6 and 9 for the receivers
    uint16_t modelKind;     // the device model it reaches: 2 for mouse and receiver
    ProductLink link;
    UsbId partner;          // the receiver of a device, the device behind a receiver
    HidCollectionId command;
    bool hasNotification;
    HidCollectionId notification;
};

inline constexpr HidCollectionId kVendorCommandCollection{1, 4, kUsagePageVendorCommand, kUsageVendorCommand};
inline constexpr HidCollectionId kConsumerNotificationCollection{1, 3, kUsagePageConsumer, kUsageConsumerControl};

// In the order of the device interface table.
inline constexpr std::array<ProductRow, 6> kProducts = {{
    {"keyboard", {0x320F, 0x5078}, kKindKeyboard, kKindKeyboard, ProductLink::kCable, {0x320F, 0x5001},
     kVendorCommandCollection, true, kConsumerNotificationCollection},
    {"keyboard-receiver", {0x320F, 0x5001}, kKindKeyboardReceiver, kKindKeyboard, ProductLink::kReceiver,
     {0x320F, 0x5078}, kVendorCommandCollection, true, kConsumerNotificationCollection},
    {"mouse", {0x320F, 0x221C}, kKindMouse, kKindMouse, ProductLink::kCable, {0x320F, 0x221D},
     kVendorCommandCollection, true, kConsumerNotificationCollection},
    {"mouse-receiver", {0x320F, 0x221D}, kKindMouseReceiver, kKindMouse, ProductLink::kReceiver,
     {0x320F, 0x221C}, kVendorCommandCollection, true, kConsumerNotificationCollection},
    {"pad", {0x320F, 0x1004}, kKindMousePad, kKindMousePad, ProductLink::kCable, {},
     kVendorCommandCollection, true, kConsumerNotificationCollection},
    // The headset has one interface; it carries commands and notifications.
    {"headset", {0x0C76, 0x1630}, kKindHeadset, kKindHeadset, ProductLink::kCable, {},
     {3, 0, kUsagePageConsumer, kUsageConsumerControl}, false, {}},
}};

// --- device models -------------------------------------------------------------

// What a device's notification reports ask for; the reader threads apply it.
struct NotificationPolicy {
    uint32_t rereadDelayMs = 500;           // timer 1002 after a re-read code
    bool rereadOnKeyboardCode = false;      // 0x0402 is a re-read code too
    bool reactiveTriggerOnCable = false;    // 0x0403 on the cable link: reactive lighting
    bool passesStateChanges = false;        // other codes (0x10nn, 0x11nn ...) go to the model
};

inline constexpr NotificationPolicy kLightingDeviceNotifications{};

// What a device model can do; the window, the command line and the bus ask
// these instead of telling kinds apart.
enum class Capability : uint32_t {
    kLighting = 1u << 0,          // light settings and host light frames
    kSettingsBlock = 1u << 1,     // keeps its light settings in its settings record
    kKeys = 1u << 2,              // key assignments
    kMacros = 1u << 3,            // macros in its memory
    kDpi = 1u << 4,               // DPI stages
    kPolling = 1u << 5,           // polling-rate stage
    kRecoil = 1u << 6,            // recoil patterns
    kPowerStatus = 1u << 7,       // battery and charging
    kReceiver = 1u << 8,          // also reached through a 2.4 GHz receiver
    kSound = 1u << 9,             // equaliser, microphone, voice effect
    kAudioLighting = 1u << 10,    // lighting that follows the sound
    kCustomLightTable = 1u << 11, // a colour per key, kept by the device
};

constexpr uint32_t operator|(Capability a, Capability b) { return uint32_t(a) | uint32_t(b); }
constexpr uint32_t operator|(uint32_t a, Capability b) { return a | uint32_t(b); }

// A model's entry in the device list: the layout it is built from, the
// button group it joins and the page of the power switch it sits on.
struct EntryLayout {
    const char* layout = "XML/CustomControlXML/DeviceOption.xml";
    const char* group = "tab_header_device";
    const char* powerSwitch = "device_power_switch";
};

// How the device learns that the lighting is taken from it or given back.
struct HostLightingNotice {
    bool flagWhenTaken = false;     // told when another program takes the lighting
    bool commandWhenGiven = false;  // told with CMD_HOST_LIGHTING when it is given back
};

// The power side of a model and what the indicator beside its entry shows.
struct PowerRow {
    int supported = 0;                // answers the power status query
    bool queriesSuspendable = false;  // the window may pause those queries
    bool showsWirelessLogo = false;   // indicator: reached through a receiver
    bool showsPhone = false;          // indicator: the phone lying on it
};

struct DeviceModelRow {
    uint16_t kind = 0;
    uint16_t subKind = 0;
    const char* modelName = "";     // names the device folder and default profile
    UsbId cableProduct{};           // the product of the device itself
    int defaultLightIndex = 0;
    int ledCount = 0;
    int keyCount = 0;
    int logoLed = -1;               // -1: none
    const char* pageLayout = "";
    const char* lightConfiguration = "zorat_light";
    const char* deviceClass = "";   // the page class a layout's root names; the
                                    // fallback when the layout cannot be built
    EntryLayout entry{};
    NotificationPolicy notifications{};
    HostLightingNotice hostLighting{};
    PowerRow power{};
    uint32_t readerStopTimeoutMs = 1000;
    const char* arrivalTrace = "";  // debug line when the device arrives
    const char* lossTrace = "";     // debug line when it is lost; empty: none
    uint32_t capabilities = 0;      // Capability bits

    constexpr bool Has(Capability c) const { return (capabilities & uint32_t(c)) != 0; }
};

// One row per device list entry; the row index is the device's entry row.
inline constexpr std::array<DeviceModelRow, 4> kDeviceModels = {{
    {
        .kind = kKindMouse,
        .modelName = "mouse",
        .cableProduct = {0x320F, 0x221C},
        .defaultLightIndex = 1,
        .ledCount = 15,
        .keyCount = 11,
        .pageLayout = "XML/DeviceXml/mousedevice.xml",
        .deviceClass = "CNadrelMouseDevice",
        .notifications = {.rereadDelayMs = 50, .reactiveTriggerOnCable = true, .passesStateChanges = true},
        .hostLighting = {.flagWhenTaken = true},
        .power = {.supported = 1, .queriesSuspendable = true, .showsWirelessLogo = true},
        .readerStopTimeoutMs = 500,
        .arrivalTrace = "添加一个鼠标设备",
        .lossTrace = "鼠标设备丢失",
        .capabilities = Capability::kLighting | Capability::kSettingsBlock | Capability::kKeys |
                        Capability::kMacros | Capability::kDpi | Capability::kPolling | Capability::kRecoil |
                        Capability::kPowerStatus | Capability::kReceiver,
    },
    {
        .kind = kKindKeyboard,
        .modelName = "keyboard",
        .cableProduct = {0x320F, 0x5078},
        .defaultLightIndex = 0,
        .ledCount = 170,
        .keyCount = 170,
        .pageLayout = "XML/DeviceXml/keyboarddevice.xml",
        .deviceClass = "CNadrelKeyboardDevice",
        .notifications = {.rereadDelayMs = 50, .rereadOnKeyboardCode = true, .passesStateChanges = true},
        .hostLighting = {.flagWhenTaken = true, .commandWhenGiven = true},
        .power = {.queriesSuspendable = true},
        .readerStopTimeoutMs = 500,
        .arrivalTrace = "添加一个键盘设备",
        .lossTrace = "键盘设备丢失",
        .capabilities = Capability::kLighting | Capability::kSettingsBlock | Capability::kKeys |
                        Capability::kMacros | Capability::kPolling | Capability::kReceiver |
                        Capability::kAudioLighting | Capability::kCustomLightTable,
    },
    {
        .kind = kKindMousePad,
        .modelName = "MousePad",
        .cableProduct = {0x320F, 0x1004},
        .defaultLightIndex = 2,
        .ledCount = 15,
        .pageLayout = "XML/DeviceXml/mousepaddevice.xml",
        .deviceClass = "CNadrelMousePadDevice",
        .notifications = kLightingDeviceNotifications,
        .hostLighting = {.flagWhenTaken = true},
        .power = {.showsPhone = true},
        .arrivalTrace = "添加一个鼠标垫设备",
        .capabilities = Capability::kLighting | Capability::kSettingsBlock,
    },
    {
        .kind = kKindHeadset,
        .modelName = "HD",
        .cableProduct = {0x0C76, 0x1630},
        .defaultLightIndex = 3,
        .ledCount = 13,
        .pageLayout = "XML/DeviceXml/vi6533device.xml",
        .deviceClass = "CNadrelVI6533Device",
        .notifications = kLightingDeviceNotifications,
        .arrivalTrace = "添加一个耳机设备",
        .capabilities = Capability::kLighting | Capability::kSound,
    },
}};

// --- the device interface table --------------------------------------------------

// One HID collection the program uses; all fields unsigned 16-bit. Pairable
// and partner row are derived from the products' partners.
struct DeviceInterfaceRow {
    uint16_t vendorId;
    uint16_t productId;
    uint16_t interfaceNumber;
    uint16_t collection;
    uint16_t kind;
    uint16_t secondary;
    uint16_t usagePage;
    uint16_t usage;
    uint16_t pairable;
    uint16_t partnerRow;
};

// The number of interface rows of some products: the command collection of
// each, and its notification collection when it has one.
constexpr size_t CountInterfaceRows(std::span<const ProductRow> products) {
    size_t n = 0;
    for (const ProductRow& p : products) n += p.hasNotification ? 2 : 1;
    return n;
}

// The interface rows of some products into rows (CountInterfaceRows long):
// per product its command collection, then its notification collection; a
// row of a product with a partner is pairable, its partner row the same
// collection of the partner product.
constexpr void DeriveInterfaceRows(std::span<const ProductRow> products, std::span<DeviceInterfaceRow> rows) {
    auto make = [](const ProductRow& p, const HidCollectionId& c, uint16_t secondary) {
        return DeviceInterfaceRow{p.id.vendorId, p.id.productId, c.interfaceNumber, c.collection, p.kind,
                                  secondary,     c.usagePage,    c.usage,           0,                 0};
    };
    size_t n = 0;
    for (const ProductRow& p : products) {
        rows[n++] = make(p, p.command, kSecondaryCommand);
        if (p.hasNotification) rows[n++] = make(p, p.notification, kSecondaryNotification);
    }
    for (DeviceInterfaceRow& r : rows) {
        UsbId partner{};
        for (const ProductRow& p : products)
            if (p.id == UsbId{r.vendorId, r.productId}) partner = p.partner;
        if (partner.IsNone()) continue;
        for (size_t j = 0; j < rows.size(); ++j)
            if (rows[j].vendorId == partner.vendorId && rows[j].productId == partner.productId &&
                rows[j].secondary == r.secondary) {
                r.pairable = 1;
                r.partnerRow = uint16_t(j);
            }
    }
}

inline constexpr size_t kInterfaceRowCount = CountInterfaceRows(kProducts);

inline constexpr std::array<DeviceInterfaceRow, kInterfaceRowCount> kDeviceInterfaceTable = [] {
    std::array<DeviceInterfaceRow, kInterfaceRowCount> rows{};
    DeriveInterfaceRows(kProducts, rows);
    return rows;
}();

// The tables in force. Every lookup below, discovery, the device list, the
// simulator and the links read them here: the program's own tables above.
struct KindTables {
    std::span<const ProductRow> products;
    std::span<const DeviceModelRow> models;
    std::span<const DeviceInterfaceRow> interfaces;
};
const KindTables& Kinds();

// For tests that add a kind: other tables (the program's rows and the new
// ones, interfaces from DeriveInterfaceRows) are in force while one lives.
// Nothing in the program makes one.
class ScopedKindTables {
  public:
    explicit ScopedKindTables(const KindTables& tables);
    ~ScopedKindTables();
    ScopedKindTables(const ScopedKindTables&) = delete;
    ScopedKindTables& operator=(const ScopedKindTables&) = delete;

  private:
    const KindTables* previous_;
};

// A row of the interface table plus what discovery learns at run time.
// Device objects keep a copy as their device record.
struct DeviceSlot {
    DeviceInterfaceRow row{};
    uint16_t connected = 0;
    std::string path;

    bool IsFree() const { return connected == 0 && path.empty(); }
};

// Equal when the eight identifying fields match; connected flag, pairable,
// partner and path are ignored.
bool RecordsEqual(const DeviceInterfaceRow& a, const DeviceInterfaceRow& b);
bool RecordsEqual(const DeviceSlot& a, const DeviceSlot& b);

// --- lookups ------------------------------------------------------------------------

// Each returns the first matching interface row in table order.
std::optional<size_t> FindInterfaceRow(uint16_t vendorId, uint16_t productId,
                                       uint16_t interfaceNumber, uint16_t collection);
std::optional<size_t> FindInterfaceRow(uint16_t vendorId, uint16_t productId,
                                       uint16_t interfaceNumber, uint16_t collection,
                                       uint16_t usagePage, uint16_t usage);
// The partner row of a pairable row (the same collection of the other
// product); none for a row that is not pairable or an index out of range.
std::optional<size_t> FindPartnerRow(size_t row);
// The row of the device behind a slot: a receiver's row stands for the same
// collection of its device; any other row for itself.
size_t DeviceRowOf(size_t row);

// The product of an interface row or of ids; null when none.
const ProductRow* ProductOf(const DeviceInterfaceRow& row);
const ProductRow* ProductOf(UsbId id);
// Whether the kind is that of a receiver (6, 9).
bool IsReceiverKind(uint16_t kind);
// The device model kind of any kind: 6 counts as 2, 9 as 1.
uint16_t ModelKindOf(uint16_t kind);
// Whether the model is also reached through a receiver.
bool HasReceiver(uint16_t kind);

// The device model row index of a kind (6 and 9 share the rows of 2 and 1).
std::optional<size_t> FindEntryRow(uint16_t kind);
// The model row of a kind, or null.
const DeviceModelRow* ModelOfKind(uint16_t kind);
// The model row of an entry row index, or null.
const DeviceModelRow* ModelAt(size_t entryRow);

}  // namespace nx
