/*
 * Keeps a JSON list of named profiles and one profile file per entry, named from the entry's
 * "profileUUID" plus ".Json" in the device folder. The list holds the "profilelist" array and the
 * "profileselect" index. names_ mirrors the entries' names in order, and selected_ and currentId_
 * follow the selected entry. SetPaths must come before Initialise, which fills names_ and selects
 * an entry. GetProfileFilePath reads the snapshot taken by the last GetProfileCount, so that call
 * must come first.
 */
#include "profiles/ProfileList.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "kinds/DeviceKinds.h"
#include "profiles/DataFolders.h"
#include "profiles/JsonFields.h"
#include "profiles/TimestampName.h"

namespace nx {

namespace {

// "/a/b.c/My.Profile.Json" gives "My.Profile": the dot is sought only after the last slash, and
// only the last extension is removed. A name without a dot is kept whole.
std::string BaseNameWithoutExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// A plain, unlinked entry: "profileislink" is 0 and "profilelinkmame" is empty.
Json::Value NewEntry(const std::string& name, const std::string& id) {
    Json::Value e(Json::objectValue);
    e["profilename"] = name;
    e["profileUUID"] = id;
    e["profileislink"] = 0;
    e["profilelinkmame"] = "";
    return e;
}

}  // namespace

std::string ProfileListStore::NewIdentifier(const Json::Value& list) const {
    // Identifiers are times to the millisecond: two profiles made within one
    // would share a file, so a taken one waits for the next millisecond.
    const Json::Value& entries = JsonMember(list, "profilelist");
    auto taken = [&](const std::string& id) {
        // An identifier counts as taken when a file with its name already exists or any list entry
        // already uses it, so a new profile does not land on a leftover file.
        if (::access(ProfilePathOf(id).c_str(), F_OK) == 0) return true;
        if (!entries.isArray()) return false;
        for (Json::ArrayIndex i = 0; i < entries.size(); ++i)
            if (JsonReadString(entries[i], "profileUUID") == id) return true;
        return false;
    };
    std::string id = MakeTimestampName();
    while (taken(id)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        id = MakeTimestampName();
    }
    return id;
}

void ProfileListStore::SetPaths(const std::string& deviceFolder, const std::string& defaultProfilePath) {
    folder_ = deviceFolder;
    defaultPath_ = defaultProfilePath;
}

std::string ProfileListStore::ListPath() const { return JoinPath(folder_, "ProfileList.ini"); }

Json::Value ProfileListStore::ReadList() const {
    Json::Value list = store_.ParseJsonFile(ListPath());
    JsonMakeObject(list);
    return list;
}

void ProfileListStore::WriteList(const Json::Value& list) const { store_.WriteJsonFile(ListPath(), list); }

// Identifiers that are not a plain file stem yield an empty string. Callers then skip the file or,
// in SelectProfile, make a new identifier.
std::string ProfileListStore::EntryId(const Json::Value& list, int index) const {
    const std::string id =
        JsonReadString(JsonElement(JsonMember(list, "profilelist"), index), "profileUUID");
    return IsSafeFileStem(id) ? id : std::string();
}

std::string ProfileListStore::ProfilePathOf(const std::string& id) const {
    if (id.empty() || !IsSafeFileStem(id)) return std::string();
    return JoinPath(folder_, id + ".Json");
}

// The comparison ignores case, so "Profile1" collides with "profile1". except skips one index, so
// a rename may keep its own name in another case.
bool ProfileListStore::NameTaken(const std::string& name, int except) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (static_cast<int>(i) != except && EqualsIgnoringCase(names_[i], name)) return true;
    return false;
}

// doc is taken by value, so callers can pass a parsed default or move a document in. Stamping both
// name members keeps the file consistent with its list entry. An unusable id writes nothing.
void ProfileListStore::WriteProfileFile(Json::Value doc, const std::string& name,
                                        const std::string& id) const {
    const std::string path = ProfilePathOf(id);
    if (path.empty()) return;
    JsonMakeObject(doc);
    doc["profilename"] = name;
    doc["profileUUID"] = id;
    store_.WriteJsonFile(path, doc);
}

