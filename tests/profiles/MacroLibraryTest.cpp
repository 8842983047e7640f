/*
 * Exercises the macro side of the profile code. PackEvent turns one JSON event into four device
 * bytes. BuildSequenceArea and ParseSequenceArea convert lists of packed events to and from a
 * length-checked binary area. MacroLibrary keeps the macro list in macro.config and one .mac file
 * per Guid. The fixture points a library at a temporary folder, and WriteConfig writes a config
 * and then reloads the list. The last tests show how deleting a macro renumbers the key
 * assignments that refer to later macros, both in memory and across profile files.
 */
#include <gtest/gtest.h>

#include "profiles/BasicProfileData.h"
#include "profiles/MacroLibrary.h"
#include "profiles/SequenceArea.h"
#include "TempFolder.h"

namespace nx {
namespace {

using test::Exists;
using test::ReadText;
using test::TempFolder;
using test::WriteText;

// Builds an event object. The delay is a Json::Value so that cases can pass it as a number or as
// text.
Json::Value Event(int type, const char* action, int button, Json::Value delay) {
    Json::Value e;
    e["Type"] = type;
    e["Action"] = action;
    e["Button"] = button;
    e["Delay"] = delay;
    return e;
}

// Lists the packed fields in the order the tables use: delay low, delay high, type and action,
// button.
std::array<uint8_t, 4> Bytes(const PackedMacroEvent& p) {
    return {p.delayLow, p.delayHigh, p.typeAndAction, p.button};
}

TEST(PackEvent, PacksDelayTypeActionAndButton) {
    struct Case {
        Json::Value event;
        std::array<uint8_t, 4> bytes;
    } cases[] = {
        {Event(10, "down", 4, "20"), {0x14, 0x00, 0x8A, 0x04}},
        {Event(10, "up", 4, 300), {0x2C, 0x01, 0x0A, 0x04}},
        {Event(10, "up", 4, "300"), {0x2C, 0x01, 0x0A, 0x04}},
        {Event(1, "DOWN", 1, "12ms"), {0x0C, 0x00, 0x01, 0x01}},  // only "down" presses
        {Event(9, "down", 0x80, "abc"), {0x00, 0x00, 0x89, 0x80}},
        {Event(5, "down", 3, "99999"), {0xFF, 0xFF, 0x85, 0x03}},  // capped at 65535
        {Event(5, "down", 3, -7), {0x00, 0x00, 0x85, 0x03}},
        {Event(5, "down", 3, 70000), {0xFF, 0xFF, 0x85, 0x03}},
        {Event(300, "down", 256, "1"), {0x01, 0x00, 0x80, 0x00}},  // beyond 8 bits: missing
        {Json::Value("not an event"), {0, 0, 0, 0}},
    };
    // Worked cases: delay "20" gives 0x14 0x00, and 300 gives 0x2C 0x01. Type 10 with "down" sets
    // the top bit (0x80 | 0x0A = 0x8A), while "up" and "DOWN" leave it clear. The leading digits
    // of "12ms" count, text without digits reads as 0, and delays clamp to 0..65535. Type 300 and
    // button 256 are treated as 0, but the down bit is kept. A non-object packs to four zeros.
    for (const Case& c : cases) EXPECT_EQ(Bytes(PackEvent(c.event)), c.bytes) << c.event.toStyledString();
}

TEST(SequenceArea, LayoutAndRoundTrip) {
    const std::vector<std::vector<PackedMacroEvent>> sequences{
        {{0x14, 0x00, 0x8A, 0x04}, {0x14, 0x00, 0x0A, 0x04}},
        {},
        {{0x01, 0x02, 0x81, 0x01}},
    };
    const auto area = BuildSequenceArea(sequences);
    ASSERT_TRUE(area);
    // Layout: a 16-byte header, then for each sequence a 2-byte offset and a 4-byte event count,
    // then 4 bytes per event. Here that is 16 + 18 + 12 = 46.
    ASSERT_EQ(area->size(), 16u + 6 * 3 + 4 * 3);
    EXPECT_EQ(area->size(), SequenceAreaSize({2, 0, 1}));
    const std::vector<uint8_t> head(area->begin(), area->begin() + 28);
    // The header holds magic 0xAA 0x55, then the total 46 and the count 3 as little-endian 16-bit
    // values, padded with zeros to byte 16. The offsets follow: 22 = 16 + 3×2, then 34 = 22 + 4 +
    // 2×4 after two events, then 38 = 34 + 4 after the empty sequence.
    const std::vector<uint8_t> expected{0xAA, 0x55, 46, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        22, 0, 34, 0, 38, 0,  // offsets
                                        2, 0, 0, 0, 0x14, 0x00};
    EXPECT_EQ(head, expected);
    // Parsing the built area must return the same nested lists, including the empty sequence.
    const auto back = ParseSequenceArea(area->data(), area->size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sequences);
}

TEST(SequenceArea, RefusesAreasBeyondSixteenBits) {
    // 16 + 6 + 4 × 16380 = 65542 exceeds the 16-bit total, so building fails.
    std::vector<std::vector<PackedMacroEvent>> big(1, std::vector<PackedMacroEvent>(16380));
    EXPECT_FALSE(BuildSequenceArea(big));
    big[0].resize(16376);  // 16 + 6 + 4 x 16376 = 65526
    // 65526 fits, so the limit applies to the total size and not to the event count.
    EXPECT_TRUE(BuildSequenceArea(big));
}

TEST(SequenceArea, MalformedAreasAreRefusedWithoutReadingBeyondThem) {
    // The good area is 16 + 2×6 + 2×4 = 36 bytes. Each case copies a prefix of it and overwrites
    // one byte.
    const auto good = *BuildSequenceArea({{{1, 0, 2, 3}}, {{4, 0, 5, 6}}});
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        size_t length;
    } cases[] = {
        {"wrong magic", 0, 0x00, good.size()},
        {"total beyond the bytes", 2, 0xFF, good.size()},
        {"too many sequences", 4, 0x40, good.size()},
        {"offset beyond the area", 16, 0xF0, good.size()},
        {"event count beyond the area", 20, 0x09, good.size()},
        {"cut short", 0, 0xAA, good.size() - 1},
        {"header only", 0, 0xAA, 10},
    };
    // Byte 2 is the low byte of the total (255 > 36), and byte 4 is that of the sequence count
    // (64). Byte 16 starts the first offset (240), and byte 20 starts the first event count (9
    // events run past byte 36). The last two cases keep the magic but drop one byte, or all but
    // ten.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + long(c.length));
        bytes[c.at] = c.value;
        EXPECT_FALSE(ParseSequenceArea(bytes.data(), bytes.size())) << c.what;
    }
    // A null pointer with length zero is refused as well.
    EXPECT_FALSE(ParseSequenceArea(nullptr, 0));
}

