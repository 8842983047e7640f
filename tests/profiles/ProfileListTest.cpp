/*
 * Tests the profile list store against a temporary device folder that holds a default profile and
 * a "ProfileList.ini" JSON list of names and identifiers, each identifier naming an "<id>.Json"
 * profile beside it. The store is given a device kind and paths and then initialised, which reads
 * the list or rebuilds it. Each operation (select, add, delete, copy, import, export, rename,
 * reset) is checked through the store's getters and by parsing the list and profile files again.
 * The cases cover the fifty-profile limit, case-insensitive name clashes, keeping at least one
 * profile, and identifiers that point outside the folder.
 */
#include <gtest/gtest.h>

#include "kinds/DeviceKinds.h"
#include "profiles/JsonFields.h"
#include "profiles/ProfileList.h"
#include "TempFolder.h"

namespace nx {
namespace {

using test::Exists;
using test::TempFolder;
using test::WriteText;

class ProfileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default profile carries SelectItem 2, while WriteList gives profile i SelectItem i,
        // so each test can tell whether a profile came from the default or from an existing file.
        WriteText(dir / "default.Json",
                  R"({"Device": [{"LightInfo": {"SelectItem": 2}}], "profilename": "", "profileUUID": ""})");
    }
    // A list file holding these names, each with a profile file.
    void WriteList(const std::vector<std::string>& names, int select = 0) {
        // Writes list entries with identifiers "id0", "id1" and so on, a matching profile file for
        // each, and the selection index.
        Json::Value list;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string id = "id" + std::to_string(i);
            list["profilelist"][Json::ArrayIndex(i)]["profilename"] = names[i];
            list["profilelist"][Json::ArrayIndex(i)]["profileUUID"] = id;
            Json::Value doc;
            doc["profilename"] = names[i];
            doc["profileUUID"] = id;
            doc["Device"][0]["LightInfo"]["SelectItem"] = int(i);
            JsonFileStore().WriteJsonFile(dir / (id + ".Json"), doc);
        }
        list["profileselect"] = select;
        JsonFileStore().WriteJsonFile(dir / "ProfileList.ini", list);
    }
    ProfileListStore& Open(int kind = kKindKeyboard) {
        // Kind, then paths, then Initialise; the kind decides what ResetProfile keeps.
        store.SetDeviceKind(kind);
        store.SetPaths(dir.Path(), dir / "default.Json");
        store.Initialise();
        return store;
    }
    Json::Value List() { return JsonFileStore().ParseJsonFile(dir / "ProfileList.ini"); }
    Json::Value ProfileFile(const std::string& id) { return JsonFileStore().ParseJsonFile(dir / (id + ".Json")); }
    // Reads the identifier from the list file on disk rather than from the store.
    std::string IdAt(int i) { return List()["profilelist"][i]["profileUUID"].asString(); }

    TempFolder dir;
    ProfileListStore store;
};

TEST_F(ProfileListTest, FirstStartMakesProfile1FromTheDefaultFile) {
    // No list file exists, so Initialise creates a single "profile1" entry with selection 0 and
    // builds its profile from the default file.
    Open();
    const Json::Value list = List();
    ASSERT_EQ(list["profilelist"].size(), 1u);
    const Json::Value& e = list["profilelist"][0];
    EXPECT_EQ(e["profilename"].asString(), "profile1");
    EXPECT_EQ(e["profileislink"].asInt(), 0);
    // The key "profilelinkmame" is spelt as the list file uses it.
    EXPECT_EQ(e["profilelinkmame"].asString(), "");
    EXPECT_EQ(list["profileselect"].asInt(), 0);
    const std::string id = e["profileUUID"].asString();
    EXPECT_EQ(store.GetCurrentProfileId(), id);
    const Json::Value doc = ProfileFile(id);
    EXPECT_EQ(doc["profilename"].asString(), "profile1");
    EXPECT_EQ(doc["profileUUID"].asString(), id);
    EXPECT_EQ(doc["Device"][0]["LightInfo"]["SelectItem"].asInt(), 2);
    EXPECT_EQ(store.GetProfileCount(), 1);
    EXPECT_EQ(store.GetProfileFilePath(0), dir / (id + ".Json"));
}

