// The settings window's update list offscreen, against a server on 127.0.0.1:
// rows and statuses as the check fills them, ticking and confirming, the
// badge message, and closing while a request waits.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdlib>

#include "TestHttpServer.h"
#include "app/MsgWnd.h"
#include "app/SetWnd.h"
#include "app/WindowMessages.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "update/UpdateService.h"
#include "update/ui/UpdateInfoListItemUI.h"

namespace nx {
namespace {

using test::Answer;
using test::HttpReply;
using test::TestHttpServer;
using update::CUpdateInfoListItemUI;

// Stands in for the main window: records the messages it is sent.
class OwnerWindow : public ui::WindowImplBase {
public:
    QString WindowClassName() const override { return QStringLiteral("Owner"); }
    QString SkinFile() override { return QString(); }
    // Records every custom message and marks it handled; the badge tests compare this list
    // exactly, so one unexpected message fails them.
    ui::LRESULT OnCustomMessage(ui::UINT msg, ui::WPARAM, ui::LPARAM, bool& handled) override {
        messages.push_back(msg);
        handled = true;
        return 0;
    }
    // Filled in the order the window sends its messages, and kept for the owner's whole lifetime,
    // which spans one test.
    std::vector<ui::UINT> messages;
};

// Any widget touched from another thread makes Qt complain; such a warning
// fails the test.
std::atomic<int> g_threadWarnings{0};
// Debug output is ignored; any other message that mentions "thread" in any letter case is counted.
// Installing this handler replaces Qt's default one, so these messages are counted here and not
// printed.
void WatchWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && text.contains(QLatin1String("thread"), Qt::CaseInsensitive)) ++g_threadWarnings;
}

// Copies an entry of the shared product table and overrides only its installed version; the table
// itself is never changed.
update::UpdateProductRow Row(size_t index, int version) {
    update::UpdateProductRow row = update::kUpdateProducts[index];
    row.currentVersion = version;
    return row;
}

class SettingsWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The resource path must be set before the language file is loaded, because the file is
        // looked up under it.
        ui::CPaintManagerUI::SetResourcePath(QStringLiteral(NXRB31_SKIN_DIR "/"));
        ui::CResourceManager::GetInstance().LoadLanguage(QStringLiteral("lan_en.xml"));
        // Installed once for the whole suite; each test's SetUp resets the counter and its
        // TearDown checks it.
        qInstallMessageHandler(WatchWarnings);
    }
    void SetUp() override {
        // Without these variables, requests to the local test server go out directly and not
        // through a proxy set in the environment.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        g_threadWarnings = 0;
    }
    // A warning from a widget touched off the UI thread fails whichever test caused it, even when
    // all its other checks passed.
    void TearDown() override { EXPECT_EQ(g_threadWarnings.load(), 0); }

    // A window with the rows and the service; shown, so that the check starts.
    CSetWnd* Open(const std::vector<update::UpdateProductRow>& rows, const std::string& url) {
        // Allocated on the heap because closing destroys the window asynchronously; each test
        // deletes it only after it is destroyed, or directly if it never closed.
        auto* w = new CSetWnd;
        EXPECT_TRUE(w->Create(nullptr, QStringLiteral("SetWnd"), 0, 0, CSetWnd::kWidth, CSetWnd::kHeight));
        w->SetOwnerInfo(&owner, 0);
        w->SetProductRows(rows);
        w->SetServiceBaseUrl(url);
        w->SetProductFolder(folder.path().toStdString() + "/");
        // Owner, rows, address and folder are all set before the window is shown, since showing it
        // starts the check that uses them.
        w->ShowWindow(true, false);
        return w;
    }
    // Pumps the event loop in slices of up to 10 ms so that changes posted from the check's thread
    // reach the UI. It returns done() once more after the deadline, so a condition met on the last
    // slice still counts. Default 20 s.
    static bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    static QString Text(CSetWnd& w, const char* name) {
        return ui::GetText(w.PaintManager().FindControl(QString::fromLatin1(name)));
    }
    static QWidget* Control(CSetWnd& w, const char* name) {
        return w.PaintManager().FindControl(QString::fromLatin1(name));
    }

    // Receives the window's messages, such as the request to clear the settings badge.
    OwnerWindow owner;
    // A fresh folder for each test, removed when the fixture ends; Open passes it with a trailing
    // slash because file names are appended to it.
    QTemporaryDir folder;
};

