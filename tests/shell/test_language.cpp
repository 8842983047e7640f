// Languages: the start-up choice (remembered, locale, default), the settings
// file kept with its other sections, and applying each listed language to
// the main window: every text that comes from a language file changes, none
// is left showing its id, a missing language file falls back, the same
// language twice does nothing; the shown device pages of the simulated
// mouse and keyboard speak the new language, composed texts included.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/LanguageApply.h"
#include "app/LanguageStore.h"
#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/MainWnd.h"
#include "app/SetWnd.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "link/DeviceLink.h"
#include "sim/DeviceSimulator.h"
#include "profiles/DataFolders.h"
#include "profiles/JsonFileStore.h"
#include "tests/support/ShellTestSetup.h"
#include "tests/support/WindowLook.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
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
        {"[Language]\nLANGUAGE=9999\n", "zh_CN.UTF-8", 0},  // an id nobody lists: the locale's
        {"[Language]\nLANGUAGE=x\n", "fr_FR.UTF-8", 1},
        {"", "en_GB.UTF-8", 1},
        {"[Update]\nBaseUrl=x\n", "zh_TW.UTF-8", 2},
        {"", "zh_HK", 2},
        {"", "zh_CN.GB18030", 0},
        // A locale without a file of its own reads English.
        {"", "de_DE.UTF-8", 1},
        {"", "C", 1},
        {"", "C.UTF-8", 1},
        {"", "POSIX", 1},
        {"", "", 1},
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

using test::WaitFor;

class LanguageInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config_.isValid());
        test::UseHomeInEnglish(config_.path());
        BeforeOpen();
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(WaitFor([this] { return window_->LanguageIndex() != -1; }));
    }
    void TearDown() override {
        window_.reset();
        qunsetenv("LC_ALL");
        SetProgramDataDirOverride("");
    }
    // What a fixture does before the window opens (its settings file).
    virtual void BeforeOpen() {}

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

using test::LanguageFile;
using test::LatinWords;
using test::ReadLanguageFile;

// The mouse and the keyboard on the simulator, both pages built, the window
// started in English.
class LanguageOnDevicePages : public LanguageInWindow {
protected:
    void SetUp() override {
        simulator_ = sim::InstallSimulator({{}, true});
        test::PlugOnly(*simulator_, {{sim::SimDevice::kMouse, sim::SimLink::kCable}, {sim::SimDevice::kKeyboard, sim::SimLink::kCable}});
        LanguageInWindow::SetUp();
        ASSERT_TRUE(WaitFor([this] {
            auto* mouse = dynamic_cast<devices::CNadrelMouseDevice*>(GetDeviceObject(*window_, 0).device);
            auto* keyboard = dynamic_cast<devices::CNadrelKeyboardDevice*>(GetDeviceObject(*window_, 1).device);
            return mouse && keyboard && mouse->GetDeviceInfo().keySlots != 0 &&
                   keyboard->GetDeviceInfo().keySlots != 0 && !keyboard->GetKeyList().empty();
        })) << "the devices never connected";
    }
    void TearDown() override {
        LanguageInWindow::TearDown();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
    }

    // Every text the window can show, with where it is: texts of labels and
    // buttons, place holders, tool tips, group titles and list items the
    // program writes (profile and macro names are the user's).
    std::vector<std::pair<QString, QString>> ShownTexts() {
        std::vector<std::pair<QString, QString>> texts;
        for (QWidget* w : window_->findChildren<QWidget*>()) {
            // The probes that turn keys into texts are never shown.
            if (w->objectName() == "text_test" || w->objectName() == "str_test") continue;
            for (const auto& [what, text] : test::OwnTexts(w)) texts.emplace_back(w->objectName() + "/" + what, text);
        }
        return texts;
    }

    void ExpectOnlyLanguage(int index);

    std::shared_ptr<sim::DeviceSimulator> simulator_;
};

// The window started in a remembered language: the pages of the devices
// found afterwards show it as well, not the layouts' default texts.
class PagesInTheStartLanguage : public LanguageOnDevicePages {
protected:
    void BeforeOpen() override { ASSERT_TRUE(SaveLanguageId(update::SettingsFilePath(), 2052)); }
};

TEST_F(PagesInTheStartLanguage, ShowNoOtherLanguage) {
    ASSERT_EQ(window_->LanguageIndex(), 0);
    ExpectOnlyLanguage(0);
}

