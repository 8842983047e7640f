/*
 * Answers the library's calls from the headset's USB sound card. CreateDeviceList finds the card,
 * opens its ALSA control interface and maps its mixer controls to property names. Read and Write
 * then send each mapped recording property to the card's control and every other property to the
 * state store. Until CreateDeviceList finds a card, Devices is empty, so Read and Write answer
 * kAudioConfNoDevice. Close clears the handle, the mapping and the card number together, so a
 * failed search leaves no stale controls behind.
 */
#include "audio/conflib/AlsaChip.h"

#include <alsa/asoundlib.h>
#include <libudev.h>
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/conflib/Properties.h"

namespace nx::audioconf {
namespace {

// Compared case-insensitively with the idVendor and idProduct attributes that udev gives for the
// card's USB parent device.
constexpr const char* kHeadsetVendor = "0c76";
constexpr const char* kHeadsetProduct = "1630";
// Device handles are this plus twice the card number, plus one for the recording device (see
// Devices).
constexpr int32_t kHandleBase = 0x4100;

// A card number from "cardN"; -1 for anything else.
int CardNumberOf(const char* sysname) {
    // Needs at least one character after "card": "card" alone, "controlC0" or null all give -1.
    if (!sysname || std::strncmp(sysname, "card", 4) != 0 || !sysname[4]) return -1;
    int n = 0;
    for (const char* p = sysname + 4; *p; ++p) {
        // A digit that arrives when n is already over 1000 gives -1, which keeps n from growing
        // toward overflow; "card12" gives 12, "card1x" gives -1.
        if (*p < '0' || *p > '9' || n > 1000) return -1;
        n = n * 10 + (*p - '0');
    }
    return n;
}

// Lists each mixer control of the card that is a switch or an integer volume.
std::vector<CardControl> ListControls(snd_ctl_t* ctl, std::vector<unsigned>& numids) {
    std::vector<CardControl> out;
    snd_ctl_elem_list_t* list = nullptr;
    snd_ctl_elem_list_alloca(&list);
    // ALSA fills the list in two passes: this one only learns the count, space is then allocated,
    // and the second call fills in the entries.
    if (snd_ctl_elem_list(ctl, list) < 0) return out;
    const unsigned count = snd_ctl_elem_list_get_count(list);
    if (snd_ctl_elem_list_alloc_space(list, count) < 0) return out;
    if (snd_ctl_elem_list(ctl, list) >= 0) {
        snd_ctl_elem_info_t* info = nullptr;
        snd_ctl_elem_info_alloca(&info);
        for (unsigned i = 0; i < snd_ctl_elem_list_get_used(list); ++i) {
            if (snd_ctl_elem_list_get_interface(list, i) != SND_CTL_ELEM_IFACE_MIXER) continue;
            snd_ctl_elem_info_set_numid(info, snd_ctl_elem_list_get_numid(list, i));
            if (snd_ctl_elem_info(ctl, info) < 0) continue;
            const auto type = snd_ctl_elem_info_get_type(info);
            // Enumerated, byte and other element types are skipped, so no mapping can reach them.
            if (type != SND_CTL_ELEM_TYPE_BOOLEAN && type != SND_CTL_ELEM_TYPE_INTEGER) continue;
            CardControl c;
            c.name = snd_ctl_elem_info_get_name(info);
            c.index = static_cast<int>(snd_ctl_elem_info_get_index(info));
            c.boolean = type == SND_CTL_ELEM_TYPE_BOOLEAN;
            // A switch gets the range 0..1 so ScalarOf and RawOfScalar can treat it like a volume.
            c.min = c.boolean ? 0 : snd_ctl_elem_info_get_min(info);
            c.max = c.boolean ? 1 : snd_ctl_elem_info_get_max(info);
            c.channels = static_cast<int>(snd_ctl_elem_info_get_count(info));
            c.numid = snd_ctl_elem_info_get_numid(info);
            out.push_back(c);
            numids.push_back(c.numid);
        }
    }
    // The space from alloc_space is freed here; the list itself was allocated on the stack by the
    // alloca macro.
    snd_ctl_elem_list_free_space(list);
    return out;
}

}  // namespace

AlsaChip::AlsaChip(StateStore store) : store_(std::move(store)) {}

AlsaChip::~AlsaChip() { Close(); }

// Also run before each new device search, so the previous card's control handle and mapping never
// outlive it.
void AlsaChip::Close() {
    if (ctl_) snd_ctl_close(ctl_);
    ctl_ = nullptr;
    mapping_.clear();
    card_ = -1;
}

int AlsaChip::FindHeadsetCard() {
    // When the variable is set, udev is not consulted at all; a value that is not plain digits, or
    // is 1000 or more, gives -1 rather than a fallback search.
    if (const char* forced = std::getenv("NXRB31_AUDIOCONF_CARD"); forced && *forced) {
        char* end = nullptr;
        const long n = std::strtol(forced, &end, 10);
        return (*end == 0 && n >= 0 && n < 1000) ? static_cast<int>(n) : -1;
    }
    udev* u = udev_new();
    if (!u) return -1;
    int card = -1;
    udev_enumerate* e = udev_enumerate_new(u);
    if (e && udev_enumerate_add_match_subsystem(e, "sound") >= 0 && udev_enumerate_scan_devices(e) >= 0) {
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
            // The first matching card wins; later sound devices are not even opened.
            if (card >= 0) break;
            udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
            if (!d) continue;
            // Only "cardN" devices count; PCM and control nodes of the same card give -1 and are
            // skipped before the parent lookup.
            const int n = CardNumberOf(udev_device_get_sysname(d));
            // The parent belongs to d and is freed with it.
            udev_device* usb = n >= 0 ? udev_device_get_parent_with_subsystem_devtype(d, "usb", "usb_device") : nullptr;
            if (usb) {
                const char* vid = udev_device_get_sysattr_value(usb, "idVendor");
                const char* pid = udev_device_get_sysattr_value(usb, "idProduct");
                if (vid && pid && strcasecmp(vid, kHeadsetVendor) == 0 && strcasecmp(pid, kHeadsetProduct) == 0) {
                    card = n;
                }
            }
            udev_device_unref(d);
        }
    }
    if (e) udev_enumerate_unref(e);
    udev_unref(u);
    return card;
}

