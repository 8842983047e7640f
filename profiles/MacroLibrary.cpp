/*
 * Keeps one device folder's macro list in memory (entries_ and the selection selected_) and
 * mirrors each change into macro.config. A change first updates entries_, then re-reads the file,
 * edits the element at the same position and writes the file back. Positions in entries_ and in
 * the file's "MacroInfo" therefore have to line up. Macro files are found by number through
 * MacroFilePath, which refuses entries without a usable Guid. The free functions fix key
 * assignments after a deletion and pack event files.
 */
#include "profiles/MacroLibrary.h"

#include <unistd.h>

#include <cstdio>

#include "profiles/BasicProfileData.h"
#include "profiles/DataFolders.h"
#include "profiles/JsonFields.h"
#include "profiles/TimestampName.h"

namespace nx {

void MacroLibrary::SetMacroFolder(const std::string& deviceFolder) { folder_ = deviceFolder; }

std::string MacroLibrary::MacroConfigPath() const { return JoinPath(folder_, "macro.config"); }

Json::Value MacroLibrary::ReadConfig() const { return store_.ParseJsonFile(MacroConfigPath()); }

void MacroLibrary::LoadMacroList() {
    entries_.clear();
    const Json::Value doc = ReadConfig();
    const Json::Value& list = JsonMember(doc, "MacroInfo");
    if (list.isArray()) {
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            MacroEntry e;
            e.name = JsonReadString(list[i], "MacroName");
            e.guid = JsonReadString(list[i], "Guid");
            // An unusable Guid is dropped but the entry is kept, so numbering still matches the
            // file; such an entry has no macro file.
            if (!IsSafeFileStem(e.guid)) e.guid.clear();
            entries_.push_back(std::move(e));
        }
    }
    // A selection still in range, including -1, is kept. One beyond the new list falls back to the
    // first entry, or to -1 when the list is empty.
    if (selected_ >= static_cast<int>(entries_.size())) selected_ = entries_.empty() ? -1 : 0;
}

std::vector<std::string> MacroLibrary::GetMacroNames() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const MacroEntry& e : entries_) names.push_back(e.name);
    return names;
}

void MacroLibrary::Select(int number) {
    selected_ = (number >= 0 && number < static_cast<int>(entries_.size())) ? number : -1;
}

bool MacroLibrary::NameTaken(const std::string& name) const {
    for (const MacroEntry& e : entries_)
        if (EqualsIgnoringCase(e.name, name)) return true;
    return false;
}

std::string MacroLibrary::AddMacro() {
    if (entries_.size() >= kMaxMacros) return std::string();
    std::string name;
    // Finds the smallest free number with case ignored: with "macro_1" and "MACRO_2" taken, the
    // new name is "macro_3". The loop ends because the list holds at most kMaxMacros names.
    for (int n = 1;; ++n) {
        name = "macro_" + std::to_string(n);
        if (!NameTaken(name)) break;
    }
    MacroEntry entry{name, MakeTimestampName()};
    const size_t index = entries_.size();
    entries_.push_back(entry);

    // The new entry goes to position index in the file; JsonObjectElement pads a shorter
    // "MacroInfo" with nulls up to it. The write's result is not checked, and the entry is
    // selected either way.
    Json::Value doc = ReadConfig();
    Json::Value& item = JsonObjectElement(JsonArrayMember(doc, "MacroInfo"),
                                          static_cast<Json::ArrayIndex>(index));
    item["MacroName"] = entry.name;
    item["Guid"] = entry.guid;
    store_.WriteJsonFile(MacroConfigPath(), doc);
    selected_ = static_cast<int>(index);
    return name;
}

RenameMacroResult MacroLibrary::RenameMacro(const std::string& newName) {
    if (selected_ < 0 || selected_ >= static_cast<int>(entries_.size()))
        return RenameMacroResult::kNoSelection;
    // Only the blank check trims, so the stored name is newName as given. The taken check includes
    // the selected entry itself, so renaming "macro_1" to "Macro_1" gives kTaken.
    if (TrimWhiteSpace(newName).empty()) return RenameMacroResult::kBlank;
    if (NameTaken(newName)) return RenameMacroResult::kTaken;
    entries_[static_cast<size_t>(selected_)].name = newName;
    Json::Value doc = ReadConfig();
    JsonObjectElement(JsonArrayMember(doc, "MacroInfo"), static_cast<Json::ArrayIndex>(selected_))
        ["MacroName"] = newName;
    store_.WriteJsonFile(MacroConfigPath(), doc);
    return RenameMacroResult::kRenamed;
}

int MacroLibrary::DeleteMacro() {
    if (selected_ < 0 || selected_ >= static_cast<int>(entries_.size())) return -1;
    const int k = selected_;
    // The path is taken before the entry is erased, because MacroFilePath works by position.
    const std::string file = MacroFilePath(k);
    if (!file.empty()) ::unlink(file.c_str());
    entries_.erase(entries_.begin() + k);
    selected_ = entries_.empty() ? -1 : 0;

    Json::Value doc = ReadConfig();
    Json::Value& list = JsonArrayMember(doc, "MacroInfo");
    // removeIndex shifts later entries down by one, matching the renumbering in FixUpMacroKeys. A
    // file list shorter than k is written back unchanged.
    if (static_cast<Json::ArrayIndex>(k) < list.size()) {
        Json::Value removed;
        list.removeIndex(static_cast<Json::ArrayIndex>(k), &removed);
    }
    store_.WriteJsonFile(MacroConfigPath(), doc);
    return k;
}

