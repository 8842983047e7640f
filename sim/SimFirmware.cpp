/*
 * Models the firmware of one simulated device: a table of per-model parameters built once, default
 * memory contents for each model, and the handling of command and output reports against the
 * memory areas. HandleCommand echoes the request into the reply and looks up the command's rule in
 * kCommandRules. It validates the report, then reads or writes the addressed area or sets a state
 * flag, and seals the reply with a status. HandleOutputReport stores the headset's lighting
 * register writes and latches a light frame when the second driver's last register arrives. The
 * firmware's member functions here lock mutex_ around every access to memory and counters, so
 * product threads and test code may call them concurrently.
 */
#include "sim/SimFirmware.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "kinds/DeviceKinds.h"
#include "protocol/DefaultKeyCodes.h"

namespace nx::sim {
namespace {

using link::CommandReportLayout;
using L = CommandReportLayout;

// kNone commands touch no memory area; their reply is the echoed request, plus the flags that
// HandleCommand's switch sets.
enum class Access : uint8_t { kNone, kRead, kWrite };

// What each command does to memory.
struct CommandRule {
    // code is matched against the decoded header's command code; area picks the entry of areas_
    // that the header's offset and length address.
    uint8_t code;
    SimArea area;
    Access access;
};

// FindRule searches this table linearly, so a duplicated code would resolve to its first entry; a
// code absent from the table is refused with status 0xFF.
constexpr CommandRule kCommandRules[] = {
    {link::CMD_BEGIN_CONFIG, SimArea::kInfo, Access::kNone},
    {link::CMD_END_CONFIG, SimArea::kInfo, Access::kNone},
    {link::CMD_READ_DEVICE_INFO, SimArea::kInfo, Access::kRead},
    {link::CMD_READ_SETTINGS, SimArea::kSettings, Access::kRead},
    {link::CMD_WRITE_SETTINGS, SimArea::kSettings, Access::kWrite},
    {link::CMD_READ_KEY_TABLE, SimArea::kKeyTable, Access::kRead},
    {link::CMD_WRITE_KEY_TABLE, SimArea::kKeyTable, Access::kWrite},
    {link::CMD_WRITE_CUSTOM_LIGHT, SimArea::kCustomLight, Access::kWrite},
    {link::CMD_LIGHT_FRAME, SimArea::kLightFrame, Access::kWrite},
    {link::CMD_WRITE_MACROS, SimArea::kMacros, Access::kWrite},
    {link::CMD_WRITE_RECOIL, SimArea::kRecoil, Access::kWrite},
    {link::CMD_READ_STATUS, SimArea::kStatus, Access::kRead},
    {link::CMD_READ_LED_MAP, SimArea::kLedMap, Access::kRead},
    {link::CMD_HOST_LIGHTING, SimArea::kInfo, Access::kNone},
    {link::CMD_LINK_QUERY, SimArea::kInfo, Access::kNone},
};

// Returns a pointer into the static table, or null for an unknown code.
const CommandRule* FindRule(uint8_t code) {
    for (const CommandRule& r : kCommandRules)
        if (r.code == code) return &r;
    return nullptr;
}


// Vendor and product ID, key count and LED count come from the cable product of the kind's model
// row, so kind must name a row of the kind tables, as the lookup is dereferenced at once. The
// sensor fields stay zero from m{}.
SimModel MakeModel(SimDevice device, const char* name, uint16_t kind, uint8_t macroUnits,
                   uint8_t recoilUnits, uint8_t customSlots, uint8_t profiles,
                   SettingsLayout settings) {
    const DeviceModelRow& model = *ModelOfKind(kind);
    SimModel m{};
    m.device = device;
    m.name = name;
    m.kind = kind;
    m.vendorId = model.cableProduct.vendorId;
    m.productId = model.cableProduct.productId;
    m.keyCount = uint16_t(model.keyCount);
    m.ledCount = uint16_t(model.ledCount);
    m.macroUnits = macroUnits;
    m.recoilUnits = recoilUnits;
    m.customSlots = customSlots;
    m.profileCount = profiles;
    m.settings = settings;
    return m;
}

// The array order must follow SimDevice numbering, since ModelOf indexes it by device number. The
// mouse's settings area is stride times profiles. The keyboard's area ends at the last record's
// offset plus its length, because its records overlap.
std::array<SimModel, kSimDeviceCount> BuildModels() {
    using MS = MouseSettingsLayout;
    using KS = KeyboardSettingsLayout;
    using LS = LightingSettingsLayout;
    // The mouse's recoil area holds four full patterns (4 x 30 bullets of six
    // events: 2920 bytes).
    std::array<SimModel, kSimDeviceCount> models = {
        MakeModel(SimDevice::kMouse, "mouse", kKindMouse, 16, 24, 2, kMouseProfiles,
                  {MS::kBlockStride, MS::kBlockStride, MS::kReadLength, MS::DpiStage::kOffset,
                   uint16_t(MS::kBlockStride * kMouseProfiles)}),
        MakeModel(SimDevice::kKeyboard, "keyboard", kKindKeyboard, 32, 0, 4, kKeyboardProfiles,
                  {KS::kStride, KS::kStride, KS::kRecordLength, KS::Stage::kOffset,
                   uint16_t(KS::RecordOffset(kKeyboardProfiles - 1) + KS::kRecordLength)}),
        MakeModel(SimDevice::kPad, "pad", kKindMousePad, 0, 0, 2, kLightingProfiles,
                  {LS::kReadStride, LS::kWriteStride, LS::kReadLength, 0,
                   uint16_t(LS::kWriteStride * kLightingProfiles)}),
        MakeModel(SimDevice::kHeadset, "headset", kKindHeadset, 0, 0, 0, kLightingProfiles,
                  {LS::kReadStride, LS::kWriteStride, LS::kReadLength, 0,
                   uint16_t(LS::kWriteStride * kLightingProfiles)}),
    };
    // The mouse's sensor: DPI = step x 100 + 100 up to step 48, then 200 a step.
    models[0].sensorId = 0x3325;
    // By the formula above, stage step 4 reads as 4 x 100 + 100 = 500 DPI. The other models keep
    // zero sensor fields.
    models[0].dpiStepSize = 100;
    models[0].highestStep = 153;
    models[0].dpiBase = 100;
    return models;
}

// The lighting head every model's settings records start with: mode 0 in
// red at full brightness and middle speed.
void PutDefaultHead(std::span<uint8_t> record, uint8_t profile) {
    using H = protocol::SettingsHead;
    // Each Put writes its field at a fixed offset in the span, so the record must be at least as
    // long as the settings head. Brightness 4 and speed 2 are raw codes.
    H::Profile::Put(record, profile);
    H::LightMode::Put(record, 0);
    H::Brightness::Put(record, 4);
    H::Speed::Put(record, 2);
    H::MultiColor::Put(record, 1);
    H::Color::Put(record, {255, 0, 0});
}

// The keyboard's first light mode: the wave of its default mode list.
constexpr uint8_t kKeyboardStartMode = 1;

}  // namespace

// The function-local static is built on first use; C++ guarantees that initialization runs once
// even with concurrent callers. device must be below kSimDeviceCount, the array's only entries.
const SimModel& ModelOf(SimDevice device) {
    static const std::array<SimModel, kSimDeviceCount> models = BuildModels();
    return models[size_t(device)];
}

// Compares name with each built-in model's name; *device is left untouched when nothing matches.
bool DeviceFromName(const std::string& name, SimDevice* device) {
    for (size_t i = 0; i < kSimDeviceCount; ++i) {
        if (name == ModelOf(SimDevice(i)).name) {
            *device = SimDevice(i);
            return true;
        }
    }
    return false;
}

// model_ is a reference, so the SimModel must outlive the firmware; ModelOf's static does. The
// defaults are loaded here so memory is complete before any report is handled.
SimFirmware::SimFirmware(const SimModel& model) : model_(model) { LoadDefaults(); }

// Every area is sized from the model first, so the fixed-offset writes that follow and later range
// checks use these sizes. A zero count gives an empty area, for example the pad's macros, which
// HandleCommand refuses with 0xFE.
void SimFirmware::LoadDefaults() {
    const size_t k = model_.keyCount;
    AreaRef(SimArea::kInfo).assign(DeviceInfoLayout::kSize, 0);
    AreaRef(SimArea::kSettings).assign(model_.settings.areaSize, 0);
    // Three bytes per key slot: type, param1, param2.
    AreaRef(SimArea::kKeyTable).assign(3 * k, 0);
    AreaRef(SimArea::kLedMap).assign(k, 0);
    AreaRef(SimArea::kCustomLight).assign(size_t(model_.customSlots) * kCustomLightSlotSize, 0);
    AreaRef(SimArea::kLightFrame).assign(3 * size_t(model_.ledCount), 0);
    AreaRef(SimArea::kMacros).assign(size_t(model_.macroUnits) * protocol::kAreaUnitBytes, 0);
    AreaRef(SimArea::kRecoil).assign(size_t(model_.recoilUnits) * protocol::kAreaUnitBytes, 0);
    AreaRef(SimArea::kStatus).assign(PowerStatusLayout::kSize, 0);

    using I = DeviceInfoLayout;
    const std::span<uint8_t> info = AreaRef(SimArea::kInfo);
    I::FirmwareVersion::Put(info, 0x0107);
    I::ProductId::Put(info, model_.productId);
    I::Model::Put(info, uint8_t(model_.kind));
    I::KeySlots::Put(info, uint8_t(k));
    I::MacroUnits::Put(info, model_.macroUnits);
    I::ProfileCount::Put(info, model_.profileCount);
    I::LedCount::Put(info, uint8_t(model_.ledCount));
    I::SensorId::Put(info, model_.sensorId);
    I::DpiStepSize::Put(info, model_.dpiStepSize);
    I::HighestStep::Put(info, model_.highestStep);
    I::DpiBase::Put(info, model_.dpiBase);
    I::RecoilUnits::Put(info, model_.recoilUnits);
    I::CustomSlots::Put(info, model_.customSlots);

    auto& keys = AreaRef(SimArea::kKeyTable);
    auto& leds = AreaRef(SimArea::kLedMap);
    // Slot s maps to LED (s x 7) mod K. With K = 10, slot 3 goes to LED 1. The slots get distinct
    // LEDs only when K is not a multiple of 7.
    for (size_t s = 0; s < k; ++s) {
        // Mouse slots cycle through the mouse default table modulo its size. Keyboard slots index
        // their table directly, so it needs at least keyCount entries.
        const protocol::KeyCode code = model_.device == SimDevice::kMouse
                                           ? protocol::kMouseDefaultKeyCodes[s % protocol::kMouseDefaultKeyCodes.size()]
                                           : protocol::kKeyboardDefaultKeyCodes[s];
        keys[3 * s] = code.type;
        keys[3 * s + 1] = code.param1;
        keys[3 * s + 2] = code.param2;
        // The key matrix is wired to the LED chain in its own order.
        leds[s] = uint8_t((s * 7) % k);
    }

    const std::span<uint8_t> settings = AreaRef(SimArea::kSettings);
    switch (model_.device) {
        case SimDevice::kMouse: {
            using S = MouseSettingsLayout;
            using Stage = protocol::DpiStageRecord;
            // Default DPI steps of the five stages, with one colour each; identical steps are
            // written for X and Y.
            static constexpr uint16_t kStageSteps[S::kStageCount] = {4, 8, 15, 31, 63};
            static constexpr Stage::Color::Type kStageColors[S::kStageCount] = {
                {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}};
            for (size_t p = 0; p < kMouseProfiles; ++p) {
                // Each profile owns a separate kBlockStride slice starting at BlockOffset(p).
                const auto block = settings.subspan(S::BlockOffset(p), S::kBlockStride);
                PutDefaultHead(block, uint8_t(p));
                S::PollingRate::Put(block, 3);
                S::DpiStage::Put(block, 1);
                for (size_t i = 0; i < S::kStageCount; ++i) {
                    const auto stage = S::Stages::At(block, i);
                    Stage::Active::Put(stage, 1);
                    Stage::DpiX::Put(stage, kStageSteps[i]);
                    Stage::DpiY::Put(stage, kStageSteps[i]);
                    Stage::Color::Put(stage, kStageColors[i]);
                }
                S::Always1::Put(block, 1);
                S::ScreenWidth::Put(block, 1920);
                S::ScreenHeight::Put(block, 1080);
            }
            break;
        }
        case SimDevice::kKeyboard: {
            using S = KeyboardSettingsLayout;
            // Records overlap by two bytes; the lower profile's record wins.
            for (size_t p = kKeyboardProfiles; p-- > 0;) {
                // The settings area size from BuildModels makes the last profile's slice end
                // exactly at the area's end.
                const auto record = settings.subspan(S::RecordOffset(p), S::kRecordLength);
                PutDefaultHead(record, uint8_t(p));
                // Code 0 is the list's hidden custom-effect entry: start on the wave.
                S::LightMode::Put(record, kKeyboardStartMode);
                S::PollingRate::Put(record, 3);
                S::Key6Flag::Put(record, 1);
            }
            break;
        }
        // The pad and the headset share one settings layout and one default head.
        case SimDevice::kPad:
        case SimDevice::kHeadset: {
            using S = LightingSettingsLayout;
            // Each profile's record where the program writes it.
            for (size_t p = 0; p < kLightingProfiles; ++p)
                PutDefaultHead(settings.subspan(S::WriteOffset(p), S::kWriteLength), uint8_t(p));
            break;
        }
    }

    const std::span<uint8_t> status = AreaRef(SimArea::kStatus);
    // Defaults to 80 percent on battery. The wireless flag is not set here; each status read sets
    // it.
    PowerStatusLayout::Battery::Put(status, 80);
    PowerStatusLayout::Charge::Put(status, uint8_t(ChargeState::kOnBattery));
}

// The reply starts as a copy of the request, cut to the report size, so the header and data are
// echoed. The header is decoded from that copy, so a short request yields zeroes rather than reads
// past its end. commandCounts_ counts every code before validation, refused requests included.
void SimFirmware::HandleCommand(const uint8_t* request, size_t length,
                                uint8_t (&reply)[link::kCommandReportSize], bool viaReceiver) {
    std::memset(reply, 0, sizeof reply);
    const size_t n = std::min(length, link::kCommandReportSize);
    std::memcpy(reply, request, n);
    reply[L::kReportId] = link::kCommandReportId;

    std::lock_guard lock(mutex_);
    const link::CommandHeader h = link::DecodeCommandHeader(reply);
    ++commandCounts_[h.code];
    const CommandRule* rule = FindRule(h.code);
    uint8_t status = 0;
    // The length test comes first, and || short-circuits, so the ID and checksum are read from
    // request only when it holds a whole report. Any failure here answers 0xFF with the echoed
    // data.
    if (length < link::kCommandReportSize || request[L::kReportId] != link::kCommandReportId ||
        link::StoredChecksum(request) != link::CommandChecksum(request) || !rule ||
        h.length > link::kCommandDataSize) {
        status = link::kStatusErrorFF;  // not a request the firmware understands
    } else if (rule->access != Access::kNone) {
        std::vector<uint8_t>& area = AreaRef(rule->area);
        // Computed in size_t so offset plus length cannot wrap. For a 100-byte area, offset 90
        // with length 16 gives 106 > 100, so the reply is 0xFE.
        if (size_t(h.offset) + h.length > area.size() || area.empty()) {
            status = link::kStatusErrorFE;  // outside the addressed area
        } else if (rule->access == Access::kRead) {
            // The flag is stored in the area itself, so ReadArea and Area afterwards show the link
            // of the last status read.
            if (rule->area == SimArea::kStatus)
                PowerStatusLayout::Wireless::Put(area, viaReceiver ? 1 : 0);
            // Clearing first makes bytes past h.length read zero instead of echoing the request's
            // data.
            std::memset(reply + L::kData, 0, link::kCommandDataSize);
            std::memcpy(reply + L::kData, area.data() + h.offset, h.length);
        } else {
            std::memcpy(area.data() + h.offset, request + L::kData, h.length);
            // A frame counts only when a write reaches the area's end, so a frame sent in chunks
            // counts once, on its last chunk. With 20 LEDs the area is 60 bytes, and a chunk at
            // offset 48 with length 12 latches the frame.
            if (rule->area == SimArea::kLightFrame && h.offset + h.length >= area.size()) {
                lastFrame_ = area;
                ++frameCount_;
            }
        }
    } else {
        // CMD_LINK_QUERY answers 0xFF in the first data byte on either link. CMD_END_CONFIG leaves
        // hostLighting_ set.
        switch (h.code) {
            case link::CMD_BEGIN_CONFIG: inConfig_ = true; break;
            case link::CMD_END_CONFIG: inConfig_ = false; break;
            case link::CMD_HOST_LIGHTING: hostLighting_ = true; break;
            case link::CMD_LINK_QUERY: reply[L::kData] = 0xFF; break;
            default: break;
        }
    }
    reply[L::kStatus] = status;
    // Sealing after the status is stored lets the checksum cover it.
    link::SealCommandReport(reply);
}

// Rejects a non-headset model, a null or short report, a wrong report ID, an unknown group or an
// out-of-range register, without touching any state. Only the first kSize bytes are read.
bool SimFirmware::HandleOutputReport(const uint8_t* report, size_t length) {
    using H = HeadsetLightReportLayout;
    if (model_.device != SimDevice::kHeadset || !report || length < H::kSize) return false;
    const std::span<const uint8_t> in(report, H::kSize);
    if (H::ReportId::Get(in) != H::kReportId) return false;
    const uint8_t group = H::Group::Get(in);
    const uint8_t reg = H::Register::Get(in);
    if ((group != H::kDriverA && group != H::kDriverB) || reg < H::kFirstRegister ||
        reg > H::kLastRegister)
        return false;
    std::lock_guard lock(mutex_);
    const size_t driver = group == H::kDriverA ? 0 : 1;
    const H::Data::Type data = H::Data::Get(in);
    std::copy(data.begin(), data.end(), lightRegisters_[driver][reg - H::kFirstRegister]);
    // The last register of the second driver latches the frame.
    if (driver == 1 && reg == H::kLastRegister) {
        auto& frame = AreaRef(SimArea::kLightFrame);
        constexpr size_t kUpperHalf = H::kUpperLedsRegister - H::kFirstRegister;
        for (size_t led = 0; led < model_.ledCount; ++led) {
            const size_t half = led < H::kLedsPerRegister ? 0 : kUpperHalf;
            const size_t i = led % H::kLedsPerRegister;
            for (size_t c = 0; c < 3; ++c) frame[3 * led + c] = lightRegisters_[0][half + c][i];
        }
        lastFrame_ = frame;
        ++frameCount_;
    }
    return true;
}

// Only the low four bits are kept: 0x13 becomes profile 3 with notification 0x1003. The profile
// goes into the settings head at the area's start, without a check against profileCount.
uint16_t SimFirmware::SwitchProfile(uint8_t profile) {
    profile &= 0x0F;
    std::lock_guard lock(mutex_);
    protocol::SettingsHead::Profile::Put(AreaRef(SimArea::kSettings), profile);
    return uint16_t(0x1000 | profile);
}

// With profile 1 and stage 2 the code is 0x1121. Models whose stageOffset is 0 (the pad and the
// headset) store nothing but still return the code.
uint16_t SimFirmware::SwitchDpiStage(uint8_t stage) {
    stage &= 0x0F;
    std::lock_guard lock(mutex_);
    auto& settings = AreaRef(SimArea::kSettings);
    const uint8_t profile = uint8_t(protocol::SettingsHead::Profile::Get(settings) & 0x0F);
    const size_t at = size_t(model_.settings.readStride) * profile + model_.settings.stageOffset;
    if (model_.settings.stageOffset != 0 && at < settings.size()) settings[at] = stage;
    return uint16_t(0x1100 | (stage << 4) | profile);
}

// The stored percentage is clamped to 100; the low-battery flag compares the unclamped value.
void SimFirmware::SetBattery(uint8_t percent, ChargeState state) {
    std::lock_guard lock(mutex_);
    const std::span<uint8_t> status = AreaRef(SimArea::kStatus);
    PowerStatusLayout::Battery::Put(status, std::min<uint8_t>(percent, 100));
    PowerStatusLayout::Charge::Put(status, uint8_t(state));
    PowerStatusLayout::LowBattery::Put(status, percent <= kLowBatteryPercent ? 1 : 0);
}

void SimFirmware::SetPhoneType(uint8_t type) {
    std::lock_guard lock(mutex_);
    PowerStatusLayout::Phone::Put(AreaRef(SimArea::kStatus), type);
}

uint8_t SimFirmware::CurrentProfile() const {
    std::lock_guard lock(mutex_);
    return protocol::SettingsHead::Profile::Get(areas_[size_t(SimArea::kSettings)]);
}

// length > size - offset avoids the overflow that offset + length could cause. offset == size with
// length 0 succeeds without copying.
bool SimFirmware::ReadArea(SimArea area, size_t offset, uint8_t* out, size_t length) const {
    std::lock_guard lock(mutex_);
    const auto& a = areas_[size_t(area)];
    if (offset > a.size() || length > a.size() - offset) return false;
    if (length) std::memcpy(out, a.data() + offset, length);
    return true;
}

bool SimFirmware::WriteArea(SimArea area, size_t offset, const uint8_t* data, size_t length) {
    std::lock_guard lock(mutex_);
    auto& a = AreaRef(area);
    if (offset > a.size() || length > a.size() - offset) return false;
    if (length) std::memcpy(a.data() + offset, data, length);
    return true;
}

// Returns a copy taken under the lock, so later writes do not change it.
std::vector<uint8_t> SimFirmware::Area(SimArea area) const {
    std::lock_guard lock(mutex_);
    return areas_[size_t(area)];
}

size_t SimFirmware::AreaSize(SimArea area) const {
    std::lock_guard lock(mutex_);
    return areas_[size_t(area)].size();
}

uint64_t SimFirmware::LightFrameCount() const {
    std::lock_guard lock(mutex_);
    return frameCount_;
}

std::vector<uint8_t> SimFirmware::LastLightFrame() const {
    std::lock_guard lock(mutex_);
    return lastFrame_;
}

bool SimFirmware::HostLighting() const {
    std::lock_guard lock(mutex_);
    return hostLighting_;
}

bool SimFirmware::InConfig() const {
    std::lock_guard lock(mutex_);
    return inConfig_;
}

// code indexes a 256-entry array, so every uint8_t value is in range.
uint32_t SimFirmware::CommandCount(uint8_t code) const {
    std::lock_guard lock(mutex_);
    return commandCounts_[code];
}

}  // namespace nx::sim
