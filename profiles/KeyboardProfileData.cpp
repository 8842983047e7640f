/*
 * Reads and writes the keyboard members of the section that Section() returns. A copy of the last
 * value read or written is kept in system_, groupColors_ and groupIndex_. Getters read through
 * JsonFields, so missing or out-of-range members come back as zero, while setters first force
 * their path into objects and arrays. GetGroupColors also writes: it fills the requested colour
 * list in the section with zero colours.
 */
#include "profiles/KeyboardProfileData.h"

#include "profiles/JsonFields.h"

namespace nx {

namespace {

// Group numbers and counts come from files too; beyond these limits a request
// is refused instead of growing the document by millions of elements.
constexpr int kMaxColorGroups = 256;
constexpr int kMaxGroupColors = 4096;

// e is made an object first, so an entry that held a number or string is replaced rather than
// indexed.
void WriteColor(Json::Value& e, const RgbaColor& c) {
    JsonMakeObject(e);
    e["Red"] = JsonInt(c.red);
    e["Green"] = JsonInt(c.green);
    e["Blue"] = JsonInt(c.blue);
    e["Alpha"] = JsonInt(c.alpha);
}

}  // namespace

KeyboardSystemSettings CKeyboardProfiledata::GetSystemSettings() {
    KeyboardSystemSettings k{};
    // A missing or non-object "SystemStages" leaves every field zero. A single member outside
    // 0..65535 reads as 0 on its own.
    const Json::Value& sys = JsonMember(Section(), "SystemStages");
    if (sys.isObject()) {
        k.repeat = JsonReadInt<uint16_t>(sys, "Repeat");
        k.repeatDelay = JsonReadInt<uint16_t>(sys, "RepeatDelay");
        k.key6Flag = JsonReadInt<uint16_t>(sys, "Key6Flag");
        k.pollingRate = JsonReadInt<uint16_t>(sys, "PollingRate");
        k.wFlag = JsonReadInt<uint16_t>(sys, "WFlag");
        k.winFlag = JsonReadInt<uint16_t>(sys, "WinFlag");
    }
    system_ = k;
    return k;
}

void CKeyboardProfiledata::SetSystemSettings(const KeyboardSystemSettings& k) {
    system_ = k;
    Json::Value& sys = JsonObjectMember(Section(), "SystemStages");
    sys["Repeat"] = JsonInt(k.repeat);
    sys["RepeatDelay"] = JsonInt(k.repeatDelay);
    sys["Key6Flag"] = JsonInt(k.key6Flag);
    sys["PollingRate"] = JsonInt(k.pollingRate);
    sys["WFlag"] = JsonInt(k.wFlag);
    sys["WinFlag"] = JsonInt(k.winFlag);
}

std::vector<RgbaColor> CKeyboardProfiledata::GetGroupColors(int group, int count) {
    std::vector<RgbaColor> colors;
    // An out-of-range group or count returns an empty list and also clears the cached
    // groupColors_.
    if (group < 0 || group >= kMaxColorGroups || count <= 0 || count > kMaxGroupColors) {
        groupColors_ = colors;
        return colors;
    }
    colors.resize(static_cast<size_t>(count));
    // These calls create or reshape the path. With "LightColorInfo" holding one entry and group 2,
    // the array grows to three with nulls and entry 2 becomes an empty array.
    Json::Value& groups = JsonArrayMember(JsonObjectMember(Section(), "CustomLightMode"), "LightColorInfo");
    Json::Value& list = JsonAnyElement(groups, static_cast<Json::ArrayIndex>(group));
    if (!list.isArray()) list = Json::Value(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        // The non-const operator[] grows list to count with nulls, and each non-object entry
        // becomes a zero colour. Count 4 on an empty list writes four zero colours and returns
        // four zeros.
        Json::Value& e = list[static_cast<Json::ArrayIndex>(i)];
        if (!e.isObject()) {
            WriteColor(e, RgbaColor{});
            continue;
        }
        RgbaColor& c = colors[static_cast<size_t>(i)];
        // A component outside 0..255 reads as 0.
        c.red = JsonReadInt<uint8_t>(e, "Red");
        c.green = JsonReadInt<uint8_t>(e, "Green");
        c.blue = JsonReadInt<uint8_t>(e, "Blue");
        c.alpha = JsonReadInt<uint8_t>(e, "Alpha");
    }
    groupColors_ = colors;
    return colors;
}

void CKeyboardProfiledata::SetGroupColors(const std::vector<RgbaColor>& colors, int group) {
    if (group < 0 || group >= kMaxColorGroups || colors.size() > size_t(kMaxGroupColors)) return;
    groupColors_ = colors;
    // An empty list updates the cache but leaves the document alone. Stored entries beyond
    // colors.size() stay as they were.
    if (colors.empty()) return;
    Json::Value& groups = JsonArrayMember(JsonObjectMember(Section(), "CustomLightMode"), "LightColorInfo");
    Json::Value& list = JsonAnyElement(groups, static_cast<Json::ArrayIndex>(group));
    if (!list.isArray()) list = Json::Value(Json::arrayValue);
    for (size_t i = 0; i < colors.size(); ++i)
        WriteColor(list[static_cast<Json::ArrayIndex>(i)], colors[i]);
}

int CKeyboardProfiledata::GetGroupIndex() {
    // JsonMember tolerates a missing or non-object "CustomLightMode", so reading never changes the
    // section. A missing or out-of-range index reads 0.
    groupIndex_ = JsonReadInt<int32_t>(JsonMember(Section(), "CustomLightMode"),
                                       "CustomLightModeGroupIndex");
    return groupIndex_;
}

void CKeyboardProfiledata::SetGroupIndex(int group) {
    groupIndex_ = group;
    JsonObjectMember(Section(), "CustomLightMode")["CustomLightModeGroupIndex"] = JsonInt(group);
}

}  // namespace nx
