// The profile control in the running window with the simulated mouse: the
// first start leaves ProfileList.ini with "profile1" and its file (none
// named ".Json"), a profile chosen in the combo box reaches the mouse, and
// the buttons ask and tell through the message box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/ProfileCommands.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "devices/ui/DeviceProfileUI.h"
#include "link/CommandReport.h"
#include "link/DeviceLink.h"
#include "profiles/DataFolders.h"
#include "profiles/JsonFileStore.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/DeviceWritesWait.h"
#include "tests/support/ShellTestSetup.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx {
namespace {

namespace fs = std::filesystem;
using sim::SimDevice;
using sim::SimLink;

using test::WaitFor;

// What the boxes were asked, and the answer the test gives.
struct Boxes {
    static inline std::vector<std::pair<QString, int>> asked;
    static inline int answer = 1;
    // Whether a popup (the profile menu) was still open over the question.
    static inline bool popupOpen = false;
    static int Respond(const QString&, const QString& text, int mode) {
        asked.emplace_back(text, mode);
        popupOpen = QApplication::activePopupWidget() != nullptr;
        return answer;
    }
};

QString g_chosen;
QString g_suggested;
QString Choose(CMainWnd&, bool, const QString& suggested) {
    g_suggested = suggested;
    return g_chosen;
}

class ProfilesInWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        test::PrepareShellResources();
    }

    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        qputenv("XDG_DATA_HOME", home_.path().toLocal8Bit());
        g_systemAwake = true;
        Boxes::asked.clear();
        Boxes::answer = 1;
        SetMessageBoxResponder(Boxes::Respond);
        profile::SetFileChooser(Choose);
        simulator_ = sim::InstallSimulator({{}, true});
        test::PlugOnly(*simulator_, {{sim::SimDevice::kMouse, sim::SimLink::kCable}});
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(WaitFor([this] { return Mouse() && Mouse()->GetDeviceInfo().keySlots != 0; }));
        auto* page = qobject_cast<pages::CDevicePageUI*>(FindDevicePage(*window_, Mouse()));
        ASSERT_NE(page, nullptr);
        panel_ = page->ProfilePanel();
        ASSERT_NE(panel_, nullptr);
        folder_ = fs::path(home_.path().toStdString()) / "NX-RB31" / "mouse";
    }

    void TearDown() override {
        window_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
        SetMessageBoxResponder(nullptr);
        profile::SetFileChooser(nullptr);
    }

    devices::CNadrelMouseDevice* Mouse() { return dynamic_cast<devices::CNadrelMouseDevice*>(CurrentDevice(*window_)); }

    void Click(const char* name) {
        auto* button = panel_->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    Json::Value List() const { return JsonFileStore().ParseJsonFile((folder_ / "ProfileList.ini").string()); }

    QTemporaryDir home_;
    fs::path folder_;
    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
    pages::CDeviceProfileUI* panel_ = nullptr;
};

TEST_F(ProfilesInWindow, FirstStartGivesTheMouseProfile1AndNoNamelessFile) {
    const Json::Value list = List();
    ASSERT_EQ(list["profilelist"].size(), 1u);
    EXPECT_EQ(list["profilelist"][0]["profilename"].asString(), "profile1");
    const std::string id = list["profilelist"][0]["profileUUID"].asString();
    EXPECT_EQ(Mouse()->GetProfileName(), id);
    // The mouse saves into its profile's file.
    Mouse()->SaveProfile();
    EXPECT_TRUE(fs::exists(folder_ / (id + ".Json")));
    EXPECT_FALSE(fs::exists(folder_ / ".Json"));
}