TEST_F(ProfileListTest, EmptyOrDamagedListStartsAfresh) {
    // An empty list, text that does not parse, and members of the wrong type ("profilelist" 5,
    // "profileselect" "x") each lead to a fresh list holding only "profile1" with selection 0.
    for (const std::string& text : {std::string(R"({"profilelist": []})"), std::string("garbage"),
                                    std::string(R"({"profilelist": 5, "profileselect": "x"})")}) {
        SCOPED_TRACE(text);
        WriteText(dir / "ProfileList.ini", text);
        ProfileListStore fresh;
        fresh.SetPaths(dir.Path(), dir / "default.Json");
        fresh.Initialise();
        EXPECT_EQ(fresh.Names(), std::vector<std::string>{"profile1"});
        EXPECT_EQ(fresh.GetCurrentIndex(), 0);
    }
}

TEST_F(ProfileListTest, SelectionFollowsTheListFile) {
    WriteList({"a", "b", "c"}, 2);
    Open();
    EXPECT_EQ(store.GetCurrentIndex(), 2);
    EXPECT_EQ(store.GetCurrentProfileId(), "id2");
    EXPECT_EQ(store.GetNameEditText(), "c");
    // Selecting writes "profileselect" to the list file at once, without a separate save.
    store.SelectProfile(1);
    EXPECT_EQ(List()["profileselect"].asInt(), 1);
    EXPECT_EQ(store.GetCurrentProfileId(), "id1");
}

// Add picks the lowest "profileN" not taken, comparing names without case: "PROFILE1" blocks
// profile1, and a list holding only "x" gets profile1.
TEST_F(ProfileListTest, AddTakesTheFirstFreeNameIgnoringCase) {
    struct Case {
        std::vector<std::string> names;
        std::string expected;
    } cases[] = {
        {{"profile1", "profile3"}, "profile2"},
        {{"PROFILE1"}, "profile2"},
        {{"x"}, "profile1"},
    };
    for (const Case& c : cases) {
        // Removes the previous case's list so each case starts from its own names; WriteList then
        // rewrites the id files.
        TempFolder::RemoveTree(dir / "ProfileList.ini");
        WriteList(c.names);
        ProfileListStore s;
        s.SetPaths(dir.Path(), dir / "default.Json");
        s.Initialise();
        ASSERT_TRUE(s.AddProfile());
        EXPECT_EQ(s.Names().back(), c.expected);
        const Json::Value list = List();
        const Json::ArrayIndex last = list["profilelist"].size() - 1;
        EXPECT_EQ(list["profilelist"][last]["profilename"].asString(), c.expected);
        // The list file's selection points at the new entry while the store's current index stays
        // 0.
        EXPECT_EQ(list["profileselect"].asUInt(), last) << "the next start opens the new profile";
        EXPECT_EQ(s.GetCurrentIndex(), 0) << "the current selection stays";
        const Json::Value doc = ProfileFile(list["profilelist"][last]["profileUUID"].asString());
        EXPECT_EQ(doc["profilename"].asString(), c.expected);
        EXPECT_EQ(doc["Device"][0]["LightInfo"]["SelectItem"].asInt(), 2);
    }
}

TEST_F(ProfileListTest, AddStopsAtFiftyProfiles) {
    std::vector<std::string> names;
    // 49 profiles plus one add reach 50, and the next add is refused without changing the file.
    for (int i = 0; i < 49; ++i) names.push_back("n" + std::to_string(i));
    WriteList(names);
    Open();
    EXPECT_TRUE(store.AddProfile());
    EXPECT_FALSE(store.AddProfile());
    EXPECT_EQ(List()["profilelist"].size(), 50u);
}

