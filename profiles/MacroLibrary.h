// The macro library of a device kind: the list file macro.config in the
// kind's device folder and one Guid + ".mac" file per macro. The position of
// a macro in the list is the macro number that key assignments of type 0x70
// and 0x71 name. macro.config is re-read before each change and written back
// at once.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "profiles/JsonFileStore.h"
#include "profiles/ProfileRecords.h"
#include "profiles/SequenceArea.h"

namespace nx {

inline constexpr size_t kMaxMacros = 50;
inline constexpr size_t kMaxRecordedEvents = 4000;
inline constexpr int kMacroFileVersion = 64;

struct MacroEntry {
    std::string name;
    std::string guid;  // empty when missing or unusable as a file name
};

// One row of the macro editor: the event object (it may carry members of its
// own, which saving keeps) and the delay text shown for it.
struct MacroRow {
    Json::Value event;
    std::string delayText;
};

enum class RenameMacroResult { kRenamed, kNoSelection, kBlank, kTaken };

class MacroLibrary {
public:
    void SetMacroFolder(const std::string& deviceFolder);
    const std::string& MacroFolder() const { return folder_; }
    std::string MacroConfigPath() const;

    // Reads macro.config; an unreadable file is an empty library.
    void LoadMacroList();
    const std::vector<MacroEntry>& Entries() const { return entries_; }
    std::vector<std::string> GetMacroNames() const;
    size_t Count() const { return entries_.size(); }

    int Selected() const { return selected_; }
    void Select(int number);  // -1 or out of range: nothing selected

    // New entry "macro_%d" (smallest free n, case ignored) with a new Guid,
    // selected. Empty name when the library already holds 50 macros.
    std::string AddMacro();
    RenameMacroResult RenameMacro(const std::string& newName);
    // Deletes the selected macro's file and list entry (the key fix-ups of
    // the profiles come first, see FixUpMacroKeys). Returns its number, -1
    // when none is selected. The first remaining entry is selected after.
    int DeleteMacro();

    // Path of a macro's file; empty when it has no usable Guid.
    std::string MacroFilePath(int number) const;
    // The events of a macro's file; empty when missing or unreadable.
    std::vector<Json::Value> LoadMacro(int number) const;
    // Writes the macro's file from editor rows: "Delay" of each event becomes
    // the row's delay text as decimal digits ("" gives "0"); a row without an
    // event object ends the list. Nothing is written without a Guid.
    bool SaveMacro(int number, const std::vector<MacroRow>& rows) const;
    // SaveMacro with each event's own delay.
    bool SaveMacroEvents(int number, const std::vector<Json::Value>& events) const;
    // A new macro whose file is a byte copy of the source; its name, empty
    // when the library is full.
    std::string ImportMacro(const std::string& sourcePath);
    // Copies the selected macro's file to target (empty target when the macro
    // was never saved). False without a selection or when writing fails.
    bool ExportMacro(const std::string& targetPath) const;

    // The packed events of macros by number, for the device's macro area.
    std::vector<std::vector<PackedMacroEvent>> PackMacros(const std::vector<int>& numbers) const;

private:
    Json::Value ReadConfig() const;
    bool NameTaken(const std::string& name) const;

    std::string folder_;
    std::vector<MacroEntry> entries_;
    int selected_ = -1;
    JsonFileStore store_;
};

// Fixes key assignments after macro number deleted was removed: keys that
// called it return to their default action, keys that called a later macro
// follow it down by one. True when anything changed.
bool FixUpMacroKeys(std::vector<KeyAssignment>& keys, int deleted);

// Does the same in each of the given profile files (the other profiles of the
// kind) through the other-profile section; a file whose keys did not change
// is not written. Returns how many files were rewritten.
int FixUpMacroKeysInProfiles(const std::vector<std::string>& profilePaths, int deleted,
                             const std::string& defaultProfilePath);

// The events of a JSON file's "Events" array, packed (macro and recoil files).
std::vector<PackedMacroEvent> PackEventsOfFile(const std::string& path);

}  // namespace nx
