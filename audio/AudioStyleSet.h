// The audio style set: four named colour groups (red, green, blue levels
// 0..9) and the current group, kept in "AudioFile.json" under
// "Device"/"AudioLightInfo". The store keeps the file's "Device" object in
// memory as the audio document and writes the whole file back at once, other
// members untouched.
#pragma once

#include <json/json.h>

#include <array>
#include <cstdint>
#include <string>

namespace nx::audio {

struct AudioStyleSet {
    uint8_t current = 0;  // 0..3; a stored value above 3 is kept but never indexes
    std::array<std::string, 4> names{};
    std::array<std::array<uint8_t, 3>, 4> levels{};  // group, then red, green, blue

    // The group whose colour is shown and sent: the current one, group 0 for
    // an index outside 0..3.
    const std::array<uint8_t, 3>& CurrentLevels() const { return levels[current < 4 ? current : 0]; }
    bool operator==(const AudioStyleSet&) const = default;
};

// "AudioFile.json" in a folder ("AudioFile" + ".json").
std::string AudioFilePath(const std::string& folder);

// The 17 members of "AudioLightInfo" to and from a set.
AudioStyleSet AudioStylesFromJson(const Json::Value& audioLightInfo);
Json::Value AudioStylesToJson(const AudioStyleSet& set);

class AudioStyleStore {
public:
    // Reads the user file; when it has no "Device" object, the default file
    // becomes the user file. Then the set is read from the document.
    void Load(const std::string& defaultPath, const std::string& userPath);
    // The default file becomes the user file again; the set is read anew.
    void Reset(const std::string& defaultPath, const std::string& userPath);
    // The set from the audio document (a new set when there is none).
    AudioStyleSet ReadAudioStyles();
    // Keeps the set and puts it into the audio document.
    void StoreAudioStyles(const AudioStyleSet& set);
    // The user file with its "Device" member replaced by the audio document.
    bool SaveAudioFile() const;

    const AudioStyleSet& Styles() const { return set_; }
    const Json::Value& Document() const { return document_; }
    const std::string& UserPath() const { return userPath_; }

private:
    void TakeDefault(const std::string& defaultPath, const std::string& userPath);

    Json::Value document_;  // the "Device" object, or null
    AudioStyleSet set_;
    std::string userPath_;
};

}  // namespace nx::audio