// No text of the window and of both pages is an id or a Latin word the
// language's own file does not use (key caps, DPI, USB, the product name).
void LanguageOnDevicePages::ExpectOnlyLanguage(int index) {
    const QString skin = QStringLiteral(NXRB31_SKIN_DIR) + "/";
    QSet<QString> ids;
    for (const char* file : {"lan_cn.xml", "lan_en.xml", "lan_tw.xml"}) ids.unite(ReadLanguageFile(skin + file).ids);
    const LanguageFile language = ReadLanguageFile(skin + QString::fromStdString(ReadLanguageList(LanguageConfigPath())[size_t(index)].file));
    QSet<QString> allowed;
    for (const QString& v : language.values) allowed.unite(LatinWords(v));
    for (size_t row : {size_t(0), size_t(1)}) {
        ShowDeviceEntry(*window_, int(row), true, true);
        QApplication::processEvents();
        SCOPED_TRACE("language " + std::to_string(index) + ", page " + std::to_string(row));
        int checked = 0;
        for (const auto& [where, text] : ShownTexts()) {
            ++checked;
            for (const QString& part : text.split(QRegularExpression("[\\n:：,，]"), Qt::SkipEmptyParts))
                EXPECT_FALSE(ids.contains(part.trimmed())) << where.toStdString() << " shows the id " << part.toStdString();
            for (const QString& word : LatinWords(text))
                if (!allowed.contains(word))
                    ADD_FAILURE() << where.toStdString() << " shows \"" << text.toStdString() << "\"";
        }
        EXPECT_GT(checked, 100);
    }
}

TEST_F(LanguageOnDevicePages, ChineseLeavesNoIdAndNoEnglishWordOnTheWindowAndTheShownPage) {
    for (int index : {0, 2}) {
        window_->SendMessage(UM_LANGUAGE_APPLIED, ui::WPARAM(index), 0);
        ASSERT_EQ(window_->LanguageIndex(), index);
        ExpectOnlyLanguage(index);
    }
    // Back in English, the lighting panels' lists follow as well.
    window_->SendMessage(UM_LANGUAGE_APPLIED, ui::WPARAM(1), 0);
    int items = 0;
    for (QComboBox* modes : window_->findChildren<QComboBox*>(QStringLiteral("light_combo_modeSelect")))
        for (int i = 0; i < modes->count(); ++i, ++items)
            EXPECT_EQ(modes->itemText(i), ui::CResourceManager::GetInstance().GetText(modes->itemData(i).toString()))
                << modes->itemData(i).toString().toStdString() << " shows " << modes->itemText(i).toStdString();
    EXPECT_GT(items, 0);
}

// Every label and button of the window and of both pages, on every tab of
// the pages, in each language: its text fits its width (a label that wraps
// or elides on purpose is left out, as are the picture's key caps).
TEST_F(LanguageOnDevicePages, EveryTextFitsInEveryLanguage) {
    for (int index : {1, 0, 2}) {
        window_->SendMessage(UM_LANGUAGE_APPLIED, ui::WPARAM(index), 0);
        for (int row : {0, 1}) {
            ShowDeviceEntry(*window_, row, true, true);
            QApplication::processEvents();
            auto* page = qobject_cast<pages::CDevicePageUI*>(GetDeviceObject(*window_, size_t(row)).page);
            ASSERT_NE(page, nullptr);
            QList<QAbstractButton*> tabs;
            for (auto* b : page->findChildren<QAbstractButton*>())
                if (b->property("role").toString() == QLatin1String("tab") && b->isVisibleTo(page)) tabs << b;
            ASSERT_FALSE(tabs.isEmpty());
            for (QAbstractButton* tab : tabs) {
                tab->click();
                QApplication::processEvents();
                SCOPED_TRACE("language " + std::to_string(index) + ", page " + std::to_string(row) + ", tab " +
                             tab->objectName().toStdString());
                for (QWidget* w : window_->findChildren<QWidget*>()) {
                    const QString why = test::TextCut(w);
                    if (!why.isEmpty())
                        ADD_FAILURE() << w->objectName().toStdString() << " \"" << ui::GetText(w).toStdString()
                                      << "\" is cut: " << why.toStdString();
                }
            }
        }
    }
}

