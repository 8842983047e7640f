// Profile data of a mouse: DPI stages, pointer and polling settings and the
// sensor-correction presets on top of the common records.
#pragma once

#include <vector>

#include "profiles/BasicProfileData.h"

namespace nx {

class CMouseProfiledata : public CBasicProfiledata {
public:
    // Merges "DPIStages"."StageDPIs" into the cached list (entries read
    // overwrite the cache from 0, a longer cache keeps its extra entries) and
    // takes the active stage when "DPIStages" is present.
    std::vector<DpiStage> GetDpiStages();
    // Writes entries 0..n-1 of "StageDPIs"; later elements stay in place.
    void SetDpiStages(const std::vector<DpiStage>& stages);
    int GetActiveStage() const { return activeStage_; }
    void SetActiveStage(int stage);

    MouseSystemSettings GetSystemSettings();
    void SetSystemSettings(const MouseSystemSettings& settings);

    std::vector<CorrectPreset> GetCorrectPresets();

private:
    std::vector<DpiStage> dpiStages_;
    int activeStage_ = 0;
    MouseSystemSettings system_{};
    std::vector<CorrectPreset> correctPresets_;
};

}  // namespace nx
