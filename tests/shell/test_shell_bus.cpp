// The shell on a private session bus (run under dbus-run-session): messages
// between programs, the device-list query, single instance, suspend and
// resume, and a second start of the real program.
#include <gtest/gtest.h>

#include "tests/support/ShellTestSetup.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>

#include "app/ControlRegistration.h"
#include "app/MainWnd.h"
#include "app/WindowMessages.h"
#include "platform/qt/MessageBus.h"
#include "platform/qt/MessageRegistry.h"
#include "platform/qt/SingleInstance.h"
#include "platform/qt/SleepWatcher.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx {
namespace {

// Pumps the Qt event loop in slices of at most 10 ms until `done` holds or `ms` runs out, then
// asks `done` once more so a condition met on the last pass still counts. Bus messages and signals
// are only delivered while events are processed, so a plain sleep would never see them.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Each program of a test talks over a connection of its own.
QDBusConnection Connect(const QString& name) {
    // Each distinct name gives a separate connection with its own unique bus name, which lets one
    // process act as several programs. Asking again with the same name returns the existing
    // connection.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

// Records every message and data block a MessageBus delivers, in arrival order, so tests can poll
// them with WaitFor.
struct Received {
    QList<QList<QVariant>> messages;
    QList<std::tuple<QString, quint64, QByteArray>> blocks;
    void Watch(MessageBus& bus) {
        QObject::connect(&bus, &MessageBus::MessageArrived, [this](const QString& n, quint64 w, qint64 l) {
            // Stored as a three-element list (name, w, l) so that Has can compare a whole message
            // with QList equality.
            messages.push_back({n, w, l});
        });
        QObject::connect(&bus, &MessageBus::CopyDataArrived,
                         [this](const QString& s, quint64 k, const QByteArray& d) { blocks.push_back({s, k, d}); });
    }
    // True only for an identical triple. `l` keeps its sign, so a broadcast sent with -2 matches
    // only -2.
    bool Has(const QString& name, quint64 w, qint64 l) const {
        return messages.contains(QList<QVariant>{name, w, l});
    }
};

class BusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Every test here needs a session bus; dbus-run-session provides a private one.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        test::PrepareShellResources();
    }
};

TEST_F(BusTest, PostsBroadcastsAndBlocksTravelBetweenPrograms) {
    // Three connections stand for three programs. `other` exists only to try to claim a title that
    // is already held.
    MessageBus a(Connect("a")), b(Connect("b")), other(Connect("other"));
    ASSERT_TRUE(a.Open("ProgramA"));
    ASSERT_TRUE(b.Open("DiviVova"));
    // The title is already held by `b`, so this Open fails.
    EXPECT_FALSE(other.Open("DiviVova"));  // one program per title
    Received atA, atB;
    atA.Watch(a);
    atB.Watch(b);

    EXPECT_TRUE(a.FindWindow("DiviVova"));
    EXPECT_FALSE(a.FindWindow("Nobody"));
    // A broadcast goes to every open program, including the sender `a` (checked below).
    EXPECT_TRUE(a.Broadcast("Game_Start", 1, -2));
    EXPECT_TRUE(a.Post("DiviVova", "hello", 7, 8));
    EXPECT_FALSE(a.Post("Nobody", "hello", 7, 8));
    // The length 4 is given explicitly so the NUL byte is kept. With 0x00 and 0xff in it, the
    // block checks that the transfer is binary.
    const QByteArray block("\x00\x01\x02\xff", 4);
    EXPECT_TRUE(a.CopyData("DiviVova", 5, block));

    // Delivery is asynchronous. `b` expects exactly the broadcast and the post, plus one block.
    ASSERT_TRUE(WaitFor([&] { return atB.messages.size() == 2 && atB.blocks.size() == 1; }));
    EXPECT_TRUE(atB.Has("Game_Start", 1, -2));
    EXPECT_TRUE(atB.Has("hello", 7, 8));
    // The block arrives with the sender's title, the kind 5 and the bytes unchanged.
    EXPECT_EQ(atB.blocks[0], std::make_tuple(QString("ProgramA"), quint64(5), block));
    EXPECT_TRUE(WaitFor([&] { return atA.Has("Game_Start", 1, -2); }));  // a broadcast reaches all
    // The post was addressed to `b` only.
    EXPECT_FALSE(atA.Has("hello", 7, 8));

    // The title is released once the bus has processed the Close, so its disappearance is polled
    // for.
    b.Close();
    EXPECT_TRUE(WaitFor([&] { return !a.FindWindow("DiviVova"); }));
}