void ProfileListStore::Initialise() {
    Json::Value list = ReadList();
    const Json::Value& entries = JsonMember(list, "profilelist");
    // A missing, damaged or empty list is replaced by a one-entry list, and that entry's profile
    // file is made from the default profile.
    if (!entries.isArray() || entries.size() == 0) {
        const std::string id = NewIdentifier(list);
        list["profilelist"] = Json::Value(Json::arrayValue);
        list["profilelist"].append(NewEntry("profile1", id));
        list["profileselect"] = 0;
        WriteList(list);
        WriteProfileFile(store_.ParseJsonFile(defaultPath_), "profile1", id);
    }
    names_.clear();
    const Json::Value& filled = JsonMember(list, "profilelist");
    for (Json::ArrayIndex i = 0; i < filled.size(); ++i)
        names_.push_back(JsonReadString(filled[i], "profilename"));
    // The stored index goes through SelectProfile, which clamps it and also checks the entry's
    // identifier.
    SelectProfile(JsonReadInt<int32_t>(list, "profileselect"));
}

void ProfileListStore::SelectProfile(int index) {
    if (names_.empty()) return;
    // A selection outside the list (a damaged file) falls back to the first.
    if (index < 0 || index >= static_cast<int>(names_.size())) index = 0;
    selected_ = index;
    nameEdit_ = names_[static_cast<size_t>(index)];
    // The list is written back even when nothing changed, so "profileselect" records the latest
    // selection.
    Json::Value list = ReadList();
    list["profileselect"] = index;
    currentId_ = EntryId(list, index);
    if (currentId_.empty()) {
        // An entry without a usable identifier (edited or damaged list) gets
        // a new one, with a profile file made from the default file: the
        // device must never save its profile under an empty or foreign name.
        currentId_ = NewIdentifier(list);
        Json::Value& entry =
            JsonObjectElement(JsonArrayMember(list, "profilelist"), static_cast<Json::ArrayIndex>(index));
        entry["profilename"] = names_[static_cast<size_t>(index)];
        entry["profileUUID"] = currentId_;
        WriteProfileFile(store_.ParseJsonFile(defaultPath_), names_[static_cast<size_t>(index)], currentId_);
    }
    WriteList(list);
}

// The parsed list is kept in lastCounted_ for GetProfileFilePath. The count is 0 when
// "profilelist" is not an array.
int ProfileListStore::GetProfileCount() {
    lastCounted_ = ReadList();
    const Json::Value& entries = JsonMember(lastCounted_, "profilelist");
    return entries.isArray() ? static_cast<int>(entries.size()) : 0;
}

std::string ProfileListStore::GetProfileFilePath(int index) const {
    return ProfilePathOf(EntryId(lastCounted_, index));
}

std::vector<std::string> ProfileListStore::OtherProfileFilePaths() {
    std::vector<std::string> paths;
    const int count = GetProfileCount();
    for (int i = 0; i < count; ++i) {
        // Entries with an unusable identifier give an empty path and are left out.
        if (i == selected_) continue;
        const std::string path = GetProfileFilePath(i);
        if (!path.empty()) paths.push_back(path);
    }
    return paths;
}

std::string ProfileListStore::AppendEntry(const std::string& name, bool select) {
    // The new entry goes at the index of the new name, so the file's entries stay parallel to
    // names_.
    names_.push_back(name);
    const int index = static_cast<int>(names_.size()) - 1;
    Json::Value list = ReadList();
    const std::string id = NewIdentifier(list);
    JsonAnyElement(JsonArrayMember(list, "profilelist"), static_cast<Json::ArrayIndex>(index)) =
        NewEntry(name, id);
    if (select) list["profileselect"] = index;
    WriteList(list);
    return id;
}

bool ProfileListStore::AddProfile() {
    if (names_.size() >= kMaxProfiles) return false;
    std::string name;
    // Takes the lowest free number: with "profile1" and "profile3" present, the new one is
    // "profile2".
    for (int n = 1;; ++n) {
        name = "profile" + std::to_string(n);
        if (!NameTaken(name)) break;
    }
    // "profileselect" points at the new entry, so the next start opens it;
    // the current selection stays.
    const std::string id = AppendEntry(name, true);
    WriteProfileFile(store_.ParseJsonFile(defaultPath_), name, id);
    return true;
}

