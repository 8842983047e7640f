/*
 * Tests the profile data classes against JSON files in a temporary folder. The fixture writes a
 * default file and a profile file, then opens a data object by setting the default path, device
 * index and profile path before loading the device section. The cases check how a missing,
 * unparsable or partial profile is rebuilt from the default section. They also check that getters
 * turn JSON members into records, that setters change only the in-memory section, and that Save
 * merges that section into whatever the profile file holds at that moment.
 */
#include <gtest/gtest.h>

#include "profiles/KeyboardProfileData.h"
#include "profiles/MouseProfileData.h"
#include "profiles/Vi6533ProfileData.h"
#include "TempFolder.h"

namespace nx {
namespace {

using test::ReadText;
using test::TempFolder;
using test::WriteText;

// A profile folder with a default file whose section is given as JSON text.
class ProfileDataTest : public ::testing::Test {
protected:
    // Wraps the given object as element 0 of "Device" and adds "profilename" and "Extra" beside
    // it, so a test can see whether anything outside the section is copied from the default file.
    void SetDefaultSection(const std::string& sectionJson) {
        WriteText(dir / "default.Json",
                  "{\"Device\": [" + sectionJson + "], \"profilename\": \"\", \"Extra\": 7}");
    }
    void SetProfile(const std::string& text) { WriteText(dir / "p.Json", text); }
    // Sets the default path and index before LoadDeviceSection because a missing or unreadable
    // profile is rebuilt from the default file during that load; every test opens through this
    // same sequence with device index 0.
    template <typename T>
    void Open(T& data) {
        data.SetDefaultPath(dir / "default.Json");
        data.SetDeviceIndex(0);
        data.SetProfilePath(dir / "p.Json");
        data.LoadDeviceSection(dir / "p.Json");
    }
    // Parses the profile file from disk, so it shows only what has been written there and not the
    // object's in-memory section.
    Json::Value SavedDoc() { return JsonFileStore().ParseJsonFile(dir / "p.Json"); }

