// The profile control on a real folder: the first start, a table of
// operations each checked against ProfileList.ini, the profile files and the
// combo box, imports the control refuses, the option tabs of every kind, and
// that nothing is ever written under an empty identifier.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "devices/NadrelMouseDevice.h"
#include "devices/ui/DeviceProfileUI.h"
#include "kinds/DeviceKinds.h"
#include "profiles/DataFolders.h"
#include "profiles/JsonFileStore.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"

namespace nx::pages {
namespace {

namespace fs = std::filesystem;

// NXRB31_SOURCE_DIR is a string literal joined to the path, so these are the default files in the
// source tree.
const std::string kMouseDefault = NXRB31_SOURCE_DIR "/DefaultData/mouse.Json";
const std::string kKeyboardDefault = NXRB31_SOURCE_DIR "/DefaultData/keyboard.Json";

// Files are parsed with the same store the control writes with, so a comparison checks content and
// not formatting.
Json::Value Read(const fs::path& path) { return JsonFileStore().ParseJsonFile(path.string()); }

// Writes raw text, which is how files that are not valid JSON are made.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::vector<std::string> ComboTexts(QComboBox* combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
    return out;
}

class ProfileControlTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder. Profiles live in "mouse", while import and export
    // files live beside it in "files", so scans of the profile folder only ever see what the
    // control wrote.
    void SetUp() override {
        ui::CPaintManagerUI::SetResourcePath(QStringLiteral(NXRB31_SOURCE_DIR "/skin/"));
        ASSERT_TRUE(temp_.isValid());
        folder_ = fs::path(temp_.path().toStdString()) / "mouse";
        fs::create_directories(folder_);
        files_ = fs::path(temp_.path().toStdString()) / "files";
        fs::create_directories(files_);
    }

    // The kind and the paths are set before Initialise, which reads or creates ProfileList.ini in
    // that folder; the folder is passed with a trailing slash.
    std::unique_ptr<CDeviceProfileUI> Make(int kind = kKindMouse, const std::string& def = kMouseDefault) {
        auto panel = std::make_unique<CDeviceProfileUI>();
        panel->SetDeviceKind(kind);
        panel->SetPaths(QString::fromStdString(folder_.string() + "/"), QString::fromStdString(def));
        panel->Initialise();
        return panel;
    }

    Json::Value List() const { return Read(folder_ / "ProfileList.ini"); }

    std::vector<std::string> ListNames() const {
        std::vector<std::string> names;
        const Json::Value list = List();
        for (const Json::Value& e : list["profilelist"]) names.push_back(e["profilename"].asString());
        return names;
    }

    // The list, the combo box and the files agree; nothing carries no name.
    void ExpectConsistent(CDeviceProfileUI& panel, const std::string& step) {
        // Checks that the combo lists the same names in the same order as the list, and that each
        // identifier is four digits, five two-digit groups and three digits joined by underscores.
        // Each identifier must also be unique, and each must have a file carrying the same
        // identifier and name.
        SCOPED_TRACE(step);
        EXPECT_EQ(ComboTexts(panel.Combo()), ListNames());
        std::set<std::string> ids;
        const Json::Value list = List();
        for (const Json::Value& e : list["profilelist"]) {
            const std::string id = e["profileUUID"].asString();
            EXPECT_TRUE(std::regex_match(id, std::regex(R"(\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d_\d{3})"))) << id;
            EXPECT_TRUE(ids.insert(id).second) << "two entries share " << id;
            const Json::Value doc = Read(folder_ / (id + ".Json"));
            EXPECT_EQ(doc["profileUUID"].asString(), id);
            EXPECT_EQ(doc["profilename"], e["profilename"]);
        }
        // A bool adds as 0 or 1, so this counts the ".Json" files. Their number must equal the
        // number of entries, and no file may be named only ".Json".
        size_t jsonFiles = 0;
        for (const auto& f : fs::directory_iterator(folder_)) {
            EXPECT_NE(f.path().filename(), ".Json");
            jsonFiles += f.path().extension() == ".Json";
        }
        EXPECT_EQ(jsonFiles, ids.size()) << "a profile file without its entry";
    }

    QTemporaryDir temp_;
    fs::path folder_;
    fs::path files_;
};

