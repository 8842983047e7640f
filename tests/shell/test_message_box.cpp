// The message box and the about window offscreen: the result of every way a
// box can end, which buttons each mode shows, titles and texts by id or
// literal, the display scale, and the about window's version line in the
// language applied while it is open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <functional>

#include "app/AboutWnd.h"
#include "app/MsgWnd.h"
#include "app/WindowMessages.h"
#include "tests/support/ShellTestSetup.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx {
namespace {

using namespace ui;

// Returns the first top-level message box that is visible and not yet destroyed, or nullptr when
// none is open; it is called from inside a box's modal run, so the box being shown is already on
// screen.
CMsgWnd* OpenBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<CMsgWnd*>(w); box && box->isVisible() && !box->IsDestroyed()) return box;
    return nullptr;
}

// Filled by RunBox from the open box's controls; dpi is the box's own scale, which may differ from
// the one asked for.
struct Seen {
    bool confirmShown = false;
    bool cancelShown = false;
    QString title;
    QString text;
    int dpi = 0;
};

// Shows a box and, once it runs, records it and ends it with `end`.
int RunBox(const QString& title, const QString& text, int dpi, bool textIsId, int mode,
           const std::function<void(CMsgWnd&)>& end, Seen* seen = nullptr) {
    // A zero-delay timer fires only once the event loop runs, that is inside the modal loop of
    // ShowMessageBox below, so the box exists when this looks for it.
    QTimer::singleShot(0, [=] {
        CMsgWnd* box = OpenBox();
        ASSERT_NE(box, nullptr);
        if (seen) {
            seen->confirmShown = IsVisible(box->PaintManager().FindControl("confirm_btn"));
            seen->cancelShown = IsVisible(box->PaintManager().FindControl("cancel_btn"));
            seen->title = GetText(box->PaintManager().FindControl("MessageTitle"));
            seen->text = GetText(box->PaintManager().FindControl("MessageText"));
            seen->dpi = box->Dpi();
        }
        end(*box);
    });
    // Blocks until `end` closes the box, then returns the box's result, which the tests compare.
    return ShowMessageBox(nullptr, title, text, dpi, textIsId, mode);
}

// Finds the button by its object name and clicks it; the name is kept by pointer, so it must
// outlive the call, as string literals do.
std::function<void(CMsgWnd&)> Click(const char* name) {
    return [name](CMsgWnd& box) { box.PaintManager().FindControl<QAbstractButton>(name)->click(); };
}

class MessageBoxTest : public ::testing::Test {
protected:
    // English is loaded once for the whole suite, so the text ids below resolve to the English
    // strings the tests expect.
    static void SetUpTestSuite() {
        test::PrepareShellResources();
        CResourceManager::GetInstance().ResetLanguage();
        CResourceManager::GetInstance().LoadLanguage(QStringLiteral("lan_en.xml"));
    }
    // RunBox with 144 changes the shared scale as well, so each test puts it back to 96.
    void TearDown() override { CPaintManagerUI::SetAllDPI(96); }
};

TEST_F(MessageBoxTest, ResultIsOneOnlyForTheConfirmButton) {
    struct Case {
        const char* what;
        int mode;
        std::function<void(CMsgWnd&)> end;
        int expected;
    };
    const Case cases[] = {
        {"question, confirm", kMessageQuestion, Click("confirm_btn"), 1},
        {"question, cancel", kMessageQuestion, Click("cancel_btn"), 0},
        {"question, close button", kMessageQuestion, Click("closebtn"), 0},
        {"question, closed by the desktop", kMessageQuestion, [](CMsgWnd& b) { b.close(); }, 0},
        {"notice, confirm", kMessageNotice, Click("confirm_btn"), 1},
        {"notice, close button", kMessageNotice, Click("closebtn"), 0},
    };
    // Title, text id and scale stay fixed; only the mode and the way the box ends differ, so any
    // difference in result comes from those two.
    for (const Case& c : cases)
        EXPECT_EQ(RunBox("T", "message_text_22", 96, true, c.mode, c.end), c.expected) << c.what;
}

TEST_F(MessageBoxTest, ModesTitlesAndTexts) {
    Seen notice;
    RunBox(QString(), "message_text_5", 96, true, kMessageNotice, Click("confirm_btn"), &notice);
    EXPECT_TRUE(notice.confirmShown);
    EXPECT_FALSE(notice.cancelShown);
    // An empty title keeps the layout's; a text id shows the language's text.
    EXPECT_EQ(notice.title, CResourceManager::GetInstance().GetText("message_title_text"));
    EXPECT_EQ(notice.text, QStringLiteral("That name is already taken."));

    Seen question;
    // With textIsId false the text is shown as given, even though it contains a valid id.
    RunBox("Title", "a literal message_text_5", 96, false, kMessageQuestion, Click("cancel_btn"), &question);
    EXPECT_TRUE(question.confirmShown);
    EXPECT_TRUE(question.cancelShown);
    EXPECT_EQ(question.title, QStringLiteral("Title"));
    EXPECT_EQ(question.text, QStringLiteral("a literal message_text_5"));
}

