// Profile data of a keyboard: system settings and the custom per-key colour
// groups on top of the common records.
#pragma once

#include <vector>

#include "profiles/BasicProfileData.h"

namespace nx {

class CKeyboardProfiledata : public CBasicProfiledata {
public:
    KeyboardSystemSettings GetSystemSettings();
    void SetSystemSettings(const KeyboardSystemSettings& settings);

    // Always count colours of "LightColorInfo"[group]; missing entries are
    // put into the section as zero colours and read as zero.
    std::vector<RgbaColor> GetGroupColors(int group, int count);
    // Writes entries 0..n-1 of "LightColorInfo"[group].
    void SetGroupColors(const std::vector<RgbaColor>& colors, int group);
    int GetGroupIndex();
    void SetGroupIndex(int group);

private:
    KeyboardSystemSettings system_{};
    std::vector<RgbaColor> groupColors_;
    int groupIndex_ = 0;
};

}  // namespace nx