TEST_F(SettingsWindowTest, CheckFillsTheListOnTheUiThread) {
    // Picks the reply by the model code in the request body: the mouse gets a newer version with a
    // path, one product gets its own version back, the pad gets text that is not JSON, and the
    // application gets a decimal version with a display name.
    TestHttpServer server([](const std::string& request) {
        if (request.find("M31") != std::string::npos)
            return Answer(200, R"({"name":"m","version":"0106","path":"fw/m.bin"})");
        if (request.find("K31") != std::string::npos) return Answer(200, R"({"name":"k","version":"0105"})");
        if (request.find("P31") != std::string::npos) return Answer(200, "not json");
        return Answer(200, R"({"name":"a","version":"106","version_name":"1.0.6"})");
    });
    // The application row holds 105 as a decimal, so a reply of 106 is newer; the firmware rows
    // hold hexadecimal values such as 0x0105.
    CSetWnd* w = Open({Row(0, 0x0105), Row(1, 0x0105), Row(2, 0x0300), Row(3, 105)}, server.BaseUrl());
    // Returns once the whole check has finished, because the overall status becomes "have update"
    // only at its end.
    ASSERT_TRUE(WaitFor([&] { return w->OverallStatus() == update::kOverallHaveUpdate; }));
    const auto rows = w->Rows();
    ASSERT_EQ(rows.size(), 4u);
    struct Expected {
        const char* name;
        const char* installed;
        const char* available;
        int status;
        bool enabled;
    } expected[] = {
        {"NX-RB31 Mouse", "V0105", "V0106", 1, true},
        {"NX-RB31", "V0105", "", 7, false},
        {"NX-RB31 Mouse Pad", "V0300", "", 7, false},
        {"NX-RB31 Device Center", "V105", "1.0.6", 1, true},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        CUpdateInfoListItemUI* row = rows[i];
        // Each row must belong to the UI thread even though the check runs elsewhere; a row made
        // on the worker would fail this check and also trigger a thread warning.
        EXPECT_EQ(row->thread(), QApplication::instance()->thread());
        EXPECT_EQ(row->Name(), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(row->InstalledText(), QString::fromLatin1(expected[i].installed));
        EXPECT_EQ(row->NewVersionText(), QString::fromLatin1(expected[i].available));
        // The available-version part is shown only when there is a new version to show, so both
        // up-to-date rows hide it.
        EXPECT_EQ(ui::IsVisible(row->SubControl("updateRev")), *expected[i].available != 0);
        EXPECT_EQ(row->GetUpdateStatus(), expected[i].status);
        EXPECT_EQ(row->Check()->isEnabled(), expected[i].enabled);
        // A row is ticked exactly when its box is enabled, so the up-to-date rows start unticked
        // and cannot be ticked.
        EXPECT_EQ(row->IsChecked(), expected[i].enabled);
    }
    // The firmware path from the reply is kept as the row's user data.
    EXPECT_EQ(ui::GetUserData(rows[0]), QStringLiteral("fw/m.bin"));
    EXPECT_EQ(ui::GetText(rows[0]->SubControl("update_status_text")), QStringLiteral("Update available"));
    EXPECT_EQ(Text(*w, "Update_Status_text"), QStringLiteral("Updates are available"));
    EXPECT_FALSE(ui::IsVisible(Control(*w, "update_status_ring")));
    EXPECT_TRUE(ui::IsVisible(Control(*w, "update_fw_and_ap")));
    // Finishing a check records its date in the product folder.
    EXPECT_TRUE(QFile::exists(folder.path() + "/updatetime.config"));

    // A screenshot is saved only when this environment variable names a folder; otherwise nothing
    // is written.
    if (const char* dir = std::getenv("NXRB31_SCREENSHOT_DIR")) {
        QApplication::processEvents();
        w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("settings-update-list.png")));
    }

    // Untick the application, confirm: the mouse waits for its download,
    // the application's check is disabled.
    rows[3]->SetChecked(false, true);
    // Lets the untick take effect before the update button is pressed.
    QApplication::processEvents();
    EXPECT_TRUE(ui::IsVisible(Control(*w, "update_fw_and_ap")));
    // The update button opens page 1 of the tab layout, the confirmation page; OK returns to page
    // 0.
    static_cast<QAbstractButton*>(Control(*w, "update_fw_and_ap"))->click();
    QApplication::processEvents();
    EXPECT_EQ(ui::GetCurSel(Control(*w, "get_update_tab_layout")), 1);
    static_cast<QAbstractButton*>(Control(*w, "update_OK_btn"))->click();
    QApplication::processEvents();
    EXPECT_EQ(ui::GetCurSel(Control(*w, "get_update_tab_layout")), 0);
    // Only the ticked mouse row moves to waiting for its download. The unticked application stays
    // at "needs update", but its box is disabled like the update button, so nothing more can be
    // chosen until this batch ends.
    EXPECT_EQ(rows[0]->GetUpdateStatus(), update::kRowDownloadWait);
    EXPECT_EQ(ui::GetText(rows[0]->SubControl("update_status_text")), QStringLiteral("Waiting"));
    EXPECT_EQ(rows[3]->GetUpdateStatus(), update::kRowNeedUpdate);
    EXPECT_FALSE(rows[3]->Check()->isEnabled());
    EXPECT_FALSE(Control(*w, "update_fw_and_ap")->isEnabled());

    // After a confirmation the window still closes.
    w->Close();
    // Close does not destroy the window at once; waiting for IsDestroyed keeps the delete below
    // from running on a window still being closed.
    ASSERT_TRUE(WaitFor([&] { return w->IsDestroyed(); }));
    delete w;
}

