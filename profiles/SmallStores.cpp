/*
 * Reads the light effect lists, custom light names and macro names from JSON files, parsing the
 * file again on every call through a local JsonFileStore, and converts swatch colours to and from
 * hexadecimal text. ColourStore keeps one parsed document in doc_: Open must run first, because
 * PresetSwatches and CollectedSwatches read only doc_. Both save calls parse the user's file
 * again, overwrite one swatch set and its selection, and write the file back. Afterwards doc_
 * holds what was written.
 */
#include "profiles/SmallStores.h"

#include <cstdio>

#include "profiles/JsonFields.h"

namespace nx {

namespace {

constexpr const char* kRoot = "coloroptioninfo";
constexpr const char* kPresets = "palletDialogcoloroption";
constexpr const char* kPresetSelect = "palletDialogcoloroption_selectitem";
constexpr const char* kCollected = "palletDialogcollectcoloroption";
constexpr const char* kCollectedSelect = "palletDialogcollectcoloroption_selectitem";

// Reads kSwatchCount entries of one list under the root object, plus the selection stored beside
// that list under the root.
SwatchSet ReadSet(const Json::Value& doc, const char* member, const char* selectMember) {
    SwatchSet set;
    const Json::Value& root = JsonMember(doc, kRoot);
    const Json::Value& list = JsonMember(root, member);
    for (int i = 0; i < kSwatchCount; ++i) {
        const Json::Value& e = JsonElement(list, i);
        const Json::Value& color = JsonMember(e, "color");
        // A "color" that is not a string, or text that ParseSwatchColor rejects, leaves the
        // swatch's colour empty.
        if (color.isString()) set.swatches[static_cast<size_t>(i)].color = ParseSwatchColor(color.asString());
        set.swatches[static_cast<size_t>(i)].userData = JsonReadString(e, "UserData");
    }
    set.selected = JsonReadInt<int32_t>(root, selectMember);
    return set;
}

}  // namespace

DefaultLightLists ReadDefaultLightLists(const std::string& defaultLightPath, int lightIndex) {
    DefaultLightLists lists;
    JsonFileStore store;
    const Json::Value doc = store.ParseJsonFile(defaultLightPath);
    // lightIndex selects one element of the "DefaultLightName" array, and that element is itself
    // the list of modes.
    const Json::Value& modes = JsonElement(JsonMember(doc, "DefaultLightName"), lightIndex);
    // hasModes stays false when the element is not an array, so a caller can tell a missing list
    // from an empty one.
    if (modes.isArray()) {
        lists.hasModes = true;
        for (Json::ArrayIndex i = 0; i < modes.size(); ++i) {
            lists.names.push_back(JsonReadString(modes[i], "LightName"));
            // names, visible and codes get one entry for each mode element, so they stay parallel
            // and index i means the same mode in all three.
            lists.visible.push_back(JsonReadFlag(modes[i], "visible") != 0);
            lists.codes.push_back(JsonReadInt<int32_t>(modes[i], "value"));
        }
    }
    const Json::Value& areas = JsonElement(JsonMember(doc, "AreaLightName"), lightIndex);
    if (areas.isArray()) {
        lists.hasAreas = true;
        for (Json::ArrayIndex i = 0; i < areas.size(); ++i)
            lists.areaNames.push_back(JsonReadString(areas[i], "LightName"));
    }
    return lists;
}

std::optional<std::vector<std::string>> ReadCustomLightNames(const std::string& lightConfigPath,
                                                             int lightIndex) {
    JsonFileStore store;
    const Json::Value doc = store.ParseJsonFile(lightConfigPath);
    const Json::Value& list = JsonElement(JsonMember(doc, "LightInfo"), lightIndex);
    // nullopt marks a missing or non-array element; an empty array gives an empty vector instead.
    if (!list.isArray()) return std::nullopt;
    std::vector<std::string> names;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) names.push_back(JsonReadString(list[i], "LightName"));
    return names;
}