TEST_F(ProfileControlTest, FirstStartMakesProfile1FromTheDefaultFile) {
    auto panel = Make();
    const Json::Value list = List();
    ASSERT_EQ(list["profilelist"].size(), 1u);
    EXPECT_EQ(list["profilelist"][0]["profilename"].asString(), "profile1");
    // On first start the list holds one entry, selected at index 0, whose file copies the default
    // file's Device section.
    EXPECT_EQ(list["profileselect"].asInt(), 0);
    const std::string id = list["profilelist"][0]["profileUUID"].asString();
    EXPECT_EQ(panel->GetCurrentProfileId().toStdString(), id);
    const Json::Value doc = Read(folder_ / (id + ".Json"));
    EXPECT_EQ(doc["Device"], Read(kMouseDefault)["Device"]);
    EXPECT_EQ(ComboTexts(panel->Combo()), std::vector<std::string>{"profile1"});
    EXPECT_EQ(panel->GetNameEditText(), QStringLiteral("profile1"));
    ExpectConsistent(*panel, "first start");
}

TEST_F(ProfileControlTest, OperationsKeepListFilesAndComboInStep) {
    auto panel = Make();
    // A good import: a mouse profile under another name; a foreign one: the
    // keyboard's default; a damaged one; a huge one.
    Json::Value game = Read(kMouseDefault);
    // The name and the identifier are overwritten to show that the control assigns its own.
    // DPIStages is emptied so Device differs from the default, and the comparison after the steps
    // proves the import kept the file's settings.
    game["profilename"] = "whatever";
    game["profileUUID"] = "x";
    game["Device"][0]["DPIStages"] = Json::Value(Json::arrayValue);
    JsonFileStore().WriteJsonFile((files_ / "game.json").string(), game);
    fs::copy_file(kKeyboardDefault, files_ / "keyboard.json");
    // The damaged file stops partway through an object. The huge file carries kMaxImportBytes of
    // padding plus its JSON around it, so it is larger than that limit.
    WriteText(files_ / "damaged.json", "{\"profilename\": \"a\", \"profileUUID\": ");
    WriteText(files_ / "huge.json", "{\"profilename\": \"a\", \"profileUUID\": \"b\", \"pad\": \"" +
                                        std::string(kMaxImportBytes, 'x') + "\"}");

    // "changes" is the value the operation must return, true only when it altered something.
    struct Step {
        const char* what;
        std::function<bool(CDeviceProfileUI&)> op;
        bool changes;
        std::vector<std::string> names;
        int selected;  // combo selection afterwards
    };
    // Returns an operation that imports the named file from the "files" folder.
    const auto import = [this](const char* file) {
        return [this, file](CDeviceProfileUI& p) { return p.ImportProfile(QString::fromStdString((files_ / file).string())); };
    };
    // Add and copy leave the selection at 0, so both copies are of "profile1"; the second is
    // called "profile1 copy copy" because "profile1 copy" is taken. Renaming to "PROFILE2" is
    // refused, so taken names are compared without case, and a name of blanks is refused too.
    // "game.json" comes in as "game(1)". Deleting index 3 of five selects index 2; deleting index
    // 0 selects the new index 0. The last three imports return false and leave the list unchanged.
    const Step steps[] = {
        {"add", [](auto& p) { return p.AddProfile(); }, true, {"profile1", "profile2"}, 0},
        {"copy", [](auto& p) { return p.CopyProfile(); }, true, {"profile1", "profile2", "profile1 copy"}, 0},
        {"copy again", [](auto& p) { return p.CopyProfile(); }, true,
         {"profile1", "profile2", "profile1 copy", "profile1 copy copy"}, 0},
        {"rename to a taken name", [](auto& p) { return p.RenameProfile("PROFILE2") == kRenameDone; }, false,
         {"profile1", "profile2", "profile1 copy", "profile1 copy copy"}, 0},
        {"rename to blanks", [](auto& p) { return p.RenameProfile("   ") == kRenameDone; }, false,
         {"profile1", "profile2", "profile1 copy", "profile1 copy copy"}, 0},
        {"rename", [](auto& p) { return p.RenameProfile("Game") == kRenameDone; }, true,
         {"Game", "profile2", "profile1 copy", "profile1 copy copy"}, 0},
        {"import a good file", import("game.json"), true,
         {"Game", "profile2", "profile1 copy", "profile1 copy copy", "game(1)"}, 0},
        {"import a foreign kind", import("keyboard.json"), false,
         {"Game", "profile2", "profile1 copy", "profile1 copy copy", "game(1)"}, 0},
        {"import a damaged file", import("damaged.json"), false,
         {"Game", "profile2", "profile1 copy", "profile1 copy copy", "game(1)"}, 0},
        {"import a huge file", import("huge.json"), false,
         {"Game", "profile2", "profile1 copy", "profile1 copy copy", "game(1)"}, 0},
        {"delete entry 3",
         [](auto& p) {
             p.SelectProfile(3);
             return p.DeleteProfile();
         },
         true, {"Game", "profile2", "profile1 copy", "game(1)"}, 2},
        {"delete the first entry",
         [](auto& p) {
             p.SelectProfile(0);
             return p.DeleteProfile();
         },
         true, {"profile2", "profile1 copy", "game(1)"}, 0},
    };
    // After every step the return value, the names, the combo index, a non-negative
    // "profileselect" and the full consistency check must all hold.
    for (const Step& step : steps) {
        const std::vector<std::string> before = ListNames();
        EXPECT_EQ(step.op(*panel), step.changes) << step.what;
        EXPECT_EQ(ListNames(), step.names) << step.what;
        EXPECT_EQ(panel->GetCurrentIndex(), step.selected) << step.what;
        EXPECT_EQ(List()["profileselect"].asInt() >= 0, true) << step.what;
        ExpectConsistent(*panel, step.what);
    }
    // The imported profile keeps the file's settings under its new names.
    const Json::Value list = List();
    // After the two deletes the imported profile sits at index 2.
    const Json::Value imported = Read(folder_ / (list["profilelist"][2]["profileUUID"].asString() + ".Json"));
    EXPECT_EQ(imported["Device"], game["Device"]);
    EXPECT_EQ(imported["profilename"].asString(), "game(1)");

    // Delete down to one entry; the last one stays.
    while (panel->Combo()->count() > 1) ASSERT_TRUE(panel->DeleteProfile());
    EXPECT_FALSE(panel->DeleteProfile());
    EXPECT_EQ(ListNames().size(), 1u);
    ExpectConsistent(*panel, "last entry");
}