TEST_F(SettingsWindowTest, UpToDateShowsTheLastCheckAndClearsTheBadge) {
    TestHttpServer server([](const std::string&) { return Answer(200, R"({"name":"x","version":"0105"})"); });
    // Stored before the window opens, so the window must show this stored date and not today's.
    update::WriteLastCheckDate(folder.path().toStdString() + "/", "2024-3-7");
    CSetWnd* w = Open({Row(0, 0x0105)}, server.BaseUrl());
    ASSERT_TRUE(WaitFor([&] { return w->OverallStatus() == update::kOverallUpToDate; }));
    EXPECT_EQ(w->LastCheckText(), QStringLiteral("2024-3-7"));
    EXPECT_EQ(Text(*w, "Update_Status_text"), QStringLiteral("Everything is up to date. Last check: 2024-3-7"));
    // A check that finds everything current sends exactly one message to the owner, the one that
    // clears the settings badge.
    EXPECT_EQ(owner.messages, std::vector<ui::UINT>{UM_CLEAR_SETTINGS_BADGE});
    EXPECT_FALSE(ui::IsVisible(Control(*w, "update_fw_and_ap")));
    delete w;
}

TEST_F(SettingsWindowTest, UnreachableServiceForEveryRow) {
    // An empty service address means no request is made, and every row fails to reach the service.
    CSetWnd* w = Open({Row(0, 0x0105), Row(3, 105)}, "");
    ASSERT_TRUE(WaitFor([&] { return w->OverallStatus() == update::kOverallNoService; }));
    // Nothing is known of a row the service was not asked about: never "Up to date".
    for (CUpdateInfoListItemUI* row : w->Rows()) {
        EXPECT_EQ(row->GetUpdateStatus(), update::kRowUnknown);
        EXPECT_EQ(ui::GetText(row->SubControl("update_status_text")), QStringLiteral("Not known"));
    }
    // An application row that was never answered shows its initial version text instead of "V105".
    EXPECT_EQ(w->Rows()[1]->InstalledText(), QStringLiteral("NX-RB31 V.01"));
    EXPECT_EQ(Text(*w, "Update_Status_text"), QStringLiteral("The update service cannot be reached"));
    EXPECT_FALSE(ui::IsVisible(w->PaintManager().FindControl(QStringLiteral("update_status_image")))) << "no tick";
    // The badge is cleared only when everything is known to be current; a failed check leaves it
    // as it is.
    EXPECT_TRUE(owner.messages.empty());
    delete w;
}