    TempFolder dir;
};

TEST_F(ProfileDataTest, MissingProfileIsMadeFromTheDefaultSection) {
    // SelectItem 3, Light 2 and Red 200 come back as effect, brightness and red, which shows how
    // the LightInfo member names map onto LightSetting fields.
    SetDefaultSection(R"({"LightInfo": {"SelectItem": 3, "Light": 2, "Red": 200}})");
    CBasicProfiledata data;
    Open(data);
    EXPECT_EQ(data.GetLightInfo().effect, 3);
    const Json::Value doc = SavedDoc();
    EXPECT_EQ(doc["Device"][0]["LightInfo"]["Red"].asInt(), 200);
    EXPECT_FALSE(doc.isMember("Extra")) << "only the section is taken from the default file";

    // A second object opening the same paths now finds the file the first one wrote, so equal
    // values prove that the written file carries the default section.
    CBasicProfiledata again;
    Open(again);
    EXPECT_EQ(again.GetLightInfo().red, 200);
    EXPECT_EQ(again.GetLightInfo().brightness, 2);
}

// A file that does not parse is overwritten outright, and the saved document holds "Device" alone:
// neither the broken text nor the default's "Extra" or "profilename" survives.
TEST_F(ProfileDataTest, ProfileThatIsNotJsonIsReplacedByTheDefaultSection) {
    SetDefaultSection(R"({"LightInfo": {"SelectItem": 4}})");
    SetProfile("{ this is not json");
    CBasicProfiledata data;
    Open(data);
    EXPECT_EQ(data.GetLightInfo().effect, 4);
    const Json::Value doc = SavedDoc();
    EXPECT_EQ(doc.getMemberNames(), std::vector<std::string>{"Device"});
}

// Here the profile parses but lacks "Device": the default section is added under "Device" while
// the file's own members, such as profilename "mine", are kept.
TEST_F(ProfileDataTest, ProfileWithoutTheSectionKeepsItsOtherMembers) {
    SetDefaultSection(R"({"LightInfo": {"SelectItem": 4}})");
    SetProfile(R"({"profilename": "mine", "profileUUID": "p"})");
    CBasicProfiledata data;
    Open(data);
    const Json::Value doc = SavedDoc();
    EXPECT_EQ(doc["profilename"].asString(), "mine");
    EXPECT_EQ(doc["Device"][0]["LightInfo"]["SelectItem"].asInt(), 4);
}

// With neither a default nor a profile file, the section stays null, every getter returns a zeroed
// or empty record, and a profile file is still created.
TEST_F(ProfileDataTest, MissingDefaultGivesRecordDefaults) {
    CMouseProfiledata data;
    Open(data);
    EXPECT_TRUE(data.CurrentSection().isNull());
    const LightSetting li = data.GetLightInfo();
    // The first 14 bytes of the returned LightSetting are compared with zero bytes, so every field
    // in that span must default to zero.
    EXPECT_EQ(std::memcmp(&li, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 14), 0);
    EXPECT_TRUE(data.GetKeyList().empty());
    EXPECT_TRUE(data.GetDpiStages().empty());
    EXPECT_EQ(data.GetSystemSettings().ToWords(), (SystemWords{0, 0, 0}));
    EXPECT_TRUE(test::Exists(dir / "p.Json"));
}

// A null entry in LightList reads as valid 0 with effect 0, while each object entry reads as valid
// 1 with its LEDREGMode as effect, so callers can tell gaps from real entries.
TEST_F(ProfileDataTest, LightListNullEntryHasNoValidFlag) {
    SetProfile(R"({"Device": [{"LightList": [
        {"LEDREGMode": 1, "LEDMultiColor": 1, "red": 9},
        {"LEDREGMode": 2, "LEDDirection": 7},
        null,
        {"LEDREGMode": 3}]}]})");
    CBasicProfiledata data;
    Open(data);
    const std::vector<LightSetting> list = data.GetLightList();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].red, 9);
    EXPECT_EQ(list[1].valid, 1);
    // LEDDirection 7 reads back as 1.
    EXPECT_EQ(list[1].direction, 1) << "direction of a list entry is a flag";
    EXPECT_EQ(list[2].valid, 0);
    EXPECT_EQ(list[2].effect, 0);
    EXPECT_EQ(list[3].valid, 1);
    EXPECT_EQ(list[3].effect, 3);
}

// MultiColor 5 is read as a boolean (1), while Fx 2 and OldLedmode 6 pass through unchanged as
// direction and oldMode.
TEST_F(ProfileDataTest, LightInfoFlagsReadAsBooleansAndAreWrittenAsOne) {
    SetProfile(R"({"Device": [{"LightInfo": {"MultiColor": 5, "Fx": 2, "OldLedmode": 6}}]})");
    CBasicProfiledata data;
    Open(data);
    LightSetting li = data.GetLightInfo();
    EXPECT_EQ(li.multiColor, 1);
    EXPECT_EQ(li.direction, 2);
    EXPECT_EQ(li.oldMode, 6);
    // Writing multiColor 5 stores 1, and the written LightInfo holds 11 members although the file
    // had three, so SetLightInfo writes its full member set each time.
    li.multiColor = 5;
    data.SetLightInfo(li);
    const Json::Value& written = data.CurrentSection()["LightInfo"];
    EXPECT_EQ(written["MultiColor"].asInt(), 1);
    EXPECT_EQ(written.size(), 11u);
}