int32_t AlsaChip::Init() {
    // Always reports success; the card is looked for only by CreateDeviceList.
    store_.Load();
    return 0;
}

int32_t AlsaChip::CreateDeviceList() {
    Close();
    const int card = FindHeadsetCard();
    // Success with no card still returns 0: Devices then returns nothing for either flow.
    if (card < 0) return 0;  // no headset: an empty list
    const std::string name = "hw:" + std::to_string(card);
    if (snd_ctl_open(&ctl_, name.c_str(), 0) < 0) {
        ctl_ = nullptr;
        return 0;
    }
    // card_ is set only once the control interface has opened, so Devices never lists a card that
    // cannot be reached.
    card_ = card;
    std::vector<unsigned> numids;
    mapping_ = MapHeadsetControls(ListControls(ctl_, numids));
    return 0;
}

std::vector<AudioConfDeviceRecord> AlsaChip::Devices(int32_t flow) const {
    if (card_ < 0) return {};
    // With card 3, the playback device gets handle base + 6 and the recording device base + 7;
    // both are marked choosable.
    if (flow == kAudioConfPlayback) return {{kHandleBase + card_ * 2, kAudioConfTypePlayback, 0, 1}};
    if (flow == kAudioConfRecording) return {{kHandleBase + card_ * 2 + 1, kAudioConfTypeRecording, 0, 1}};
    return {};
}

int32_t AlsaChip::ReadControl(const MappedControl& m, const PropertyExtra& extra, double& value) {
    snd_ctl_elem_value_t* v = nullptr;
    snd_ctl_elem_value_alloca(&v);
    snd_ctl_elem_value_set_numid(v, m.control.numid);
    if (snd_ctl_elem_read(ctl_, v) < 0) return kAudioConfFailed;
    // A channel selector that is absent (-1) or outside the control's channel count reads channel
    // 0.
    const int ch = (extra.Channel() > 0 && extra.Channel() < m.control.channels) ? extra.Channel() : 0;
    using U = MappedControl::Use;
    switch (m.use) {
        case U::kInvertedSwitch:
            // The property means muted, so a switch that is on reads as 0.
            value = snd_ctl_elem_value_get_boolean(v, ch) ? 0 : 1;
            return 0;
        case U::kScalar:
            value = ScalarOf(m.control, snd_ctl_elem_value_get_integer(v, ch));
            return 0;
        case U::kDecibel: {
            long centiDb = 0;
            snd_ctl_elem_id_t* id = nullptr;
            snd_ctl_elem_id_alloca(&id);
            snd_ctl_elem_value_get_id(v, id);
            if (snd_ctl_convert_to_dB(ctl_, id, snd_ctl_elem_value_get_integer(v, ch), &centiDb) < 0) {
                return kAudioConfFailed;
            }
            // ALSA gives hundredths of a decibel: -1250 becomes -12.5.
            value = static_cast<double>(centiDb) / 100.0;
            return 0;
        }
        case U::kMaxDecibel: {
            long lo = 0, hi = 0;
            snd_ctl_elem_id_t* id = nullptr;
            snd_ctl_elem_id_alloca(&id);
            snd_ctl_elem_value_get_id(v, id);
            if (snd_ctl_get_dB_range(ctl_, id, &lo, &hi) < 0) return kAudioConfFailed;
            // Only the upper end of the range is reported; the low end is read and dropped.
            value = static_cast<double>(hi) / 100.0;
            return 0;
        }
    }
    return kAudioConfFailed;
}

