// Languages: the start-up choice (remembered, locale, default), the settings
// file kept with its other sections, and applying each listed language to
// the main window: every text that comes from a language file changes, none
// is left showing its id, a missing language file falls back, the same
// language twice does nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/LanguageApply.h"
#include "app/LanguageStore.h"
#include "app/MainWnd.h"
#include "app/SetWnd.h"
#include "profiles/DataFolders.h"
#include "profiles/JsonFileStore.h"
#include "tests/support/ShellTestSetup.h"
#include "ui/Controls.h"
#include "ui/ResourceManager.h"
#include "update/UpdateService.h"

namespace nx::language {
namespace {

const std::vector<LanguageEntry> kList = {{"简体中文", "lan_cn.xml", 2052}, {"English", "lan_en.xml", 1033},
                                          {"繁體中文", "lan_tw.xml", 1028}};

TEST(LanguageStore, StartUpChoice) {
    struct Case {
        const char* settings;
        const char* locale;
        int expected;
    };
    const Case cases[] = {
        {"[Language]\nLANGUAGE=1033\n", "zh_CN.UTF-8", 1},  // remembered beats the locale
        {"[Language]\nLANGUAGE=1028\n", "", 2},
        {"[Language]\nLANGUAGE=9999\n", "en_US.UTF-8", 0},  // an id nobody lists: the first
        {"", "en_GB.UTF-8", 1},
        {"[Update]\nBaseUrl=x\n", "zh_TW.UTF-8", 2},
        {"", "zh_HK", 2},
        {"", "zh_CN.GB18030", 0},
        {"", "de_DE.UTF-8", 0},  // not listed: the default id, not listed either
        {"", "C", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadLanguageIndex(kList, c.settings, c.locale), c.expected) << c.settings << c.locale;
}

TEST(LanguageStore, SettingsFileKeepsItsOtherSections) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"", "[Language]\nLANGUAGE=1033\n"},
        {"[Update]\nBaseUrl=http://a/api/\n", "[Update]\nBaseUrl=http://a/api/\n\n[Language]\nLANGUAGE=1033\n"},
        {"[language]\n; mine\nlanguage = 2052\nOther=1\n[Update]\nBaseUrl=b\n",
         "[language]\n; mine\nLANGUAGE=1033\nOther=1\n[Update]\nBaseUrl=b\n"},
        {"[Language]\nOther=1\n[Update]\nBaseUrl=b\n", "[Language]\nOther=1\nLANGUAGE=1033\n[Update]\nBaseUrl=b\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(SetIniValue(c.before, "Language", "LANGUAGE", "1033"), c.after) << c.before;

    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/NX-RB31/NX-RB31.ini";
    ASSERT_TRUE(SaveLanguageId(path, 1028));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, text));
    EXPECT_EQ(update::IniValue(text, "Language", "LANGUAGE"), "1028");
}

bool WaitFor(const std::function<bool()>& done, int ms = 4000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

class LanguageInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", config_.path().toLocal8Bit());
        qputenv("LC_ALL", "en_US.UTF-8");
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        test::PrepareShellResources();
        g_systemAwake = true;
        window_ = std::make_unique<CMainWnd>(nullptr);
        window_->SetQuitFunction([] {});
        ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 1000, 640));
        window_->show();
        ASSERT_TRUE(WaitFor([this] { return window_->LanguageIndex() != -1; }));
    }
    void TearDown() override {
        window_.reset();
        qunsetenv("LC_ALL");
        SetProgramDataDirOverride("");
    }

    // Every control of the window that takes its text from the language
    // files, with the text it shows.
    std::map<QString, QString> TextsById() {
        std::map<QString, QString> texts;
        for (QWidget* w : window_->findChildren<QWidget*>()) {
            const QString id = w->property("textid").toString();
            if (id.isEmpty()) continue;
            texts[w->objectName() + "/" + id] = ui::GetText(w);
        }
        return texts;
    }

    std::string Remembered() {
        std::string text;
        ReadWholeFile(update::SettingsFilePath(), text);
        return update::IniValue(text, "Language", "LANGUAGE");
    }

    QTemporaryDir config_;
    std::unique_ptr<CMainWnd> window_;
};

