// The command line against the running program on simulated devices (a
// private session bus, the real program in the background with its wire
// trace): one case per row, each with its exit code, its JSON (held against
// golden/cli_cases.json, which pins the schema; its "no permission" is
// test_cli_without_program's) and, for the changes, what reached the device on
// the wire.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <string>

#include "link/CommandReport.h"
#include "link/HidTrace.h"
#include "tests/support/PollUntil.h"

namespace nx {
namespace {

const QString kService = QStringLiteral("org.nxrb31.Window.NX_2dRB31");

struct Ran {
    int exit = -1;
    QByteArray out, err;
};

// Command reports written to a device since a byte offset of the trace, by code.
std::map<uint8_t, int> WrittenCodes(const QString& trace, qint64 from, const std::string& device) {
    std::map<uint8_t, int> codes;
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return codes;
    const QByteArray bytes = f.readAll();
    for (const link::HidTraceLine& line : link::ParseHidTrace(std::string_view(bytes.constData(), size_t(bytes.size())))) {
        if (line.kind != 'W' || line.path.find("sim:" + device + "/") != 0 ||
            line.bytes.size() <= link::CommandReportLayout::kCode || line.bytes[0] != link::kCommandReportId)
            continue;
        ++codes[line.bytes[link::CommandReportLayout::kCode]];
    }
    return codes;
}

class CliAgainstTheProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", dir_->filePath("config"));
        env.insert("XDG_DATA_HOME", dir_->filePath("data"));
        env.remove("NXRB31_DEVICE");
        env_ = new QProcessEnvironment(env);
        program_ = new QProcess;
        program_->setProcessEnvironment(env);
        program_->start(QStringLiteral(NXRB31_BINARY),
                        {"--simulate", "--background", "--trace-hid", Trace()});
        ASSERT_TRUE(program_->waitForStarted(5000));
        // Up once the four devices are on the bus and the mouse's battery is known.
        ASSERT_TRUE(test::PollUntil([] {
            const Ran r = Cli({"-o", "json", "list"});
            return r.out.count("\"id\"") == 4 && r.out.contains("\"percent\":80");
        }, 30000)) << Cli({"-o", "json", "list"}).out.toStdString();
    }

    static void TearDownTestSuite() {
        Cli({"quit"});
        if (!program_->waitForFinished(10000)) program_->kill();
        delete program_;
        delete env_;
        delete dir_;
    }

    static QString Trace() { return dir_->filePath("wire.trace"); }