// Each test gets its own temporary folder as the macro folder. WriteConfig stores MacroInfo
// entries of name and Guid and reloads the list.
class MacroLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { lib.SetMacroFolder(dir.Path()); }
    void WriteConfig(const std::vector<std::pair<std::string, std::string>>& macros) {
        Json::Value doc;
        for (size_t i = 0; i < macros.size(); ++i) {
            doc["MacroInfo"][Json::ArrayIndex(i)]["MacroName"] = macros[i].first;
            doc["MacroInfo"][Json::ArrayIndex(i)]["Guid"] = macros[i].second;
        }
        JsonFileStore().WriteJsonFile(dir / "macro.config", doc);
        lib.LoadMacroList();
    }
    Json::Value Config() { return JsonFileStore().ParseJsonFile(dir / "macro.config"); }

    TempFolder dir;
    MacroLibrary lib;
};

TEST_F(MacroLibraryTest, AddTakesTheFirstFreeNameAndANewGuid) {
    WriteConfig({{"macro_1", "g1"}, {"MACRO_3", "g3"}});
    // Name matching ignores case, so MACRO_3 blocks macro_3. The first add takes the gap macro_2,
    // and the second skips to macro_4.
    EXPECT_EQ(lib.AddMacro(), "macro_2");
    EXPECT_EQ(lib.AddMacro(), "macro_4");
    // Each add selects the new macro, here the fourth entry.
    EXPECT_EQ(lib.Selected(), 3);
    const Json::Value cfg = Config();
    ASSERT_EQ(cfg["MacroInfo"].size(), 4u);
    EXPECT_EQ(cfg["MacroInfo"][2]["MacroName"].asString(), "macro_2");
    EXPECT_NE(cfg["MacroInfo"][2]["Guid"].asString(), cfg["MacroInfo"][3]["Guid"].asString());
    // Adding only records the entry; the .mac file is created by the first save.
    EXPECT_FALSE(Exists(lib.MacroFilePath(2))) << "no file before the first save";
}

