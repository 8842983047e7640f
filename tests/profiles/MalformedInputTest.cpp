// Files damaged or made by hand: every loader falls back to the defaults,
// nothing crashes and nothing is written outside the folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include "profiles/KeyboardProfileData.h"
#include "profiles/MacroLibrary.h"
#include "profiles/MouseProfileData.h"
#include "profiles/ProfileList.h"
#include "profiles/SmallStores.h"
#include "profiles/Vi6533ProfileData.h"
#include "TempFolder.h"

namespace nx {
namespace {

using test::TempFolder;
using test::WriteText;

// Names one damaged input so that SCOPED_TRACE can report which case failed.
struct BadFile {
    const char* what;
    std::string text;
};

// Builds the inputs afresh on each call: non-JSON bytes, unclosed and closed deep nesting, wrong
// root and member types, and numbers outside every field's range. A file of over 10 MB comes from
// 20000 key entries and one huge name.
std::vector<BadFile> BadFiles() {
    std::string binary;
    // The bytes are deterministic, so a failure repeats from run to run.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) & 0xFF);
    // A hundred thousand unclosed brackets check how the parser handles extreme depth.
    std::string deep(100000, '[');
    std::string big = "{\"Device\": [{\"KeyList\": [";
    for (int i = 0; i < 20000; ++i) big += "{\"Assignment\": 1, \"DefaultAssignment\": 2},";
    big += "{}]}], \"profilelist\": [{\"profilename\": \"";
    big += std::string(10 * 1024 * 1024, 'x');
    big += "\"}]}";
    return {
        {"empty", ""},
        {"not JSON", "hello there"},
        {"truncated", R"({"Device": [{"LightInfo": {"SelectItem": 3, "Li)"},
        {"binary garbage", binary},
        {"deeply nested arrays", deep},
        {"deep but closed", std::string(5000, '[') + std::string(5000, ']')},
        {"root is an array", "[1, 2, 3]"},
        {"root is a string", "\"Device\""},
        {"Device is an object", R"({"Device": {"0": {}}})"},
        {"section is a number", R"({"Device": [5]})"},
        {"wrong member types", R"({"Device": [{"LightInfo": [1, 2], "LightList": {"a": 1},
            "KeyList": "keys", "DPIStages": {"StageActive": "2", "StageDPIs": {"x": 1}},
            "SystemStages": 7, "CustomLightMode": {"LightColorInfo": "red",
            "CustomLightModeGroupIndex": {}}, "EQHzValueInfo": [[1, 2], "x"],
            "SystemSetStages": [], "CustomEQNameInfo": {"Name": "x"}, "CorrectInfo": 3}],
            "profilelist": {"a": 1}, "MacroInfo": 12, "LEDEffectList": [1, null, "x"]})"},
        {"huge numbers", R"({"Device": [{"LightInfo": {"SelectItem": 1e300, "Light": -1e300,
            "Red": 18446744073709551616, "Green": 256, "Blue": -1, "Speed": 2.5,
            "MultiColor": 1e999},
            "KeyList": [{"Assignment": 4294967296, "DefaultAssignment": -5}],
            "DPIStages": {"StageActive": 9007199254740993, "StageDPIs": [{"StageDPIX": 70000}]},
            "SystemSetStages": {"EqType": 2147483648, "MicInValue": -2147483649}}],
            "profileselect": 99999999999, "MacroInfo": [{"MacroName": 5, "Guid": 1e9}]})"},
        {"10 MB file", big},
    };
}

TEST(MalformedInput, ProfileDataFallsBackToTheDefaults) {
    for (const BadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.what);
        // A fresh folder for each case keeps one case's files out of the next.
        TempFolder dir;
        WriteText(dir / "p.Json", bad.text);
        CKeyboardProfiledata keyboard;
        keyboard.SetProfilePath(dir / "p.Json");
        // The default file is missing, so every value comes from the damaged file or from built-in
        // fallbacks.
        keyboard.SetDefaultPath(dir / "missing-default.Json");
        keyboard.LoadDeviceSection(dir / "p.Json");
        const LightSetting li = keyboard.GetLightInfo();
        // The effect stays at most 3, whatever SelectItem held.
        EXPECT_LE(li.effect, 3);
        EXPECT_EQ(li.red, 0) << "numbers beyond their field read as missing";
        EXPECT_EQ(li.green, 0);
        EXPECT_EQ(li.blue, 0);
        keyboard.GetLightList();
        keyboard.GetAudioLightInfo();
        keyboard.GetSystemSettings();
        const std::vector<KeyAssignment> keys = keyboard.GetKeyList();
        // A first key from these files is at most 1, because out-of-range assignments read as
        // missing.
        if (!keys.empty()) {
            EXPECT_LE(keys[0].current.Packed(), 1u);
        }
        // The group colour list has the requested length even when its source is empty or of the
        // wrong type.
        EXPECT_EQ(keyboard.GetGroupColors(keyboard.GetGroupIndex(), 4).size(), 4u);
        keyboard.SetLightInfo(li);
        // Saving after a fallback must still succeed, since the folder is writable.
        EXPECT_TRUE(keyboard.Save());

        CMouseProfiledata mouse;
        mouse.SetDefaultPath(dir / "missing-default.Json");
        WriteText(dir / "m.Json", bad.text);
        mouse.LoadDeviceSection(dir / "m.Json");
        const std::vector<DpiStage> stages = mouse.GetDpiStages();
        // A DPI of 70000 is beyond the field, so every stage must read 0.
        for (const DpiStage& s : stages) EXPECT_EQ(s.dpiX, 0);
        mouse.GetSystemSettings();
        mouse.GetCorrectPresets();
        mouse.SetDpiStages({DpiStage{}});

        CVi6533Profiledata headset;
        WriteText(dir / "h.Json", bad.text);
        headset.LoadDeviceSection(dir / "h.Json");
        const HeadsetSettings h = headset.GetHeadsetSettings();
        // The out-of-range microphone value must read as 0.
        EXPECT_EQ(h.micInValue, 0);
        // The EQ band list must hold ten entries, whatever eqType holds.
        EXPECT_EQ(headset.GetEqBands(headset.GetHeadsetSettings().eqType).size(), 10u);
        headset.GetCustomEqBands(h.customEqSelectIndex);
        headset.GetCustomEqNames();

        // The light configuration and a ".light" file damaged the same way.
        WriteText(dir / "zorat_light.config", bad.text);
        WriteText(dir / ".light", bad.text);
        keyboard.SetLightConfigPath(dir / "zorat_light.config");
        keyboard.LoadLightConfig(dir / "zorat_light.config");
        // These loaders have no expectations; they only need to return on damaged input.
        keyboard.LoadCustomEffect();
    }
}