int32_t AlsaChip::WriteControl(const MappedControl& m, const PropertyExtra& extra, double value) {
    snd_ctl_elem_value_t* v = nullptr;
    snd_ctl_elem_value_alloca(&v);
    snd_ctl_elem_value_set_numid(v, m.control.numid);
    // The whole element is read first so that channels not selected are written back unchanged.
    if (snd_ctl_elem_read(ctl_, v) < 0) return kAudioConfFailed;  // keeps the other channels
    long raw = 0;
    using U = MappedControl::Use;
    switch (m.use) {
        case U::kInvertedSwitch:
            raw = value != 0 ? 0 : 1;
            break;
        case U::kScalar:
            raw = RawOfScalar(m.control, value);
            break;
        case U::kDecibel: {
            snd_ctl_elem_id_t* id = nullptr;
            snd_ctl_elem_id_alloca(&id);
            snd_ctl_elem_value_get_id(v, id);
            if (!std::isfinite(value) ||
                snd_ctl_convert_from_dB(ctl_, id, std::lround(value * 100.0), &raw, 0) < 0) {
                return kAudioConfFailed;
            }
            break;
        }
        case U::kMaxDecibel:
            // The maximum is read only; Write also rejects it earlier through the property table.
            return kAudioConfFailed;
    }
    const int32_t sel = extra.Channel();
    for (int ch = 0; ch < m.control.channels; ++ch) {
        // A valid selector writes only that channel; -1 or an out-of-range selector writes every
        // channel.
        if (sel >= 0 && sel < m.control.channels && ch != sel) continue;
        if (m.control.boolean) snd_ctl_elem_value_set_boolean(v, ch, raw);
        else snd_ctl_elem_value_set_integer(v, ch, raw);
    }
    return snd_ctl_elem_write(ctl_, v) < 0 ? kAudioConfFailed : 0;
}

int32_t AlsaChip::Read(const AudioConfDeviceRecord& device, const std::string& name, const PropertyExtra& extra,
                       std::string& text) {
    // A handle not among the current Devices gives -1 here, which covers a stale record after the
    // card is gone.
    const int32_t flow = FlowOfRecord(*this, device);
    if (flow < 0) return kAudioConfNoDevice;
    const PropertyInfo* info = FindProperty(name, flow);
    if (!info) return kAudioConfUnknownProperty;
    if (name == kFeatureProperty) {
        // Seven words, none set: no voice effect (0x20000 of the recording
        // device's first word) and no processing of the sound (0x1 of the
        // playback device's): the program marks those controls as kept only.
        text = "0,0,0,0,0,0,0";
        return 0;
    }
    if (flow == kAudioConfRecording) {
        // Only recording properties with a mapped control reach the card, and only while the
        // control handle is open.
        if (const auto it = mapping_.find(name); it != mapping_.end() && ctl_) {
            double value = 0;
            const int32_t status = ReadControl(it->second, extra, value);
            if (status != 0) return status;
            // Switches read as 0 or 1; levels and decibels as real text.
            const bool whole = it->second.use == MappedControl::Use::kInvertedSwitch;
            text = FormatValue(whole ? ValueKind::kInteger : ValueKind::kScalar, value);
            return 0;
        }
        // The monitor's range exists only with a monitor control.
        if (name == kMonitorRangeProperty) return kAudioConfFailed;
    }
    // Every other property comes from the state store; one never written answers kAudioConfNotSet
    // rather than a default.
    const auto stored = store_.Get(flow, name);
    if (!stored) return kAudioConfNotSet;
    text = FormatValue(info->kind, *stored);
    return 0;
}

int32_t AlsaChip::Write(const AudioConfDeviceRecord& device, const std::string& name, const PropertyExtra& extra,
                        double value) {
    const int32_t flow = FlowOfRecord(*this, device);
    if (flow < 0) return kAudioConfNoDevice;
    const PropertyInfo* info = FindProperty(name, flow);
    if (!info) return kAudioConfUnknownProperty;
    // Read-only properties are rejected before the card or the store is touched.
    if (info->kind == ValueKind::kReadOnly) return kAudioConfFailed;
    if (flow == kAudioConfRecording) {
        if (const auto it = mapping_.find(name); it != mapping_.end() && ctl_) {
            return WriteControl(it->second, extra, value);
        }
    }
    // Unmapped properties, and mapped ones while the card is closed, go to the state store.
    return store_.Set(flow, name, value) ? 0 : kAudioConfFailed;
}

}  // namespace nx::audioconf
