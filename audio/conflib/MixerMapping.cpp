#include "audio/conflib/MixerMapping.h"

#include <algorithm>
#include <cmath>

namespace nx::audioconf {
namespace {

const CardControl* Find(const std::vector<CardControl>& controls, const std::string& name, bool boolean) {
    for (const auto& c : controls) {
        if (c.name == name && c.boolean == boolean && c.index == 0) return &c;
    }
    return nullptr;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The first prefix (in order) for which "<prefix> <direction> Switch" or
// "... Volume" exists; with anyPrefix, then any control of that direction.
std::string PickPrefix(const std::vector<CardControl>& controls, const std::vector<std::string>& prefixes,
                       const std::string& direction, bool anyPrefix) {
    for (const auto& p : prefixes) {
        const std::string base = p.empty() ? direction : p + " " + direction;
        if (Find(controls, base + " Switch", true) || Find(controls, base + " Volume", false)) return base;
    }
    if (anyPrefix) {
        for (const auto& c : controls) {
            for (const char* tail : {" Switch", " Volume"}) {
                const std::string t = " " + direction + tail;
                if (EndsWith(c.name, t)) return c.name.substr(0, c.name.size() - std::string(tail).size());
            }
        }
    }
    return {};
}

void MapPair(const std::vector<CardControl>& controls, const std::string& base, const std::string& prefix,
             bool withMaxDb, std::map<std::string, MappedControl>& out) {
    if (base.empty()) return;
    using U = MappedControl::Use;
    if (const auto* sw = Find(controls, base + " Switch", true)) {
        out[prefix + "MuteControl"] = {*sw, U::kInvertedSwitch};
    }
    if (const auto* vol = Find(controls, base + " Volume", false); vol && vol->max > vol->min) {
        out[prefix + "VolumeScalarControl"] = {*vol, U::kScalar};
        out[prefix + "VolumeControl"] = {*vol, U::kDecibel};
        if (withMaxDb) out["GetAAMaxVol"] = {*vol, U::kMaxDecibel};
    }
}

}  // namespace

std::map<std::string, MappedControl> MapHeadsetControls(const std::vector<CardControl>& controls) {
    std::map<std::string, MappedControl> out;
    // The microphone: its capture unit. Cards that have one input only may
    // call it just "Capture".
    const std::string mic =
        PickPrefix(controls, {"Mic", "Headset", "Microphone", "Headset Mic", ""}, "Capture", true);
    MapPair(controls, mic, "", false, out);
    // The monitor: the microphone's path into the headphones. Never a
    // speaker or PCM control, which would turn the listener's volume instead.
    const std::string monitor =
        PickPrefix(controls, {"Mic", "Microphone", "Headset Mic", "Sidetone", "Headset Sidetone"}, "Playback", false);
    MapPair(controls, monitor, "AA", true, out);
    return out;
}

double ScalarOf(const CardControl& c, long raw) {
    if (c.max <= c.min) return 0.0;
    return std::clamp(static_cast<double>(raw - c.min) / static_cast<double>(c.max - c.min), 0.0, 1.0);
}

long RawOfScalar(const CardControl& c, double scalar) {
    if (!std::isfinite(scalar)) scalar = 0.0;
    scalar = std::clamp(scalar, 0.0, 1.0);
    return c.min + std::lround(scalar * static_cast<double>(c.max - c.min));
}

}  // namespace nx::audioconf