// The stored file is changed first so that the export and the reset both differ from the default.
// Export writes the current profile unchanged. Reset brings Device back from the default file but
// keeps the name "mine" and the identifier.
TEST_F(ProfileControlTest, ResetAndExport) {
    auto panel = Make();
    ASSERT_TRUE(panel->RenameProfile("mine") == kRenameDone);
    const std::string id = panel->GetCurrentProfileId().toStdString();
    const fs::path file = folder_ / (id + ".Json");
    Json::Value doc = Read(file);
    doc["Device"][0]["DPIStages"] = Json::Value(Json::arrayValue);
    JsonFileStore().WriteJsonFile(file.string(), doc);

    const fs::path out = files_ / "out.json";
    ASSERT_TRUE(panel->ExportProfile(QString::fromStdString(out.string())));
    EXPECT_EQ(Read(out), Read(file));

    ASSERT_TRUE(panel->ResetProfile());
    const Json::Value reset = Read(file);
    EXPECT_EQ(reset["Device"], Read(kMouseDefault)["Device"]);
    EXPECT_EQ(reset["profilename"].asString(), "mine");
    EXPECT_EQ(reset["profileUUID"].asString(), id);
    ExpectConsistent(*panel, "reset");
}

TEST_F(ProfileControlTest, AnEntryWithoutAUsableIdentifierGetsANewOne) {
    // Each bad identifier is tried in a freshly emptied folder. The entry keeps its name "old" but
    // gets a new, valid identifier, and no "escape.Json" may appear in the parent folder.
    for (const char* bad : {"", "../escape", "a/b"}) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        Json::Value list;
        list["profilelist"][0]["profilename"] = "old";
        list["profilelist"][0]["profileUUID"] = bad;
        list["profileselect"] = 0;
        JsonFileStore().WriteJsonFile((folder_ / "ProfileList.ini").string(), list);
        auto panel = Make();
        EXPECT_FALSE(panel->GetCurrentProfileId().isEmpty()) << bad;
        EXPECT_EQ(ListNames(), std::vector<std::string>{"old"});
        ExpectConsistent(*panel, bad);
        EXPECT_FALSE(fs::exists(folder_.parent_path() / "escape.Json"));
    }
}

