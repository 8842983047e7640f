/*
 * Tests the smaller readers and stores around profiles: default light-mode lists, custom light and
 * macro name lists, the colour swatch store with its hex text format, and the helpers that build
 * data folder paths. A second group reads the installed default data from the source tree. It
 * checks that each device kind's default profile holds its sections, and that key tables, DPI
 * stages, colours and equaliser presets have their expected values.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "kinds/DeviceKinds.h"
#include "profiles/DataFolders.h"
#include "profiles/JsonFields.h"
#include "profiles/KeyboardProfileData.h"
#include "profiles/MouseProfileData.h"
#include "profiles/SmallStores.h"
#include "profiles/Vi6533ProfileData.h"
#include "TempFolder.h"

namespace nx {
namespace {

using test::Exists;
using test::TempFolder;
using test::WriteText;

// Points at the DefaultData folder in the source tree, taken from the NXRB31_SOURCE_DIR build
// definition.
const std::string kSourceData = std::string(NXRB31_SOURCE_DIR) + "/DefaultData/";

TEST(DefaultLightLists, OnlyTheLightIndexesInTheFileGetLists) {
    TempFolder dir;
    WriteText(dir / "default_light.json", R"({"DefaultLightName": [
        [{"LightName": "Wave", "visible": true, "value": 1}],
        [{"LightName": "A", "visible": 1, "value": 7}, {"LightName": "B", "visible": 0, "value": 3},
         {"LightName": "C", "value": 9}]],
        "AreaLightName": [[{"LightName": "Keys"}]]})");
    // The index picks a row of DefaultLightName and of AreaLightName; row 0 has both, so keyboard
    // reports modes and areas.
    const DefaultLightLists keyboard = ReadDefaultLightLists(dir / "default_light.json", 0);
    EXPECT_TRUE(keyboard.hasModes);
    EXPECT_TRUE(keyboard.hasAreas);
    EXPECT_EQ(keyboard.areaNames, std::vector<std::string>{"Keys"});
    const DefaultLightLists mouse = ReadDefaultLightLists(dir / "default_light.json", 1);
    EXPECT_EQ(mouse.names, (std::vector<std::string>{"A", "B", "C"}));
    // "visible" true or 1 reads as true, 0 as false, and a missing member as false; AreaLightName
    // has no row 1, so hasAreas is false.
    EXPECT_EQ(mouse.visible, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(mouse.codes, (std::vector<int>{7, 3, 9}));
    EXPECT_FALSE(mouse.hasAreas);
    // Rows 2 and 3 do not exist and -1 is below range; all give no modes and no names, as does a
    // missing file.
    for (int index : {2, 3, -1}) {
        const DefaultLightLists none = ReadDefaultLightLists(dir / "default_light.json", index);
        EXPECT_FALSE(none.hasModes);
        EXPECT_TRUE(none.names.empty());
    }
    EXPECT_FALSE(ReadDefaultLightLists(dir / "missing.json", 0).hasModes);
}

TEST(SmallStores, CustomLightAndMacroNames) {
    TempFolder dir;
    WriteText(dir / "zorat_light.config", R"({"LightInfo": [[{"LightName": "x", "Guid": "g"}], null]})");
    EXPECT_EQ(ReadCustomLightNames(dir / "zorat_light.config", 0), (std::vector<std::string>{"x"}));
    // A null row and a missing file both give an empty result rather than an empty list, while a
    // macro entry without a name reads as "".
    EXPECT_FALSE(ReadCustomLightNames(dir / "zorat_light.config", 1));
    EXPECT_FALSE(ReadCustomLightNames(dir / "missing", 0));
    WriteText(dir / "zorat_macro.config", R"({"MacroInfo": [{"MacroName": "m", "Guid": "g"}, {}]})");
    EXPECT_EQ(ReadMacroNames(dir / "zorat_macro.config"), (std::vector<std::string>{"m", ""}));
}

TEST(ColourStore, SwatchColourText) {
    struct Case {
        std::string text;
        std::optional<uint32_t> value;
    } cases[] = {{"FF00FF00", 0xFF00FF00u}, {"ff00ff00", 0xFF00FF00u}, {"12", 0x12u},
                 {"0x10", 0x10u}, {"7Fzz", 0x7Fu}, {"", std::nullopt}, {"xyz", std::nullopt},
                 {"1FFFFFFFF", std::nullopt}};
    // Parsing ignores case, accepts a "0x" prefix and stops at the first non-hex character ("7Fzz"
    // gives 0x7F). It gives nothing for empty text, for text with no leading hex digit, and for
    // values above 32 bits.
    for (const Case& c : cases) EXPECT_EQ(ParseSwatchColor(c.text), c.value) << c.text;
    EXPECT_EQ(FormatSwatchColor(0xFF00FF00u), "FF00FF00");
    EXPECT_EQ(FormatSwatchColor(0x0000000Au), "0000000A");
}

TEST(ColourStore, DeletedUserStoreIsSeededFromTheInstalledOne) {
    TempFolder dir;
    const std::string user = dir / "color_option_info.config";
    // Open copies the installed file to the user path when the user file is missing; the installed
    // presets have selection 4.
    ColourStore store(user, kSourceData + "color_option_info.config");
    store.Open();
    ASSERT_TRUE(Exists(user));
    SwatchSet presets = store.PresetSwatches();
    EXPECT_EQ(presets.selected, 4);
    ASSERT_TRUE(presets.swatches[0].color);

    SwatchSet collected = store.CollectedSwatches();
    collected.swatches[3] = Swatch{0xFF123456u, "1"};
    collected.selected = 3;
    // Collected swatches are saved to the user file and read back by a new store, while the
    // presets stay as they were.
    ASSERT_TRUE(store.SaveCollectedSwatches(collected));
    ColourStore reopened(user, kSourceData + "color_option_info.config");
    reopened.Open();
    EXPECT_EQ(reopened.CollectedSwatches().swatches[3].color, 0xFF123456u);
    EXPECT_EQ(reopened.CollectedSwatches().swatches[3].userData, "1");
    EXPECT_EQ(reopened.CollectedSwatches().selected, 3);
    EXPECT_EQ(reopened.PresetSwatches().swatches[0].color, presets.swatches[0].color);

    ::unlink(user.c_str());
    // After the user file is deleted, it is seeded again from the installed file, so the collected
    // swatch and selection saved earlier are gone.
    ColourStore restored(user, kSourceData + "color_option_info.config");
    restored.Open();
    EXPECT_EQ(restored.CollectedSwatches().selected, 0);
    EXPECT_EQ(restored.CollectedSwatches().swatches[3].userData, "");

    // Without either file the picker keeps its layout's colours and the next
    // save creates the store.
    ColourStore bare(dir / "none.config", dir / "also-none.config");
    // With neither file present, the store is null and its presets have no colours, but a save
    // still creates the user file.
    bare.Open();
    EXPECT_TRUE(bare.IsNull());
    EXPECT_FALSE(bare.PresetSwatches().swatches[0].color);
    ASSERT_TRUE(bare.SavePresetSwatches(presets));
    EXPECT_TRUE(Exists(dir / "none.config"));
}

TEST(DataFolders, ProductAndDeviceFoldersAreCreated) {
    TempFolder dir;
    // A given base folder yields "<base>/NX-RB31/<name>/", and the folder is created.
    EXPECT_EQ(DeviceFolder("MousePad", dir.Path()), dir / "NX-RB31/MousePad/");
    EXPECT_TRUE(Exists(dir / "NX-RB31/MousePad"));

    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    // Without a base folder, the path is built under XDG_DATA_HOME; the variable is restored
    // afterwards so other tests see the old value.
    EXPECT_EQ(DeviceFolder(KindFolderName(kKindHeadset)), dir / "xdg/NX-RB31/HD/");
    EXPECT_TRUE(Exists(dir / "xdg/NX-RB31/HD"));
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");

    // The mouse receiver shares the "mouse" folder, and an unknown kind gives an empty name.
    EXPECT_EQ(KindFolderName(kKindMouseReceiver), "mouse");
    EXPECT_EQ(KindFolderName(kKindKeyboard), "keyboard");
    EXPECT_EQ(KindFolderName(42), "");
    EXPECT_EQ(FolderOfPath("/a/b/c.Json"), "/a/b/");
    // JoinPath adds a slash only when the first part lacks one, and FolderOfPath keeps the
    // trailing slash.
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");

    // The override moves DefaultDataDir under the given folder and is cleared afterwards so later
    // tests use the normal location.
    SetProgramDataDirOverride(dir / "prog");
    EXPECT_EQ(DefaultDataDir(), dir / "prog/DefaultData/");
    EXPECT_EQ(DefaultProfilePath(kKindMousePad), dir / "prog/DefaultData/MousePad.Json");
    SetProgramDataDirOverride("");
}

// The installed data: every default profile holds the sections its kind
// uses, and the key lists match the devices' default key tables.
class InstalledData : public ::testing::Test {
protected:
    // Parses a file from the installed DefaultData folder.
    Json::Value Read(const std::string& name) { return JsonFileStore().ParseJsonFile(kSourceData + name); }
};

TEST_F(InstalledData, EveryKindHasItsSections) {
    struct Case {
        const char* file;
        std::vector<const char*> sections;
    } cases[] = {
        {"mouse.Json", {"LightInfo", "LightList", "KeyList", "SystemStages", "ReportStages", "DPIStages", "CorrectInfo"}},
        {"keyboard.Json", {"LightInfo", "AudioLightInfo", "LightList", "KeyList", "SystemStages", "CustomLightMode"}},
        {"MousePad.Json", {"LightInfo", "LightList"}},
        {"HD.Json", {"LightInfo", "LightList", "SystemSetStages", "EQHzValueInfo", "CustomEQNameInfo", "CustomEQHzValueInfo"}},
    };
    for (const Case& c : cases) {
        const Json::Value doc = Read(c.file);
        ASSERT_TRUE(doc.isObject()) << c.file;
        const Json::Value& section = doc["Device"][0];
        for (const char* s : c.sections) EXPECT_TRUE(section.isMember(s)) << c.file << " " << s;
        // Every default profile's LightInfo has 11 members, the same number SetLightInfo writes.
        EXPECT_EQ(section["LightInfo"].size(), 11u) << c.file;
    }
    for (int kind : {kKindMouse, kKindKeyboard, kKindMousePad, kKindHeadset}) {
        // Points the program data folder at the source tree so DefaultProfilePath resolves to the
        // installed files, then clears it for each kind.
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        EXPECT_TRUE(Exists(DefaultProfilePath(kind))) << kind;
        SetProgramDataDirOverride("");
    }
}

TEST_F(InstalledData, KeyListsMatchTheDeviceKeyTables) {
    const uint32_t mouseCodes[] = {0x100100, 0x100200, 0x100400, 0x101000, 0x100800, 0x130100,
                                   0x130200, 0x130300, 0xA01B00, 0x169001, 0x147802};
    CMouseProfiledata mouse;
    mouse.LoadDeviceSection(kSourceData + "mouse.Json");
    const std::vector<KeyAssignment> mouseKeys = mouse.GetKeyList();
    ASSERT_EQ(mouseKeys.size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        // All 11 mouse keys start with their current assignment equal to the default.
        EXPECT_EQ(mouseKeys[i].defaults.Packed(), mouseCodes[i]) << i;
        EXPECT_EQ(mouseKeys[i].current.Packed(), mouseCodes[i]) << i;
    }
    EXPECT_EQ(mouse.GetDpiStages().size(), 5u);

    CKeyboardProfiledata keyboard;
    keyboard.LoadDeviceSection(kSourceData + "keyboard.Json");
    const std::vector<KeyAssignment> keys = keyboard.GetKeyList();
    // The keyboard key count comes from the second device model's keyCount, and entries from 126
    // onward have packed default 0.
    ASSERT_EQ(keys.size(), size_t(kDeviceModels[1].keyCount));
    // A few landmarks of the keyboard's default table.
    EXPECT_EQ(keys[0].defaults.Packed(), 0x200029u);   // Esc
    EXPECT_EQ(keys[16].defaults.Packed(), 0xA01B00u);
    EXPECT_EQ(keys[84].defaults.Packed(), 0x200200u);  // left Shift
    EXPECT_EQ(keys[110].defaults.Packed(), 0xA00100u); // Fn
    EXPECT_EQ(keys[124].defaults.Packed(), 0xD0A205u); // M5
    EXPECT_EQ(keys[125].defaults.Packed(), 0x208000u);
    for (size_t i = 126; i < keys.size(); ++i) EXPECT_EQ(keys[i].defaults.Packed(), 0u);
    // Entry 10 of colour group 0 is opaque white in the installed keyboard profile.
    EXPECT_EQ(keyboard.GetGroupColors(0, 126)[10], (RgbaColor{255, 255, 255, 255}));
    EXPECT_EQ(keyboard.GetSystemSettings().repeat, 20);

    CVi6533Profiledata headset;
    headset.LoadDeviceSection(kSourceData + "HD.Json");
    EXPECT_EQ(headset.GetEqBands(2), (std::vector<int>{7, 11, 6, -3, -11, -1, 6, 13, 6, 13}));
}

TEST_F(InstalledData, LightListsLanguagesAndConfigurations) {
    // Light rows 0 to 3 all have modes and areas; the mode name counts for rows 0, 1 and 2 are 31,
    // 10 and 9.
    for (int index = 0; index < 4; ++index) {
        const DefaultLightLists lists = ReadDefaultLightLists(kSourceData + "default_light.json", index);
        EXPECT_TRUE(lists.hasModes) << index;
        EXPECT_TRUE(lists.hasAreas) << index;
    }
    EXPECT_EQ(ReadDefaultLightLists(kSourceData + "default_light.json", 0).names.size(), 31u);
    EXPECT_EQ(ReadDefaultLightLists(kSourceData + "default_light.json", 1).names.size(), 10u);
    EXPECT_EQ(ReadDefaultLightLists(kSourceData + "default_light.json", 2).names.size(), 9u);

    // Every language entry needs an integer id and a non-empty file name, and at least one entry
    // must be named "English".
    const Json::Value languages = Read("Language.config")["Language"];
    ASSERT_GE(languages.size(), 2u);
    bool english = false;
    for (const Json::Value& l : languages) {
        EXPECT_TRUE(l["Language_ID"].isInt());
        EXPECT_FALSE(l["Language_file"].asString().empty());
        english = english || l["Language_name"].asString() == "English";
    }
    EXPECT_TRUE(english);
    EXPECT_TRUE(Read("zorat_light.config")["LightInfo"].isArray());
    EXPECT_TRUE(Read("zorat_macro.config")["MacroInfo"].isArray());
}

}  // namespace
}  // namespace nx