TEST_F(ProfileDataTest, SaveReplacesOnlyTheSectionSoANewNameSurvives) {
    SetProfile(R"({"Device": [{"LightInfo": {"SelectItem": 1}}], "profilename": "old", "profileUUID": "p"})");
    CBasicProfiledata data;
    Open(data);
    // The profile list renames the profile while the device holds it open.
    Json::Value renamed = SavedDoc();
    // The file on disk is rewritten with a new name while the object still holds its section.
    renamed["profilename"] = "new";
    JsonFileStore().WriteJsonFile(dir / "p.Json", renamed);

    LightSetting li = data.GetLightInfo();
    li.effect = 9;
    data.SetLightInfo(li);
    EXPECT_EQ(SavedDoc()["Device"][0]["LightInfo"]["SelectItem"].asInt(), 1) << "Set must not write";
    // Save takes the file's current members and replaces only "Device", so the name "new" and the
    // UUID "p" survive while SelectItem becomes 9.
    ASSERT_TRUE(data.Save());
    const Json::Value doc = SavedDoc();
    EXPECT_EQ(doc["profilename"].asString(), "new");
    EXPECT_EQ(doc["profileUUID"].asString(), "p");
    EXPECT_EQ(doc["Device"][0]["LightInfo"]["SelectItem"].asInt(), 9);
}

TEST_F(ProfileDataTest, ChangesMadeInPlaceByOthersSurviveASave) {
    SetProfile(R"({"Device": [{"LightInfo": {"SelectItem": 1}}], "profilename": "old"})");
    CBasicProfiledata data;
    Open(data);
    ASSERT_TRUE(data.Save());
    // Another program rewrites the file in place (same inode).
    SetProfile(R"({"Device": [{"LightInfo": {"SelectItem": 1}}], "profilename": "edited elsewhere"})");
    // The file was rewritten after the first save; the second save must read it again rather than
    // reuse what it wrote last time.
    ASSERT_TRUE(data.Save());
    EXPECT_EQ(SavedDoc()["profilename"].asString(), "edited elsewhere");
    // A save after a save of its own keeps the members as well.
    ASSERT_TRUE(data.Save());
    // The third save follows one of the object's own saves and must still carry "edited elsewhere"
    // forward.
    EXPECT_EQ(SavedDoc()["profilename"].asString(), "edited elsewhere");
}

TEST_F(ProfileDataTest, KeyAssignmentsSplitAndPackBackUnchanged) {
    // Packs type 0x70 into the third byte and param1 3 into the second (7340800);
    // DefaultAssignment 1048832 is 0x100100, which splits into type 0x10 and param1 0x01 in the
    // same way.
    const int macro3 = 0x70 * 65536 + 3 * 256;
    SetProfile(R"({"Device": [{"KeyList": [
        {"Assignment": )" + std::to_string(macro3) + R"(, "DefaultAssignment": 1048832},
        {"Assignment": 2097193, "DefaultAssignment": 2097193},
        {"Assignment": 1, "DefaultAssignment": 1}]}]})");
    CKeyboardProfiledata data;
    Open(data);
    std::vector<KeyAssignment> keys = data.GetKeyList();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].current.type, 0x70);
    EXPECT_EQ(keys[0].current.param1, 3);
    EXPECT_EQ(keys[0].current.param2, 0);
    EXPECT_EQ(keys[0].defaults.type, 0x10);
    EXPECT_EQ(keys[0].defaults.param1, 0x01);
    // keyIndex of the second entry is 1, matching its position in the list.
    EXPECT_EQ(keys[1].current.keyIndex, 1);

    // A shorter list leaves the later elements in place; the default half is
    // never written.
    keys.resize(2);
    // The list now has two entries, so SetKeyList writes only elements 0 and 1 of the JSON array;
    // element 2 keeps Assignment 1 and the array stays at three.
    keys[1].current = KeyAction::FromPacked(1, 0x200004);
    keys[1].defaults = KeyAction::FromPacked(1, 0);
    data.SetKeyList(keys);
    const Json::Value& list = data.CurrentSection()["KeyList"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["Assignment"].asInt(), macro3);
    EXPECT_EQ(list[1]["Assignment"].asInt(), 0x200004);
    EXPECT_EQ(list[1]["DefaultAssignment"].asInt(), 2097193);
    EXPECT_EQ(list[2]["Assignment"].asInt(), 1);
}

