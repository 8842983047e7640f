// The headset page in the main window with the simulated headset and the
// simulated audio chip behind it (the built library, loaded from the SDK/
// folder as the program loads it): the picture follows the light reports,
// and every sound control reaches the chip and the profile.
#include <gtest/gtest.h>

#include "tests/support/ShellTestSetup.h"
#include "tests/support/DeviceWritesWait.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QSet>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/WindowMessages.h"
#include "devices/headset/NadrelVI6533Device.h"
#include "devices/ui/HeadsetDevicePageUI.h"
#include "controls/DeviceKeyButton.h"
#include "panels/LightControlUI.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/WindowTestSetup.h"
#include "update/UpdateService.h"

namespace nx {
namespace {

using sim::SimDevice;
using sim::SimLink;

using test::WaitFor;

std::vector<QString> g_messages;
int Answer(const QString&, const QString& text, int) {
    g_messages.push_back(text);
    return 1;
}

// The texts of a shipped language file, by id.
QHash<QString, QString> LanguageTexts(const char* file) {
    QHash<QString, QString> texts;
    QFile f(QStringLiteral(NXRB31_SOURCE_DIR "/skin/") + QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly)) return texts;
    QXmlStreamReader xml(&f);
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("Text"))
            texts.insert(xml.attributes().value("id").toString(), xml.attributes().value("value").toString());
        if (xml.hasError()) break;
    }
    return texts;
}

// Each preset's name (English) says what its curve in the headset's table
// does: bands 31, 62, 125, 250, 500 Hz, 1, 2, 4, 8, 16 kHz.
TEST(HeadsetPresetNames, SayWhatTheCurvesDo) {
    using Bands = const int*;
    auto most = [](Bands b, int from, int to) { return *std::max_element(b + from, b + to + 1); };
    auto least = [](Bands b, int from, int to) { return *std::min_element(b + from, b + to + 1); };
    auto peakAt = [&](Bands b, int from, int to) { return most(b, from, to) == most(b, 0, 9); };
    struct Case {
        int n;
        const char* name;
        std::function<bool(Bands)> fits;
    };
    const Case cases[] = {
        {1, "Bass + treble", [&](Bands b) { return most(b, 0, 1) >= 10 && most(b, 7, 9) >= 9 && least(b, 2, 5) <= 0; }},
        {2, "Scooped mids", [&](Bands b) { return least(b, 3, 5) <= -10 && most(b, 0, 1) >= 10 && most(b, 7, 9) >= 10; }},
        {3, "Sub-bass", [&](Bands b) { return peakAt(b, 0, 0) && most(b, 1, 9) <= b[0] / 2; }},
        {4, "Bright", [&](Bands b) { return peakAt(b, 7, 9) && most(b, 7, 9) < 12 && least(b, 3, 5) < 0; }},
        {5, "Flat", [&](Bands b) { return most(b, 0, 9) == 0 && least(b, 0, 9) == 0; }},
        {6, "Presence", [&](Bands b) { return most(b, 5, 7) >= 12 && b[2] <= -10; }},
        {7, "Bass boost", [&](Bands b) { return peakAt(b, 0, 1) && b[0] >= 12 && b[0] < 17 && most(b, 6, 9) <= 3; }},
        {8, "Treble boost", [&](Bands b) { return peakAt(b, 7, 9) && most(b, 7, 9) >= 13 && most(b, 0, 1) <= 3; }},
        {9, "Airy", [&](Bands b) { return peakAt(b, 9, 9); }},
        {10, "Vocal", [&](Bands b) { return b[0] <= 0 && b[2] >= 8 && most(b, 6, 7) >= 9 && b[9] <= 0; }},
        {11, "Heavy bass", [&](Bands b) { return peakAt(b, 0, 0) && b[0] >= 17; }},
        {12, "Strong treble", [&](Bands b) { return peakAt(b, 7, 9) && most(b, 7, 9) >= 17 && b[6] >= 10; }},
    };
    const QHash<QString, QString> english = LanguageTexts("lan_en.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(english.value(QStringLiteral("hs_eq_preset_%1_text").arg(c.n)), QString::fromUtf8(c.name));
        EXPECT_TRUE(c.fits(audio::kEqPresetBands[c.n - 1]));
    }
}

class HeadsetPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
        ::setenv("NXRB31_AUDIOCONF", "sim", 1);
        // The program starts in English (its pictures are taken in English).
        const std::string settings = update::SettingsFilePath();
        std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
        std::ofstream(settings) << "[Language]\nLANGUAGE=1033\n";
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        test::PrepareShellResources();
        // The library lies in the build tree's SDK/, as beside the program.
        qputenv("NXRB31_DATA_DIR", NXRB31_BINARY_DIR);
        SetMessageBoxResponder(Answer);
    }

    void SetUp() override {
        g_systemAwake = true;
        g_messages.clear();
        ::setenv("NXRB31_AUDIOCONF_FAULTS", Faults(), 1);
        simulator_ = sim::InstallSimulator({{}, true});
        test::PlugOnly(*simulator_, {{sim::SimDevice::kHeadset, sim::SimLink::kCable}});
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
        // Connected: its profile is open and its light reports come.
        sim::SimFirmware& firmware = *simulator_->Firmware(SimDevice::kHeadset);
        ASSERT_TRUE(WaitFor([&] {
            return Headset() && !Headset()->Profile().GetProfilePath().empty() && firmware.LightFrameCount() > 2;
        })) << "the headset never connected";
        page_ = qobject_cast<pages::CHeadsetDevicePageUI*>(FindDevicePage(*window_, Headset()));
        ASSERT_NE(page_, nullptr);
        ASSERT_NE(page_->VoicePanel(), nullptr);
        ASSERT_NE(page_->MagicPanel(), nullptr);
        ASSERT_NE(Headset()->Audio(), nullptr) << "the audio start-up did not run";
        Writes();  // the start-up's defaults are not the controls'
    }

    // The simulated chip's faults (see SimChip.h).
    virtual const char* Faults() const { return ""; }

    void TearDown() override {
        window_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
    }

    audio::CNadrelVI6533Device* Headset() {
        return dynamic_cast<audio::CNadrelVI6533Device*>(CurrentDevice(*window_));
    }
    template <typename T = QWidget>
    T* Control(const char* name) {
        T* w = page_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Tab(const char* name) {
        auto* tab = Control<QPushButton>(name);
        QTest::mouseClick(tab, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The chip's writes since the last call.
    std::vector<std::string> Writes() {
        using LogFn = int32_t (*)(char*, int32_t);
        void* h = ::dlopen(NXRB31_BINARY_DIR "/SDK/libnx-audioconf.so", RTLD_NOW | RTLD_NOLOAD);
        if (!h) return {};
        auto fn = reinterpret_cast<LogFn>(::dlsym(h, "AudioConfSimWriteLog"));
        std::string buf(65536, '\0');
        fn(buf.data(), int32_t(buf.size()));
        ::dlclose(h);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t nl; (nl = buf.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(buf.substr(start, nl - start));
        std::vector<std::string> fresh(lines.begin() + long(std::min(seen_, lines.size())), lines.end());
        seen_ = lines.size();
        return fresh;
    }
    // The profile as it is on disk.
    CVi6533Profiledata Saved() {
        CVi6533Profiledata p;
        p.SetDefaultPath(Headset()->DefaultProfilePath());
        p.LoadDeviceSection(Headset()->Profile().GetProfilePath());
        return p;
    }
    void Screenshot(const char* name) {
        const QByteArray folder = qgetenv("NXRB31_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        WaitFor([] { return false; }, 600);
        window_->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name));
    }

    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
    pages::CHeadsetDevicePageUI* page_ = nullptr;
    static inline size_t seen_ = 0;
};

TEST_F(HeadsetPage, ThePictureFollowsTheLightReportsAndThePanelHasTheHeadsetsModes) {
    ASSERT_EQ(page_->LightButtons().size(), 13u);
    for (auto* led : page_->LightButtons()) {
        ASSERT_NE(led, nullptr);
        EXPECT_TRUE(led->isVisible());
    }
    auto* first = page_->LightButtons()[0];
    const QColor before = first->ShownColor();
    EXPECT_TRUE(WaitFor([&] { return first->ShownColor() != before; })) << "the picture never changed";
    auto* modes = Control<QComboBox>("light_combo_modeSelect");
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->count(), 9);
    EXPECT_EQ(modes->itemData(7).toString(), QStringLiteral("Marquee"));
    Screenshot("headset-lighting.png");
}

// The lighting panel's changes reach the headset's settings record (mode
// code, brightness, speed stored as 4 - speed) and leave configuration mode.
TEST_F(HeadsetPage, LightingPanelChangesReachTheHeadsetsRecord) {
    sim::SimFirmware& firmware = *simulator_->Firmware(SimDevice::kHeadset);
    auto byte = [&](size_t offset) {
        uint8_t b = 0;
        EXPECT_TRUE(test::WaitForDeviceWrites(*window_));
        EXPECT_TRUE(firmware.ReadArea(sim::SimArea::kSettings, offset, &b, 1));
        return int(b);
    };
    Control<QSlider>("deng_light_slider")->setValue(2);
    EXPECT_EQ(byte(2), 2);
    Control<QSlider>("deng_speed_slider")->setValue(1);
    EXPECT_EQ(byte(3), 3);
    auto* modes = Control<QComboBox>("light_combo_modeSelect");
    modes->setCurrentIndex(3);  // static
    emit modes->activated(3);
    EXPECT_EQ(byte(1), 3);  // the headset's mode codes are its indexes
    EXPECT_FALSE(firmware.InConfig());
}

TEST_F(HeadsetPage, TheTabsShowTheSoundPages) {
    auto* functions = Control<QStackedWidget>("device_function_switch");
    auto* keyFunctions = Control<QStackedWidget>("device_key_function_switch");
    Tab("6533_voice_Op_tab");
    EXPECT_EQ(functions->currentIndex(), 0);
    EXPECT_EQ(keyFunctions->currentWidget(), page_->VoicePanel());
    Screenshot("headset-sound.png");
    Tab("magic_Op_tab");
    EXPECT_EQ(keyFunctions->currentWidget(), page_->MagicPanel());
    // The surround tab leads to a page with nothing to set: it is not shown,
    // and keeps its page.
    auto* surround = Control<QPushButton>("Virtual7.1_Op_tab");
    EXPECT_FALSE(surround->isVisibleTo(page_));
    for (const char* shown : {"deng_Op_tab", "6533_voice_Op_tab", "magic_Op_tab"})
        EXPECT_TRUE(Control(shown)->isVisible()) << shown;
    surround->click();
    QApplication::processEvents();
    EXPECT_EQ(functions->currentIndex(), 1);
    Tab("deng_Op_tab");
    EXPECT_EQ(keyFunctions->currentWidget(), Control("LightControlItem"));
}

// The title bar offers only buttons that do something: game mode, cloud and
// smart eyes have no behaviour and are not shown (the window keeps them);
// the others stay where they were, right-aligned, in their size.
TEST_F(HeadsetPage, TheTitleBarShowsOnlyButtonsThatAct) {
    auto control = [this](const char* name) { return window_->PaintManager().FindControl(QString::fromLatin1(name)); };
    for (const char* hidden : {"gamemodebtn", "cloudbtn", "smarteyesbtn"}) {
        ASSERT_NE(control(hidden), nullptr) << hidden;
        EXPECT_TRUE(control(hidden)->isHidden()) << hidden;
    }
    QWidget* bar = control("title_bar");
    ASSERT_NE(bar, nullptr);
    int left = control("title_sub")->geometry().right();
    for (const char* shown : {"skinbtn", "setbtn", "menubtn", "minbtn", "closebtn"}) {
        QWidget* w = control(shown);
        ASSERT_NE(w, nullptr) << shown;
        EXPECT_TRUE(w->isVisible()) << shown;
        EXPECT_EQ(w->size(), QSize(36, 36)) << shown;
        EXPECT_GT(w->geometry().left(), left) << shown << " in order";
        left = w->geometry().right();
    }
    EXPECT_GE(bar->contentsRect().right() - left, 0);
    EXPECT_LE(bar->width() - left, 40) << "the buttons end at the right edge";
}

// The presets are named after what their curve does, in every language, in
// buttons that fit their names; the band sliders have a dB scale and show
// their values.
TEST_F(HeadsetPage, PresetsAreNamedInEveryLanguageAndTheBandsHaveADbScale) {
    Tab("6533_voice_Op_tab");
    struct Language {
        int index;
        const char* file;
        // A few names as a reader would expect them.
        std::vector<std::pair<int, QString>> named;
    };
    const Language languages[] = {
        {1, "lan_en.xml", {{5, "Flat"}, {7, "Bass boost"}, {8, "Treble boost"}, {10, "Vocal"}}},
        {0, "lan_cn.xml", {{5, "平坦"}, {7, "低音增强"}, {8, "高音增强"}, {10, "人声"}}},
        {2, "lan_tw.xml", {{5, "平坦"}, {7, "低音增強"}, {8, "高音增強"}, {10, "人聲"}}},
    };
    for (const Language& language : languages) {
        SCOPED_TRACE(language.file);
        window_->SendMessage(UM_LANGUAGE_APPLIED, ui::WPARAM(language.index), 0);
        ASSERT_EQ(window_->LanguageIndex(), language.index);
        QApplication::processEvents();
        const QHash<QString, QString> texts = LanguageTexts(language.file);
        QSet<QString> seen;
        for (int n = 1; n <= 12; ++n) {
            auto* option = Control<QPushButton>(("6533_eq_option_" + std::to_string(n)).c_str());
            const QString id = QStringLiteral("hs_eq_preset_%1_text").arg(n);
            ASSERT_TRUE(texts.contains(id)) << id.toStdString();
            EXPECT_EQ(option->text(), texts.value(id)) << n;
            EXPECT_FALSE(seen.contains(option->text())) << option->text().toStdString() << " twice";
            seen.insert(option->text());
            EXPECT_TRUE(option->isVisible());
            // Chosen, the name is bold: it fits then too.
            QFont bold = option->font();
            bold.setBold(true);
            EXPECT_LE(QFontMetrics(bold).horizontalAdvance(option->text()), option->width() - 8)
                << option->text().toStdString() << " does not fit";
        }
        for (const auto& [n, name] : language.named)
            EXPECT_EQ(Control<QPushButton>(("6533_eq_option_" + std::to_string(n)).c_str())->text(), name);
        // The scale from -20 to +20 dB, in the language's unit text.
        const QString unit = texts.value(QStringLiteral("hs_eq_db_text"));
        ASSERT_TRUE(unit.contains(QLatin1String("%1")));
        QWidget* scale = Control("6533_eq_db_scale");
        EXPECT_TRUE(scale->isVisible());
        const std::pair<int, QString> marks[] = {{20, "+20"}, {10, "+10"}, {0, "0"}, {-10, QChar(0x2212) + QString("10")},
                                                 {-20, QChar(0x2212) + QString("20")}};
        for (const auto& [dB, number] : marks) {
            auto* label = scale->findChild<QLabel*>(QStringLiteral("6533_eq_db_scale_%1").arg(dB));
            ASSERT_NE(label, nullptr) << dB;
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(label->text(), unit.arg(number));
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        }
        // Each mark at the height of a handle at its value: +20 at the top
        // of the slider's travel, -20 at the bottom, 0 half way.
        auto* slider = Control<QSlider>("6533_eq_hz_slider_0");
        auto markY = [&](int dB) {
            auto* label = scale->findChild<QLabel*>(QStringLiteral("6533_eq_db_scale_%1").arg(dB));
            return label->mapTo(page_, label->rect().center()).y();
        };
        const int top = slider->mapTo(page_, QPoint(0, 0)).y();
        EXPECT_LT(markY(20), markY(0));
        EXPECT_LT(markY(0), markY(-20));
        EXPECT_NEAR(markY(0), top + slider->height() / 2, 3);
        EXPECT_NEAR(markY(20) - markY(0), markY(0) - markY(-20), 2);
    }
    Screenshot("headset-sound-tw.png");
    window_->SendMessage(UM_LANGUAGE_APPLIED, 1, 0);
}

// Each control as the user works it: what reaches the chip and what the
// profile keeps.
TEST_F(HeadsetPage, EveryControlReachesTheChipAndTheProfile) {
    Tab("6533_voice_Op_tab");
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> writes;
        std::function<bool(CVi6533Profiledata)> kept;
    };
    auto click = [this](const char* name) { return [this, name] { QTest::mouseClick(Control<QAbstractButton>(name), Qt::LeftButton); }; };
    auto slide = [this](const char* name, int v) { return [this, name, v] { Control<QSlider>(name)->setValue(v); }; };
    auto settings = [](CVi6533Profiledata p) { return p.GetHeadsetSettings(); };
    const bool micWasOn = page_->findChild<QCheckBox*>(QStringLiteral("6533_MicIn_option"))->isChecked();
    const bool monitorWasOn = page_->findChild<QCheckBox*>(QStringLiteral("6533_MicMoniter_option"))->isChecked();
    std::vector<std::string> preset9 = {"P Enable_EQ_GFX=1"};
    const int levels9[] = {8, 2, -4, -8, 1, 3, 8, 11, 14, 16};
    for (int i = 0; i < 10; ++i) preset9.push_back("P EQ_Slider" + std::to_string(i + 1) + "=" + std::to_string(levels9[i]));

    // Preset 9 rises to +16 dB at 16 kHz.
    EXPECT_EQ(Control<QPushButton>("6533_eq_option_9")->text(), QStringLiteral("Airy"));
    const Case cases[] = {
        {"preset 9", click("6533_eq_option_9"), preset9,
         [&](CVi6533Profiledata p) {
             return settings(p).eqType == 9 && p.GetEqBands(9) == std::vector<int>(levels9, levels9 + 10);
         }},
        {"band 3 moved", slide("6533_eq_hz_slider_3", 5), {"P EQ_Slider4=5"},
         [&](CVi6533Profiledata p) { return settings(p).eqType == 9; }},  // not saved until named
        {"microphone switch", click("6533_MicIn_option"), {micWasOn ? "R MuteControl=1" : "R MuteControl=0"},
         [&](CVi6533Profiledata p) { return settings(p).micInSelect == (micWasOn ? 0 : 1); }},
        {"microphone level", slide("6533_MicIn_slider", 75), {"R VolumeScalarControl=0.75"},
         [&](CVi6533Profiledata p) { return settings(p).micInValue == 75; }},
        {"monitor switch", click("6533_MicMoniter_option"), {monitorWasOn ? "R AAMuteControl=1" : "R AAMuteControl=0"},
         [&](CVi6533Profiledata p) { return settings(p).micMonitorSelect == (monitorWasOn ? 0 : 1); }},
        {"monitor level", slide("6533_MicMoniter_slider", 40), {"R AAVolumeScalarControl=0.4"},
         [&](CVi6533Profiledata p) { return settings(p).micMonitorValue == 40; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(Writes(), c.writes);
        // Levels are saved a moment after the last move.
        EXPECT_TRUE(WaitFor([&] { return c.kept(Saved()); }, 2000)) << Headset()->Profile().GetProfilePath();
    }
    // The bands show their values above them.
    for (int i = 0; i < 10; ++i) {
        const int v = i == 3 ? 5 : levels9[i];
        const QString shown = v > 0 ? "+" + QString::number(v) : v < 0 ? QChar(0x2212) + QString::number(-v) : "0";
        EXPECT_EQ(Control<QLabel>(("6533_eq_db_label_" + std::to_string(i)).c_str())->text(), shown) << i;
    }
    // The band move switched the page to custom mode, nothing selected.
    EXPECT_EQ(page_->VoicePanel()->SelectedEqOption(), 13);
    EXPECT_TRUE(Control("custom_eq_option_layout")->isVisible());
}

TEST_F(HeadsetPage, VoiceEffectSwitchAndChoices) {
    Tab("magic_Op_tab");
    auto* enable = Control<QCheckBox>("magic_enable_option");
    if (enable->isChecked()) {
        QTest::mouseClick(enable, Qt::LeftButton);
        Writes();
    }
    QTest::mouseClick(enable, Qt::LeftButton);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"R Enable_MAGICVOICE=1", "R Enable_MICECHO=0"}));
    EXPECT_TRUE(Control("magic_option_layout")->isVisible());
    QTest::mouseClick(Control<QPushButton>("magic_option_3"), Qt::LeftButton);
    EXPECT_EQ(Writes(), std::vector<std::string>{"R MagicVoice_Selection=2"});
    EXPECT_EQ(page_->MagicPanel()->SelectedEffect(), 3);
    Screenshot("headset-voice-effect.png");
    const HeadsetSettings s = Saved().GetHeadsetSettings();
    EXPECT_EQ(s.magicEnable, 1);
    EXPECT_EQ(s.magicType, 3);
    QTest::mouseClick(enable, Qt::LeftButton);
    EXPECT_EQ(Writes(), std::vector<std::string>{"R Enable_MAGICVOICE=0"});
    EXPECT_FALSE(Control("magic_option_layout")->isVisible());
}