TEST_F(MacroLibraryTest, UnreadableConfigIsAnEmptyLibrary) {
    // Bytes that do not parse leave an empty list, and the next add rewrites macro.config with a
    // single entry.
    WriteText(dir / "macro.config", "\x01\x02garbage");
    lib.LoadMacroList();
    EXPECT_EQ(lib.Count(), 0u);
    EXPECT_EQ(lib.AddMacro(), "macro_1");
    EXPECT_EQ(Config()["MacroInfo"].size(), 1u);
}

TEST_F(MacroLibraryTest, FullLibraryAddsAndImportsNothing) {
    std::vector<std::pair<std::string, std::string>> macros;
    // Fifty entries fill the library. Adding or importing must then change neither the config, the
    // selected macro's file nor the selection.
    for (int i = 0; i < 50; ++i) macros.push_back({"m" + std::to_string(i), "g" + std::to_string(i)});
    WriteConfig(macros);
    WriteText(dir / "g0.mac", "original");
    lib.Select(0);
    const std::string before = ReadText(dir / "macro.config");
    EXPECT_EQ(lib.AddMacro(), "");
    WriteText(dir / "import.mac", "imported");
    EXPECT_EQ(lib.ImportMacro(dir / "import.mac"), "");
    EXPECT_EQ(ReadText(dir / "g0.mac"), "original");
    EXPECT_EQ(ReadText(dir / "macro.config"), before);
    EXPECT_EQ(lib.Selected(), 0);
}

TEST_F(MacroLibraryTest, RenameRefusesBlankAndTakenNames) {
    WriteConfig({{"a", "g1"}, {"b", "g2"}});
    // Before any Select, renaming reports that nothing is selected.
    EXPECT_EQ(lib.RenameMacro("x"), RenameMacroResult::kNoSelection);
    lib.Select(0);
    // A name made only of whitespace is blank, and taken names are compared without regard to
    // case.
    EXPECT_EQ(lib.RenameMacro("  \t"), RenameMacroResult::kBlank);
    EXPECT_EQ(lib.RenameMacro("B"), RenameMacroResult::kTaken);
    EXPECT_EQ(lib.RenameMacro("A"), RenameMacroResult::kTaken) << "the selected one's name counts too";
    EXPECT_EQ(lib.RenameMacro("fire"), RenameMacroResult::kRenamed);
    EXPECT_EQ(Config()["MacroInfo"][0]["MacroName"].asString(), "fire");
    // The rename changes only the selected entry, both in the config and in the name list.
    EXPECT_EQ(lib.GetMacroNames(), (std::vector<std::string>{"fire", "b"}));
}