std::string MacroLibrary::MacroFilePath(int number) const {
    if (number < 0 || number >= static_cast<int>(entries_.size())) return std::string();
    const std::string& guid = entries_[static_cast<size_t>(number)].guid;
    if (guid.empty() || !IsSafeFileStem(guid)) return std::string();
    return JoinPath(folder_, guid + ".mac");
}

std::vector<Json::Value> MacroLibrary::LoadMacro(int number) const {
    std::vector<Json::Value> events;
    const std::string path = MacroFilePath(number);
    if (path.empty()) return events;
    const Json::Value doc = store_.ParseJsonFile(path);
    const Json::Value& list = JsonMember(doc, "Events");
    if (!list.isArray()) return events;
    // Non-object entries are skipped, so positions in the result can differ from those in the
    // file.
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
        if (list[i].isObject()) events.push_back(list[i]);
    return events;
}

bool MacroLibrary::SaveMacro(int number, const std::vector<MacroRow>& rows) const {
    const std::string path = MacroFilePath(number);
    if (path.empty()) return false;
    const MacroEntry& entry = entries_[static_cast<size_t>(number)];
    Json::Value doc(Json::objectValue);
    doc["MacroName"] = entry.name;
    doc["Guid"] = entry.guid;
    Json::Value& events = doc["Events"] = Json::Value(Json::arrayValue);
    for (const MacroRow& row : rows) {
        // Rows count only up to the first one without an event object. An event's other members
        // are written as they are, and "Delay" is always stored as a decimal string.
        if (!row.event.isObject()) break;
        Json::Value e = row.event;
        e["Delay"] = std::to_string(ParseDelayText(row.delayText));
        events.append(e);
    }
    doc["Version"] = kMacroFileVersion;
    return store_.WriteJsonFile(path, doc);
}

bool MacroLibrary::SaveMacroEvents(int number, const std::vector<Json::Value>& events) const {
    std::vector<MacroRow> rows;
    rows.reserve(events.size());
    for (const Json::Value& e : events)
        rows.push_back(MacroRow{e, std::to_string(MacroEventDelay(e))});
    return SaveMacro(number, rows);
}

std::string MacroLibrary::ImportMacro(const std::string& sourcePath) {
    // Checked here so that AddMacro cannot fail. AddMacro selects the new entry, which is how
    // MacroFilePath(selected_) names its file. The copy's result is not checked.
    if (entries_.size() >= kMaxMacros) return std::string();
    const std::string name = AddMacro();
    CopyFileBytes(sourcePath, MacroFilePath(selected_));
    return name;
}

bool MacroLibrary::ExportMacro(const std::string& targetPath) const {
    if (selected_ < 0 || selected_ >= static_cast<int>(entries_.size())) return false;
    // A selected macro without a usable Guid gives an empty source path, which makes the target an
    // empty file.
    return CopyFileBytes(MacroFilePath(selected_), targetPath);
}

std::vector<std::vector<PackedMacroEvent>> MacroLibrary::PackMacros(const std::vector<int>& numbers) const {
    std::vector<std::vector<PackedMacroEvent>> sequences;
    sequences.reserve(numbers.size());
    for (int n : numbers) {
        const std::string path = MacroFilePath(n);
        // One sequence per requested number, in the same order and empty where a number has no
        // file, so positions keep matching the numbers.
        sequences.push_back(path.empty() ? std::vector<PackedMacroEvent>() : PackEventsOfFile(path));
    }
    return sequences;
}

bool FixUpMacroKeys(std::vector<KeyAssignment>& keys, int deleted) {
    bool changed = false;
    for (KeyAssignment& k : keys) {
        if (!IsMacroKeyType(k.current.type)) continue;
        // With deleted 2, a macro key naming 2 gets its default assignment back, one naming 3 now
        // names 2, and one naming 1 is left alone. Keys of other types are not touched.
        if (k.current.param1 == deleted) {
            k.current = k.defaults;
            changed = true;
        } else if (k.current.param1 > deleted) {
            --k.current.param1;
            changed = true;
        }
    }
    return changed;
}

int FixUpMacroKeysInProfiles(const std::vector<std::string>& profilePaths, int deleted,
                             const std::string& defaultProfilePath) {
    int rewritten = 0;
    for (const std::string& path : profilePaths) {
        // Each profile gets a fresh data object, with the default profile path set before its
        // section is loaded. Only a successful SaveOther counts.
        CBasicProfiledata data;
        data.SetDefaultPath(defaultProfilePath);
        data.LoadOtherSection(path);
        std::vector<KeyAssignment> keys = data.GetOtherKeyList();
        if (!FixUpMacroKeys(keys, deleted)) continue;
        data.SetOtherKeyList(keys);
        if (data.SaveOther(path)) ++rewritten;
    }
    return rewritten;
}

std::vector<PackedMacroEvent> PackEventsOfFile(const std::string& path) {
    JsonFileStore store;
    const Json::Value doc = store.ParseJsonFile(path);
    // A missing "Events" member is passed on as the null that JsonMember returns.
    return PackEvents(JsonMember(doc, "Events"));
}

}  // namespace nx
