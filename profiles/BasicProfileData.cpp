/*
 * Reads and writes one device's section ("Device"[index]) of a JSON profile file and turns parts
 * of it into typed records and back. Loading moves the section out of the parsed document into
 * section_ or otherSection_ and keeps the rest with the file's identity. A save reuses that kept
 * document while the file is unchanged, else parses the file again, swaps the section in only for
 * the write, and keeps what was written. Getters read the in-memory section and cache what they
 * read; setters update both.
 */
#include "profiles/BasicProfileData.h"

#include "profiles/DataFolders.h"
#include "profiles/JsonFields.h"

namespace nx {

namespace {

// Whether the file name of path has a stem before its extension.
bool HasFileStem(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // The stem is whatever comes before the last dot: "dir/.Json" gives 0 (no stem), "dir/a.Json"
    // gives 1, and "dir/noext" gives its whole length.
    return (dot == std::string::npos ? name.size() : dot) > 0;
}

LightSetting ReadLightListEntry(const Json::Value& e) {
    LightSetting s{};
    if (!e.isObject()) return s;  // null or of the wrong type: no entry
    s.effect = JsonReadInt<uint8_t>(e, "LEDREGMode");
    s.brightness = JsonReadInt<uint8_t>(e, "LEDBrightness");
    s.speed = JsonReadInt<uint8_t>(e, "LEDSpeed");
    s.direction = JsonReadFlag(e, "LEDDirection");
    s.multiColor = JsonReadFlag(e, "LEDMultiColor");
    s.red = JsonReadInt<uint8_t>(e, "red");
    s.green = JsonReadInt<uint8_t>(e, "green");
    s.blue = JsonReadInt<uint8_t>(e, "blue");
    // Set only for entries that were objects, so a default-filled record from a null or wrongly
    // typed entry can be told apart.
    s.valid = 1;
    return s;
}

uint32_t ReadPacked(const Json::Value& e, const char* key) {
    return JsonReadInt<uint32_t>(e, key);
}

}  // namespace

std::vector<KeyAssignment> ReadKeyList(const Json::Value& section) {
    std::vector<KeyAssignment> keys;
    const Json::Value& list = JsonMember(section, "KeyList");
    if (!list.isArray()) return keys;
    keys.reserve(list.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& e = list[i];
        // A key's number is its position in the list, so element i describes key i.
        const uint16_t key = static_cast<uint16_t>(i);
        KeyAssignment k;
        k.current = KeyAction::FromPacked(key, ReadPacked(e, "Assignment"));
        k.defaults = KeyAction::FromPacked(key, ReadPacked(e, "DefaultAssignment"));
        keys.push_back(k);
    }
    return keys;
}

void WriteKeyList(Json::Value& section, const std::vector<KeyAssignment>& keys) {
    // An empty list leaves the section untouched, so setting no keys never removes an existing
    // KeyList.
    if (keys.empty()) return;
    Json::Value& list = JsonArrayMember(section, "KeyList");
    // Only Assignment is written: DefaultAssignment and other members of each entry stay,
    // non-object entries become objects, and entries beyond keys.size() are left as they were.
    for (size_t i = 0; i < keys.size(); ++i)
        JsonObjectElement(list, static_cast<Json::ArrayIndex>(i))["Assignment"] =
            JsonInt(keys[i].current.Packed());
}

bool CBasicProfiledata::Save() { return SaveOwnSection(section_, profilePath_); }

Json::Value CBasicProfiledata::TakeDocument(const std::string& path) {
    // The kept document is reused only for the same path and only while the file's identity still
    // matches. Either way the keep is used up, so a second take without a new keep parses the file
    // again.
    if (!keptPath_.empty() && keptPath_ == path && keptIdentity_.exists &&
        IdentifyFile(path) == keptIdentity_) {
        keptPath_.clear();
        return std::move(keptDoc_);
    }
    keptPath_.clear();
    keptDoc_ = Json::Value();
    return store_.ParseJsonFile(path);
}

void CBasicProfiledata::KeepDocument(const std::string& path, const FileIdentity& identity,
                                     Json::Value doc) {
    keptIdentity_ = identity;
    // A write that left no file keeps nothing, so a later TakeDocument never compares against an
    // identity that does not exist.
    keptPath_ = identity.exists ? path : std::string();
    keptDoc_ = identity.exists ? std::move(doc) : Json::Value();
}

bool CBasicProfiledata::SaveSection(const Json::Value& value, const std::string& path) {
    // SaveOwnSection swaps the section into the document, so the const value is copied first.
    Json::Value copy = value;
    return SaveOwnSection(copy, path);
}

bool CBasicProfiledata::SaveOwnSection(Json::Value& section, const std::string& path) {
    // A profile file is named by its identifier: a path without one (".Json")
    // is a device that has no current profile yet, and nothing is written.
    if (!HasFileStem(path)) return false;
    // The file is read again unless it is unchanged since this object last
    // read or wrote it, so members written by others survive. The section is
    // lent to the document for the write and taken back afterwards.
    Json::Value doc = TakeDocument(path);
    JsonMakeObject(doc);
    // A non-array Device member is replaced by an array, and indexing past the end grows it with
    // nulls; e.g. index 2 in a one-element array yields [x, null, section].
    Json::Value& slot = JsonAnyElement(JsonArrayMember(doc, "Device"), DeviceIndex());
    slot = Json::Value();
    // Swapping with an emptied slot moves the section's tree into the document without copying it;
    // the section is left null during the write.
    slot.swap(section);
    FileIdentity identity;
    const bool written = store_.WriteJsonFile(path, doc, &identity);
    // The swap back returns the section and leaves a null slot in the document, which the next
    // save fills from the section again.
    slot.swap(section);
    // Only a successful write is kept; after a failure the next save parses the file again.
    if (written) KeepDocument(path, identity, std::move(doc));
    return written;
}

bool CBasicProfiledata::SaveOther(const std::string& path) {
    return SaveOwnSection(otherSection_, path);
}

bool CBasicProfiledata::WriteWhole(const Json::Value& value, const std::string& path) {
    return store_.WriteJsonFile(path, value);
}

void CBasicProfiledata::SetProfilePath(const std::string& path) {
    if (!path.empty()) profilePath_ = path;
}

void CBasicProfiledata::SetDefaultPath(const std::string& path) {
    if (!path.empty()) defaultPath_ = path;
}

const Json::Value& CBasicProfiledata::LoadSectionInto(Json::Value& target, const std::string& path) {
    // The identity is taken before parsing and checked again after it, so the document is kept
    // only if the file did not change while it was being read.
    const FileIdentity identity = IdentifyFile(path);
    Json::Value doc = store_.ParseJsonFile(path);
    // JsonElement gives null for a missing Device, a non-array, an out-of-range index or an
    // explicit null, so each of these takes the default path below.
    if (!JsonElement(JsonMember(doc, "Device"), deviceIndex_).isNull()) {
        // The section moves out of the document; the document is kept for
        // the next save, which puts the section back in.
        target = Json::Value();
        // Device is an array long enough here, so indexing does not grow it; the section's tree is
        // moved out of the document, not copied.
        target.swap(doc["Device"][DeviceIndex()]);
        if (identity.exists && IdentifyFile(path) == identity)
            KeepDocument(path, identity, std::move(doc));
        return target;
    }
    // Missing, unreadable, not JSON or without the element: the default
    // file's section goes into the profile file, whose other members stay.
    Json::Value def = store_.ParseJsonFile(defaultPath_);
    target = Json::Value();
    // If the default file lacks the element too, the target stays null and the save below writes a
    // null section into the profile file.
    if (!JsonElement(JsonMember(def, "Device"), deviceIndex_).isNull())
        target.swap(def["Device"][DeviceIndex()]);
    // The save's result is not checked: the section is returned even when it could not be written,
    // for example when the path has no stem.
    SaveOwnSection(target, path);
    return target;
}

const Json::Value& CBasicProfiledata::LoadDeviceSection(const std::string& path) {
    return LoadSectionInto(section_, path);
}

const Json::Value& CBasicProfiledata::LoadOtherSection(const std::string& path) {
    return LoadSectionInto(otherSection_, path);
}

LightSetting CBasicProfiledata::GetLightInfo() {
    LightSetting s{};
    const Json::Value& li = JsonMember(section_, "LightInfo");
    if (li.isObject()) {
        s.effect = JsonReadInt<uint8_t>(li, "SelectItem");
        s.brightness = JsonReadInt<uint8_t>(li, "Light");
        s.speed = JsonReadInt<uint8_t>(li, "Speed");
        // Fx is read as a number here, while ReadLightListEntry reads LEDDirection as a 0-or-1
        // flag.
        s.direction = JsonReadInt<uint8_t>(li, "Fx");
        s.multiColor = JsonReadFlag(li, "MultiColor");
        s.red = JsonReadInt<uint8_t>(li, "Red");
        s.green = JsonReadInt<uint8_t>(li, "Green");
        s.blue = JsonReadInt<uint8_t>(li, "Blue");
        s.zzccMode = JsonReadInt<uint8_t>(li, "ZZCCLedMode");
        s.customGroup = JsonReadInt<uint8_t>(li, "CustomGroup");
        s.oldMode = JsonReadInt<uint8_t>(li, "OldLedmode");
    }
    // Cached in lightInfo_ even when LightInfo is missing (all fields zero); LoadCustomEffect
    // picks its effect from this cache, so this read has to come first.
    lightInfo_ = s;
    return s;
}

void CBasicProfiledata::SetLightInfo(const LightSetting& s) {
    lightInfo_ = s;
    // JsonObjectMember turns a missing or non-object LightInfo into an object; members of it that
    // are not written here stay as they were.
    Json::Value& li = JsonObjectMember(section_, "LightInfo");
    li["SelectItem"] = JsonInt(s.effect);
    li["Light"] = JsonInt(s.brightness);
    li["Speed"] = JsonInt(s.speed);
    li["Fx"] = JsonInt(s.direction);
    // Flags are stored as numbers 0 or 1; JsonReadFlag reads these back and also accepts bools.
    li["MultiColor"] = JsonInt(s.multiColor ? 1 : 0);
    li["Red"] = JsonInt(s.red);
    li["Green"] = JsonInt(s.green);
    li["Blue"] = JsonInt(s.blue);
    li["ZZCCLedMode"] = JsonInt(s.zzccMode);
    li["CustomGroup"] = JsonInt(s.customGroup);
    li["OldLedmode"] = JsonInt(s.oldMode);
}

AudioLightSetting CBasicProfiledata::GetAudioLightInfo() {
    AudioLightSetting a{};
    const Json::Value& al = JsonMember(section_, "AudioLightInfo");
    if (al.isObject()) {
        a.audioMode = JsonReadInt<uint8_t>(al, "AudioMode");
        a.bkRed = JsonReadInt<uint8_t>(al, "BkColorR");
        a.bkGreen = JsonReadInt<uint8_t>(al, "BkColorG");
        a.bkBlue = JsonReadInt<uint8_t>(al, "BkColorB");
        a.fgRed = JsonReadInt<uint8_t>(al, "FgColorR");
        a.fgGreen = JsonReadInt<uint8_t>(al, "FgColorG");
        a.fgBlue = JsonReadInt<uint8_t>(al, "FgColorB");
        a.sevenColor = JsonReadFlag(al, "7ColorFlags");
        a.colorType = JsonReadFlag(al, "ColorTypeFlags");
    }
    // Cached as read, including the all-zero record when AudioLightInfo is missing or not an
    // object.
    audioLightInfo_ = a;
    return a;
}

void CBasicProfiledata::SetAudioLightInfo(const AudioLightSetting& a) {
    audioLightInfo_ = a;
    Json::Value& al = JsonObjectMember(section_, "AudioLightInfo");
    al["AudioMode"] = JsonInt(a.audioMode);
    al["BkColorR"] = JsonInt(a.bkRed);
    al["BkColorG"] = JsonInt(a.bkGreen);
    al["BkColorB"] = JsonInt(a.bkBlue);
    al["FgColorR"] = JsonInt(a.fgRed);
    al["FgColorG"] = JsonInt(a.fgGreen);
    al["FgColorB"] = JsonInt(a.fgBlue);
    al["7ColorFlags"] = JsonInt(a.sevenColor ? 1 : 0);
    al["ColorTypeFlags"] = JsonInt(a.colorType ? 1 : 0);
}

std::vector<LightSetting> CBasicProfiledata::GetLightList() {
    std::vector<LightSetting> list;
    const Json::Value& arr = JsonMember(section_, "LightList");
    if (arr.isArray()) {
        list.reserve(arr.size());
        // Every array element gives one record, non-object elements included with valid 0, so
        // positions in the result match positions in the file.
        for (Json::ArrayIndex i = 0; i < arr.size(); ++i) list.push_back(ReadLightListEntry(arr[i]));
    }
    lightList_ = list;
    return list;
}

std::vector<KeyAssignment> CBasicProfiledata::GetKeyList() {
    // ReadKeyList gives an empty list when KeyList is missing or not an array.
    keyList_ = ReadKeyList(section_);
    return keyList_;
}

void CBasicProfiledata::SetKeyList(const std::vector<KeyAssignment>& keys) {
    keyList_ = keys;
    // The cache always takes the new keys, but WriteKeyList skips an empty list, so the section
    // can then differ from the cache.
    WriteKeyList(section_, keys);
}

std::vector<KeyAssignment> CBasicProfiledata::GetOtherKeyList() {
    otherKeyList_ = ReadKeyList(otherSection_);
    return otherKeyList_;
}

void CBasicProfiledata::SetOtherKeyList(const std::vector<KeyAssignment>& keys) {
    otherKeyList_ = keys;
    WriteKeyList(otherSection_, keys);
}

Json::Value CBasicProfiledata::LoadLightConfig(const std::string& path) {
    // The parsed document is cached for LoadCustomEffect, which reads the selected effect's Guid
    // from it.
    lightConfig_ = store_.ParseJsonFile(path);
    return lightConfig_;
}

std::vector<LightEffectStep> CBasicProfiledata::LoadCustomEffect() {
    std::vector<LightEffectStep> steps;
    std::string folder = FolderOfPath(lightConfigPath_);
    // The .light file is looked for in the light configuration's folder, else the profile's
    // folder; with neither, no file is read and no steps result.
    if (folder.empty()) folder = FolderOfPath(profilePath_);
    if (!lightConfig_.isNull() && !folder.empty()) {
        // The effect entry is LightInfo[device index][effect number]; any missing level yields
        // null, and so an empty Guid.
        const Json::Value& effect = JsonElement(
            JsonElement(JsonMember(lightConfig_, "LightInfo"), deviceIndex_), lightInfo_.effect);
        std::string guid = JsonReadString(effect, "Guid");
        if (!IsSafeFileStem(guid)) guid.clear();  // a Guid that leaves the folder is no Guid
        const Json::Value doc = store_.ParseJsonFile(folder + guid + ".light");
        const Json::Value& list = JsonMember(doc, "LEDEffectList");
        if (list.isArray()) {
            // Steps are sized to the whole list, one per element and in the same order.
            steps.resize(list.size());
            for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
                const Json::Value& e = list[i];
                LightEffectStep& s = steps[i];
                s.mode = JsonReadInt<uint8_t>(e, "LEDREGMode");
                s.brightness = JsonReadInt<uint8_t>(e, "LEDBrightness");
                s.speed = JsonReadInt<uint8_t>(e, "LEDSpeed");
                s.direction = JsonReadInt<uint8_t>(e, "LEDDirection");
                s.multiColor = JsonReadInt<uint8_t>(e, "LEDMultiColor");
                s.red = JsonReadInt<uint8_t>(e, "red");
                s.green = JsonReadInt<uint8_t>(e, "green");
                s.blue = JsonReadInt<uint8_t>(e, "blue");
                s.time = JsonReadInt<int32_t>(e, "Time");
                s.cycles = JsonReadInt<int32_t>(e, "Cyle");
            }
        }
    }
    // Cached in effectSteps_ even when empty.
    effectSteps_ = steps;
    return steps;
}

}  // namespace nx