TEST_F(ProfileDataTest, DpiStagesMergeIntoTheCache) {
    std::string stages;
    for (int i = 0; i < 6; ++i)
        stages += std::string(i ? "," : "") + R"({"StageActive": 1, "StageDPIX": )" + std::to_string(10 + i) + "}";
    // Builds six stages with StageDPIX 10 to 15 and StageActive 2, each stage object carrying only
    // two members.
    SetProfile(R"({"Device": [{"DPIStages": {"StageActive": 2, "StageDPIs": [)" + stages + "]}}]}");
    CMouseProfiledata data;
    Open(data);
    std::vector<DpiStage> read = data.GetDpiStages();
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(data.GetActiveStage(), 2);

    std::vector<DpiStage> four(read.begin(), read.begin() + 4);
    for (DpiStage& s : four) s.dpiX = 99;
    // Only four stages are passed; stages 0 to 3 get dpiX 99 and stages 4 and 5 keep 14 and 15 in
    // both the JSON and the getter's result.
    data.SetDpiStages(four);
    const Json::Value& written = data.CurrentSection()["DPIStages"]["StageDPIs"];
    ASSERT_EQ(written.size(), 6u);
    EXPECT_EQ(written[3]["StageDPIX"].asInt(), 99);
    EXPECT_EQ(written[4]["StageDPIX"].asInt(), 14);
    // Each written stage has 7 members although the file gave two, so SetDpiStages writes complete
    // stage objects.
    EXPECT_EQ(written[3].size(), 7u);
    const std::vector<DpiStage> again = data.GetDpiStages();
    ASSERT_EQ(again.size(), 6u);
    EXPECT_EQ(again[5].dpiX, 15);

    // A file with fewer stages than the cache: the cache keeps its extra ones.
    SetProfile(R"({"Device": [{"DPIStages": {"StageDPIs": [{"StageDPIX": 1}]}}]})");
    // Reloading a file with one stage overwrites stage 0 (dpiX 1) but leaves cached stages 1 to 5
    // in place (stage 1 still 99), and the missing StageActive reads as 0.
    data.LoadDeviceSection(dir / "p.Json");
    const std::vector<DpiStage> merged = data.GetDpiStages();
    ASSERT_EQ(merged.size(), 6u);
    EXPECT_EQ(merged[0].dpiX, 1);
    EXPECT_EQ(merged[1].dpiX, 99);
    EXPECT_EQ(data.GetActiveStage(), 0);
}

TEST_F(ProfileDataTest, SystemSettingsTravelAsThreeWords) {
    SetProfile(R"({"Device": [{"SystemStages": {"DoubleClickTime": 500, "MouseSpeed": 10,
        "PointerPrecision": 1, "ScorllPage": 0, "WheelScorlllinse": 3},
        "ReportStages": {"StageActive": 4}}]})");
    CMouseProfiledata mouse;
    Open(mouse);
    // Word 0 packs DoubleClickTime in the low half and MouseSpeed in the high half: 500 | 10<<16 =
    // 655860. Word 1 is PointerPrecision. Word 2 packs the wheel line count with the ReportStages
    // StageActive: 3 | 4<<16 = 262147.
    EXPECT_EQ(mouse.GetSystemSettings().ToWords(), (SystemWords{500 | 10 << 16, 1, 3 | 4 << 16}));

    // Without "SystemStages" the report rate is not read either.
    SetProfile(R"({"Device": [{"ReportStages": {"StageActive": 4}}]})");
    mouse.LoadDeviceSection(dir / "p.Json");
    EXPECT_EQ(mouse.GetSystemSettings().reportRate, 0);

    CKeyboardProfiledata keyboard;
    Open(keyboard);
    // The three words are split into the keyboard's SystemStages members (Repeat 20, RepeatDelay
    // 1, PollingRate 3, WinFlag 1), and reading them back rebuilds the same three words.
    keyboard.SetSystemSettings(KeyboardSystemSettings::FromWords({20 | 1 << 16, 1 | 3 << 16, 0 | 1 << 16}));
    const Json::Value& sys = keyboard.CurrentSection()["SystemStages"];
    EXPECT_EQ(sys["Repeat"].asInt(), 20);
    EXPECT_EQ(sys["RepeatDelay"].asInt(), 1);
    EXPECT_EQ(sys["PollingRate"].asInt(), 3);
    EXPECT_EQ(sys["WinFlag"].asInt(), 1);
    EXPECT_EQ(keyboard.GetSystemSettings().ToWords(), (SystemWords{20 | 1 << 16, 1 | 3 << 16, 1 << 16}));
}