// With an empty profile name and the program data folder pointed at the source tree, the load
// falls back to the default file's DPI stages; its result is discarded. SaveProfile must not then
// create a nameless ".Json".
TEST_F(ProfileControlTest, MouseWithoutACurrentProfileWritesNoFile) {
    // Before the page hands it a profile, the mouse reads the defaults and
    // saves nowhere: no ".Json" in its folder.
    devices::CNadrelMouseDevice mouse;
    mouse.SetDataRoot(temp_.path().toStdString() + "/root");
    SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
    mouse.SetFolderName("mouse");
    mouse.SetProfileName("");
    static_cast<void>(mouse.LoadProfile());
    mouse.SaveProfile();
    const fs::path folder = mouse.UserDataDir();
    EXPECT_FALSE(fs::exists(folder / ".Json"));
    EXPECT_FALSE(mouse.GetDpiStages().empty()) << "the default file's stages";
}

TEST_F(ProfileControlTest, OptionTabsByKindAndSelectTab) {
    struct Case {
        int kind;
        std::vector<bool> shown;  // the eight tabs in SelectTab's order
    };
    // Each vector gives the expected visibility of the eight tabs of kTabNames in order.
    const Case cases[] = {
        {kKindMouse, {true, true, true, true, true, false, false, false}},
        {kKindKeyboard, {true, true, true, true, false, false, false, false}},
        {kKindMousePad, {true, false, false, false, false, false, false, false}},
        // The surround tab (8) has nothing that acts: not shown.
        {kKindHeadset, {true, false, false, false, false, true, true, false}},
    };
    for (const Case& c : cases) {
        QWidget page;
        auto* row = new QHBoxLayout(&page);
        for (size_t i = 0; i < CDeviceProfileUI::kTabNames.size(); ++i) {
            auto* tab = new QPushButton(&page);
            tab->setObjectName(QString::fromLatin1(CDeviceProfileUI::kTabNames[i]));
            tab->setCheckable(true);
            // Tabs 0 to 4 start visible and 5 to 7 hidden, so each kind must both hide and show
            // tabs.
            tab->setVisible(i < 5);  // the layout's own visibility
            row->addWidget(tab);
        }
        auto panel = std::make_unique<CDeviceProfileUI>();
        // The tab scope is set before Initialise, which shows and hides the tabs found under it by
        // name.
        panel->SetTabScope(&page);
        panel->SetDeviceKind(c.kind);
        panel->SetPaths(QString::fromStdString(folder_.string() + "/"), QString::fromStdString(kMouseDefault));
        panel->Initialise();
        for (size_t i = 0; i < CDeviceProfileUI::kTabNames.size(); ++i)
            EXPECT_EQ(ui::IsVisible(page.findChild<QWidget*>(CDeviceProfileUI::kTabNames[i])), c.shown[i])
                << "kind " << c.kind << " tab " << CDeviceProfileUI::kTabNames[i];

        // SelectTab counts from 1: tab 3 selects index 2 and leaves every other tab unselected.
        panel->SelectTab(3);
        for (size_t i = 0; i < CDeviceProfileUI::kTabNames.size(); ++i)
            EXPECT_EQ(ui::IsSelected(page.findChild<QWidget*>(CDeviceProfileUI::kTabNames[i])), i == 2);
    }
}

// The menu starts hidden, and each ToggleProfileMenu call flips its visibility.
TEST_F(ProfileControlTest, FoldButtonTogglesTheMenu) {
    auto panel = Make();
    QWidget* menu = panel->findChild<QWidget*>("profile_menu_layout");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(ui::IsVisible(menu));
    panel->ToggleProfileMenu();
    EXPECT_TRUE(ui::IsVisible(menu));
    panel->ToggleProfileMenu();
    EXPECT_FALSE(ui::IsVisible(menu));
}

}  // namespace
}  // namespace nx::pages