class MainWindowOnBus : public BusTest {
protected:
    void SetUp() override {
        // The global awake flag is reset before and after each test so a suspend state cannot leak
        // into later tests.
        g_systemAwake = true;
        bus_ = std::make_unique<MessageBus>(Connect("main"));
        peer_ = std::make_unique<MessageBus>(Connect("peer"));
        // The peer holds the title "DiviVova". The window's lighting broadcast and device-list
        // answer are expected there, and the second test shows the answer is dropped without it.
        ASSERT_TRUE(peer_->Open("DiviVova"));
        received_.Watch(*peer_);
        // The window keeps a raw pointer to `bus_`; the bus claims "NX-RB31" only after Create
        // succeeds.
        window_ = std::make_unique<CMainWnd>(bus_.get());
        ASSERT_TRUE(window_->Create(nullptr, "NX-RB31", 0, 0, 800, 572));
        ASSERT_TRUE(bus_->Open("NX-RB31"));
        // An empty quit function, so the window's quit path runs nothing in the test.
        window_->SetQuitFunction([] {});
        // Each handler name the window reports is recorded; tests count these entries to know a
        // message has been handled.
        window_->SetRouteObserver([this](std::string_view h) { routes_.emplace_back(h); });
        window_->ShowWindow();
        // Setup is complete only once the window has handled the instance-show message.
        ASSERT_TRUE(WaitFor([this] {
            return std::count(routes_.begin(), routes_.end(), "CMainWnd::ShowFromInstanceMessage") > 0;
        }));
    }
    void TearDown() override {
        // The window goes first because it points at `bus_`; the bus must outlive it.
        window_.reset();
        bus_.reset();
        peer_.reset();
        g_systemAwake = true;
    }

    std::unique_ptr<MessageBus> bus_, peer_;
    std::unique_ptr<CMainWnd> window_;
    std::vector<std::string> routes_;
    Received received_;
};

TEST_F(MainWindowOnBus, ClaimsTheLightingAndAnswersTheDeviceListQuery) {
    // Main-page initialisation told every program that we drive the lighting.
    EXPECT_TRUE(WaitFor([&] { return received_.Has(kLightControlBroadcastName, 1, 1); }));

    // The query goes to the window's title; the answer is expected as a data block at "DiviVova".
    ASSERT_TRUE(peer_->Post("NX-RB31", kDeviceListQueryName, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return received_.blocks.size() == 1; }));
    const auto& [sender, kind, data] = received_.blocks[0];
    EXPECT_EQ(sender, "NX-RB31");
    EXPECT_EQ(kind, 5u);
    // Each word is written little-endian, 4 bytes each, at the front of a 1024-byte zero block.
    // For example, 0x320F becomes bytes 0F 32 00 00. The 17 words fill 68 bytes and the remaining
    // 956 stay zero.
    const uint32_t words[] = {2, 3, 0, 2, 4, 0x320F, 0x221C, 2, 0x320F, 0x5078, 1,
                              0x320F, 0x1004, 3, 0x0C76, 0x1630, 7};
    QByteArray expected(1024, '\0');
    for (size_t i = 0; i < std::size(words); ++i)
        for (int b = 0; b < 4; ++b) expected[int(i * 4 + b)] = char(words[i] >> (8 * b));
    EXPECT_EQ(data, expected);

    // Without a program titled "DiviVova" the query is dropped.
    peer_->Close();
    // A program with a different title, so no answer can be addressed to it.
    MessageBus asker(Connect("asker"));
    ASSERT_TRUE(asker.Open("Asker"));
    Received atAsker;
    atAsker.Watch(asker);
    // Cleared so the count below sees only the handling of this query.
    routes_.clear();
    ASSERT_TRUE(asker.Post("NX-RB31", kDeviceListQueryName, 0, 0));
    // Seeing the handler run proves the query arrived and was then dropped, not lost on the way.
    ASSERT_TRUE(WaitFor([&] {
        return std::count(routes_.begin(), routes_.end(), "CMainWnd::AnswerDeviceListQuery") > 0;
    }));
    // A condition that is never true turns WaitFor into a 50 ms pause that keeps pumping events,
    // giving a stray reply time to arrive.
    WaitFor([] { return false; }, 50);
    EXPECT_TRUE(atAsker.blocks.isEmpty());
}

TEST_F(MainWindowOnBus, LightingRequestsAndOverlongBlocksFromPeers) {
    // The request's `l` ends up as the window's flag, both for a broadcast (1, 0 gives 0) and for
    // a direct post (1, 1 gives 1).
    ASSERT_TRUE(peer_->Broadcast(kLightControlRequestName, 1, 0));
    ASSERT_TRUE(WaitFor([&] { return window_->LightControlFlag() == 0; }));
    ASSERT_TRUE(peer_->Post("NX-RB31", kLightControlRequestName, 1, 1));
    ASSERT_TRUE(WaitFor([&] { return window_->LightControlFlag() == 1; }));

    // 5000 bytes of 0x33 with a marker at index 1999. Waiting for the marker shows that a block
    // this long is still delivered and copied at least that far.
    QByteArray spectrum(5000, '\x33');
    spectrum[1999] = '\x44';
    ASSERT_TRUE(peer_->CopyData("NX-RB31", 1, spectrum));
    ASSERT_TRUE(WaitFor([&] { return window_->AudioBuffer()[1999] == 0x44; }));
    EXPECT_EQ(window_->AudioBuffer()[0], 0x33);

    // Names nobody here registered are dropped without being registered.
    ASSERT_TRUE(peer_->Post("NX-RB31", "made-up-name-from-a-peer", 1, 1));
    WaitFor([] { return false; }, 50);
    // FindWindowMessage only looks names up, so 0 shows that receiving the name did not register
    // it.
    EXPECT_EQ(FindWindowMessage("made-up-name-from-a-peer"), 0u);
}

