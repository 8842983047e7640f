// Profile data of the headset: its settings record and the equaliser bands of
// the presets and of the user's named custom equalisers.
#pragma once

#include <string>
#include <vector>

#include "profiles/BasicProfileData.h"

namespace nx {

inline constexpr int kEqBandCount = 10;
inline constexpr int kCustomEqPreset = 13;  // the custom equaliser's preset number

class CVi6533Profiledata : public CBasicProfiledata {
public:
    HeadsetSettings GetHeadsetSettings();
    void SetHeadsetSettings(const HeadsetSettings& settings);

    // Ten band values of a preset of "EQHzValueInfo". Presets 1..12 stand for
    // themselves, 13 (the custom equaliser) reads as an empty list and writes
    // nothing, any other number stands for preset 1. Missing bands read 0 and
    // are put into the section as {"value": 0}.
    std::vector<int> GetEqBands(int preset);
    void SetEqBands(int preset, const std::vector<int>& bands);
    // The same on "CustomEQHzValueInfo"[index], without any mapping.
    std::vector<int> GetCustomEqBands(int index);
    void SetCustomEqBands(int index, const std::vector<int>& bands);

    std::vector<std::string> GetCustomEqNames();
    // Replaces the whole "CustomEQNameInfo" array.
    void SetCustomEqNames(const std::vector<std::string>& names);

    // The preset an equaliser number stands for; 13 for the custom one.
    static int MapEqPreset(int preset);

private:
    HeadsetSettings headset_{};
};

}  // namespace nx
