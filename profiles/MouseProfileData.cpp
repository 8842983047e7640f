/*
 * Reads and writes the mouse members of a profile's device section, the JSON object that Section()
 * yields: DPI stages and the active stage under "DPIStages", pointer settings under
 * "SystemStages", the polling stage under "ReportStages" and correction presets under
 * "CorrectInfo". Each getter parses the JSON into typed records and refreshes a cached copy. Each
 * setter updates the cache first and then the JSON, which the getters read back later.
 */
#include "profiles/MouseProfileData.h"

#include "profiles/JsonFields.h"

namespace nx {

// Returns the whole cache, not only what was read: with five cached stages and three in the file,
// entries 0 to 2 come from the file and 3 and 4 are the earlier ones. When "DPIStages" is not an
// object, the cache is returned unchanged.
std::vector<DpiStage> CMouseProfiledata::GetDpiStages() {
    const Json::Value& dpi = JsonMember(Section(), "DPIStages");
    if (dpi.isObject()) {
        activeStage_ = JsonReadInt<int32_t>(dpi, "StageActive");
        const Json::Value& list = JsonMember(dpi, "StageDPIs");
        if (list.isArray()) {
            for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
                const Json::Value& e = list[i];
                DpiStage s;
                s.active = JsonReadInt<uint8_t>(e, "StageActive");
                s.separateXY = JsonReadInt<uint8_t>(e, "StageXY");
                s.dpiX = JsonReadInt<uint16_t>(e, "StageDPIX");
                s.dpiY = JsonReadInt<uint16_t>(e, "StageDPIY");
                s.red = JsonReadInt<uint8_t>(e, "StageColorR");
                s.green = JsonReadInt<uint8_t>(e, "StageColorG");
                s.blue = JsonReadInt<uint8_t>(e, "StageColorB");
                if (i < dpiStages_.size())
                    dpiStages_[i] = s;
                else
                    dpiStages_.push_back(s);
            }
        }
    }
    return dpiStages_;
}

void CMouseProfiledata::SetDpiStages(const std::vector<DpiStage>& stages) {
    for (size_t i = 0; i < stages.size(); ++i) {
        if (i < dpiStages_.size())
            dpiStages_[i] = stages[i];
        else
            dpiStages_.push_back(stages[i]);
    }
    // With no stages the JSON is never reached, so an empty call changes nothing at all.
    if (stages.empty()) return;
    Json::Value& list = JsonArrayMember(JsonObjectMember(Section(), "DPIStages"), "StageDPIs");
    for (size_t i = 0; i < stages.size(); ++i) {
        const DpiStage& s = stages[i];
        // Only these seven members of element i are assigned.
        Json::Value& e = JsonObjectElement(list, static_cast<Json::ArrayIndex>(i));
        e["StageActive"] = JsonInt(s.active);
        e["StageXY"] = JsonInt(s.separateXY);
        e["StageDPIX"] = JsonInt(s.dpiX);
        e["StageDPIY"] = JsonInt(s.dpiY);
        e["StageColorR"] = JsonInt(s.red);
        e["StageColorG"] = JsonInt(s.green);
        e["StageColorB"] = JsonInt(s.blue);
    }
}

void CMouseProfiledata::SetActiveStage(int stage) {
    activeStage_ = stage;
    // Goes into the same "DPIStages" object that GetDpiStages reads "StageActive" from, at its top
    // level rather than in a stage element.
    JsonObjectMember(Section(), "DPIStages")["StageActive"] = JsonInt(stage);
}

MouseSystemSettings CMouseProfiledata::GetSystemSettings() {
    MouseSystemSettings m{};
    const Json::Value& sys = JsonMember(Section(), "SystemStages");
    if (sys.isObject()) {
        m.doubleClickTime = JsonReadInt<uint16_t>(sys, "DoubleClickTime");
        m.mouseSpeed = JsonReadInt<uint16_t>(sys, "MouseSpeed");
        m.pointerPrecision = JsonReadInt<uint16_t>(sys, "PointerPrecision");
        m.scrollPage = JsonReadInt<uint16_t>(sys, "ScorllPage");
        m.wheelScrollLines = JsonReadInt<uint16_t>(sys, "WheelScorlllinse");
        // The polling stage lives in the separate "ReportStages" section. It is read only when
        // "SystemStages" is an object; otherwise it stays 0 with the rest.
        m.reportRate = JsonReadInt<uint16_t>(JsonMember(Section(), "ReportStages"), "StageActive");
    }
    // The cache is replaced even when nothing was found, so a profile without "SystemStages"
    // resets it to all zeros.
    system_ = m;
    return m;
}

void CMouseProfiledata::SetSystemSettings(const MouseSystemSettings& m) {
    system_ = m;
    Json::Value& sys = JsonObjectMember(Section(), "SystemStages");
    sys["DoubleClickTime"] = JsonInt(m.doubleClickTime);
    sys["MouseSpeed"] = JsonInt(m.mouseSpeed);
    sys["PointerPrecision"] = JsonInt(m.pointerPrecision);
    sys["ScorllPage"] = JsonInt(m.scrollPage);
    sys["WheelScorlllinse"] = JsonInt(m.wheelScrollLines);
    JsonObjectMember(Section(), "ReportStages")["StageActive"] = JsonInt(m.reportRate);
}

std::vector<CorrectPreset> CMouseProfiledata::GetCorrectPresets() {
    std::vector<CorrectPreset> presets;
    const Json::Value& list = JsonMember(Section(), "CorrectInfo");
    if (list.isArray()) {
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            const Json::Value& e = list[i];
            CorrectPreset p;
            p.pixThresh = JsonReadInt<uint8_t>(e, "CorrectPixThresh");
            p.minSquare = JsonReadInt<uint8_t>(e, "CorrectMinSq");
            p.selected = JsonReadInt<uint8_t>(e, "CorrectSelect");
            p.name = JsonReadString(e, "CorrectName");
            presets.push_back(std::move(p));
        }
    }
    // Unlike the DPI cache, this one is replaced wholesale, so a missing or non-array
    // "CorrectInfo" empties it.
    correctPresets_ = presets;
    return presets;
}

}  // namespace nx
