// Feeds one input as every file the profile stores read: a profile, the
// light configuration and a ".light" effect, ProfileList.ini, macro.config
// and a ".mac" file, and as a device sequence area. Runs the readers and the
// writers that follow them inside a private folder (on tmpfs when there is
// one, so the flushes cost little) and empties it after each input.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "profiles/JsonFileStore.h"
#include "profiles/KeyboardProfileData.h"
#include "profiles/MacroLibrary.h"
#include "profiles/MouseProfileData.h"
#include "profiles/ProfileList.h"
#include "profiles/SequenceArea.h"
#include "profiles/SmallStores.h"
#include "profiles/Vi6533ProfileData.h"

namespace {

// Creates the folder on the first call only. It uses mkdtemp under /dev/shm when that is writable,
// else under /tmp, and plain "/tmp/" when mkdtemp fails; the result always ends in a slash, so
// callers append bare file names.
const std::string& Folder() {
    static const std::string folder = [] {
        // mkdtemp replaces the six X characters in place, so tmpl holds the created folder's name
        // afterwards.
        std::string tmpl = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/nx-fuzz-XXXXXX");
        return mkdtemp(tmpl.data()) ? tmpl + "/" : std::string("/tmp/");
    }();
    return folder;
}

void Put(const std::string& name, const std::string& bytes) {
    nx::WriteFileAtomically(Folder() + name, bytes);
}

// Unlinks each entry except . and .. and keeps the folder for the next input; unlink does not
// remove subfolders.
void EmptyFolder() {
    if (DIR* d = opendir(Folder().c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") unlink((Folder() + n).c_str());
        }
        closedir(d);
    }
}

// One input serves as the profile, the light configuration and the effect file at once. The
// keyboard, mouse and headset each load their section of p.Json, and getters feed the matching
// setters, so the writers see exactly what the readers produced.
void ProfileData(const std::string& input) {
    const std::string& dir = Folder();
    Put("p.Json", input);
    Put("zorat_light.config", input);
    Put(".light", input);

    nx::CKeyboardProfiledata keyboard;
    keyboard.SetDefaultPath(dir + "p.Json");
    keyboard.SetProfilePath(dir + "k.Json");
    keyboard.SetLightConfigPath(dir + "zorat_light.config");
    keyboard.LoadDeviceSection(dir + "p.Json");
    nx::LightSetting li = keyboard.GetLightInfo();
    keyboard.GetAudioLightInfo();
    keyboard.GetLightList();
    std::vector<nx::KeyAssignment> keys = keyboard.GetKeyList();
    nx::FixUpMacroKeys(keys, 1);
    keyboard.SetKeyList(keys);
    keyboard.GetSystemSettings();
    // Both group indices come from the loaded input, so out-of-range values reach GetGroupColors.
    keyboard.GetGroupColors(keyboard.GetGroupIndex(), 8);
    keyboard.GetGroupColors(li.customGroup, 8);
    keyboard.SetLightInfo(li);
    keyboard.LoadLightConfig(dir + "zorat_light.config");
    keyboard.LoadCustomEffect();
    keyboard.Save();

    nx::CMouseProfiledata mouse;
    mouse.LoadDeviceSection(dir + "p.Json");
    mouse.SetDpiStages(mouse.GetDpiStages());
    mouse.SetActiveStage(mouse.GetActiveStage());
    mouse.SetSystemSettings(mouse.GetSystemSettings());
    mouse.GetCorrectPresets();

    nx::CVi6533Profiledata headset;
    headset.LoadDeviceSection(dir + "p.Json");
    const nx::HeadsetSettings h = headset.GetHeadsetSettings();
    // The EQ type and the custom EQ index are read from the input and choose which bands are read
    // and written back.
    headset.SetEqBands(h.eqType, headset.GetEqBands(h.eqType));
    headset.SetCustomEqBands(h.customEqSelectIndex, headset.GetCustomEqBands(h.customEqSelectIndex));
    headset.SetCustomEqNames(headset.GetCustomEqNames());
    headset.SaveSection(headset.CurrentSection(), dir + "h.Json");

    nx::ReadDefaultLightLists(dir + "p.Json", 1);
    nx::ReadCustomLightNames(dir + "p.Json", 0);
    // Nothing is ever put at dir + "none", so the store opens with that second file absent.
    nx::ColourStore colours(dir + "p.Json", dir + "none");
    colours.Open();
    colours.SaveCollectedSwatches(colours.CollectedSwatches());
}

// 7 is kKindHeadset in DeviceKinds.h. The calls after Initialise run in a fixed order on the list
// read from ProfileList.ini and end with a delete; at most four file paths are asked for.
void ProfileList(const std::string& input) {
    Put("ProfileList.ini", input);
    nx::ProfileListStore list;
    list.SetDeviceKind(7);
    list.SetPaths(Folder(), Folder() + "p.Json");
    list.Initialise();
    list.AddProfile();
    list.CopyProfile();
    list.RenameProfile("x");
    list.ResetProfile();
    list.ExportProfile(Folder() + "export.json");
    list.DeleteProfile();
    for (int i = 0, n = list.GetProfileCount(); i < n && i < 4; ++i) list.GetProfileFilePath(i);
}

void Macros(const std::string& input) {
    Put("macro.config", input);
    nx::MacroLibrary macros;
    macros.SetMacroFolder(Folder());
    macros.LoadMacroList();
    // At most four of the macros listed in macro.config are each selected, loaded and renamed.
    for (size_t i = 0; i < macros.Count() && i < 4; ++i) {
        macros.Select(static_cast<int>(i));
        macros.LoadMacro(static_cast<int>(i));
        macros.RenameMacro("renamed" + std::to_string(i));
    }
    macros.AddMacro();
    // The same input is then imported as a .mac file. The selected macro's events are saved back
    // and packed with macro 0 into a sequence area.
    Put("in.mac", input);
    macros.ImportMacro(Folder() + "in.mac");
    const std::vector<Json::Value> events = macros.LoadMacro(macros.Selected());
    macros.SaveMacroEvents(macros.Selected(), events);
    nx::BuildSequenceArea(macros.PackMacros({0, macros.Selected()}));
    macros.DeleteMacro();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The raw input is first tried as a device sequence area. When it decodes and rebuilds,
    // parsing the rebuilt bytes must give back an equal area.
    if (const auto area = nx::ParseSequenceArea(data, size)) {
        // What was decoded encodes and decodes to the same sequences.
        if (const auto again = nx::BuildSequenceArea(*area)) {
            const auto back = nx::ParseSequenceArea(again->data(), again->size());
            if (!back || *back != *area) abort();
        }
    }
    // Our styled writer and the library's agree on every document.
    const Json::Value doc = nx::ParseJsonText(input);
    if (nx::StyledJsonText(doc) != nx::LibraryStyledJsonText(doc)) abort();
    // The three stages share the folder, so files from earlier stages stay visible to later ones.
    // EmptyFolder at the end keeps one input's files from reaching the next.
    ProfileData(input);
    ProfileList(input);
    Macros(input);
    EmptyFolder();
    return 0;
}