TEST_F(MessageBoxTest, DisplayScaleOutsideTheSevenValuesIsTakenAs96) {
    Seen scaled;
    // 144 is one of the accepted values: the box keeps it and it becomes the shared scale too.
    RunBox("T", "x", 144, false, kMessageNotice, Click("confirm_btn"), &scaled);
    EXPECT_EQ(scaled.dpi, 144);
    EXPECT_EQ(CPaintManagerUI::GetAllDPI(), 144);
    Seen odd;
    // 100 is not accepted, so both the box and the shared scale fall back to 96.
    RunBox("T", "x", 100, false, kMessageNotice, Click("confirm_btn"), &odd);
    EXPECT_EQ(odd.dpi, 96);
    EXPECT_EQ(CPaintManagerUI::GetAllDPI(), 96);
}

TEST_F(MessageBoxTest, TranslateTextIdFollowsTheLanguage) {
    EXPECT_EQ(TranslateTextId("message_text_16"),
              QStringLiteral("The macros are too long for the device's memory by %d events."));
    // An unknown id comes back unchanged rather than empty.
    EXPECT_EQ(TranslateTextId("no_such_text_id"), QStringLiteral("no_such_text_id"));
}

TEST_F(MessageBoxTest, AboutWindowShowsTheBuildVersionInTheLanguageApplied) {
    CAboutWnd about;
    ASSERT_TRUE(about.Create(nullptr, "  ", 0, 0, 800, 572, true));
    QWidget* version = about.PaintManager().FindControl("software_ver_label");
    EXPECT_EQ(GetText(version), QStringLiteral("Software version: ") + ProgramVersionText());
    EXPECT_TRUE(ProgramVersionText().startsWith("V")) << ProgramVersionText().toStdString();
    EXPECT_NE(ProgramVersionText(), QStringLiteral("V0"));

    CResourceManager& resources = CResourceManager::GetInstance();
    // Loading Chinese alone does not touch the open window; the UM_LANGUAGE_APPLIED message makes
    // it re-read its texts.
    resources.LoadLanguage(QStringLiteral("lan_cn.xml"));
    about.SendMessage(UM_LANGUAGE_APPLIED);
    EXPECT_EQ(GetText(version), QStringLiteral("软件版本：") + ProgramVersionText());
    EXPECT_EQ(GetText(about.PaintManager().FindControl("title_text")), QStringLiteral("关于"));
    // The language is reset and English reloaded so later tests see the suite's English texts
    // again.
    resources.ResetLanguage();
    resources.LoadLanguage(QStringLiteral("lan_en.xml"));

    // Closing it from the desktop ends the window only.
    QTimer::singleShot(0, &about, [&] { about.SendMessage(WM_SYSCOMMAND, SC_CLOSE); });
    EXPECT_NE(about.ShowModal(), IDOK);
    EXPECT_TRUE(about.IsDestroyed());
}

// With NXRB31_SCREENSHOT_DIR set: a question box and the about window, in
// both languages.
TEST_F(MessageBoxTest, Screenshots) {
    const QByteArray folder = qgetenv("NXRB31_SCREENSHOT_DIR");
    // Without the folder nothing is saved, so the test is skipped rather than passed.
    if (folder.isEmpty()) GTEST_SKIP() << "no NXRB31_SCREENSHOT_DIR";
    CResourceManager& resources = CResourceManager::GetInstance();
    for (const char* language : {"en", "cn"}) {
        resources.ResetLanguage();
        resources.LoadLanguage(QStringLiteral("lan_%1.xml").arg(QLatin1String(language)));
        for (int dpi : {96, 144}) {
            // The suffix gives the scale as a percentage: for "en" at 144 it is 144*100/96 = 150,
            // so "-en-150.png"; at 96 it is "-en-100.png".
            const QString tail = QStringLiteral("-%1-%2.png").arg(QLatin1String(language)).arg(dpi * 100 / 96);
            RunBox(QString(), "message_text_22", dpi, true, kMessageQuestion, [&](CMsgWnd& box) {
                box.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/message-box") + tail);
                box.Close(0);
            });
            // Set before Create so that the about window lays out at this scale; its size is
            // scaled to match, e.g. 800*144/96 = 1200 by 572*144/96 = 858.
            CPaintManagerUI::SetAllDPI(dpi);
            CAboutWnd about;
            ASSERT_TRUE(about.Create(nullptr, "  ", 0, 0, 800 * dpi / 96, 572 * dpi / 96, true));
            about.show();
            // Lets the shown window lay out and paint before it is grabbed.
            QApplication::processEvents();
            about.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/about-window") + tail);
            about.DestroyWindow();
            CPaintManagerUI::SetAllDPI(96);
        }
    }
    resources.ResetLanguage();
    resources.LoadLanguage(QStringLiteral("lan_en.xml"));
}

}  // namespace
}  // namespace nx