TEST_F(MainWindowOnBus, SuspendAndResumeFollowPrepareForSleep) {
    // The test plays logind itself: the "logind" connection emits PrepareForSleep on the session
    // bus, where the watcher was started.
    SleepWatcher watcher;
    QDBusConnection logind = Connect("logind");
    ASSERT_TRUE(watcher.Start(QDBusConnection::sessionBus(), QString()));
    window_->WatchSleep(&watcher);
    auto prepare = [&](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        // The signal's single bool argument: true before sleeping, false after resuming.
        signal << sleeping;
        return logind.send(signal);
    };
    // The watcher's match rule reaches the bus daemon on its own time: a
    // signal sent before it is not delivered, so it is sent again until it
    // is seen (every 100 ms).
    auto until = [&](bool sleeping) {
        QElapsedTimer sent;
        return WaitFor([&] {
            // Done once the awake flag differs from `sleeping`: false after a true signal, true
            // after a false one.
            if (g_systemAwake.load() != sleeping) return true;
            // The timer starts invalid, so the first pass sends at once; after that a signal goes
            // out every 100 ms.
            if (!sent.isValid() || sent.elapsed() >= 100) {
                EXPECT_TRUE(prepare(sleeping));
                sent.restart();
            }
            return false;
        });
    };
    // Suspend first, then resume, so each step changes the flag.
    ASSERT_TRUE(until(true));
    ASSERT_TRUE(until(false));
}

TEST_F(BusTest, SingleInstanceOnTheBusAndWithALockFile) {
    {
        SingleInstance first, second;
        // Both instances use the name "lock-test" on separate connections. The second is refused
        // until the first releases.
        EXPECT_EQ(first.Acquire("lock-test", Connect("first")), SingleInstance::Result::First);
        EXPECT_EQ(second.Acquire("lock-test", Connect("second")), SingleInstance::Result::AlreadyRunning);
        first.Release();
        EXPECT_EQ(second.Acquire("lock-test", Connect("second")), SingleInstance::Result::First);
    }
    // Without a bus: a lock file in the runtime folder.
    QTemporaryDir runtime;
    // The variable is saved and restored at the end so later tests see the original runtime
    // folder.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // A connection object under a name that was never connected, so Acquire has to fall back to
    // the lock file.
    const QDBusConnection none(QStringLiteral("not-connected"));
    {
        SingleInstance first, second;
        EXPECT_EQ(first.Acquire("lock-test", none), SingleInstance::Result::First);
        EXPECT_EQ(second.Acquire("lock-test", none), SingleInstance::Result::AlreadyRunning);
        first.Release();
        EXPECT_EQ(second.Acquire("lock-test", none), SingleInstance::Result::First);
    }
    // The lock file cannot be created in a folder that does not exist, giving Unavailable rather
    // than either instance result.
    qputenv("XDG_RUNTIME_DIR", "/nonexistent/folder");
    SingleInstance nowhere;
    EXPECT_EQ(nowhere.Acquire("lock-test", none), SingleInstance::Result::Unavailable);
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST_F(BusTest, SecondStartExitsZeroAndBringsTheFirstToTheFront) {
    QTemporaryDir dir;
    auto start = [&](QProcess& p, const QString& debugFile) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen so no display is needed. NXRB31_DEBUG names the log file each process writes,
        // which the test reads afterwards.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("NXRB31_DEBUG", debugFile);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(NXRB31_BINARY), {});
        return p.waitForStarted(5000);
    };
    auto read = [](const QString& file) {
        QFile f(file);
        // Returns an empty string when the log cannot be opened, so the contains() checks simply
        // fail.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    MessageBus observer(Connect("observer"));
    // Opened with an empty title; the observer only looks up other programs.
    ASSERT_TRUE(observer.Open(QString()));

    QProcess first;
    const QString firstLog = dir.filePath("first.log");
    ASSERT_TRUE(start(first, firstLog));
    // The first instance counts as running once its title appears on the bus.
    ASSERT_TRUE(WaitFor([&] { return observer.FindWindow("NX-RB31"); }, 10000));

    QProcess second;
    const QString secondLog = dir.filePath("second.log");
    ASSERT_TRUE(start(second, secondLog));
    // The second start has to quit by itself within 10 s.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(read(secondLog).contains("InitWindow"));  // no window of its own

    // The first one handled the instance message with wParam 0 and lParam 1.
    const QString shown = QStringLiteral("软件标示 %1，0d1d").arg(RegisterWindowMessage(kInstanceShowName));
    EXPECT_TRUE(WaitFor([&] { return read(firstLog).contains(shown); }))
        << read(firstLog).toStdString();
    // The second start did not end the first.
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();  // closes the window the ordinary way
    ASSERT_TRUE(first.waitForFinished(10000));
    // Exit code 0 after the terminate request, and its log shows the ordinary shutdown line.
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(read(firstLog).contains("退出测试"));
}

}  // namespace
}  // namespace nx
