// The profile list of a device kind, ProfileList.ini in the kind's device
// folder (a JSON document despite its name), and the operations on it: add,
// copy, rename, delete, reset, import, export and select. This is the store
// behind the profile control of the device page: it keeps the names shown in
// the combo box and the selected entry, and every operation re-reads the list
// file before changing it and writes it back at once.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "profiles/JsonFileStore.h"

namespace nx {

inline constexpr size_t kMaxProfiles = 50;

// RenameProfile results.
inline constexpr int kRenameTaken = 0;
inline constexpr int kRenameDone = 1;
inline constexpr int kRenameBlank = 2;

// What a file offered for import is, before anything is imported.
enum class ImportCheck {
    kOk,
    kUnreadable,   // missing or not readable
    kTooLarge,     // larger than any profile could be
    kDamaged,      // not JSON, or without "profilename" and "profileUUID"
    kForeignKind,  // a profile of another device kind
};

// Profiles are a few hundred kilobytes at most.
inline constexpr uintmax_t kMaxImportBytes = 4u * 1024u * 1024u;

class ProfileListStore {
public:
    void SetDeviceKind(int kind) { kind_ = kind; }
    int DeviceKind() const { return kind_; }
    // The device folder and the kind's default profile file.
    void SetPaths(const std::string& deviceFolder, const std::string& defaultProfilePath);
    std::string ListPath() const;

    // Reads the list (a fresh one with "profile1" when it is missing or
    // empty), fills the names and selects "profileselect".
    void Initialise();
    // Selects an entry: the current identifier and "profileselect" follow.
    void SelectProfile(int index);

    // The names as shown, in list order.
    const std::vector<std::string>& Names() const { return names_; }
    int GetCurrentIndex() const { return selected_; }
    const std::string& GetCurrentProfileId() const { return currentId_; }
    // Number of entries of the list file (re-read).
    int GetProfileCount();
    // Device folder + identifier of entry index + ".Json" from the list read
    // by the last GetProfileCount; empty for an index outside it or an
    // identifier that is not a plain file name.
    std::string GetProfileFilePath(int index) const;
    // The profile files of every entry but the selected one (for macro
    // removal).
    std::vector<std::string> OtherProfileFilePaths();

    const std::string& GetNameEditText() const { return nameEdit_; }
    void SetNameEditText(const std::string& text) { nameEdit_ = text; }

    // Each returns true when it changed something.
    bool AddProfile();
    bool DeleteProfile();
    bool CopyProfile();
    // Only a file that parses and holds both "profilename" and
    // "profileUUID" is imported.
    bool ImportProfile(const std::string& sourcePath);
    bool ExportProfile(const std::string& targetPath);
    bool ResetProfile();
    // kRenameTaken, kRenameDone or kRenameBlank.
    int RenameProfile(const std::string& newName);

    static bool IsImportableProfile(const std::string& path);
    // Checks a file offered for import against this kind: its size, its
    // JSON, its two name members and the members of its "Device" section,
    // which must be among those of the kind's default profile and hold one
    // of its own beyond the lighting ones.
    ImportCheck CheckImportFile(const std::string& path) const;

private:
    Json::Value ReadList() const;
    void WriteList(const Json::Value& list) const;
    bool NameTaken(const std::string& name, int except = -1) const;
    std::string EntryId(const Json::Value& list, int index) const;
    std::string ProfilePathOf(const std::string& id) const;
    // A new identifier that no entry of list and no file of the folder has.
    std::string NewIdentifier(const Json::Value& list) const;
    // Appends an entry for name with a new identifier; returns the identifier.
    std::string AppendEntry(const std::string& name, bool select);
    // Writes doc (made an object) with the two name members as the profile
    // file of id.
    void WriteProfileFile(Json::Value doc, const std::string& name, const std::string& id) const;

    int kind_ = 0;
    std::string folder_;
    std::string defaultPath_;
    std::vector<std::string> names_;
    int selected_ = -1;
    std::string currentId_;
    std::string nameEdit_;
    Json::Value lastCounted_;
    JsonFileStore store_;
};

}  // namespace nx
