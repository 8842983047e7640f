// The real program on a private session bus (run under dbus-run-session):
// a start in the background shows no window, not even when the simulated
// devices arrive, until `nx-rb31 show` or a second start asks for it; a
// second start in the background leaves it alone; `nx-rb31 autostart`
// writes, reports and removes the session's autostart entry.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "tests/support/PollUntil.h"

namespace nx {
namespace {

bool WaitFor(const std::function<bool()>& done, int ms) { return test::PollUntil(done, ms); }

class ProgramOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(home_.isValid());
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");  // no tray
        env_.insert("XDG_CONFIG_HOME", home_.filePath("config"));
        env_.insert("XDG_DATA_HOME", home_.filePath("data"));
        env_.insert("NXRB31_DEBUG", home_.filePath("debug.log"));
    }

    // Runs the program to its end; its exit code, -1 when it did not end.
    int Run(const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(QStringLiteral(NXRB31_BINARY), args);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (out) *out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString DebugLog() const {
        QFile f(home_.filePath("debug.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir home_;
    QProcessEnvironment env_;
};

// --exit-when-shown makes the first program say when its window comes up,
// and end then.
TEST_F(ProgramOnBus, BackgroundStartShowsNoWindowUntilAskedTo) {
    const struct {
        const char* what;
        QStringList askToShow;
    } cases[] = {
        {"nx-rb31 show", {"show"}},
        {"a second start", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(home_.filePath("debug.log"));
        QProcess first;
        first.setProcessEnvironment(env_);
        first.start(QStringLiteral(NXRB31_BINARY), {"--simulate", "--background", "--exit-when-shown"});
        ASSERT_TRUE(first.waitForStarted(5000));
        // The simulated devices come and the first scan ends: both would
        // bring a window started in view to the front.
        ASSERT_TRUE(WaitFor([&] { return DebugLog().contains("添加一个键盘设备"); }, 15000)) << DebugLog().toStdString();
        EXPECT_FALSE(first.waitForFinished(1500)) << "the window came up: " << first.readAllStandardOutput().toStdString();
        EXPECT_FALSE(first.readAllStandardOutput().contains("shown-at-ns"));

        // Another start in the background leaves it be.
        EXPECT_EQ(Run({"--background"}), 0);
        EXPECT_FALSE(first.waitForFinished(500)) << "a background start showed the window";

        EXPECT_EQ(Run(c.askToShow), 0);
        ASSERT_TRUE(first.waitForFinished(10000)) << "the window did not come up";
        EXPECT_EQ(first.exitCode(), 0);
        EXPECT_TRUE(first.readAllStandardOutput().contains("shown-at-ns"));
    }
}

// enable, status and disable through the command line; the entry the
// command writes is one the desktop accepts and starts in the background.
TEST_F(ProgramOnBus, AutostartEnableStatusDisableRoundTrip) {
    const QString entry = home_.filePath("config/autostart/io.github.nxrb31.nxrb31.desktop");
    const QByteArray off = "{\"enabled\":false,\"file\":\"" + entry.toUtf8() + "\"}\n";
    const QByteArray on = "{\"enabled\":true,\"file\":\"" + entry.toUtf8() + "\"}\n";
    QByteArray out;
    EXPECT_EQ(Run({"autostart", "status"}, &out), 0);
    EXPECT_EQ(out, off);

    EXPECT_EQ(Run({"autostart", "enable"}, &out), 0);
    ASSERT_TRUE(QFile::exists(entry));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\nExec=" NXRB31_BINARY " --background\n"));
    QProcess validate;
    validate.start(QStringLiteral(DESKTOP_FILE_VALIDATE), {entry});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    EXPECT_EQ(Run({"autostart", "status"}, &out), 0);
    EXPECT_EQ(out, on);

    EXPECT_EQ(Run({"autostart", "disable"}, &out), 0);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(Run({"autostart", "status"}, &out), 0);
    EXPECT_EQ(out, off);

    for (const QStringList& wrong : {QStringList{"autostart"}, QStringList{"autostart", "on"},
                                     QStringList{"autostart", "enable", "now"}})
        EXPECT_EQ(Run(wrong), 2) << wrong.join(' ').toStdString();
}

}  // namespace
}  // namespace nx