TEST_F(ProfileDataTest, GroupColorsFillAMissingGroupWithZeroColours) {
    // LightInfo exists but CustomLightMode does not, so GetGroupColors must build the group
    // structure itself.
    SetProfile(R"({"Device": [{"LightInfo": {}}]})");
    CKeyboardProfiledata data;
    Open(data);
    // Reading group 3 creates groups 0 to 3 in the section, and group 3 gets 104 colour objects of
    // 4 members each, all zero, returned as 104 default RgbaColor values.
    const std::vector<RgbaColor> colors = data.GetGroupColors(3, 104);
    ASSERT_EQ(colors.size(), 104u);
    EXPECT_EQ(colors[50], RgbaColor{});
    const Json::Value& group = data.CurrentSection()["CustomLightMode"]["LightColorInfo"][3];
    ASSERT_EQ(group.size(), 104u);
    EXPECT_EQ(group[103]["Alpha"].asInt(), 0);
    EXPECT_EQ(group[0].size(), 4u);

    std::vector<RgbaColor> two{{1, 2, 3, 4}, {5, 6, 7, 8}};
    // Two colours overwrite entries 0 and 1 of group 3; entry 2 keeps its zero colour.
    data.SetGroupColors(two, 3);
    const std::vector<RgbaColor> back = data.GetGroupColors(3, 104);
    EXPECT_EQ(back[1], (RgbaColor{5, 6, 7, 8}));
    EXPECT_EQ(back[2], RgbaColor{});
    data.SetGroupIndex(3);
    EXPECT_EQ(data.GetGroupIndex(), 3);

    // Group numbers far beyond any device do not blow the document up.
    EXPECT_TRUE(data.GetGroupColors(2000000000, 10).empty());
    // Group 2000000000 returns an empty list, and the LightColorInfo array stays at the four
    // groups made earlier.
    EXPECT_EQ(data.CurrentSection()["CustomLightMode"]["LightColorInfo"].size(), 4u);
}

TEST_F(ProfileDataTest, EqualiserPresetMapping) {
    std::string presets = "[";
    // Writes 14 presets (0 to 13) of ten bands each, band b of preset p holding p*100+b, so each
    // read value shows which preset it came from.
    for (int p = 0; p <= 13; ++p) {
        presets += p ? "," : "";
        presets += "[";
        for (int b = 0; b < 10; ++b) presets += (b ? "," : "") + std::string("{\"value\": ") + std::to_string(p * 100 + b) + "}";
        presets += "]";
    }
    presets += "]";
    SetProfile(R"({"Device": [{"EQHzValueInfo": )" + presets + "}]}");
    CVi6533Profiledata data;
    Open(data);
    const std::vector<int> one = data.GetEqBands(1);
    ASSERT_EQ(one.size(), 10u);
    EXPECT_EQ(one[9], 109);
    // Indexes 0, 20 and -3 all read preset 1, index 12 reads its own preset (1200), and index 13
    // reads nothing although the file holds that entry.
    EXPECT_EQ(data.GetEqBands(0), one);
    EXPECT_EQ(data.GetEqBands(20), one);
    EXPECT_EQ(data.GetEqBands(-3), one);
    EXPECT_EQ(data.GetEqBands(12)[0], 1200);
    EXPECT_TRUE(data.GetEqBands(13).empty());

    const Json::Value before = data.CurrentSection();
    // Setting index 13 leaves the section unchanged, while setting index 0 writes to preset 1,
    // matching how the getter maps indexes.
    data.SetEqBands(13, std::vector<int>(10, -5));
    EXPECT_EQ(data.CurrentSection(), before);
    data.SetEqBands(0, std::vector<int>(10, -5));
    EXPECT_EQ(data.GetEqBands(1)[4], -5);
}