// A language change re-texts what the window composed itself: the overall
// status and each row's status, not only the layout's texts.
TEST_F(SettingsWindowTest, ALanguageChangeRetextsTheStatusTexts) {
    CSetWnd* w = Open({Row(0, 0x0105)}, "");
    ASSERT_TRUE(WaitFor([&] { return w->OverallStatus() == update::kOverallNoService; }));
    ui::CResourceManager& texts = ui::CResourceManager::GetInstance();
    // The resource manager is one shared instance, so the language is reset before a new one is
    // loaded and restored at the end for later tests.
    texts.ResetLanguage();
    texts.LoadLanguage(QStringLiteral("lan_cn.xml"));
    // The window must build again the texts it composed itself; texts taken directly from the
    // layout would not prove this.
    w->SendMessage(UM_LANGUAGE_APPLIED, 0, 0);
    EXPECT_EQ(Text(*w, "Update_Status_text"), texts.GetText(QStringLiteral("NoUpdateInfoText")));
    EXPECT_EQ(ui::GetText(w->Rows()[0]->SubControl("update_status_text")), texts.GetText(QStringLiteral("UpdateUnknownText")));
    // Shows that the new language really changed the text, so the equality above is not met by the
    // English text alone.
    EXPECT_NE(texts.GetText(QStringLiteral("UpdateUnknownText")), QStringLiteral("Not known"));
    texts.ResetLanguage();
    texts.LoadLanguage(QStringLiteral("lan_en.xml"));
    delete w;
}

TEST_F(SettingsWindowTest, ClosingWhileARequestWaitsEndsItWithoutWaitingForItsTimeOut) {
    // This reply leaves the request waiting, so the check is still running when the window is
    // closed.
    TestHttpServer server([](const std::string&) { return HttpReply{{}, 0, true}; });
    CSetWnd* w = Open({Row(0, 0x0105), Row(3, 105)}, server.BaseUrl());
    // The request is seen by the server before the window is closed, so closing must end a request
    // already in progress.
    ASSERT_TRUE(WaitFor([&] { return !server.Requests().empty(); }));
    EXPECT_TRUE(w->CheckRunning());
    // The status comes to the UI thread as a posted change: wait for it.
    EXPECT_TRUE(WaitFor([&] { return w->OverallStatus() == update::kOverallChecking; }));
    // The busy ring is visible while the check runs; the first test shows it hidden after the
    // check ends.
    EXPECT_TRUE(ui::IsVisible(Control(*w, "update_status_ring")));
    QElapsedTimer timer;
    timer.start();
    // Closing through the button, the same path a user takes.
    static_cast<QAbstractButton*>(Control(*w, "closebtn"))->click();
    ASSERT_TRUE(WaitFor([&] { return w->IsDestroyed(); }));
    // The check has ended by the time the window is destroyed, well under the 30 s request
    // time-out.
    EXPECT_FALSE(w->CheckRunning());
    EXPECT_LT(timer.elapsed(), 5000);  // the request's time-out is 30 s
    // Only the first row's request was sent; the second row is never asked once the window closes.
    EXPECT_EQ(server.Requests().size(), 1u);
    delete w;
}

// "Start with my session" shows whether the autostart entry is there and
// writes or removes it; what cannot be written is said and not shown as done.
TEST_F(SettingsWindowTest, StartWithTheSessionFollowsTheAutostartEntry) {
    TestHttpServer server([](const std::string&) { return HttpReply{{}, 404}; });
    // The test environment must provide this variable; every entry path below is built under it.
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    ASSERT_FALSE(config.isEmpty());
    const QString entry = config + "/autostart/io.github.nxrb31.nxrb31.desktop";
    // Removes an entry left by an earlier run so that the option starts unticked.
    QFile::remove(entry);

    CSetWnd* w = Open({Row(0, 0x0105)}, server.BaseUrl());
    auto* option = qobject_cast<QAbstractButton*>(Control(*w, "autostart_check"));
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->text(), QStringLiteral("Start with my session"));
    EXPECT_FALSE(option->isChecked());
    // Ticking writes the entry at once; the window does not need to close.
    option->click();
    EXPECT_TRUE(option->isChecked());
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The entry starts the program with the background option, with that option ending a line.
    EXPECT_TRUE(written.readAll().contains(" --background\n"));
    option->click();
    EXPECT_FALSE(option->isChecked());
    // Unticking removes the entry file, not just its contents.
    EXPECT_FALSE(QFile::exists(entry));
    delete w;

    // An entry made elsewhere (the command line) shows when the window opens.
    QDir().mkpath(config + "/autostart");
    // An entry written outside the window, not by the option.
    QFile made(entry);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("[Desktop Entry]\nType=Application\nName=NX-RB31\nExec=nx-rb31 --background\n");
    made.close();
    w = Open({Row(0, 0x0105)}, server.BaseUrl());
    option = qobject_cast<QAbstractButton*>(Control(*w, "autostart_check"));
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->isChecked());
    delete w;

    // A file where the autostart folder should be: the option stays off.
    QFile::remove(entry);
    // Removes the folder so that an ordinary file can take its name; creating the entry then has
    // to fail.
    QDir(config).rmdir("autostart");
    QFile blocker(config + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Static so that the lambda below can write to it without capturing anything.
    static QString said;
    said.clear();
    // Answers every message box with 1 without showing it, and records the text it would have
    // shown.
    SetMessageBoxResponder([](const QString&, const QString& text, int) {
        said = text;
        return 1;
    });
    w = Open({Row(0, 0x0105)}, server.BaseUrl());
    option = qobject_cast<QAbstractButton*>(Control(*w, "autostart_check"));
    ASSERT_NE(option, nullptr);
    option->click();
    // A failed write leaves the option unticked instead of showing it as done.
    EXPECT_FALSE(option->isChecked());
    EXPECT_EQ(said, QStringLiteral("The autostart entry could not be changed."));
    // Restores the normal message boxes and removes the blocking file so later tests find the
    // folder path free.
    SetMessageBoxResponder(nullptr);
    delete w;
    QFile::remove(config + "/autostart");
}

