// The capture program's cost while it captures, measured from outside: this
// program plays the main window's part (owns the title "NX-RB31", gives the
// commands 0, 3, 1 and receives the blocks), plays a tone into the audio
// server's default sink, and reads the capture program's threads from /proc:
// CPU (schedstat), sleeps it woke from (voluntary switches) and preemptions,
// per thread, over a window while capturing and over a window after the stop
// command. run_capture_load.sh sets up the private bus and audio server.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioBlocks.h"
#include "platform/qt/MessageBus.h"

namespace {

using nx::MessageBus;
namespace audio = nx::audio;

struct ThreadSample {
    std::string name;
    uint64_t cpuNs = 0;
    uint64_t voluntary = 0;
    uint64_t involuntary = 0;
};
using ProcessSample = std::map<int, ThreadSample>;

// Reads one sample per thread from /proc/<pid>/task. The error code makes a vanished process give
// an empty map instead of throwing. The first field of schedstat is the thread's time on the CPU,
// in nanoseconds.
ProcessSample Sample(qint64 pid) {
    ProcessSample s;
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        ThreadSample ts;
        std::ifstream comm(t.path() / "comm");
        std::getline(comm, ts.name);
        std::ifstream(t.path() / "schedstat") >> ts.cpuNs;
        std::ifstream status(t.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            // 24 and 27 are the lengths of the two prefixes. stoull skips the tab that follows
            // each one.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) ts.voluntary = std::stoull(line.substr(24));
            if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) ts.involuntary = std::stoull(line.substr(27));
        }
        s[std::stoi(t.path().filename().string())] = ts;
    }
    return s;
}

struct Totals {
    double cpuPercent = 0, wakesPerSecond = 0;
};

// Works over the union of thread ids in both samples. A thread seen only at the end is measured
// from zero and marked "started". A thread seen only at the start is compared with itself, giving
// zero rates, and marked "ended". The (all) line sums CPU and wakes across all listed threads.
Totals Report(const char* what, const ProcessSample& a, const ProcessSample& b, double seconds) {
    std::printf("%s (%.1f s)\n%8s  %-16s %9s %9s %8s\n", what, seconds, "tid", "name", "wakes/s", "preempt/s",
                "cpu %");
    Totals t;
    std::map<int, bool> tids;
    for (const auto& [tid, _] : a) tids[tid] = true;
    for (const auto& [tid, _] : b) tids[tid] = true;
    for (const auto& [tid, _] : tids) {
        const ThreadSample none;
        const auto ia = a.find(tid), ib = b.find(tid);
        const ThreadSample& x = ia != a.end() ? ia->second : none;
        const ThreadSample& y = ib != b.end() ? ib->second : x;
        const double wakes = double(y.voluntary - x.voluntary) / seconds;
        const double preempt = double(y.involuntary - x.involuntary) / seconds;
        const double cpu = 100.0 * double(y.cpuNs - x.cpuNs) / 1e9 / seconds;
        std::printf("%8d  %-16s %9.2f %9.2f %8.3f%s\n", tid, (ib != b.end() ? y : x).name.c_str(), wakes, preempt,
                    cpu, ia == a.end() ? " started" : ib == b.end() ? " ended" : "");
        t.cpuPercent += cpu;
        t.wakesPerSecond += wakes;
    }
    std::printf("%8s  %-16s %9.2f %9s %8.3f\n", "", "(all)", t.wakesPerSecond, "", t.cpuPercent);
    return t;
}

// Runs the event loop for ms milliseconds, so bus messages, and with them the block counts, are
// delivered while waiting.
void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <class F>
bool PumpUntil(F done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        Pump(10);
    }
    return true;
}