TEST_F(HeadsetPage, CustomEqualisersAreNamedSavedChosenAndDeleted) {
    Tab("6533_voice_Op_tab");
    QTest::mouseClick(Control<QPushButton>("6533_eq_option_13"), Qt::LeftButton);
    ASSERT_TRUE(Control("custom_eq_option_layout")->isVisible());
    auto* edit = Control<QLineEdit>("custom_eq_name_edit");
    auto* combo = Control<QComboBox>("custom_eq_name_combo");
    auto* save = Control<QPushButton>("hs_EQ_btn_save");
    const int before = combo->count();

    for (int i = 0; i < 10; ++i) Control<QSlider>(("6533_eq_hz_slider_" + std::to_string(i)).c_str())->setValue(i - 4);
    Writes();
    edit->setText(QStringLiteral("Night"));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(combo->count(), before + 1);
    const int night = combo->count() - 1;
    EXPECT_EQ(combo->currentIndex(), night);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(Saved().GetCustomEqBands(night), (std::vector<int>{-4, -3, -2, -1, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Saved().GetHeadsetSettings().customEqSelectIndex, night);
    Screenshot("headset-sound-custom.png");

    // The same name in other letters is refused with the message.
    edit->setText(QStringLiteral("NIGHT"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(combo->count(), before + 1);
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages.back(), QStringLiteral("That name is already taken."));

    // Choosing the saved equaliser sends its bands.
    QTest::mouseClick(Control<QPushButton>("6533_eq_option_2"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>("6533_eq_option_13"), Qt::LeftButton);
    Writes();
    combo->setCurrentIndex(night);
    emit combo->activated(night);
    const std::vector<std::string> w = Writes();
    ASSERT_EQ(w.size(), 11u);
    EXPECT_EQ(w[0], "P Enable_EQ_GFX=1");
    EXPECT_EQ(w[10], "P EQ_Slider10=5");
    EXPECT_EQ(Control<QSlider>("6533_eq_hz_slider_0")->value(), -4);

    // Deleting every custom equaliser goes back to preset 1, writing no band.
    while (combo->count() > 0) {
        combo->setCurrentIndex(0);
        QTest::mouseClick(Control<QPushButton>("hs_EQ_btn_delete"), Qt::LeftButton);
    }
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(page_->VoicePanel()->SelectedEqOption(), 1);
    EXPECT_FALSE(Control("custom_eq_option_layout")->isVisible());
    EXPECT_EQ(Saved().GetHeadsetSettings().eqType, 1);
    EXPECT_TRUE(Saved().GetCustomEqNames().empty());
}

// A level slider: every move reaches the chip at once; the profile file is
// written once, when a dragged slider is let go, or once the moves made
// without holding it (wheel, keys) pause.
TEST_F(HeadsetPage, LevelsAreSavedWhenLetGoOrWhenTheMovesPause) {
    Tab("6533_voice_Op_tab");
    for (const char* name : {"6533_MicMoniter_slider", "6533_MicIn_slider"}) {
        SCOPED_TRACE(name);
        auto* slider = Control<QSlider>(name);
        const bool monitor = std::string(name) == "6533_MicMoniter_slider";
        auto savedLevel = [&] {
            const HeadsetSettings s = Saved().GetHeadsetSettings();
            return monitor ? s.micMonitorValue : s.micInValue;
        };
        const int start = slider->value() > 50 ? 20 : 60;
        slider->setSliderDown(true);
        for (int v = start; v < start + 5; ++v) slider->setValue(v);
        EXPECT_EQ(Writes().size(), 5u);
        WaitFor([] { return false; }, 400);
        EXPECT_NE(savedLevel(), start + 4) << "saved while still held";
        slider->setSliderDown(false);
        EXPECT_EQ(savedLevel(), start + 4);

        for (int v = start + 10; v < start + 15; ++v) slider->setValue(v);
        EXPECT_EQ(Writes().size(), 5u);
        EXPECT_EQ(savedLevel(), start + 4) << "a file write per move";
        EXPECT_TRUE(WaitFor([&] { return savedLevel() == start + 14; }, 2000));
    }
}

TEST_F(HeadsetPage, NoNoteWhereTheChipCarriesTheSettingsOut) {
    EXPECT_FALSE(page_->VoicePanel()->EqStoredOnlyNoteShown());
    EXPECT_FALSE(page_->MagicPanel()->StoredOnlyNoteShown());
}

// A sound card without the voice effect and without processing of the sound
// (as the library's ALSA back end reports every card): both pages say that
// their settings are only kept.
class HeadsetPageWithoutProcessing : public HeadsetPage {
protected:
    const char* Faults() const override { return "no-voice-effect;no-processing"; }
};

TEST_F(HeadsetPageWithoutProcessing, TheEqualiserAndTheVoiceEffectSayTheyAreOnlyKept) {
    Tab("6533_voice_Op_tab");
    EXPECT_TRUE(Control("6533_eq_stored_note")->isVisible());
    Screenshot("headset-sound-kept-only.png");
    Tab("magic_Op_tab");
    EXPECT_TRUE(Control("magic_stored_note")->isVisible());
    Screenshot("headset-voice-effect-kept-only.png");
    // The controls still work and keep their values.
    auto* enable = Control<QCheckBox>("magic_enable_option");
    QTest::mouseClick(enable, Qt::LeftButton);
    EXPECT_EQ(Saved().GetHeadsetSettings().magicEnable, enable->isChecked() ? 1 : 0);
}

}  // namespace
}  // namespace nx