std::vector<std::string> ReadMacroNames(const std::string& macroConfigPath) {
    std::vector<std::string> names;
    JsonFileStore store;
    const Json::Value doc = store.ParseJsonFile(macroConfigPath);
    const Json::Value& list = JsonMember(doc, "MacroInfo");
    // A "MacroInfo" that is not an array gives an empty list.
    if (list.isArray())
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) names.push_back(JsonReadString(list[i], "MacroName"));
    return names;
}

std::string FormatSwatchColor(uint32_t argb) {
    char text[16];
    // Pads to eight upper-case digits, so 0xFF00A0 becomes "00FF00A0". Sixteen bytes hold the
    // eight digits and the terminator.
    std::snprintf(text, sizeof text, "%08X", argb);
    return text;
}

std::optional<uint32_t> ParseSwatchColor(const std::string& text) {
    uint64_t value = 0;
    size_t digits = 0;
    size_t i = 0;
    // The prefix is skipped only when more text follows it. "0x" alone is read from index 0, where
    // '0' counts as one digit and 'x' stops the loop, so it gives 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) i = 2;
    // Stops at the first character that is not a hexadecimal digit, so "FF00GG" gives 0xFF00.
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        value = value * 16 + static_cast<uint64_t>(d);
        // The 64-bit accumulator is checked after each digit. "1FFFFFFFF" is refused, but leading
        // zeros never overflow, so "000000000FF" gives 0xFF.
        if (value > 0xFFFFFFFFull) return std::nullopt;
        ++digits;
    }
    // Text with no leading hexadecimal digit, such as "" or "zz", gives nullopt rather than 0.
    if (digits == 0) return std::nullopt;
    return static_cast<uint32_t>(value);
}

ColourStore::ColourStore(std::string userPath, std::string defaultPath)
    : userPath_(std::move(userPath)), defaultPath_(std::move(defaultPath)) {}

void ColourStore::Open() {
    doc_ = store_.ParseJsonFile(userPath_);
    // The user's file is seeded only when the installed copy parses to a non-null value. When both
    // are null, doc_ stays null and IsNull reports it; the write's result is not checked.
    if (doc_.isNull()) {
        doc_ = store_.ParseJsonFile(defaultPath_);
        if (!doc_.isNull()) store_.WriteJsonFile(userPath_, doc_);
    }
}

bool ColourStore::IsNull() const { return doc_.isNull(); }

SwatchSet ColourStore::PresetSwatches() const { return ReadSet(doc_, kPresets, kPresetSelect); }

SwatchSet ColourStore::CollectedSwatches() const { return ReadSet(doc_, kCollected, kCollectedSelect); }

bool ColourStore::SaveSet(const char* member, const char* selectMember, const SwatchSet& set,
                          bool withUserData) {
    // Parsing the file again keeps anything saved since Open, such as the other swatch set. Only
    // this set's entries and its selection are replaced.
    doc_ = store_.ParseJsonFile(userPath_);
    Json::Value& root = JsonObjectMember(doc_, kRoot);
    Json::Value& list = JsonArrayMember(root, member);
    for (int i = 0; i < kSwatchCount; ++i) {
        const Swatch& s = set.swatches[static_cast<size_t>(i)];
        Json::Value& e = JsonObjectElement(list, static_cast<Json::ArrayIndex>(i));
        // An empty colour leaves the stored "color" as it was.
        if (s.color) e["color"] = FormatSwatchColor(*s.color);
        // Preset swatches never write "UserData"; only the collected set does.
        if (withUserData) e["UserData"] = s.userData;
    }
    root[selectMember] = set.selected;
    // doc_ already holds the edited document even when this write fails.
    return store_.WriteJsonFile(userPath_, doc_);
}

bool ColourStore::SavePresetSwatches(const SwatchSet& set) {
    return SaveSet(kPresets, kPresetSelect, set, false);
}

bool ColourStore::SaveCollectedSwatches(const SwatchSet& set) {
    return SaveSet(kCollected, kCollectedSelect, set, true);
}

}  // namespace nx
