// The command line while the window runs (here, in this process, on a
// private session bus with the simulated mouse): a set reaches the device in
// one configuration through the program's own writer, the page shows the new
// value at once, and a battery change of the device is a PropertiesChanged
// signal that dbus-monitor sees.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "control/DeviceBus.h"
#include "control/DeviceControl.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/ui/MouseDevicePageUI.h"
#include "link/CommandReport.h"
#include "link/HidTrace.h"
#include "platform/qt/SingleInstance.h"
#include "sim/SimMemoryLayout.h"
#include "tests/support/WindowTestSetup.h"

namespace nx {
namespace {

using sim::SimDevice;
using test::WaitFor;

// Command reports of a code written to the mouse in a trace from a byte offset on.
int MouseWrites(const QString& trace, qint64 from, uint8_t code) {
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return -1;
    const QByteArray bytes = f.readAll();
    int n = 0;
    for (const link::HidTraceLine& line : link::ParseHidTrace(std::string_view(bytes.constData(), size_t(bytes.size()))))
        if (line.kind == 'W' && line.path.rfind("sim:mouse/", 0) == 0 && line.bytes.size() > link::CommandReportLayout::kCode &&
            line.bytes[0] == link::kCommandReportId && line.bytes[link::CommandReportLayout::kCode] == code)
            ++n;
    return n;
}

class CliWithTheWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        test::PrepareWindowTests();
    }

    void SetUp() override {
        g_systemAwake = true;
        ASSERT_TRUE(link::StartHidTrace(trace_.toStdString()));
        simulator_ = sim::InstallSimulator({{}, false});
        test::PlugOnly(*simulator_, {{SimDevice::kMouse, sim::SimLink::kCable}});
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
        // The program's bus objects and its name, as it starts them.
        control_ = std::make_unique<control::DeviceControl>(*window_);
        bus_ = std::make_unique<control::DeviceBus>(*control_, [] {});
        ASSERT_TRUE(bus_->Register(QDBusConnection::sessionBus()));
        ASSERT_EQ(instance_.Acquire("NX-RB31", QDBusConnection::sessionBus()), SingleInstance::Result::First);
        ASSERT_TRUE(WaitFor([this] {
            return control_->Properties("mouse").value("BatteryPercent").toInt() >= 0 && Mouse() &&
                   Mouse()->GetDeviceInfo().keySlots != 0;
        })) << "the mouse never connected";
    }

    void TearDown() override {
        instance_.Release();
        bus_.reset();
        window_.reset();
        control_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
        link::StopHidTrace();
    }

    devices::CNadrelMouseDevice* Mouse() {
        return dynamic_cast<devices::CNadrelMouseDevice*>(CurrentDevice(*window_));
    }

    // The command line as a script runs it, served by this process's loop.
    int Cli(const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(NXRB31_BINARY), args);
        EXPECT_TRUE(WaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
        if (out) *out = p.readAllStandardOutput();
        EXPECT_TRUE(p.readAllStandardError().isEmpty());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QTemporaryDir dir_;
    const QString trace_ = dir_.filePath("wire.trace");
    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
    std::unique_ptr<control::DeviceControl> control_;
    std::unique_ptr<control::DeviceBus> bus_;
    SingleInstance instance_;
};

TEST_F(CliWithTheWindow, ASetGoesOnceThroughTheProgramAndThePageShowsIt) {
    auto* page = qobject_cast<pages::CMouseDevicePageUI*>(FindDevicePage(*window_, Mouse()));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->SelectedPollingRate(), 1);
    const qint64 from = QFile(trace_).size();

    QByteArray out;
    ASSERT_EQ(Cli({"-o", "json", "set", "-d", "mouse", "polling-rate", "250"}, &out), 0);
    EXPECT_EQ(out, "{\"device\":\"mouse\",\"schema\":1,\"setting\":\"polling-rate\",\"value\":250}\n");
    // One configuration with the settings block, from the program's writer only.
    EXPECT_EQ(MouseWrites(trace_, from, link::CMD_BEGIN_CONFIG), 1);
    EXPECT_GE(MouseWrites(trace_, from, link::CMD_WRITE_SETTINGS), 1);
    EXPECT_EQ(page->SelectedPollingRate(), 1);  // 250 Hz
}

TEST_F(CliWithTheWindow, ABatteryChangeIsAPropertiesChangedSignal) {
    QProcess monitor;
    monitor.start("dbus-monitor", {"--session", "type='signal',interface='org.freedesktop.DBus.Properties',"
                                                "member='PropertiesChanged',path='/org/nxrb31/Devices/mouse'"});
    ASSERT_TRUE(monitor.waitForStarted(5000));
    QByteArray seen;
    // dbus-monitor says so once it listens (NameAcquired to itself).
    ASSERT_TRUE(WaitFor([&] { return (seen += monitor.readAllStandardOutput()).contains("NameAcquired"); }, 5000));

    simulator_->SetBattery(SimDevice::kMouse, 12, sim::ChargeState::kOnBattery);
    // The program asks for the power status every 5 s.
    EXPECT_TRUE(WaitFor([&] {
        seen += monitor.readAllStandardOutput();
        return seen.contains("\"BatteryPercent\"") && seen.contains("int32 12") && seen.contains("\"LowBattery\"");
    }, 15000)) << seen.toStdString();
    monitor.terminate();
    monitor.waitForFinished(5000);
}

TEST_F(CliWithTheWindow, StatusWatchPrintsOneLinePerChange) {
    QProcess watch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    watch.setProcessEnvironment(env);
    watch.start(QStringLiteral(NXRB31_BINARY), {"-o", "json", "status", "--watch"});
    QList<QByteArray> lines;
    auto lineFor = [&](const QByteArray& text) {
        return WaitFor([&] {
            while (watch.canReadLine()) lines.push_back(watch.readLine().trimmed());
            return !lines.isEmpty() && lines.back().contains(text);
        }, 15000);
    };
    const QByteArray mouse = "{\"device\":{\"battery\":{\"charging\":false,\"low\":false,\"percent\":";
    ASSERT_TRUE(lineFor(mouse + "80}")) << lines.join('\n').toStdString();

    simulator_->SetBattery(SimDevice::kMouse, 12, sim::ChargeState::kOnBattery);
    EXPECT_TRUE(lineFor("{\"device\":{\"battery\":{\"charging\":false,\"low\":true,\"percent\":12},"
                        "\"connected\":true,\"id\":\"mouse\",\"present\":true,\"profile\":\"profile1\"},\"schema\":1}"))
        << lines.join('\n').toStdString();
    simulator_->SetPlugged(SimDevice::kMouse, sim::SimLink::kCable, false);
    EXPECT_TRUE(lineFor("{\"device\":{\"battery\":null,\"connected\":false,\"id\":\"mouse\",\"present\":false,"
                        "\"profile\":null},\"schema\":1}"))
        << lines.join('\n').toStdString();
    // Nothing but the changes: the first line, the battery, the unplugging.
    EXPECT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    watch.terminate();
    WaitFor([&] { return watch.state() == QProcess::NotRunning; }, 5000);
}

}  // namespace
}  // namespace nx
