// The audio lighting window offscreen: what it shows for the set it is
// given, how tabs, sliders and name edits change its copy, and how it ends.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

#include "audio/CAudioRecordUI.h"
#include "audio/MusicWnd.h"
#include "ui/ControlFactory.h"
#include "tests/support/ShellTestSetup.h"
#include "ui/Controls.h"

namespace nx::audio {
namespace {

using namespace ui;

// The set used by most tests has four named groups with group 1 current. Each level triple differs
// from the others, so a slider reading shows which group is displayed. The largest level anywhere
// is 9, the value the first test expects as the slider maximum.
AudioStyleSet Sample() {
    AudioStyleSet set;
    set.current = 1;
    set.names = {"one", "two", "three", "four"};
    set.levels = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {9, 0, 5}}};
    return set;
}

class MusicWndTest : public ::testing::Test {
protected:
    // English is loaded once for the whole suite. Resetting first keeps an earlier language from
    // staying mixed in. Screenshots switches languages, so it loads English again when it ends.
    static void SetUpTestSuite() {
        test::PrepareShellResources();
        CResourceManager::GetInstance().ResetLanguage();
        CResourceManager::GetInstance().LoadLanguage(QStringLiteral("lan_en.xml"));
    }
    // The styles are set before show() so that the first paint already has them. Events posted
    // while the first processEvents pass runs may still be waiting, so a second pass lets them run
    // before any check.
    void Open(const AudioStyleSet& set) {
        ASSERT_TRUE(wnd.Create(nullptr, "  ", 0, 0, 369, 276, true));
        wnd.SetStyles(set);
        wnd.show();
        QApplication::processEvents();
        QApplication::processEvents();
    }
    template <class T = QWidget>
    T* Find(const char* name) {
        return wnd.PaintManager().FindControl<T>(name);
    }
    // Reads red, green and blue in that order, so each result lines up with a level triple from
    // AudioStyleSet.
    std::array<int, 3> Sliders() {
        return {Find<QSlider>("audio_r_slider")->value(), Find<QSlider>("audio_g_slider")->value(),
                Find<QSlider>("audio_b_slider")->value()};
    }
    // Tests that end the window themselves have already destroyed it; the IsDestroyed check keeps
    // it from being destroyed twice.
    void TearDown() override {
        if (!wnd.IsDestroyed()) wnd.DestroyWindow();
    }
    MusicWnd wnd;
};

// Tabs are numbered from 1 and groups from 0. current = 1 therefore selects audio_select_tab2 and
// shows {4, 5, 6}, and clicking tab4 makes current 3 and shows {9, 0, 5}.
TEST_F(MusicWndTest, ShowsTheCurrentGroupAndEachTabShowsItsOwnLevels) {
    Open(Sample());
    EXPECT_TRUE(IsSelected(Find("audio_select_tab2")));
    EXPECT_EQ(Sliders(), (std::array<int, 3>{4, 5, 6}));
    EXPECT_EQ(Find<QSlider>("audio_r_slider")->maximum(), 9);
    EXPECT_EQ(GetText(Find("audio_edit_name3")), "three");
    // processEvents lets the click's handling finish before Styles() is read.
    Find<QAbstractButton>("audio_select_tab4")->click();
    QApplication::processEvents();
    EXPECT_EQ(wnd.Styles().current, 3);
    EXPECT_EQ(Sliders(), (std::array<int, 3>{9, 0, 5}));
    // Showing a group's levels changes no group.
    EXPECT_EQ(wnd.Styles().levels, Sample().levels);
}

// Moving green to 9 on group 1 turns {4, 5, 6} into {4, 9, 6}. With current 7, outside 0 to 3, no
// tab is selected and edits go to group 0. There blue 0 turns {1, 2, 3} into {1, 2, 0}.
TEST_F(MusicWndTest, SlidersEditTheSelectedGroupOrGroupZeroWithoutATab) {
    Open(Sample());
    Find<QSlider>("audio_g_slider")->setValue(9);
    QApplication::processEvents();
    EXPECT_EQ(wnd.Styles().levels[1], (std::array<uint8_t, 3>{4, 9, 6}));

    // This second window is not the fixture's, so TearDown does not end it; the test destroys it
    // itself.
    MusicWnd other;
    AudioStyleSet noTab = Sample();
    noTab.current = 7;  // no tab belongs to it
    ASSERT_TRUE(other.Create(nullptr, "  ", 0, 0, 369, 276, true));
    other.SetStyles(noTab);
    other.show();
    QApplication::processEvents();
    QApplication::processEvents();
    for (const char* tab : {"audio_select_tab1", "audio_select_tab2", "audio_select_tab3", "audio_select_tab4"})
        EXPECT_FALSE(IsSelected(other.PaintManager().FindControl(tab))) << tab;
    other.PaintManager().FindControl<QSlider>("audio_b_slider")->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(other.Styles().levels[0], (std::array<uint8_t, 3>{1, 2, 0}));
    other.DestroyWindow();
}