TEST_F(SettingsWindowTest, DisplayScales) {
    // On the stack and never shown, unlike the windows made by Open, and given no rows or service
    // address.
    CSetWnd w;
    ASSERT_TRUE(w.Create(nullptr, QStringLiteral("SetWnd"), 0, 0, CSetWnd::kWidth, CSetWnd::kHeight));
    // The value read back is the one passed to the paint manager as its DPI.
    w.SetDisplayScale(144);
    EXPECT_EQ(w.DisplayScale(), 144);
    EXPECT_EQ(w.PaintManager().GetDPI(), 144);
    // A scale of 100 reads back as 96.
    w.SetDisplayScale(100);
    EXPECT_EQ(w.DisplayScale(), 96);
}

TEST_F(SettingsWindowTest, RowStatusTable) {
    CUpdateInfoListItemUI row;
    // Builds a single row on its own, with no window or list around it.
    ASSERT_TRUE(row.Build(nullptr));
    struct Case {
        int code;
        const char* text;
        bool checkEnabled, progress, done;
    } cases[] = {
        {0, "Not checked", false, false, false}, {1, "Update available", true, false, false},
        {2, "Update available", true, false, false}, {3, "Waiting", false, false, false},
        {4, "Downloading", false, true, false}, {5, "Downloaded", false, false, true},
        {6, "Updating", false, true, false}, {7, "Up to date", false, false, false},
        {8, "Update failed", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Set before each status change to show that every change of code resets the progress to 0
        // and its label to "0%".
        row.SetProgress(40);
        row.SetUpdateStatus(c.code);
        EXPECT_EQ(row.GetUpdateStatus(), c.code);
        EXPECT_EQ(ui::GetText(row.SubControl("update_status_text")), QString::fromLatin1(c.text));
        EXPECT_EQ(row.Check()->isEnabled(), c.checkEnabled);
        EXPECT_EQ(ui::IsVisible(row.SubControl("update_status_ing")), c.progress);
        EXPECT_EQ(ui::IsVisible(row.SubControl("update_status_ok")), c.done);
        // Codes 1, 2 and 8 enable the box, 4 and 6 show the progress and 5 shows the done mark;
        // code 0 and code 7 share the same controls but have different texts.
        EXPECT_EQ(row.Progress(), 0);
        EXPECT_EQ(ui::GetText(row.SubControl("update_progress_value")), QStringLiteral("0%"));
    }
    // The same code again and an unknown code leave the row as it is.
    row.SetProgress(40);
    // The same code as before, 8 after 8, is not a change: the progress stays at 40.
    row.SetUpdateStatus(8);
    EXPECT_EQ(row.Progress(), 40);
    // An unknown code is stored and read back, but the text and progress keep the values of the
    // last known code.
    row.SetUpdateStatus(42);
    EXPECT_EQ(row.GetUpdateStatus(), 42);
    EXPECT_EQ(ui::GetText(row.SubControl("update_status_text")), QStringLiteral("Update failed"));
    EXPECT_EQ(row.Progress(), 40);
}

}  // namespace
}  // namespace nx
