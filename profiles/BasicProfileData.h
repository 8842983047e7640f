// The profile data of a device: the device section of the current profile
// file ("Device"[0]) held as a JSON document, typed records read out of it and
// written back into it, and whole-file saves. Every Set changes only the
// in-memory section; nothing reaches the disk before Save or SaveOther.
// Used from one thread at a time (the device says which).
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "profiles/JsonFileStore.h"
#include "profiles/ProfileRecords.h"

namespace nx {

class CBasicProfiledata {
public:
    CBasicProfiledata() = default;
    virtual ~CBasicProfiledata() = default;

    // SaveSection(current section, profile path).
    virtual bool Save();
    // Re-reads the file at path, replaces its "Device"[device index] with
    // value and writes it back; other members of the file survive.
    virtual bool SaveSection(const Json::Value& value, const std::string& path);
    // SaveSection(other-profile section, path).
    virtual bool SaveOther(const std::string& path);
    // Writes value as the whole document at path.
    virtual bool WriteWhole(const Json::Value& value, const std::string& path);

    void SetProfilePath(const std::string& path);  // empty keeps the old path
    const std::string& GetProfilePath() const { return profilePath_; }
    void SetDefaultPath(const std::string& path);  // empty is ignored
    const std::string& GetDefaultPath() const { return defaultPath_; }
    void SetDeviceIndex(int index) { deviceIndex_ = index < 0 ? 0 : index; }

    // Reads "Device"[device index] of the file; when it is missing the
    // default file's section is taken and written into the file. Returns the
    // new current section (copy it to keep it beyond the next change).
    const Json::Value& LoadDeviceSection(const std::string& path);
    // The same for the other-profile section.
    const Json::Value& LoadOtherSection(const std::string& path);
    const Json::Value& CurrentSection() const { return section_; }
    const Json::Value& OtherSection() const { return otherSection_; }

    LightSetting GetLightInfo();
    void SetLightInfo(const LightSetting& info);
    AudioLightSetting GetAudioLightInfo();
    void SetAudioLightInfo(const AudioLightSetting& info);
    std::vector<LightSetting> GetLightList();

    std::vector<KeyAssignment> GetKeyList();
    void SetKeyList(const std::vector<KeyAssignment>& keys);
    std::vector<KeyAssignment> GetOtherKeyList();
    void SetOtherKeyList(const std::vector<KeyAssignment>& keys);

    void SetLightConfigPath(const std::string& path) { lightConfigPath_ = path; }
    const std::string& GetLightConfigPath() const { return lightConfigPath_; }
    Json::Value LoadLightConfig(const std::string& path);
    // The steps of the custom effect selected by the LightSetting last read
    // with GetLightInfo. Its ".light" file is looked up in the folder of the
    // light configuration (the kind's device folder).
    std::vector<LightEffectStep> LoadCustomEffect();

protected:
    Json::Value& Section() { return section_; }
    Json::ArrayIndex DeviceIndex() const { return static_cast<Json::ArrayIndex>(deviceIndex_); }
    const JsonFileStore& Store() const { return store_; }

private:
    const Json::Value& LoadSectionInto(Json::Value& target, const std::string& path);
    bool SaveOwnSection(Json::Value& section, const std::string& path);
    // The document of the profile file as last read or written by this
    // object; a save uses it instead of parsing the file again as long as the
    // file on disk is still the one it came from.
    Json::Value TakeDocument(const std::string& path);
    void KeepDocument(const std::string& path, const FileIdentity& identity, Json::Value doc);

    std::string profilePath_;
    std::string defaultPath_;
    int deviceIndex_ = 0;
    Json::Value section_;
    Json::Value otherSection_;
    Json::Value lightConfig_;
    std::string lightConfigPath_;
    JsonFileStore store_;
    std::string keptPath_;
    FileIdentity keptIdentity_;
    Json::Value keptDoc_;

    LightSetting lightInfo_{};
    AudioLightSetting audioLightInfo_{};
    std::vector<LightSetting> lightList_;
    std::vector<KeyAssignment> keyList_;
    std::vector<KeyAssignment> otherKeyList_;
    std::vector<LightEffectStep> effectSteps_;
};

// Key list of a device section (shared by the current and other sections).
std::vector<KeyAssignment> ReadKeyList(const Json::Value& section);
void WriteKeyList(Json::Value& section, const std::vector<KeyAssignment>& keys);

}  // namespace nx