    static Ran Cli(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(*env_);
        p.start(QStringLiteral(NXRB31_BINARY), args);
        Ran r;
        if (!p.waitForFinished(60000)) return r;
        r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    // The simulator's object of the program, as a script drives it.
    static void Simulator(const QString& method, const QVariantList& args) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, "/org/nxrb31/Simulator", "org.nxrb31.Simulator", method);
        call.setArguments(args);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    static QJsonObject Golden() {
        QFile f(QStringLiteral(NXRB31_GOLDEN));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline QProcessEnvironment* env_ = nullptr;
    static inline QProcess* program_ = nullptr;
};

TEST_F(CliAgainstTheProgram, EveryCaseAnswersItsExitCodeAndJsonAndWritesWhatItSaysOnTheWire) {
    const QString exported = dir_->filePath("exported.json");
    struct Case {
        const char* name;
        std::function<void()> before;  // what the user or the device does first
        QStringList args;
        int exit;
        // The mouse's writes on the wire: begin-configuration sequences and
        // settings reports (-1: not looked at).
        int configurations;
        bool settingsWritten;
    };
    const Case cases[] = {
        {"list", {}, {"-o", "json", "list"}, 0, 0, false},
        {"set dpi", {}, {"-o", "json", "set", "-d", "mouse", "dpi", "800,1600"}, 0, 1, true},
        {"get dpi", {}, {"-o", "json", "get", "-d", "mouse", "dpi"}, 0, 0, false},
        {"set polling rate", {}, {"-o", "json", "set", "-d", "mouse", "polling-rate", "500"}, 0, 1, true},
        {"set lighting", {}, {"-o", "json", "set", "-d", "mouse", "colour", "#00ff80"}, 0, 1, true},
        {"get", {}, {"-o", "json", "get", "-d", "mouse"}, 0, 0, false},
        {"export profile", {}, {"-o", "json", "profile", "-d", "mouse", "export", exported}, 0, 0, false},
        {"import profile", {}, {"-o", "json", "profile", "-d", "mouse", "import", exported}, 0, 0, false},
        // The imported profile (the first one, as exported) taken: its
        // settings and keys go to the device in one configuration each.
        {"select profile", {}, {"-o", "json", "profile", "-d", "mouse", "2"}, 0, -1, true},
        {"battery", {}, {"-o", "json", "battery", "-d", "mouse"}, 0, 0, false},
        // The key table (and the macros it uses) in one configuration.
        {"assign a key", {}, {"-o", "json", "set", "-d", "mouse", "key", "2=0x010004"}, 0, 1, false},
        {"key out of range", {}, {"-o", "json", "set", "-d", "mouse", "key", "11=default"}, 2, 0, false},
        {"set equaliser", {}, {"-o", "json", "set", "-d", "headset", "equaliser", "3"}, 0, 0, false},
        {"set microphone level", {}, {"-o", "json", "set", "-d", "headset", "microphone-level", "42"}, 0, 0, false},
        {"get headset", {}, {"-o", "json", "get", "-d", "headset"}, 0, 0, false},
        {"unknown device", {}, {"-o", "json", "get", "-d", "toaster"}, 3, 0, false},
        {"ambiguous device", {}, {"-o", "json", "get", "-d", "nx-rb31"}, 3, 0, false},
        {"no device named", {}, {"-o", "json", "battery"}, 3, 0, false},
        {"value out of range", {}, {"-o", "json", "set", "-d", "mouse", "dpi", "99999"}, 2, 0, false},
        {"not a value", {}, {"-o", "json", "set", "-d", "mouse", "polling-rate", "fast"}, 2, 0, false},
        {"not supported", {}, {"-o", "json", "set", "-d", "pad", "dpi", "800"}, 4, 0, false},
        {"no battery", {}, {"-o", "json", "battery", "-d", "keyboard"}, 4, 0, false},
        {"refused by the device",
         [] { Simulator("InjectFault", {"mouse", "cable", "status-ff", 1u, QVariant::fromValue(uchar(link::CMD_BEGIN_CONFIG)), 0u}); },
         {"-o", "json", "set", "-d", "mouse", "dpi", "1200"}, 5, 1, false},
        {"unplugged device",
         [] {
             Simulator("SetPlugged", {"pad", "cable", false});
             ASSERT_TRUE(test::PollUntil([] { return !Cli({"-o", "json", "list"}).out.contains("\"pad\""); }, 10000));
         },
         {"-o", "json", "set", "-d", "pad", "colour", "ffffff"}, 3, 0, false},
    };

    const QJsonObject golden = Golden();
    QJsonObject actual;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) c.before();
        const qint64 from = QFile(Trace()).size();
        const Ran r = Cli(c.args);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        // Data to standard output, errors to standard error, one JSON object either way.
        const QByteArray& json = c.exit == 0 ? r.out : r.err;
        EXPECT_TRUE((c.exit == 0 ? r.err : r.out).isEmpty()) << (c.exit == 0 ? r.err : r.out).toStdString();
        QJsonParseError error;
        const QJsonObject got = QJsonDocument::fromJson(json, &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
        EXPECT_EQ(got.value("schema").toInt(), 1);
        QJsonObject stable = got;
        // Paths of this run's folder.
        for (const char* key : {"exported"})
            if (stable.contains(key)) stable[key] = QFileInfo(stable[key].toString()).fileName();
        actual.insert(QLatin1String(c.name), stable);
        EXPECT_EQ(stable, golden.value(QLatin1String(c.name)).toObject())
            << "got " << QJsonDocument(stable).toJson(QJsonDocument::Compact).toStdString();

        // The program's writes are done when the command answers.
        const std::map<uint8_t, int> wire = WrittenCodes(Trace(), from, "mouse");
        const int configurations = wire.count(link::CMD_BEGIN_CONFIG) ? wire.at(link::CMD_BEGIN_CONFIG) : 0;
        if (c.configurations >= 0) EXPECT_EQ(configurations, c.configurations);
        EXPECT_EQ(wire.count(link::CMD_WRITE_SETTINGS) > 0, c.settingsWritten);
    }
    if (HasFailure())
        std::printf("all cases as they ran:\n%s\n", QJsonDocument(actual).toJson(QJsonDocument::Indented).constData());
}

}  // namespace
}  // namespace nx
