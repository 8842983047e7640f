// Suspend and resume as the devices see them: the real program on simulated
// devices, a private dbus-daemon standing in for the system bus (the test owns
// logind's name on it and emits PrepareForSleep), and the wire trace of every
// report the program writes. Between PrepareForSleep(true) and (false) no
// light frame reaches a device; after (false) the frames come again, and the
// keyboard is told to take the host's lighting before its first frame.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <map>
#include <string>

#include "link/CommandReport.h"
#include "link/HidTrace.h"

#include "tests/support/PollUntil.h"

namespace nx {
namespace {

bool WaitFor(const std::function<bool()>& done, int ms) { return test::PollUntil(done, ms); }

// What the program has on the wire from a byte offset of the trace on.
struct Wire {
    std::map<std::string, int> frames;  // per device: light frames written
    std::string firstKeyboardCommand;   // "frame" or "host lighting": the first of the two
};

std::string DeviceOf(const std::string& path) {
    const size_t colon = path.find(':'), slash = path.find('/');
    return colon == std::string::npos || slash == std::string::npos ? path : path.substr(colon + 1, slash - colon - 1);
}

Wire ReadWire(const QString& trace, qint64 from, qint64 to = -1) {
    QFile f(trace);
    Wire wire;
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return wire;
    const QByteArray bytes = to < 0 ? f.readAll() : f.read(to - from);
    for (const link::HidTraceLine& line : link::ParseHidTrace(std::string_view(bytes.constData(), size_t(bytes.size())))) {
        if (line.kind != 'W' || line.bytes.size() <= link::CommandReportLayout::kCode ||
            line.bytes[0] != link::kCommandReportId)
            continue;
        const uint8_t code = line.bytes[link::CommandReportLayout::kCode];
        const std::string device = DeviceOf(line.path);
        if (code == link::CMD_LIGHT_FRAME) ++wire.frames[device];
        if (device == "keyboard" && wire.firstKeyboardCommand.empty()) {
            if (code == link::CMD_LIGHT_FRAME) wire.firstKeyboardCommand = "frame";
            if (code == link::CMD_HOST_LIGHTING) wire.firstKeyboardCommand = "host lighting";
        }
    }
    return wire;
}

qint64 TraceSize(const QString& trace) { return QFile(trace).size(); }

class SleepOnTheWire : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // A bus with the system bus's role and no policy in the way: anyone
        // may own any name, as logind does on the real one.
        QFile config(dir_.filePath("system-bus.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>system</type>\n"
            "  <listen>unix:dir=%1</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n").arg(dir_.path()).toUtf8());
        config.close();
        bus_.start(QStringLiteral("dbus-daemon"),
                   {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus_.waitForStarted(5000));
        ASSERT_TRUE(WaitFor([&] { return bus_.canReadLine() || (bus_.waitForReadyRead(50) && bus_.canReadLine()); }, 5000));
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        ASSERT_FALSE(address_.isEmpty());
        logind_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "logind"));
        ASSERT_TRUE(logind_->isConnected()) << logind_->lastError().message().toStdString();
        ASSERT_TRUE(logind_->registerService("org.freedesktop.login1"));
    }

    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.terminate();
            if (!program_.waitForFinished(10000)) program_.kill();
            program_.waitForFinished();
        }
        logind_.reset();
        QDBusConnection::disconnectFromBus("logind");
        bus_.terminate();
        bus_.waitForFinished(5000);
    }

    bool PrepareForSleep(bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << sleeping;
        return logind_->send(signal);
    }

    QTemporaryDir dir_;
    QProcess bus_;
    QString address_;
    std::unique_ptr<QDBusConnection> logind_;
    QProcess program_;
};

TEST_F(SleepOnTheWire, NoLightFrameReachesADeviceWhileTheMachineSleeps) {
    const QString trace = dir_.filePath("wire.trace");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", address_);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    env.insert("XDG_DATA_HOME", dir_.filePath("data"));
    program_.setProcessEnvironment(env);
    program_.start(QStringLiteral(NXRB31_BINARY),
                   {"--simulate=keyboard,mouse,pad", "--background", "--trace-hid", trace});
    ASSERT_TRUE(program_.waitForStarted(5000));

    // Awake: every device with lighting takes frames (the mouse and the pad
    // repeat an unchanged frame every 500 ms).
    ASSERT_TRUE(WaitFor([&] { return ReadWire(trace, 0).frames.size() == 3; }, 20000))
        << "frames reached " << ReadWire(trace, 0).frames.size() << " devices";
    ASSERT_TRUE(logind_->interface()->isServiceRegistered("org.freedesktop.login1"));

    // PrepareForSleep(true): the program has it within 250 ms, and from then
    // on the wire carries no frame until (false).
    ASSERT_TRUE(PrepareForSleep(true));
    QThread::msleep(250);
    const qint64 asleep = TraceSize(trace);
    QThread::msleep(1500);
    const qint64 waking = TraceSize(trace);
    ASSERT_TRUE(PrepareForSleep(false));
    Wire slept = ReadWire(trace, asleep, waking);
    EXPECT_TRUE(slept.frames.empty()) << "frames while asleep: keyboard " << slept.frames["keyboard"]
                                      << ", mouse " << slept.frames["mouse"] << ", pad " << slept.frames["pad"];

    // PrepareForSleep(false): frames to every device again, the keyboard told
    // first that the host drives its lighting.
    ASSERT_TRUE(WaitFor([&] { return ReadWire(trace, waking).frames.size() == 3; }, 10000))
        << "frames after the wake reached " << ReadWire(trace, waking).frames.size() << " devices";
    EXPECT_EQ(ReadWire(trace, waking).firstKeyboardCommand, "host lighting");
    EXPECT_EQ(program_.state(), QProcess::Running);
}

}  // namespace
}  // namespace nx