// After a name edit loses focus, an empty text is replaced by that group's default name and a
// non-empty text is kept. The change also reaches Styles().names, at index edit number minus 1.
TEST_F(MusicWndTest, AnEmptiedNameIsRestoredToTheGroupsDefault) {
    Open(Sample());
    struct Case {
        const char* edit;
        QString typed;
        QString kept;
    };
    for (const Case& c : {Case{"audio_edit_name3", "", QStringLiteral("第三组")},
                          Case{"audio_edit_name1", "", QStringLiteral("第一组")},
                          Case{"audio_edit_name4", "Bass", "Bass"}}) {
        auto* edit = Find<QLineEdit>(c.edit);
        edit->setFocus();
        edit->setText(c.typed);
        // Focus moves to another edit, and the killfocus notification is also sent by hand. The
        // check then does not rely on the focus change alone to deliver it.
        Find<QLineEdit>("audio_edit_name2")->setFocus();
        wnd.PaintManager().SendNotify(edit, QStringLiteral("killfocus"));
        QApplication::processEvents();
        EXPECT_EQ(edit->text(), c.kept) << c.edit;
    }
    EXPECT_EQ(wnd.Styles().names[2], "第三组");
    EXPECT_EQ(wnd.Styles().names[3], "Bass");
}

// The timer fires inside the modal loop that ShowModal runs. The click or system close it sends
// then ends the loop with that result: 1 for OK and 0 for both closes.
TEST_F(MusicWndTest, OkEndsWithOneCloseAndTheDesktopsCloseWithZero) {
    struct Case {
        const char* how;
        int result;
    };
    for (const Case& c : {Case{"okbtn", 1}, Case{"closebtn", 0}, Case{"desktop", 0}}) {
        MusicWnd w;
        ASSERT_TRUE(w.Create(nullptr, "  ", 0, 0, 369, 276, true));
        w.SetStyles(Sample());
        // The lambda captures c and w by reference. This holds because ShowModal only returns
        // after the timer has fired, within the same loop pass.
        QTimer::singleShot(50, [&] {
            if (std::string(c.how) == "desktop") w.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            else w.PaintManager().FindControl<QAbstractButton>(c.how)->click();
        });
        EXPECT_EQ(w.ShowModal(), c.result) << c.how;
    }
}

// 48, 120 and 192 are kept as given, while 100 is not an accepted scale and reads back as 96.
TEST_F(MusicWndTest, DisplayScalesOutsideTheSevenAreTakenAs96) {
    for (int dpi : {48, 120, 192}) {
        wnd.SetDisplayScale(dpi);
        EXPECT_EQ(wnd.DisplayScale(), dpi);
    }
    wnd.SetDisplayScale(100);
    EXPECT_EQ(wnd.DisplayScale(), 96);
}

// With NXRB31_SCREENSHOT_DIR set: the window in English and Chinese at 100 %.
TEST_F(MusicWndTest, Screenshots) {
    // The test is skipped unless a folder is given. Each language gets its own window with the
    // same group names, saved as music-window-en.png and music-window-cn.png.
    const QByteArray folder = qgetenv("NXRB31_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "no NXRB31_SCREENSHOT_DIR";
    CResourceManager& resources = CResourceManager::GetInstance();
    for (const char* language : {"en", "cn"}) {
        resources.ResetLanguage();
        resources.LoadLanguage(QStringLiteral("lan_%1.xml").arg(QLatin1String(language)));
        MusicWnd w;
        ASSERT_TRUE(w.Create(nullptr, "  ", 0, 0, 369, 276, true));
        AudioStyleSet set = Sample();
        set.names = {"第一组", "第二组", "第三组", "第四组"};
        w.SetStyles(set);
        w.show();
        QApplication::processEvents();
        QApplication::processEvents();
        w.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/music-window-%1.png").arg(QLatin1String(language)));
        w.DestroyWindow();
    }
    resources.ResetLanguage();
    resources.LoadLanguage(QStringLiteral("lan_en.xml"));
}

}  // namespace
}  // namespace nx::audio

namespace nx::audio {
namespace {

// The control is made through the factory by its class name, as the window's layout would make it.
// qobject_cast returns null if another class came back.
TEST(AudioRecordControl, DrawsItsStartingSamplesAsBarsEverySecondPixel) {
    test::PrepareShellResources();
    QWidget* made = ui::CControlFactory::GetInstance().CreateControl(QStringLiteral("CAudioRecordUI"));
    auto* control = qobject_cast<CAudioRecordUI*>(made);
    ASSERT_NE(control, nullptr) << "the factory makes the real class";
    // Sample 255 holds 255 and sample 256 holds 0; the pixel checks below rely on both.
    EXPECT_EQ(control->Samples()[255], 255);
    EXPECT_EQ(control->Samples()[256], 0);
    // At 1200 pixels wide, sample i is drawn in column 2 * i. Column 1100 would be sample 550.
    control->resize(1200, 64);
    const QImage image = control->grab().toImage();
    // Sample 255: 255 x 64 / 8192 = 1 pixel high; sample 300 (0): no bar; odd columns stay white.
    EXPECT_EQ(image.pixelColor(2 * 255, 63), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(2 * 255, 62), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, 63), QColor(Qt::white)) << "sample 0 draws nothing";
    EXPECT_EQ(image.pixelColor(2 * 300, 63), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(2 * 255 + 1, 63), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(1100, 63), QColor(Qt::white)) << "no sample beyond 500";
    // The factory gave the control no parent, so the test deletes it.
    delete made;
}

}  // namespace
}  // namespace nx::audio