TEST_F(ProfileDataTest, MissingEqualiserBandsReadZeroAndAreAdded) {
    SetProfile(R"({"Device": [{"CustomEQNameInfo": [{"Name": "Mine"}, {"Name": 5}]}]})");
    CVi6533Profiledata data;
    Open(data);
    // EQHzValueInfo is absent, so reading preset 2 returns ten zeros and also adds those zero
    // bands to the section.
    EXPECT_EQ(data.GetEqBands(2), std::vector<int>(10, 0));
    EXPECT_EQ(data.CurrentSection()["EQHzValueInfo"][2][9]["value"].asInt(), 0);
    EXPECT_EQ(data.GetCustomEqBands(1), std::vector<int>(10, 0));
    data.SetCustomEqBands(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(data.GetCustomEqBands(1)[9], 10);
    // A non-string Name (5) reads as "".
    EXPECT_EQ(data.GetCustomEqNames(), (std::vector<std::string>{"Mine", ""}));
    // Unlike the key list and DPI stages, a shorter custom name list replaces the array, leaving
    // one entry.
    data.SetCustomEqNames({"A"});
    EXPECT_EQ(data.CurrentSection()["CustomEQNameInfo"].size(), 1u);

    // eqType 13 and the negative micMonitorValue -4 pass through the headset record unchanged.
    HeadsetSettings h{1, 2, 13, 1, 1, 80, 0, -4};
    data.SetHeadsetSettings(h);
    const HeadsetSettings back = data.GetHeadsetSettings();
    EXPECT_EQ(back.eqType, 13);
    EXPECT_EQ(back.micMonitorValue, -4);
}

TEST_F(ProfileDataTest, CustomEffectIsReadFromTheDeviceFolder) {
    SetProfile(R"({"Device": [{"LightInfo": {"SelectItem": 1}}]})");
    // The config's first LightInfo row lists effects by Guid; the profile's SelectItem 1 matches
    // the entry whose Guid "fx1" names fx1.light in the same folder.
    WriteText(dir / "zorat_light.config",
              R"({"LightInfo": [[{"Guid": "a"}, {"Guid": "fx1", "LightName": "Mine"}]]})");
    WriteText(dir / "fx1.light", R"({"LEDEffectList": [
        {"LEDREGMode": 3, "red": 255, "Time": 500, "Cyle": 2},
        {"LEDREGMode": 1, "LEDMultiColor": 1, "Time": -1}]})");
    CKeyboardProfiledata data;
    Open(data);
    // Sets the config path, reads the light info, loads the config, and only then asks for the
    // custom effect.
    data.SetLightConfigPath(dir / "zorat_light.config");
    data.GetLightInfo();
    data.LoadLightConfig(dir / "zorat_light.config");
    const std::vector<LightEffectStep> steps = data.LoadCustomEffect();
    ASSERT_EQ(steps.size(), 2u);
    // Each LEDEffectList entry becomes a step: LEDREGMode to mode, "Cyle" to cycles, and Time kept
    // as given, even -1.
    EXPECT_EQ(steps[0].mode, 3);
    EXPECT_EQ(steps[0].red, 255);
    EXPECT_EQ(steps[0].time, 500);
    EXPECT_EQ(steps[0].cycles, 2);
    EXPECT_EQ(steps[1].time, -1);
}

