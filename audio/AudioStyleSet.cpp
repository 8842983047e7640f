/*
 * Converts the audio style set to and from the "AudioLightInfo" JSON object and keeps it in a
 * store whose document is the user file's "Device" object. Load reads the user file; when it has
 * no "Device" object, the default file is copied over it. StoreAudioStyles changes only memory.
 * SaveAudioFile rereads the user file and replaces only "Device", so other top-level members
 * survive. Load must run first so that SaveAudioFile has a path.
 */
#include "audio/AudioStyleSet.h"

#include "profiles/JsonFileStore.h"

namespace nx::audio {

namespace {
constexpr const char* kNameKeys[4] = {"nStyleName1", "nStyleName2", "nStyleName3", "nStyleName4"};
constexpr const char kColourLetters[3] = {'R', 'G', 'B'};

std::string LevelKey(size_t group, size_t component) {
    // The group digit follows the letter, so group 0 red is "nStyleR0" and group 2 green is
    // "nStyleG2", while the name keys count from 1.
    return std::string("nStyle") + kColourLetters[component] + char('0' + group);
}
// A missing or non-numeric member reads as 0.
int IntMember(const Json::Value& object, const std::string& key) {
    const Json::Value& v = object[key];
    if (v.isInt()) return v.asInt();
    // Only values too large for int reach this branch, and they are capped at 255.
    if (v.isUInt()) return int(std::min<unsigned>(v.asUInt(), 255));
    return 0;
}
Json::Value DeviceOf(const Json::Value& root) {
    if (!root.isObject()) return Json::Value();
    const Json::Value& device = root["Device"];
    // Returns a copy of the "Device" object, or null, and callers test isNull for "no document".
    return device.isObject() ? device : Json::Value();
}
}  // namespace

std::string AudioFilePath(const std::string& folder) { return folder + "AudioFile" + ".json"; }

AudioStyleSet AudioStylesFromJson(const Json::Value& info) {
    AudioStyleSet set;
    if (!info.isObject()) return set;
    set.current = uint8_t(IntMember(info, "nAudioStyle"));
    for (size_t g = 0; g < 4; ++g) {
        const Json::Value& name = info[kNameKeys[g]];
        set.names[g] = name.isString() ? name.asString() : std::string();
        for (size_t c = 0; c < 3; ++c) set.levels[g][c] = uint8_t(IntMember(info, LevelKey(g, c)));
    }
    return set;
}

Json::Value AudioStylesToJson(const AudioStyleSet& set) {
    Json::Value info(Json::objectValue);
    info["nAudioStyle"] = int(set.current);
    for (size_t g = 0; g < 4; ++g) info[kNameKeys[g]] = set.names[g];
    for (size_t g = 0; g < 4; ++g)
        for (size_t c = 0; c < 3; ++c) info[LevelKey(g, c)] = int(set.levels[g][c]);
    return info;
}

void AudioStyleStore::TakeDefault(const std::string& defaultPath, const std::string& userPath) {
    JsonFileStore store;
    const Json::Value defaults = store.ParseJsonFile(defaultPath);
    // The write's result is ignored, so the in-memory document comes from the defaults even if the
    // copy to the user file fails.
    static_cast<void>(store.WriteJsonFile(userPath, defaults));
    document_ = DeviceOf(defaults);
}

void AudioStyleStore::Load(const std::string& defaultPath, const std::string& userPath) {
    document_ = DeviceOf(JsonFileStore().ParseJsonFile(userPath));
    userPath_ = userPath;
    // Only a missing or non-object "Device" brings in the default; a "Device" without
    // "AudioLightInfo" reads as a new, zeroed set.
    if (document_.isNull()) TakeDefault(defaultPath, userPath);
    ReadAudioStyles();
}

void AudioStyleStore::Reset(const std::string& defaultPath, const std::string& userPath) {
    TakeDefault(defaultPath, userPath);
    ReadAudioStyles();
}

AudioStyleSet AudioStyleStore::ReadAudioStyles() {
    set_ = document_.isObject() ? AudioStylesFromJson(document_["AudioLightInfo"]) : AudioStyleSet{};
    return set_;
}

void AudioStyleStore::StoreAudioStyles(const AudioStyleSet& set) {
    set_ = set;
    // With no document yet, an empty object is made so a set can be stored before any file was
    // read.
    if (!document_.isObject()) document_ = Json::Value(Json::objectValue);
    document_["AudioLightInfo"] = AudioStylesToJson(set);
}

bool AudioStyleStore::SaveAudioFile() const {
    if (userPath_.empty()) return false;
    JsonFileStore store;
    Json::Value root = store.ParseJsonFile(userPath_);
    // A user file that no longer parses as an object is replaced by a new object holding only
    // "Device".
    if (!root.isObject()) root = Json::Value(Json::objectValue);
    root["Device"] = document_;
    return store.WriteJsonFile(userPath_, root);
}

}  // namespace nx::audio