TEST_F(ProfilesInWindow, AChosenProfileReachesTheMouse) {
    Click("device_add_btn");
    ASSERT_EQ(panel_->Combo()->count(), 2);
    const std::string second = List()["profilelist"][1]["profileUUID"].asString();
    panel_->Combo()->setCurrentIndex(1);  // taken once the list settled
    EXPECT_TRUE(WaitFor([&] { return Mouse()->GetProfileName() == second; }));
    EXPECT_EQ(List()["profileselect"].asInt(), 1);
    EXPECT_EQ(panel_->GetNameEditText(), QStringLiteral("profile2"));

    // Deleting it goes back to the first, and the mouse with it.
    Click("device_sub_btn");
    EXPECT_EQ(Mouse()->GetProfileName(), List()["profilelist"][0]["profileUUID"].asString());
    EXPECT_FALSE(fs::exists(folder_ / (second + ".Json")));
}

TEST_F(ProfilesInWindow, ButtonsAskAndTellThroughTheMessageBox) {
    using Asked = std::vector<std::pair<QString, int>>;
    auto text = [](const char* id) { return TranslateTextId(QString::fromLatin1(id)); };

    // Reset asks first; a no changes nothing.
    Boxes::answer = 0;
    Click("device_reset_btn");
    EXPECT_EQ(Boxes::asked, (Asked{{text("message_text_22"), kMessageQuestion}}));

    // A foreign file is refused with a notice; nothing is added.
    Boxes::asked.clear();
    g_chosen = QStringLiteral(NXRB31_SOURCE_DIR "/DefaultData/keyboard.Json");
    Click("device_import_btn");
    EXPECT_EQ(Boxes::asked, (Asked{{text("message_import_failed_text"), kMessageNotice}}));
    EXPECT_EQ(List()["profilelist"].size(), 1u);

    // Export asks before it replaces a file, and keeps it on a no.
    Boxes::asked.clear();
    const fs::path out = fs::path(home_.path().toStdString()) / "out.json";
    std::ofstream(out) << "keep";
    g_chosen = QString::fromStdString(out.string());
    Click("device_export_btn");
    EXPECT_EQ(Boxes::asked, (Asked{{text("message_export_overwrite_text"), kMessageQuestion}}));
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");

    // Renaming to blanks and to a taken name (the copy is the current
    // profile now; the original's name is taken).
    Boxes::asked.clear();
    Click("device_copy_btn");
    panel_->SetNameEditText(QStringLiteral("  "));
    Click("device_profile_edit_save_btn");
    panel_->SetNameEditText(QStringLiteral("PROFILE1"));
    Click("device_profile_edit_save_btn");
    EXPECT_EQ(Boxes::asked, (Asked{{text("message_text_25"), kMessageNotice}, {text("message_text_5"), kMessageNotice}}));
}