TEST_F(ProfileListTest, DeleteSelectsThePreviousEntryAndRemovesTheFile) {
    struct Case {
        int selected;
        int expectedSelection;
        std::vector<std::string> remaining;
    } cases[] = {
        {0, 0, {"b", "c", "d"}},
        {3, 2, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        // Deleting selection 0 keeps index 0 (now "b"); deleting the last entry, index 3, moves to
        // index 2. In both cases the deleted profile's file is removed.
        WriteList({"a", "b", "c", "d"}, c.selected);
        ProfileListStore s;
        s.SetPaths(dir.Path(), dir / "default.Json");
        s.Initialise();
        ASSERT_TRUE(s.DeleteProfile());
        EXPECT_FALSE(Exists(dir / ("id" + std::to_string(c.selected) + ".Json")));
        EXPECT_EQ(s.Names(), c.remaining);
        EXPECT_EQ(s.GetCurrentIndex(), c.expectedSelection);
        EXPECT_EQ(List()["profileselect"].asInt(), c.expectedSelection);
        EXPECT_EQ(List()["profilelist"].size(), 3u);
        EXPECT_EQ(List()["profilelist"][c.expectedSelection]["profilename"].asString(),
                  c.remaining[size_t(c.expectedSelection)]);
    }
}

TEST_F(ProfileListTest, TheLastProfileIsNeverDeleted) {
    Open();
    // With only one profile, delete returns false and its file stays.
    EXPECT_FALSE(store.DeleteProfile());
    EXPECT_TRUE(Exists(dir / (store.GetCurrentProfileId() + ".Json")));
}

TEST_F(ProfileListTest, CopyAppendsCopyUntilTheNameIsFree) {
    WriteList({"a", "a copy"});
    Open();
    // Copying "a" tries "a copy", which is taken, so it appends " copy" again. The new file copies
    // the source's SelectItem 0 and gets its own identifier, and the selection stays 0, unlike
    // Add.
    ASSERT_TRUE(store.CopyProfile());
    EXPECT_EQ(store.Names().back(), "a copy copy");
    const std::string id = IdAt(2);
    const Json::Value doc = ProfileFile(id);
    EXPECT_EQ(doc["profilename"].asString(), "a copy copy");
    EXPECT_EQ(doc["profileUUID"].asString(), id);
    EXPECT_EQ(doc["Device"][0]["LightInfo"]["SelectItem"].asInt(), 0) << "copied from the source";
    EXPECT_EQ(List()["profileselect"].asInt(), 0);
}

TEST_F(ProfileListTest, ImportNamesProfilesAfterTheFile) {
    TempFolder src;
    WriteText(src / "game.json",
              R"({"profilename": "stored", "profileUUID": "x", "Device": [{"LightInfo": {"SelectItem": 8}}]})");
    Open();
    // The first import takes the file stem "game". When a name is taken, "(k)" is appended to the
    // last attempt, k counting the retries, which gives "game(1)" and then "game(1)(2)"; the
    // file's own "stored" name and "x" identifier are replaced.
    for (const char* expected : {"game", "game(1)", "game(1)(2)"}) {
        ASSERT_TRUE(store.ImportProfile(src / "game.json"));
        EXPECT_EQ(store.Names().back(), expected);
    }
    const std::string id = IdAt(3);
    const Json::Value doc = ProfileFile(id);
    EXPECT_EQ(doc["profilename"].asString(), "game(1)(2)");
    EXPECT_EQ(doc["profileUUID"].asString(), id);
    EXPECT_EQ(doc["Device"][0]["LightInfo"]["SelectItem"].asInt(), 8);
}

TEST_F(ProfileListTest, ImportRefusesFilesThatAreNoProfiles) {
    TempFolder src;
    // A file must be a JSON object with both profilename and profileUUID: "a" lacks the UUID, "b"
    // has a null name, "c" is an array, and the last file does not exist.
    WriteText(src / "a.json", R"({"profilename": "x"})");
    WriteText(src / "b.json", R"({"profilename": null, "profileUUID": "y"})");
    WriteText(src / "c.json", "[1, 2]");
    Open();
    for (const char* f : {"a.json", "b.json", "c.json", "missing.json"}) {
        EXPECT_FALSE(ProfileListStore::IsImportableProfile(src / f)) << f;
        EXPECT_FALSE(store.ImportProfile(src / f)) << f;
    }
    EXPECT_EQ(store.Names().size(), 1u);
}

TEST_F(ProfileListTest, ExportWritesTheSelectedProfile) {
    WriteList({"a", "b"}, 1);
    Open();
    TempFolder out;
    ASSERT_TRUE(store.ExportProfile(out / "b.json"));
    // The exported file parses to the same JSON as the selected profile's file, and an empty
    // target path fails.
    EXPECT_EQ(JsonFileStore().ParseJsonFile(out / "b.json"), ProfileFile("id1"));
    EXPECT_FALSE(store.ExportProfile(""));
}

TEST_F(ProfileListTest, RenameChecksBlankAndTakenNames) {
    WriteList({"a", "b"}, 0);
    Open();
    // A name of spaces only is blank; another profile's name in different case is taken; the
    // profile's own name in different case is allowed and replaces it.
    EXPECT_EQ(store.RenameProfile("   "), kRenameBlank);
    EXPECT_EQ(store.RenameProfile("B"), kRenameTaken);
    EXPECT_EQ(store.RenameProfile("A"), kRenameDone) << "its own name in other case";
    EXPECT_EQ(store.Names()[0], "A");
    EXPECT_EQ(List()["profilelist"][0]["profilename"].asString(), "A");
    // Rename updates the name in both the list and the profile file while the device data stays as
    // it was.
    EXPECT_EQ(ProfileFile("id0")["profilename"].asString(), "A");
    EXPECT_EQ(ProfileFile("id0")["Device"][0]["LightInfo"]["SelectItem"].asInt(), 0);
}

TEST_F(ProfileListTest, ResetRestoresTheDefaultButKeepsHeadsetEqualisers) {
    WriteList({"a"});
    Json::Value doc = ProfileFile("id0");
    // Gives the profile custom equaliser names and bands and changes SelectItem to 7, so the reset
    // can be seen to keep some members and replace others.
    doc["Device"][0]["CustomEQNameInfo"][0]["Name"] = "Mine";
    doc["Device"][0]["CustomEQHzValueInfo"][0][0]["value"] = 5;
    doc["Device"][0]["LightInfo"]["SelectItem"] = 7;
    JsonFileStore().WriteJsonFile(dir / "id0.Json", doc);

    Open(kKindHeadset);
    // For the headset kind, the reset restores the default's SelectItem 2 but carries over
    // CustomEQNameInfo and CustomEQHzValueInfo, and the name and identifier stay.
    ASSERT_TRUE(store.ResetProfile());
    const Json::Value reset = ProfileFile("id0");
    EXPECT_EQ(reset["profilename"].asString(), "a");
    EXPECT_EQ(reset["profileUUID"].asString(), "id0");
    EXPECT_EQ(reset["Device"][0]["LightInfo"]["SelectItem"].asInt(), 2);
    EXPECT_EQ(reset["Device"][0]["CustomEQNameInfo"][0]["Name"].asString(), "Mine");
    EXPECT_EQ(reset["Device"][0]["CustomEQHzValueInfo"][0][0]["value"].asInt(), 5);

    // Other kinds lose everything to the default.
    JsonFileStore().WriteJsonFile(dir / "id0.Json", doc);
    // Restores the edited profile first, so the keyboard reset starts from the same custom
    // equaliser members.
    ProfileListStore keyboard;
    keyboard.SetDeviceKind(kKindKeyboard);
    keyboard.SetPaths(dir.Path(), dir / "default.Json");
    keyboard.Initialise();
    ASSERT_TRUE(keyboard.ResetProfile());
    EXPECT_FALSE(ProfileFile("id0")["Device"][0].isMember("CustomEQNameInfo"));
}

TEST_F(ProfileListTest, MissingDefaultGivesProfilesWithOnlyTheirNames) {
    // With no default file, a new profile holds only its name and identifier.
    TempFolder::RemoveTree(dir / "default.Json");
    Open();
    const Json::Value doc = ProfileFile(store.GetCurrentProfileId());
    EXPECT_EQ(doc.getMemberNames(), (std::vector<std::string>{"profileUUID", "profilename"}));
}

// Identifiers come from a file the user may have edited: none may name a
// file outside the device folder.
TEST_F(ProfileListTest, IdentifiersThatLeaveTheFolderAreIgnored) {
    TempFolder outside;
    WriteText(outside / "victim.Json", "{}");
    // An absolute path to a file in another folder, used below as an identifier.
    const std::string victim = outside.Path() + "victim";
    Json::Value list;
    list["profilelist"][0]["profilename"] = "a";
    list["profilelist"][0]["profileUUID"] = "ok";
    list["profilelist"][1]["profilename"] = "b";
    list["profilelist"][1]["profileUUID"] = "../" + outside.Name() + "/victim";
    list["profilelist"][2]["profilename"] = "c";
    list["profilelist"][2]["profileUUID"] = victim;
    // The selection points at the entry whose identifier climbs out of the folder.
    list["profileselect"] = 1;
    JsonFileStore().WriteJsonFile(dir / "ProfileList.ini", list);
    Open();
    // Such an entry gets a new identifier of its own, with its file in the
    // device folder, so that the current profile always has one.
    const std::string fresh = store.GetCurrentProfileId();
    EXPECT_FALSE(fresh.empty());
    EXPECT_TRUE(IsSafeFileStem(fresh)) << fresh;
    EXPECT_TRUE(Exists(dir / (fresh + ".Json")));
    // Delete, select, rename, reset and path lookup then run over entries whose stored identifiers
    // were rejected; the outside file must still read "{}" afterwards.
    EXPECT_TRUE(store.DeleteProfile());
    store.SelectProfile(1);
    EXPECT_EQ(store.RenameProfile("z"), kRenameDone);
    EXPECT_TRUE(store.ResetProfile());
    EXPECT_EQ(store.GetProfileCount(), 2);
    EXPECT_EQ(store.GetProfileFilePath(1), dir / (store.GetCurrentProfileId() + ".Json"));
    EXPECT_EQ(test::ReadText(outside / "victim.Json"), "{}");
}

}  // namespace
}  // namespace nx
