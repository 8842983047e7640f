/*
 * Reads and writes the headset's fields in the profile section that Section() returns: the
 * settings record, the bands of the equaliser presets, the custom equalisers' bands and their
 * names. Reading bands can change the section, because missing entries are filled in. headset_ is
 * refreshed by both GetHeadsetSettings and SetHeadsetSettings.
 */
#include "profiles/Vi6533ProfileData.h"

#include <algorithm>

#include "profiles/JsonFields.h"

namespace nx {

namespace {

// Custom equaliser numbers come from files too; beyond this limit a request
// is refused instead of growing the document by millions of elements.
constexpr int kMaxCustomEqs = 256;

// Always returns kEqBandCount values. A non-array element is replaced by an empty array, and
// list[b] on the non-const array grows it to b+1 elements. Each slot that is not an object becomes
// {"value": 0} and reads as 0.
std::vector<int> ReadBands(Json::Value& section, const char* member, int index) {
    std::vector<int> bands(kEqBandCount, 0);
    Json::Value& list = JsonAnyElement(JsonArrayMember(section, member), static_cast<Json::ArrayIndex>(index));
    if (!list.isArray()) list = Json::Value(Json::arrayValue);
    for (int b = 0; b < kEqBandCount; ++b) {
        Json::Value& e = list[static_cast<Json::ArrayIndex>(b)];
        if (!e.isObject()) {
            e = Json::Value(Json::objectValue);
            e["value"] = JsonInt(0);
            continue;
        }
        bands[static_cast<size_t>(b)] = JsonReadInt<int32_t>(e, "value");
    }
    return bands;
}

void WriteBands(Json::Value& section, const char* member, int index, const std::vector<int>& bands) {
    Json::Value& list = JsonAnyElement(JsonArrayMember(section, member), static_cast<Json::ArrayIndex>(index));
    if (!list.isArray()) list = Json::Value(Json::arrayValue);
    // Writes at most kEqBandCount values. For example, twelve values write the first ten, and
    // three values leave slots 3..9 untouched.
    const size_t n = std::min(bands.size(), size_t(kEqBandCount));
    for (size_t b = 0; b < n; ++b)
        JsonObjectElement(list, static_cast<Json::ArrayIndex>(b))["value"] = JsonInt(bands[b]);
}

}  // namespace

int CVi6533Profiledata::MapEqPreset(int preset) {
    // For example, 13 stays 13, 5 stays 5, and 0 or 14 become 1, so element 0 of "EQHzValueInfo"
    // is never addressed.
    if (preset == kCustomEqPreset) return kCustomEqPreset;
    if (preset >= 1 && preset <= 12) return preset;
    return 1;
}

HeadsetSettings CVi6533Profiledata::GetHeadsetSettings() {
    HeadsetSettings h{};
    const Json::Value& s = JsonMember(Section(), "SystemSetStages");
    if (s.isObject()) {
        h.magicEnable = JsonReadInt<int32_t>(s, "MagicEnable");
        h.magicType = JsonReadInt<int32_t>(s, "MagicType");
        h.eqType = JsonReadInt<int32_t>(s, "EqType");
        h.customEqSelectIndex = JsonReadInt<int32_t>(s, "CustomEqSeletIndex");
        h.micInSelect = JsonReadInt<int32_t>(s, "MicInSelect");
        h.micInValue = JsonReadInt<int32_t>(s, "MicInValue");
        h.micMonitorSelect = JsonReadInt<int32_t>(s, "MicMoniterSelect");
        h.micMonitorValue = JsonReadInt<int32_t>(s, "MicMoniterValue");
    }
    // When "SystemSetStages" is not an object, headset_ and the result are all zeros.
    headset_ = h;
    return h;
}

void CVi6533Profiledata::SetHeadsetSettings(const HeadsetSettings& h) {
    headset_ = h;
    Json::Value& s = JsonObjectMember(Section(), "SystemSetStages");
    // The keys are written exactly as GetHeadsetSettings reads them, spelling included. Changing
    // one side alone would stop the values from reading back.
    s["MagicEnable"] = JsonInt(h.magicEnable);
    s["MagicType"] = JsonInt(h.magicType);
    s["EqType"] = JsonInt(h.eqType);
    s["CustomEqSeletIndex"] = JsonInt(h.customEqSelectIndex);
    s["MicInSelect"] = JsonInt(h.micInSelect);
    s["MicInValue"] = JsonInt(h.micInValue);
    s["MicMoniterSelect"] = JsonInt(h.micMonitorSelect);
    s["MicMoniterValue"] = JsonInt(h.micMonitorValue);
}

std::vector<int> CVi6533Profiledata::GetEqBands(int preset) {
    const int p = MapEqPreset(preset);
    // The custom preset has no entry here and gives an empty vector, not ten zeros.
    if (p == kCustomEqPreset) return {};
    return ReadBands(Section(), "EQHzValueInfo", p);
}

void CVi6533Profiledata::SetEqBands(int preset, const std::vector<int>& bands) {
    const int p = MapEqPreset(preset);
    if (p == kCustomEqPreset) return;
    WriteBands(Section(), "EQHzValueInfo", p, bands);
}

std::vector<int> CVi6533Profiledata::GetCustomEqBands(int index) {
    // An out-of-range index gives ten zeros and leaves the document alone. An in-range read may
    // add entries, and the limit keeps it from growing the array to a very large index.
    if (index < 0 || index >= kMaxCustomEqs) return std::vector<int>(kEqBandCount, 0);
    return ReadBands(Section(), "CustomEQHzValueInfo", index);
}

void CVi6533Profiledata::SetCustomEqBands(int index, const std::vector<int>& bands) {
    // Writes at an index outside 0..kMaxCustomEqs-1 are dropped without notice.
    if (index < 0 || index >= kMaxCustomEqs) return;
    WriteBands(Section(), "CustomEQHzValueInfo", index, bands);
}

std::vector<std::string> CVi6533Profiledata::GetCustomEqNames() {
    std::vector<std::string> names;
    const Json::Value& list = JsonMember(Section(), "CustomEQNameInfo");
    if (list.isArray()) {
        // Gives one name per element, in the array's order.
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) names.push_back(JsonReadString(list[i], "Name"));
    }
    return names;
}

void CVi6533Profiledata::SetCustomEqNames(const std::vector<std::string>& names) {
    Json::Value list(Json::arrayValue);
    for (const std::string& n : names) {
        Json::Value e(Json::objectValue);
        e["Name"] = n;
        list.append(e);
    }
    // The whole array is replaced, so earlier entries and any other members they held are lost.
    JsonMakeObject(Section())["CustomEQNameInfo"] = list;
}

}  // namespace nx