// New and Copy switch to the profile they made: the combo, the list's
// selection and the mouse (which gets the profile written); Delete asks
// first, naming the profile, and a no keeps it.
TEST_F(ProfilesInWindow, NewAndCopySwitchToTheNewProfileAndDeleteAsks) {
    using Asked = std::vector<std::pair<QString, int>>;
    struct Case {
        const char* button;
        const char* name;  // of the profile made
    };
    const Case cases[] = {{"device_add_btn", "profile2"}, {"device_copy_btn", "profile2 copy"}};
    int count = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const uint32_t writes = simulator_->Firmware(SimDevice::kMouse)->CommandCount(link::CMD_WRITE_SETTINGS);
        Click(c.button);
        ++count;
        ASSERT_EQ(panel_->Combo()->count(), count);
        EXPECT_EQ(panel_->Combo()->currentIndex(), count - 1);
        EXPECT_EQ(panel_->Combo()->currentText(), QLatin1String(c.name));
        const Json::Value list = List();
        EXPECT_EQ(list["profileselect"].asInt(), count - 1);
        EXPECT_EQ(list["profilelist"][count - 1]["profilename"].asString(), c.name);
        EXPECT_EQ(Mouse()->GetProfileName(), list["profilelist"][count - 1]["profileUUID"].asString());
        EXPECT_TRUE(test::WaitForDeviceWrites(Mouse()));
        EXPECT_GT(simulator_->Firmware(SimDevice::kMouse)->CommandCount(link::CMD_WRITE_SETTINGS), writes);
    }
    EXPECT_TRUE(Boxes::asked.empty());

    // Delete: a no keeps "profile2 copy"; a yes deletes it.
    QString question = TranslateTextId(QStringLiteral("message_profile_delete_text"));
    question.replace(QStringLiteral("%s"), QStringLiteral("profile2 copy"));
    const std::string copyId = List()["profilelist"][2]["profileUUID"].asString();
    Boxes::answer = 0;
    // Chosen from the opened menu: the menu closes before the question.
    window_->show();
    Click("profile_fun_spread_btn");
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    Click("device_sub_btn");
    EXPECT_FALSE(Boxes::popupOpen);
    EXPECT_EQ(Boxes::asked, (Asked{{question, kMessageQuestion}}));
    EXPECT_EQ(List()["profilelist"].size(), 3u);
    EXPECT_TRUE(fs::exists(folder_ / (copyId + ".Json")));
    EXPECT_EQ(Mouse()->GetProfileName(), copyId);
    Boxes::answer = 1;
    Click("device_sub_btn");
    EXPECT_EQ(List()["profilelist"].size(), 2u);
    EXPECT_FALSE(fs::exists(folder_ / (copyId + ".Json")));
    EXPECT_EQ(panel_->Combo()->currentText(), QStringLiteral("profile2"));
}

// Export starts on "<profile name>.json" in the user's documents folder.
TEST_F(ProfilesInWindow, ExportSuggestsTheProfilesNameInTheDocumentsFolder) {
    g_chosen.clear();
    Click("device_export_btn");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(g_suggested, QDir(documents.isEmpty() ? QDir::homePath() : documents).filePath("profile1.json"));
    EXPECT_TRUE(Boxes::asked.empty());
}

TEST(ProfileExport, SuggestedFileNamesStayInTheDocumentsFolder) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"profile1", "profile1.json"}, {"a/b\\c", "a_b_c.json"}, {"../up", ".._up.json"},
        {"..", "profile.json"},        {"  ", "profile.json"},  {"Spiel 1", "Spiel 1.json"},
    };
    for (const auto& c : cases) {
        const QFileInfo suggested(profile::SuggestedExportPath(QString::fromUtf8(c.name)));
        EXPECT_EQ(suggested.fileName(), QString::fromUtf8(c.file)) << c.name;
        EXPECT_EQ(suggested.dir(), QDir(profile::SuggestedExportPath(QStringLiteral("x"))).filePath(".."))
            << c.name;
    }
}

// With NXRB31_SCREENSHOT_DIR set: the mouse page with its profile control
// unfolded in English and in Chinese, at 100 % and 150 %.
TEST_F(ProfilesInWindow, Screenshots) {
    const QByteArray folder = qgetenv("NXRB31_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "no NXRB31_SCREENSHOT_DIR";
    Click("profile_fun_spread_btn");
    ui::CResourceManager& resources = ui::CResourceManager::GetInstance();
    for (const char* language : {"en", "cn"}) {
        resources.ResetLanguage();
        resources.LoadLanguage(QStringLiteral("lan_%1.xml").arg(QLatin1String(language)));
        resources.ReloadText(window_.get());
        for (int dpi : {96, 144}) {
            ui::CPaintManagerUI::SetAllDPI(dpi);
            window_->resize(1000 * dpi / 96, 640 * dpi / 96);
            WaitFor([] { return false; }, 300);
            window_->grab().save(QString::fromLocal8Bit(folder) +
                                 QStringLiteral("/profile-control-%1-%2.png").arg(QLatin1String(language)).arg(dpi * 100 / 96));
        }
    }
    ui::CPaintManagerUI::SetAllDPI(96);
}

}  // namespace
}  // namespace nx