TEST(MalformedInput, ProfileListAndMacroLibraryStartAfresh) {
    for (const BadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.what);
        TempFolder dir;
        WriteText(dir / "ProfileList.ini", bad.text);
        ProfileListStore list;
        list.SetPaths(dir.Path(), dir / "missing-default.Json");
        // Initialise over a damaged list must still yield at least one profile and a valid current
        // index, so the list operations after it succeed.
        list.Initialise();
        ASSERT_FALSE(list.Names().empty());
        EXPECT_GE(list.GetCurrentIndex(), 0);
        EXPECT_TRUE(list.AddProfile());
        EXPECT_TRUE(list.CopyProfile());
        EXPECT_EQ(list.RenameProfile("renamed"), kRenameDone);
        list.ResetProfile();
        EXPECT_TRUE(list.DeleteProfile());

        WriteText(dir / "macro.config", bad.text);
        MacroLibrary macros;
        macros.SetMacroFolder(dir.Path());
        macros.LoadMacroList();
        for (size_t i = 0; i < macros.Count(); ++i) {
            macros.LoadMacro(int(i));
            // Entries read from a damaged config never have a usable file path.
            EXPECT_EQ(macros.MacroFilePath(int(i)), "") << "no usable Guid in a damaged file";
        }
        WriteText(dir / "damaged.mac", bad.text);
        // Adding still yields a name. The new macro has no file yet, so loading it gives nothing.
        const std::string name = macros.AddMacro();
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(macros.LoadMacro(macros.Selected()).empty());
        // Packing a damaged macro file yields no events.
        EXPECT_TRUE(PackEventsOfFile(dir / "damaged.mac").empty());

        // The small readers and ColourStore must return on damaged input; nothing is checked
        // beyond that.
        ReadDefaultLightLists(dir / "damaged.mac", 1);
        ReadCustomLightNames(dir / "damaged.mac", 0);
        ReadMacroNames(dir / "damaged.mac");
        ColourStore colours(dir / "damaged.mac", dir / "none");
        colours.Open();
        colours.PresetSwatches();
    }
}

TEST(MalformedInput, ReadOnlyFolderLeavesEverythingAsItWas) {
    TempFolder dir;
    const std::string ro = dir / "ro";
    ::mkdir(ro.c_str(), 0755);
    WriteText(ro + "/p.Json", R"({"Device": [{"LightInfo": {"SelectItem": 2}}]})");
    ::chmod(ro.c_str(), 0555);
    // Root bypasses permission bits, so the expected results depend on whether the folder is
    // actually writable.
    const bool writable = ::access(ro.c_str(), W_OK) == 0;  // root writes anyway

    CBasicProfiledata data;
    data.SetProfilePath(ro + "/p.Json");
    data.LoadDeviceSection(ro + "/p.Json");
    LightSetting li = data.GetLightInfo();
    EXPECT_EQ(li.effect, 2);
    li.effect = 5;
    data.SetLightInfo(li);
    // Save must report failure exactly when the folder cannot be written.
    EXPECT_EQ(data.Save(), writable);

    ProfileListStore list;
    list.SetPaths(ro + "/", ro + "/p.Json");
    list.Initialise();  // cannot write the new list: still usable
    // Even when the new list cannot be written, it holds one profile.
    EXPECT_EQ(list.Names().size(), 1u);
    if (!writable) {
        // Without write access, no new file appears and the profile keeps SelectItem 2.
        EXPECT_EQ(test::ListFolder(ro), std::vector<std::string>{"p.Json"});
        EXPECT_EQ(JsonFileStore().ParseJsonFile(ro + "/p.Json")["Device"][0]["LightInfo"]["SelectItem"].asInt(), 2);
    }
    ::chmod(ro.c_str(), 0755);
}

}  // namespace
}  // namespace nx