bool ProfileListStore::DeleteProfile() {
    const int s = selected_;
    // The last remaining profile can't be deleted, and neither can a selection outside names_.
    if (s < 0 || s >= static_cast<int>(names_.size()) || names_.size() < 2) return false;
    // The previous entry becomes selected: deleting index 2 selects 1, and deleting index 0
    // selects the new entry 0.
    const int next = s > 0 ? s - 1 : 0;

    Json::Value list = ReadList();
    Json::Value& entries = JsonArrayMember(list, "profilelist");
    if (static_cast<Json::ArrayIndex>(s) < entries.size()) {
        // The path is taken before the removal, because EntryId finds the entry by its index.
        const std::string path = ProfilePathOf(EntryId(list, s));
        Json::Value removed;
        entries.removeIndex(static_cast<Json::ArrayIndex>(s), &removed);
        if (!path.empty()) ::unlink(path.c_str());
    }
    list["profileselect"] = next;
    WriteList(list);
    names_.erase(names_.begin() + s);
    // SelectProfile re-reads the list just written and refreshes currentId_ and the name text.
    SelectProfile(next);
    return true;
}

bool ProfileListStore::CopyProfile() {
    const int s = selected_;
    if (s < 0 || s >= static_cast<int>(names_.size())) return false;
    // "A" becomes "A copy", or "A copy copy" when that is taken too.
    std::string name = names_[static_cast<size_t>(s)] + " copy";
    while (NameTaken(name)) name += " copy";
    // The source identifier is read before AppendEntry changes the list. The selection itself does
    // not move.
    const std::string sourceId = EntryId(ReadList(), s);
    const std::string id = AppendEntry(name, false);
    const std::string sourcePath = ProfilePathOf(sourceId);
    // Without a usable source file, the copy gets an empty object holding only its two name
    // members.
    WriteProfileFile(sourcePath.empty() ? Json::Value() : store_.ParseJsonFile(sourcePath), name, id);
    return true;
}

bool ProfileListStore::IsImportableProfile(const std::string& path) {
    JsonFileStore store;
    const Json::Value doc = store.ParseJsonFile(path);
    return !JsonMember(doc, "profilename").isNull() && !JsonMember(doc, "profileUUID").isNull();
}

ImportCheck ProfileListStore::CheckImportFile(const std::string& path) const {
    std::error_code ec;
    const std::filesystem::path file(path);
    // Checks run in order: existence, size, read access, parsing, name members, then the device
    // section. The first failure decides the result.
    if (!std::filesystem::is_regular_file(file, ec)) return ImportCheck::kUnreadable;
    const uintmax_t bytes = std::filesystem::file_size(file, ec);
    if (ec) return ImportCheck::kUnreadable;
    if (bytes > kMaxImportBytes) return ImportCheck::kTooLarge;
    if (::access(path.c_str(), R_OK) != 0) return ImportCheck::kUnreadable;
    const Json::Value doc = store_.ParseJsonFile(path);
    if (JsonMember(doc, "profilename").isNull() || JsonMember(doc, "profileUUID").isNull())
        return ImportCheck::kDamaged;

    const Json::Value defaults = store_.ParseJsonFile(defaultPath_);
    const Json::Value& defaultSection = JsonElement(JsonMember(defaults, "Device"), 0);
    if (!defaultSection.isObject()) return ImportCheck::kOk;  // nothing to compare with
    const Json::Value& device = JsonMember(doc, "Device");
    if (!device.isArray() || device.size() == 0 || !device[0].isObject()) return ImportCheck::kForeignKind;
    // The allowed members are those of the default's first "Device" element. Example: if the
    // default has "LightInfo" and "DPIStages", a file with only "LightInfo" is kForeignKind, one
    // adding "KeyList" is kForeignKind, and one with "DPIStages" is kOk.
    const std::vector<std::string> known = defaultSection.getMemberNames();
    const std::set<std::string> allowed(known.begin(), known.end());
    bool ownMember = false;
    for (const std::string& member : device[0].getMemberNames()) {
        if (!allowed.count(member)) return ImportCheck::kForeignKind;
        if (member != "LightInfo" && member != "LightList") ownMember = true;
    }
    // A kind whose default holds only lighting members accepts a lighting-only file.
    const bool kindHasOwn = std::any_of(known.begin(), known.end(), [](const std::string& m) {
        return m != "LightInfo" && m != "LightList";
    });
    return !kindHasOwn || ownMember ? ImportCheck::kOk : ImportCheck::kForeignKind;
}