std::string LoadAverage() {
    std::string one, five, fifteen;
    std::ifstream("/proc/loadavg") >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A sine into the default sink through pacat, for as long as it lives.
class Tone {
public:
    // Writes chunks of 960 frames, which is 20 ms at 48000 Hz. The sample counter n carries across
    // chunks, so the sine's phase is continuous. If popen fails, pipe_ is null and the thread ends
    // at once. A short write also stops it.
    explicit Tone(double hz) {
        pipe_ = popen("pacat --playback --raw --format=float32le --rate=48000 --channels=2 --latency-msec=30", "w");
        thread_ = std::thread([this, hz] {
            std::vector<float> chunk(2 * 960);
            uint64_t n = 0;
            while (!stop_ && pipe_) {
                for (size_t f = 0; f < 960; ++f, ++n)
                    chunk[2 * f] = chunk[2 * f + 1] = float(0.4 * std::sin(2 * std::numbers::pi * hz * double(n) / 48000));
                if (fwrite(chunk.data(), sizeof(float), chunk.size(), pipe_) != chunk.size()) break;
                fflush(pipe_);
            }
        });
    }
    ~Tone() {
        // stop_ is set before the pipe is closed, so the loop exits instead of writing again. The
        // join waits for the thread to finish.
        stop_ = true;
        if (pipe_) pclose(pipe_);  // unblocks a pending write
        thread_.join();
    }

private:
    FILE* pipe_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString program = QCoreApplication::applicationDirPath() + "/nx-rb31-audio";
    double seconds = 10, idleSeconds = 5;
    // Options come in name-value pairs. An unknown name, or a last argument without a value, is
    // ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--program") program = argv[i + 1];
        else if (a == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (a == "--idle") idleSeconds = std::atof(argv[i + 1]);
    }
    MessageBus bus(QDBusConnection::sessionBus());
    if (!bus.Open(QStringLiteral("NX-RB31"))) {
        std::fprintf(stderr, "no session bus (run under dbus-run-session)\n");
        return 2;
    }
    // Counts received blocks per kind. The measurements below compare these counts over the timed
    // window.
    std::map<quint64, uint64_t> blocks;
    QObject::connect(&bus, &MessageBus::CopyDataArrived,
                     [&](const QString&, quint64 kind, const QByteArray&) { ++blocks[kind]; });

    QProcess capture;
    // The capture program's output appears on this program's console.
    capture.setProcessChannelMode(QProcess::ForwardedChannels);
    capture.start(program, {});
    if (!capture.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return 2;
    }
    const QString title = QString::fromLatin1(audio::kAudioRecordTitle);
    // Commands can only be posted once the capture program has registered its title on the bus.
    if (!PumpUntil([&] { return bus.FindWindow(title); }, 10000)) {
        std::fprintf(stderr, "the capture program did not appear on the bus\n");
        return 2;
    }
    const qint64 pid = capture.processId();
    const QString command = QStringLiteral("{4695579F-999A-41d4-9FAF-EFFCE93EBE19}");
    std::printf("load average before: %s\n", LoadAverage().c_str());

    Tone tone(440.0);
    // Posted in this order, and each carries this process's id as its value.
    for (uint64_t c : {audio::kCmdSetReceiver, audio::kCmdResetAnalysis, audio::kCmdStartCapture})
        bus.Post(title, command, c, qint64(QCoreApplication::applicationPid()));
    // Fails if 10 s pass without more than ten spectrum blocks, which means capture never started
    // delivering.
    if (!PumpUntil([&] { return blocks[audio::kSpectrumKind] > 10; }, 10000)) {
        std::fprintf(stderr, "no blocks arrive\n");
        return 1;
    }
    Pump(2000);  // the first fragments and the server's start-up pass

    const ProcessSample a = Sample(pid);
    const auto spectrumBefore = blocks[audio::kSpectrumKind], levelsBefore = blocks[audio::kLevelsKind];
    QElapsedTimer timer;
    timer.start();
    Pump(int(seconds * 1000));
    const ProcessSample b = Sample(pid);
    // Rates divide by the measured time rather than the requested seconds, because Pump can run
    // over.
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    const double spectrumRate = double(blocks[audio::kSpectrumKind] - spectrumBefore) / elapsed;
    const double levelRate = double(blocks[audio::kLevelsKind] - levelsBefore) / elapsed;
    const Totals on = Report("capturing", a, b, elapsed);
    std::printf("blocks/s: %.2f spectrum, %.2f levels\n", spectrumRate, levelRate);

    // The 500 ms pump lets the stop command take effect before the idle window starts.
    bus.Post(title, command, audio::kCmdStopCapture, 0);
    Pump(500);
    const ProcessSample c = Sample(pid);
    timer.restart();
    // This process runs no event loop here, so any block that still arrives during the idle window
    // goes uncounted.
    std::this_thread::sleep_for(std::chrono::milliseconds(int(idleSeconds * 1000)));
    const ProcessSample d = Sample(pid);
    const Totals off = Report("capture off", c, d, double(timer.nsecsElapsed()) / 1e9);
    std::printf("load average after: %s\n", LoadAverage().c_str());
    std::printf("summary: cpu %.3f %% wakes %.2f/s spectrum %.2f/s levels %.2f/s idle-wakes %.2f/s load %s\n",
                on.cpuPercent, on.wakesPerSecond, spectrumRate, levelRate, off.wakesPerSecond, LoadAverage().c_str());

    // The capture program is killed if it has not quit within 5 s.
    for (uint64_t cmd : {audio::kCmdForgetReceiver, audio::kCmdQuit}) bus.Post(title, command, cmd, 0);
    if (!capture.waitForFinished(5000)) capture.kill();
    return 0;
}