TEST_F(LanguageInWindow, EveryListedLanguageChangesEveryText) {
    // Nothing remembered: the locale's language, English.
    EXPECT_EQ(window_->LanguageIndex(), 1);
    EXPECT_EQ(Remembered(), "1033");
    const std::vector<LanguageEntry> list = ReadLanguageList(LanguageConfigPath());
    ASSERT_GE(list.size(), 3u);
    std::map<QString, QString> previous = TextsById();
    ASSERT_FALSE(previous.empty());
    for (int index : {0, 2, 1}) {
        SCOPED_TRACE(list[size_t(index)].name);
        window_->SendMessage(UM_LANGUAGE_APPLIED, ui::WPARAM(index), 0);
        EXPECT_EQ(window_->LanguageIndex(), index);
        EXPECT_EQ(Remembered(), std::to_string(list[size_t(index)].id));
        const std::map<QString, QString> now = TextsById();
        for (const auto& [key, text] : now) {
            const QString id = key.section('/', 1);
            EXPECT_NE(text, id) << key.toStdString() << " shows its id";
            EXPECT_FALSE(text.isEmpty()) << key.toStdString();
            // Product names, "OK" and many words of the two Chinese scripts
            // read the same in two languages: an unchanged text is a fault
            // only when the new language gives the id another text.
            const bool sameInBoth = ui::CResourceManager::GetInstance().GetText(id) == text;
            if (previous[key] == text && !sameInBoth && text != "NX-RB31" && text != "OK")
                ADD_FAILURE() << key.toStdString() << " kept " << text.toStdString();
        }
        previous = now;
    }
}

TEST_F(LanguageInWindow, TheSameLanguageAgainDoesNothingAndAMissingFileFallsBack) {
    const std::string settings = update::SettingsFilePath();
    std::filesystem::remove(settings);
    window_->SendMessage(UM_LANGUAGE_APPLIED, ui::WPARAM(window_->LanguageIndex()), 0);
    EXPECT_FALSE(std::filesystem::exists(settings)) << "applied again";

    // A list whose file is missing: the first language's texts stay, no
    // text shows its id.
    QTemporaryDir data;
    std::filesystem::create_directories(data.path().toStdString() + "/DefaultData");
    std::ofstream(data.path().toStdString() + "/DefaultData/Language.config")
        << R"({"Language":[{"Language_ID":1,"Language_file":"lan_xx.xml","Language_name":"X"},)"
        << R"({"Language_ID":2,"Language_file":"lan_yy.xml","Language_name":"Y"}]})";
    SetProgramDataDirOverride(data.path().toStdString());
    window_->SendMessage(UM_LANGUAGE_APPLIED, 0, 0);
    EXPECT_EQ(window_->LanguageIndex(), 0);
    for (const auto& [key, text] : TextsById()) EXPECT_NE(text, key.section('/', 1)) << key.toStdString();
    EXPECT_EQ(Remembered(), "1");
}

TEST_F(LanguageInWindow, TheSettingsWindowsListChoosesTheLanguage) {
    std::unique_ptr<CSetWnd> settings(CreateSetWnd(*window_));
    ASSERT_NE(settings, nullptr);
    auto* list = settings->PaintManager().FindControl<QComboBox>("Language_combox_info");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(2), QStringLiteral("繁體中文"));
    EXPECT_EQ(list->currentIndex(), window_->LanguageIndex());
    QWidget* title = settings->PaintManager().FindControl("title_text");
    const QString before = ui::GetText(title);

    list->setCurrentIndex(2);
    EXPECT_EQ(window_->LanguageIndex(), 2);
    EXPECT_EQ(Remembered(), "1028");
    // The window learns it as the main window's auxiliary window does.
    settings->SendMessage(UM_LANGUAGE_APPLIED, 0, 0);
    EXPECT_NE(ui::GetText(title), before);
    EXPECT_EQ(ui::GetText(title), ui::CResourceManager::GetInstance().GetText("setwnd_title_text"));
}

}  // namespace
}  // namespace nx::language
