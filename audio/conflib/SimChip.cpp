/*
 * Simulates the chip behind a ChipBackend. Faults come from a text parsed once in the constructor,
 * and property values live in one in-memory map per flow. CreateDeviceList must be called before
 * Devices lists anything. Read and Write find a record's flow by matching its handle against that
 * list, so both fail with kAudioConfNoDevice until the list exists. Each successful Write appends
 * a log line and a steady-clock time at the same index.
 */
#include "audio/conflib/SimChip.h"

#include <chrono>

#include <sstream>

#include "audio/conflib/Properties.h"

namespace nx::audioconf {
namespace {

// Empty items are dropped, so "init;;no-devices;" yields two items. "MuteControl+GetAAMaxVol"
// split on '+' yields two names.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep)) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

}  // namespace

// Returns 0 or 1 for a record whose handle appears in that flow's current device list, and -1
// otherwise. A record with handle 0 never matches, even if a listed device had that handle.
int32_t FlowOfRecord(const ChipBackend& chip, const AudioConfDeviceRecord& device) {
    for (int32_t flow = 0; flow < 2; ++flow) {
        for (const auto& d : chip.Devices(flow)) {
            if (d.handle == device.handle && device.handle != 0) return flow;
        }
    }
    return -1;
}

SimChip::SimChip(const std::string& faults) {
    std::set<std::string> unset;
    for (const auto& f : Split(faults, ';')) {
        // A fault without '=' uses the whole item as its key and has no names. Unknown keys fall
        // through every branch and are ignored.
        const auto eq = f.find('=');
        const std::string key = f.substr(0, eq);
        const auto names = eq == std::string::npos ? std::vector<std::string>{} : Split(f.substr(eq + 1), '+');
        if (key == "init") failInit_ = true;
        else if (key == "short-feature") shortFeature_ = true;
        else if (key == "no-devices") noDevices_ = true;
        else if (key == "no-voice-effect") noVoiceEffect_ = true;
        else if (key == "no-processing") noProcessing_ = true;
        else if (key == "fail-read") failRead_.insert(names.begin(), names.end());
        else if (key == "fail-write") failWrite_.insert(names.begin(), names.end());
        else if (key == "unset") unset.insert(names.begin(), names.end());
    }
    // What the chip holds after power-up.
    const std::pair<int32_t, std::map<std::string, double>> start[] = {
        {kAudioConfPlayback,
         {{"VirtualSurroundEffectControl", 0}, {"XearSurrHP_Enable", 0}, {"XearSurrHP_Room", 0},
          {"XearSurrHP_Mode", 0}, {"Enable_EQ_GFX", 0}, {"EQ_Slider1", 0}, {"EQ_Slider2", 0},
          {"EQ_Slider3", 0}, {"EQ_Slider4", 0}, {"EQ_Slider5", 0}, {"EQ_Slider6", 0}, {"EQ_Slider7", 0},
          {"EQ_Slider8", 0}, {"EQ_Slider9", 0}, {"EQ_Slider10", 0}, {"Enable_RFX_GFX", 0},
          {"RFX_ENVIRONMENT", 0}, {"RFX_ROOMSIZE", 0}}},
        {kAudioConfRecording,
         {{"Enable_ENC_LFX", 0}, {"MuteControl", 0}, {"VolumeControl", -6}, {"VolumeScalarControl", 0.5},
          {"AAMuteControl", 1}, {"AAVolumeControl", -20}, {"AAVolumeScalarControl", 0.25},
          {"GetAAMaxVol", 0}, {"Enable_MAGICVOICE", 0}, {"MagicVoice_Selection", 0},
          {"Enable_MICECHO", 0}}},
    };
    // Names listed in unset get no starting value, so Read returns kAudioConfNotSet for them until
    // a Write stores one. Names in unset that are not in the table have no effect.
    for (const auto& [flow, values] : start) {
        for (const auto& [name, v] : values) {
            if (!unset.count(name)) values_[flow][name] = v;
        }
    }
}

// Only the result changes; Devices, Read and Write work the same whether or not Init failed.
int32_t SimChip::Init() { return failInit_ ? kAudioConfFailed : 0; }

// Until this runs, Devices returns nothing, so every Read and Write reports no device.
int32_t SimChip::CreateDeviceList() {
    listed_ = true;
    return 0;
}

std::vector<AudioConfDeviceRecord> SimChip::Devices(int32_t flow) const {
    if (!listed_ || noDevices_) return {};
    if (flow == kAudioConfPlayback) return {{kPlaybackHandle, kAudioConfTypePlayback, 0, 1}};
    if (flow == kAudioConfRecording) return {{kRecordingHandle, kAudioConfTypeRecording, 0, 1}};
    return {};
}

// Checks run in this order: device, then property name for that flow, then read fault. A name in
// fail-read that is not a property of the flow therefore reports kAudioConfUnknownProperty.
int32_t SimChip::Read(const AudioConfDeviceRecord& device, const std::string& name, const PropertyExtra&,
                      std::string& text) {
    const int32_t flow = FlowOfRecord(*this, device);
    if (flow < 0) return kAudioConfNoDevice;
    const PropertyInfo* info = FindProperty(name, flow);
    if (!info) return kAudioConfUnknownProperty;
    if (failRead_.count(name)) return kAudioConfFailed;
    // The feature list is built from the fault flags on each read and is never taken from values_.
    if (name == kFeatureProperty) {
        if (shortFeature_) {
            text = "0,0,0";
        } else if (flow == kAudioConfRecording) {
            text = noVoiceEffect_ ? "1,0,0,0,16,0,3" : "131073,0,0,0,16,0,3";
        } else {
            text = noProcessing_ ? "0,0,0,0,32,0,5" : "1,0,0,0,32,0,5";
        }
        return 0;
    }
    // Here flow is 0 or 1, so the index stays within values_.
    const auto it = values_[flow].find(name);
    if (it == values_[flow].end()) return kAudioConfNotSet;
    text = FormatValue(info->kind, it->second);
    return 0;
}

int32_t SimChip::Write(const AudioConfDeviceRecord& device, const std::string& name, const PropertyExtra&,
                       double value) {
    const int32_t flow = FlowOfRecord(*this, device);
    if (flow < 0) return kAudioConfNoDevice;
    const PropertyInfo* info = FindProperty(name, flow);
    if (!info) return kAudioConfUnknownProperty;
    // Read-only properties and fail-write names both give kAudioConfFailed and leave the stored
    // value and the log unchanged.
    if (info->kind == ValueKind::kReadOnly || failWrite_.count(name)) return kAudioConfFailed;
    // The value is stored as given. Only the logged text goes through FormatValue.
    values_[flow][name] = value;
    log_.push_back(std::string(flow == kAudioConfPlayback ? "P " : "R ") + name + "=" +
                   FormatValue(info->kind, value));
    // Pushed right after the log line, so WriteLog()[i] and WriteTimes()[i] describe the same
    // write.
    logTimes_.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    return 0;
}

}  // namespace nx::audioconf
