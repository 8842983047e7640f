// The exported calls. The back end is chosen by ConfLibInit: the simulated
// chip when NXRB31_AUDIOCONF is "sim" (faults from NXRB31_AUDIOCONF_FAULTS,
// see SimChip.h), the headset's ALSA card otherwise.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "audio/conflib/AlsaChip.h"
#include "audio/conflib/AudioConfApi.h"
#include "audio/conflib/Properties.h"
#include "audio/conflib/SimChip.h"

#define NX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace nx::audioconf;

std::mutex g_mutex;
std::unique_ptr<ChipBackend> g_chip;

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

NX_EXPORT int32_t ConfLibInit(void) {
    std::lock_guard lock(g_mutex);
    if (std::strcmp(Env("NXRB31_AUDIOCONF"), "sim") == 0) {
        g_chip = std::make_unique<SimChip>(Env("NXRB31_AUDIOCONF_FAULTS"));
    } else {
        g_chip = std::make_unique<AlsaChip>(StateStore(StateStore::DefaultPath()));
    }
    return g_chip->Init();
}

NX_EXPORT int32_t ConfLibUnInit(void) {
    std::lock_guard lock(g_mutex);
    g_chip.reset();
    return 0;
}

NX_EXPORT int32_t CreateDeviceList(void) {
    std::lock_guard lock(g_mutex);
    return g_chip ? g_chip->CreateDeviceList() : kAudioConfFailed;
}

NX_EXPORT int32_t GetDeviceCount(int32_t flow, int32_t* count) {
    std::lock_guard lock(g_mutex);
    if (!count) return kAudioConfBadArgument;
    *count = 0;
    if (!g_chip) return kAudioConfFailed;
    if (flow != kAudioConfPlayback && flow != kAudioConfRecording) return kAudioConfBadArgument;
    *count = static_cast<int32_t>(g_chip->Devices(flow).size());
    return 0;
}

NX_EXPORT int32_t GetDeviceById(int32_t flow, int32_t index, AudioConfDeviceRecord* record) {
    std::lock_guard lock(g_mutex);
    if (!record) return kAudioConfBadArgument;
    *record = AudioConfDeviceRecord{};
    if (!g_chip) return kAudioConfFailed;
    const auto devices = g_chip->Devices(flow);
    if (index < 0 || static_cast<size_t>(index) >= devices.size()) return kAudioConfNoDevice;
    *record = devices[static_cast<size_t>(index)];
    return 0;
}

NX_EXPORT int32_t PropertyControl(AudioConfDeviceRecord record, const char16_t* name, void** value, void** extra,
                                  int32_t set) {
    std::lock_guard lock(g_mutex);
    if (!g_chip) return kAudioConfFailed;
    if (!value || !*value) return kAudioConfBadArgument;
    const std::string property = NarrowName(name);
    if (property.empty()) return kAudioConfUnknownProperty;
    PropertyExtra ex;
    if (extra && *extra) {
        ex.count = 3;
        std::memcpy(ex.words, *extra, sizeof ex.words);
    }
    const int32_t flow = FlowOfRecord(*g_chip, record);
    const PropertyInfo* info = flow < 0 ? nullptr : FindProperty(property, flow);
    if (set == 1) {
        double v = 0;
        if (info && info->kind == ValueKind::kScalar) {
            float f = 0;
            std::memcpy(&f, *value, sizeof f);
            v = f;
        } else {
            int32_t i = 0;
            std::memcpy(&i, *value, sizeof i);
            v = i;
        }
        return g_chip->Write(record, property, ex, v);
    }
    std::string text;
    const int32_t status = g_chip->Read(record, property, ex, text);
    if (status != 0) return status;
    if (text.size() >= kAudioConfBufferSize) text.resize(kAudioConfBufferSize - 1);
    std::memcpy(*value, text.c_str(), text.size() + 1);
    return 0;
}

// Looked up by the program, never called by it; present so that the lookup
// finds every call.
NX_EXPORT int32_t RegisterCallbackFunction(void*, void*) { return 0; }
NX_EXPORT int32_t ShowAsioPanel(void) { return kAudioConfFailed; }
NX_EXPORT int32_t PlayTestSound(void) { return kAudioConfFailed; }
NX_EXPORT int32_t StopTestSound(void) { return kAudioConfFailed; }
NX_EXPORT int32_t CloseTestSound(void) { return kAudioConfFailed; }

// The simulated chip's log of writes, one "P name=value" / "R name=value" per
// line, into buf (cut to size - 1 and ended with 0). Returns the length of
// the whole log, or -1 when the simulated chip is not in use.
NX_EXPORT int32_t AudioConfSimWriteLog(char* buf, int32_t size) {
    std::lock_guard lock(g_mutex);
    auto* sim = dynamic_cast<SimChip*>(g_chip.get());
    if (!sim) return -1;
    std::string text;
    for (const auto& line : sim->WriteLog()) text += line + "\n";
    if (buf && size > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(buf, text.data(), n);
        buf[n] = 0;
    }
    return static_cast<int32_t>(text.size());
}

// The steady clock's time of each logged write in nanoseconds: those from
// index first on, into out (at most max). Returns the number of writes
// logged, or -1 when the simulated chip is not in use.
NX_EXPORT int32_t AudioConfSimWriteTimes(int32_t first, int64_t* out, int32_t max) {
    std::lock_guard lock(g_mutex);
    auto* sim = dynamic_cast<SimChip*>(g_chip.get());
    if (!sim) return -1;
    const std::vector<int64_t>& times = sim->WriteTimes();
    if (out && max > 0 && first >= 0 && static_cast<size_t>(first) < times.size()) {
        const size_t n = std::min(times.size() - static_cast<size_t>(first), static_cast<size_t>(max));
        std::copy_n(times.begin() + first, n, out);
    }
    return static_cast<int32_t>(times.size());
}