TEST_F(MacroLibraryTest, SaveWritesDelaysAsDecimalTextAndKeepsExtraMembers) {
    WriteConfig({{"a", "g1"}});
    Json::Value withExtra = Event(10, "down", 4, 1);
    withExtra["Note"] = "kept";
    // Each row pairs an event with delay text, and the text replaces the event's delay: empty text
    // becomes "0" and "007" becomes "7". The third row has no event, so the fourth row is never
    // written.
    std::vector<MacroRow> rows{{withExtra, ""}, {Event(10, "up", 4, 1), "007"},
                               {Json::Value(), "5"}, {Event(1, "down", 1, 1), "9"}};
    ASSERT_TRUE(lib.SaveMacro(0, rows));
    const Json::Value doc = JsonFileStore().ParseJsonFile(dir / "g1.mac");
    EXPECT_EQ(doc["MacroName"].asString(), "a");
    EXPECT_EQ(doc["Guid"].asString(), "g1");
    // The saved document wraps the events with the macro's name, its Guid and a Version of 64.
    EXPECT_EQ(doc["Version"].asInt(), 64);
    ASSERT_EQ(doc["Events"].size(), 2u) << "a row without an event ends the list";
    EXPECT_EQ(doc["Events"][0]["Delay"], Json::Value("0"));
    // Members the library does not know are copied through unchanged.
    EXPECT_EQ(doc["Events"][0]["Note"].asString(), "kept");
    EXPECT_EQ(doc["Events"][1]["Delay"], Json::Value("7"));

    const std::vector<Json::Value> loaded = lib.LoadMacro(0);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1]["Action"].asString(), "up");
    // An index beyond the list loads nothing.
    EXPECT_TRUE(lib.LoadMacro(5).empty());
}

TEST_F(MacroLibraryTest, ImportCopiesBytesAndExportCopiesThemBack) {
    WriteConfig({{"a", "g1"}});
    // The CR LF line ends and the foreign name and Guid show that import copies bytes without
    // parsing or rewriting them.
    const std::string bytes = "{\r\n\"MacroName\": \"theirs\", \"Guid\": \"x\", \"Events\": []}\r\n";
    WriteText(dir / "in.mac", bytes);
    // The import is named by the free-name rule, not by the MacroName inside the file, and it
    // becomes the selection.
    EXPECT_EQ(lib.ImportMacro(dir / "in.mac"), "macro_1");
    EXPECT_EQ(lib.Selected(), 1);
    EXPECT_EQ(ReadText(lib.MacroFilePath(1)), bytes);
    ASSERT_TRUE(lib.ExportMacro(dir / "out.mac"));
    EXPECT_EQ(ReadText(dir / "out.mac"), bytes);

    lib.Select(0);  // never saved: the target is created empty
    // Exporting a macro that has no file still succeeds and produces an empty file.
    ASSERT_TRUE(lib.ExportMacro(dir / "empty.mac"));
    EXPECT_TRUE(Exists(dir / "empty.mac"));
    EXPECT_EQ(ReadText(dir / "empty.mac"), "");
}