TEST_F(ProfileDataTest, CustomEffectGuidsThatLeaveTheFolderAreIgnored) {
    TempFolder outside;
    WriteText(outside / "evil.light", R"({"LEDEffectList": [{"LEDREGMode": 1}]})");
    // Tries a relative path that climbs out of the folder, an absolute path and an empty Guid;
    // none of them may yield any steps.
    const std::string escape = "../" + outside.Name() + "/evil";
    for (const std::string& guid : {escape, outside.Path() + "evil", std::string("")}) {
        SCOPED_TRACE(guid);
        Json::Value cfg;
        cfg["LightInfo"][0][0]["Guid"] = guid;
        JsonFileStore().WriteJsonFile(dir / "zorat_light.config", cfg);
        CBasicProfiledata data;
        Open(data);
        data.SetLightConfigPath(dir / "zorat_light.config");
        data.GetLightInfo();
        data.LoadLightConfig(dir / "zorat_light.config");
        EXPECT_TRUE(data.LoadCustomEffect().empty());
    }
    // Without a light configuration there is no custom effect.
    CBasicProfiledata none;
    // This object never had a light config path set or loaded.
    Open(none);
    EXPECT_TRUE(none.LoadCustomEffect().empty());
}

TEST_F(ProfileDataTest, CorrectPresetsAndAudioLight) {
    // The second CorrectInfo entry is the number 7 rather than an object; it still counts as a
    // preset, with an empty name.
    SetProfile(R"({"Device": [{"CorrectInfo": [{"CorrectPixThresh": 2, "CorrectMinSq": 4,
        "CorrectSelect": 1, "CorrectName": "Low"}, 7],
        "AudioLightInfo": {"AudioMode": 2, "FgColorB": 9, "7ColorFlags": 3}}]})");
    CMouseProfiledata mouse;
    Open(mouse);
    const std::vector<CorrectPreset> presets = mouse.GetCorrectPresets();
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].name, "Low");
    EXPECT_EQ(presets[0].minSquare, 4);
    EXPECT_EQ(presets[1].name, "");
    const AudioLightSetting a = mouse.GetAudioLightInfo();
    EXPECT_EQ(a.audioMode, 2);
    EXPECT_EQ(a.fgBlue, 9);
    // 7ColorFlags 3 reads as sevenColor 1, a boolean.
    EXPECT_EQ(a.sevenColor, 1);
}

TEST_F(ProfileDataTest, OtherSectionIsSavedIntoItsOwnFile) {
    SetProfile(R"({"Device": [{"KeyList": [{"Assignment": 1}]}]})");
    WriteText(dir / "other.Json", R"({"Device": [{"KeyList": [{"Assignment": 2}]}], "profilename": "o"})");
    CBasicProfiledata data;
    Open(data);
    // The other file is loaded into a section of its own, separate from the current profile's
    // section.
    data.LoadOtherSection(dir / "other.Json");
    std::vector<KeyAssignment> keys = data.GetOtherKeyList();
    ASSERT_EQ(keys.size(), 1u);
    keys[0].current = KeyAction::FromPacked(0, 0x200005);
    data.SetOtherKeyList(keys);
    // SaveOther writes the edited key into other.Json and keeps its profilename "o"; the current
    // section still holds Assignment 1, whose low byte reads as param2 1.
    ASSERT_TRUE(data.SaveOther(dir / "other.Json"));
    const Json::Value other = JsonFileStore().ParseJsonFile(dir / "other.Json");
    EXPECT_EQ(other["Device"][0]["KeyList"][0]["Assignment"].asInt(), 0x200005);
    EXPECT_EQ(other["profilename"].asString(), "o");
    EXPECT_EQ(data.GetKeyList()[0].current.param2, 1) << "the current section is untouched";
}

}  // namespace
}  // namespace nx
