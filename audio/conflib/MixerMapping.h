// Which controls of a USB audio card carry the headset's microphone and
// monitor properties. The USB audio driver names a card's controls after its
// feature units ("Mic Capture Switch", "Mic Playback Volume", "Sidetone
// Playback Switch", ...); the mapping picks them by name, the way
// `amixer -c N contents` lists them. A property without a control here is
// kept in the library's state file instead.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nx::audioconf {

struct CardControl {
    std::string name;
    int index = 0;        // the control's index among controls of that name
    bool boolean = false; // a switch; otherwise an integer volume
    long min = 0, max = 0;
    int channels = 1;
    unsigned numid = 0;   // the card's number for the control (0 in tables)
};

struct MappedControl {
    CardControl control;
    enum class Use {
        kInvertedSwitch,  // property 1 = muted = switch off
        kScalar,          // property 0..1 over the control's range
        kDecibel,         // property in dB through the control's dB scale
        kMaxDecibel,      // read only: the control's top in dB
    } use = Use::kScalar;
};

// Property name -> control, for the properties that reach the card.
std::map<std::string, MappedControl> MapHeadsetControls(const std::vector<CardControl>& controls);

// Control value <-> property value for the switch and scalar uses.
double ScalarOf(const CardControl& c, long raw);
long RawOfScalar(const CardControl& c, double scalar);

}  // namespace nx::audioconf