bool ProfileListStore::ImportProfile(const std::string& sourcePath) {
    Json::Value doc = store_.ParseJsonFile(sourcePath);
    if (JsonMember(doc, "profilename").isNull() || JsonMember(doc, "profileUUID").isNull())
        return false;
    // Named after the file: "/x/My.Json" becomes "My", then "My(1)" if that is taken, then
    // "My(1)(2)", since each suffix is appended to the previous name.
    std::string name = BaseNameWithoutExtension(sourcePath);
    for (int n = 1; NameTaken(name); ++n) name += "(" + std::to_string(n) + ")";
    const std::string id = AppendEntry(name, false);
    // The imported content is kept but gets a fresh identifier and the new name, so the source's
    // "profileUUID" is not reused.
    WriteProfileFile(std::move(doc), name, id);
    return true;
}

bool ProfileListStore::ExportProfile(const std::string& targetPath) {
    if (targetPath.empty() || selected_ < 0) return false;
    const std::string path = ProfilePathOf(EntryId(ReadList(), selected_));
    // With no usable source file a null JSON value is written. The result is whatever
    // WriteJsonFile returns.
    const Json::Value doc = path.empty() ? Json::Value() : store_.ParseJsonFile(path);
    return store_.WriteJsonFile(targetPath, doc);
}

bool ProfileListStore::ResetProfile() {
    if (selected_ < 0) return false;
    const Json::Value list = ReadList();
    const std::string id = EntryId(list, selected_);
    const std::string name =
        JsonReadString(JsonElement(JsonMember(list, "profilelist"), selected_), "profilename");
    const std::string path = ProfilePathOf(id);
    if (path.empty()) return false;

    Json::Value doc = store_.ParseJsonFile(defaultPath_);
    // Everything else, including the rest of the device section, comes from the default file.
    // WriteProfileFile keeps the name and identifier.
    if (kind_ == kKindHeadset) {
        // Custom equalisers survive a reset of the headset profile.
        const Json::Value current = store_.ParseJsonFile(path);
        const Json::Value& oldSection = JsonElement(JsonMember(current, "Device"), 0);
        Json::Value& section = JsonObjectElement(JsonArrayMember(JsonMakeObject(doc), "Device"), 0);
        for (const char* member : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
            const Json::Value& kept = JsonMember(oldSection, member);
            // Only members present in the old first "Device" element are carried over.
            if (!kept.isNull()) section[member] = kept;
        }
    }
    WriteProfileFile(std::move(doc), name, id);
    return true;
}

int ProfileListStore::RenameProfile(const std::string& newName) {
    // A blank name is reported before the selection is checked. A selection outside names_ reports
    // kRenameTaken.
    if (TrimWhiteSpace(newName).empty()) return kRenameBlank;
    const int s = selected_;
    if (s < 0 || s >= static_cast<int>(names_.size())) return kRenameTaken;
    if (NameTaken(newName, s)) return kRenameTaken;
    names_[static_cast<size_t>(s)] = newName;
    nameEdit_ = newName;

    // The name changes in memory, in the list and in the profile file, in that order.
    Json::Value list = ReadList();
    JsonObjectElement(JsonArrayMember(list, "profilelist"), static_cast<Json::ArrayIndex>(s))
        ["profilename"] = newName;
    WriteList(list);

    const std::string path = ProfilePathOf(EntryId(list, s));
    if (!path.empty()) {
        Json::Value doc = store_.ParseJsonFile(path);
        JsonMakeObject(doc)["profilename"] = newName;
        store_.WriteJsonFile(path, doc);
    }
    return kRenameDone;
}

}  // namespace nx