// Pictures of the device pages with their profile control, in the scale the
// program runs at (QT_SCALE_FACTOR), when NXRB31_SCREENSHOT_DIR names a folder.
TEST_F(LanguageOnDevicePages, Screenshots) {
    const QByteArray folder = qgetenv("NXRB31_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "no NXRB31_SCREENSHOT_DIR";
    const int percent = int(qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble() * 100 + 0.5);
    struct Shot {
        int language;
        const char* name;
        size_t row;
        const char* tab;
    };
    const Shot shots[] = {{1, "mouse-page-en", 0, "system_Op_tab"},
                          {0, "mouse-page-cn", 0, "key_Op_tab"},
                          {2, "keyboard-page-tw", 1, "system_Op_tab"}};
    for (const Shot& shot : shots) {
        window_->SendMessage(UM_LANGUAGE_APPLIED, ui::WPARAM(shot.language), 0);
        ShowDeviceEntry(*window_, int(shot.row), true, true);
        QWidget* page = GetDeviceObject(*window_, shot.row).page;
        ASSERT_NE(page, nullptr);
        ui::Selected(page->findChild<QWidget*>(QString::fromLatin1(shot.tab)), true);
        if (auto* fold = page->findChild<QAbstractButton*>("profile_fun_spread_btn"))
            if (fold->isVisible()) fold->click();
        WaitFor([] { return false; }, 500);
        window_->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/%1-%2.png").arg(shot.name).arg(percent));
    }
}

// The face of every listed language draws every text of its language file:
// the first of its families that is installed has a glyph for each
// character, so nothing shows as a box.
TEST(LanguageFonts, EveryShippedTextHasGlyphsInTheFaceOfItsLanguage) {
    SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
    const std::vector<LanguageEntry> list = ReadLanguageList(LanguageConfigPath());
    ASSERT_GE(list.size(), 3u);
    const QStringList installed = QFontDatabase::families();
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].name);
        QString family;
        for (const QString& f : FontFamiliesOfFace(FaceOfLanguage(int(i))))
            if (installed.contains(f)) {
                family = f;
                break;
            }
        ASSERT_FALSE(family.isEmpty()) << "no face of the language is installed";
        QFont font(family);
        font.setPixelSize(14);
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid());
        EXPECT_EQ(raw.familyName(), family);
        const LanguageFile file = ReadLanguageFile(QStringLiteral(NXRB31_SOURCE_DIR "/skin/") + QString::fromStdString(list[i].file));
        ASSERT_GT(file.values.size(), 100);
        QSet<char32_t> missing;
        for (const QString& value : file.values)
            for (char32_t c : value.toUcs4())
                if (!QChar::isSpace(c) && !raw.supportsCharacter(c)) missing.insert(c);
        EXPECT_TRUE(missing.isEmpty()) << missing.size() << " characters without a glyph in " << family.toStdString()
                                       << ", e.g. U+" << std::hex << (missing.isEmpty() ? 0u : uint32_t(*missing.begin()));
    }
    SetProgramDataDirOverride("");
}

// Applying a language gives the window the font table in the language's
// face; the controls draw with the regional face, not a face a style sheet
// fixes.
TEST_F(LanguageInWindow, TheFontTableFollowsTheLanguage) {
    struct Case {
        int index;
        const char* drawnWith;
    };
    for (const Case& c : {Case{0, "Noto Sans CJK SC"}, Case{2, "Noto Sans CJK TC"}, Case{1, "DejaVu Sans"}}) {
        window_->SendMessage(UM_LANGUAGE_APPLIED, ui::WPARAM(c.index), 0);
        ui::CPaintManagerUI& pm = window_->PaintManager();
        EXPECT_EQ(pm.FontIds(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 50}));
        EXPECT_EQ(pm.GetFont(50).families().value(0), FaceOfLanguage(c.index));
        EXPECT_TRUE(pm.GetFont(50).bold());
        EXPECT_EQ(pm.GetFont(50).pixelSize(), 18);
        EXPECT_TRUE(pm.GetFont(1).underline());
        EXPECT_EQ(pm.GetFont(3).pixelSize(), 30);
        EXPECT_EQ(pm.GetDefaultFont().pixelSize(), 14);
        QWidget* title = pm.FindControl("status_text");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(QFontInfo(title->font()).family(), QString::fromUtf8(c.drawnWith)) << c.index;
    }
}

}  // namespace
}  // namespace nx::language