TEST_F(MacroLibraryTest, DeleteRemovesFileAndEntry) {
    WriteConfig({{"a", "g0"}, {"b", "g1"}, {"c", "g2"}});
    WriteText(dir / "g1.mac", "{}");
    // With nothing selected, delete returns -1.
    EXPECT_EQ(lib.DeleteMacro(), -1);
    lib.Select(1);
    // Delete returns the removed index. The entries after it shift down, and the selection moves
    // to index 0.
    EXPECT_EQ(lib.DeleteMacro(), 1);
    EXPECT_FALSE(Exists(dir / "g1.mac"));
    EXPECT_EQ(lib.GetMacroNames(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(Config()["MacroInfo"][1]["Guid"].asString(), "g2");
    EXPECT_EQ(lib.Selected(), 0);
}

TEST_F(MacroLibraryTest, GuidsThatLeaveTheFolderAreIgnored) {
    TempFolder outside;
    WriteText(outside / "victim.mac", "keep");
    // One Guid climbs out with ../ and the other is a path outside the folder; neither may map to
    // a file path.
    WriteConfig({{"a", "../" + outside.Name() + "/victim"}, {"b", outside.Path() + "victim"}});
    for (int i = 0; i < 2; ++i) {
        lib.Select(i);
        EXPECT_EQ(lib.MacroFilePath(i), "");
        EXPECT_FALSE(lib.SaveMacroEvents(i, {Event(1, "down", 1, 1)}));
        EXPECT_TRUE(lib.LoadMacro(i).empty());
    }
    lib.Select(0);
    // Deleting such an entry must not remove the file its Guid points at.
    lib.DeleteMacro();
    EXPECT_EQ(ReadText(outside / "victim.mac"), "keep");
}

TEST_F(MacroLibraryTest, PacksTheMacrosKeysReferTo) {
    WriteConfig({{"a", "g0"}, {"b", "g1"}});
    ASSERT_TRUE(lib.SaveMacroEvents(1, {Event(10, "down", 4, "20"), Event(10, "up", 4, 300)}));
    // Indices are packed in the order given: first macro 1's two saved events, then macro 0, which
    // has no file and packs to an empty list.
    const auto packed = lib.PackMacros({1, 0});
    ASSERT_EQ(packed.size(), 2u);
    ASSERT_EQ(packed[0].size(), 2u);
    EXPECT_EQ(Bytes(packed[0][0]), (std::array<uint8_t, 4>{0x14, 0x00, 0x8A, 0x04}));
    EXPECT_TRUE(packed[1].empty());
}

// Key fix-ups after deleting macro 1 of macros 0, 1, 2.
TEST(MacroKeys, DeletingAMacroRenumbersTheKeysAfterIt) {
    // Builds one key assignment from a key index and the packed current and default values.
    auto key = [](uint16_t i, uint32_t current, uint32_t defaults) {
        return KeyAssignment{KeyAction::FromPacked(i, current), KeyAction::FromPacked(i, defaults)};
    };
    std::vector<KeyAssignment> keys{key(0, 0x700200, 0x100100), key(1, 0x710100, 0x100200),
                                    key(2, 0x700000, 0x100400), key(3, 0x200004, 0x200004)};
    // After macro 1 is deleted, the key for macro 2 (0x700200) drops to 0x700100. Key 1 returns to
    // its default with its index kept, and keys 2 and 3 stay as they were. The call returns true
    // because something changed.
    ASSERT_TRUE(FixUpMacroKeys(keys, 1));
    EXPECT_EQ(keys[0].current.Packed(), 0x700100u);
    EXPECT_EQ(keys[1].current.Packed(), 0x100200u) << "back to its default";
    EXPECT_EQ(keys[1].current.keyIndex, 1);
    EXPECT_EQ(keys[2].current.Packed(), 0x700000u);
    EXPECT_EQ(keys[3].current.Packed(), 0x200004u);
    std::vector<KeyAssignment> untouched{key(0, 0x700000, 0)};
    // A list that refers only to macro 0 needs no change, so the call returns false.
    EXPECT_FALSE(FixUpMacroKeys(untouched, 1));
}

TEST(MacroKeys, EveryOtherProfileIsFixedAndOnlyChangedFilesAreWritten) {
    TempFolder dir;
    WriteText(dir / "p1.Json", R"({"Device": [{"KeyList": [{"Assignment": 7340544, "DefaultAssignment": 1048832}]}],
        "profilename": "p1"})");  // 0x700200: macro 2
    WriteText(dir / "p2.Json", R"({"Device": [{"KeyList": [{"Assignment": 7340032}]}]})");  // macro 0
    const std::string untouched = ReadText(dir / "p2.Json");
    // The result counts rewritten files: p1 changes, while p2 refers to macro 0 and is left byte
    // for byte as it was.
    EXPECT_EQ(FixUpMacroKeysInProfiles({dir / "p1.Json", dir / "p2.Json"}, 1, dir / "none.Json"), 1);
    const Json::Value p1 = JsonFileStore().ParseJsonFile(dir / "p1.Json");
    EXPECT_EQ(p1["Device"][0]["KeyList"][0]["Assignment"].asInt(), 0x700100);
    // Rewriting p1 keeps members that have nothing to do with keys.
    EXPECT_EQ(p1["profilename"].asString(), "p1");
    EXPECT_EQ(ReadText(dir / "p2.Json"), untouched);
}

}  // namespace
}  // namespace nx
