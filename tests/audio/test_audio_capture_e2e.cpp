// The capture program end to end: a private PulseAudio server with a null
// sink (started here), tones played into it with pacat, nx-rb31-audio
// started by the main program's link, its blocks received on a private
// session bus (the test runs under dbus-run-session), turned into bands and
// handed to a keyboard on the simulator in its audio mode.
//
// The machine may be busy (other builds run beside the tests): every wait
// here ends on what it waits for, with a generous limit, and no check
// depends on how long something took.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <thread>

#include "audio/AudioCaptureLink.h"
#include "audio/AudioBands.h"
#include "audio/capture/FrequencyAnalyser.h"
#include "devices/NadrelKeyboardDevice.h"
#include "platform/qt/MessageBus.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"

namespace nx::audio {
namespace {

using namespace std::chrono_literals;

// Limit of the waits: reached only when something is broken.
constexpr auto kPatience = 30s;

void Pump(std::chrono::milliseconds d) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < d.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}
template <class F>
bool PumpUntil(F done, std::chrono::milliseconds limit) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limit.count()) {
        if (done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return done();
}

// A PulseAudio server of the test's own with one null sink.
class PulseServer {
public:
    bool Start() {
        char pattern[] = "/tmp/nx-pulse-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        dir_ = pattern;
        socket_ = dir_ + "/native";
        pid_ = fork();
        if (pid_ == 0) {
            setenv("HOME", dir_.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
            setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
            const std::string unix = "module-native-protocol-unix auth-anonymous=1 socket=" + socket_;
            const std::string log = dir_ + "/log";
            freopen(log.c_str(), "w", stderr);
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--use-pid-file=no", "--disallow-module-loading=no", "-L", unix.c_str(), "-L",
                   "module-null-sink sink_name=nxtest rate=48000", nullptr);
            _exit(127);
        }
        setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        for (int i = 0; i < 400; ++i) {
            if (std::system("pactl info >/dev/null 2>&1") == 0) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    ~PulseServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

private:
    std::string dir_, socket_;
    pid_t pid_ = -1;
};

// Plays a tone into the default sink through pacat until stopped. With
// burstMs, the tone is on and off by turns.
class TonePlayer {
public:
    TonePlayer(double hz, double amplitude, int burstMs = 0) {
        pipe_ = popen("pacat --playback --raw --format=float32le --rate=48000 --channels=2 --latency-msec=30", "w");
        thread_ = std::thread([=, this] {
            std::vector<float> chunk(2 * 480);
            size_t n = 0;
            while (!stop_ && pipe_) {
                for (size_t f = 0; f < 480; ++f, ++n) {
                    const bool on = burstMs == 0 || (n * 1000 / kCaptureRate / burstMs) % 2 == 0;
                    const double v = on ? amplitude * std::sin(2 * std::numbers::pi * hz * double(n) / kCaptureRate) : 0;
                    chunk[2 * f] = chunk[2 * f + 1] = float(v);
                }
                if (fwrite(chunk.data(), sizeof(float), chunk.size(), pipe_) != chunk.size()) break;
            }
        });
    }
    ~TonePlayer() {
        stop_ = true;
        thread_.join();
        if (pipe_) pclose(pipe_);
    }

private:
    FILE* pipe_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// CPU time (all threads) and context switches of a process: the sleeps
// it woke from (voluntary) and all switches (with preemptions).
struct ProcessUsage {
    uint64_t cpuNs = 0;
    uint64_t wakes = 0;
    uint64_t switches = 0;
    bool allAsleep = true;  // every thread sleeping at the reading
};
ProcessUsage UsageOf(qint64 pid) {
    ProcessUsage u;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream sched(t.path() / "schedstat");
        uint64_t ns = 0;
        sched >> ns;
        u.cpuNs += ns;
        std::ifstream status(t.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            const bool voluntary = line.rfind("voluntary_ctxt_switches:", 0) == 0;
            if (voluntary || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                const uint64_t n = std::stoull(line.substr(line.find(':') + 1));
                u.switches += n;
                if (voluntary) u.wakes += n;
            }
            if (line.rfind("State:", 0) == 0 && line.find('S') == std::string::npos) u.allAsleep = false;
        }
    }
    return u;
}

class NullHost : public link::DeviceLinkHost {
public:
    void StartEntryTimer(int, uint32_t) override {}
    void SendMainWindowMessage(uint32_t, uintptr_t, intptr_t) override {}
};

class CaptureEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pulse_ = new PulseServer;
        pulseUp_ = pulse_->Start();
    }
    static void TearDownTestSuite() {
        delete pulse_;
        pulse_ = nullptr;
    }
    void SetUp() override {
        if (!pulseUp_) GTEST_SKIP() << "pulseaudio could not be started (scripts/deps.sh installs it)";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        bus_ = std::make_unique<MessageBus>(QDBusConnection::sessionBus());
        ASSERT_TRUE(bus_->Open(QStringLiteral("NX-RB31")));
        link_ = std::make_unique<AudioCaptureLink>(bus_.get(), QStringLiteral(NXRB31_AUDIO_PROGRAM));
        QObject::connect(bus_.get(), &MessageBus::CopyDataArrived,
                         [this](const QString& sender, quint64 kind, const QByteArray& data) {
                             if (sender != QLatin1String(kAudioRecordTitle)) ++otherSenders_;
                             const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
                             if (kind == kSpectrumKind) {
                                 ++spectrumBlocks_;
                                 lastSpectrum_.fill(0);
                                 DecodeValues(p, size_t(data.size()), lastSpectrum_);
                                 if (bands_.ProcessAudioSpectrum(p, size_t(data.size())) && keyboard_)
                                     keyboard_->OnAudioSpectrum(bands_.Handover().data(), bands_.Handover().size());
                             } else if (kind == kLevelsKind) {
                                 bands_.ProcessAudioLevels(p, size_t(data.size()));
                                 if (keyboard_) keyboard_->OnAudioLevels(bands_.Levels().data(), bands_.Levels().size());
                             } else if (kind == kStatusKind) {
                                 std::array<int32_t, 1> status{-1};
                                 DecodeValues(p, size_t(data.size()), status);
                                 statuses_.push_back(status[0]);
                                 if (status[0] == kStatusStopped) spectrumAtStop_ = spectrumBlocks_;
                                 link_->OnStatusBlock(data);
                             }
                         });
    }
    void TearDown() override {
        if (link_) {
            link_->SetCaptureWanted(false);
            PumpUntil([this] { return !link_->FindAudioCapture(); }, kPatience);
        }
        link_.reset();
        bus_.reset();
        keyboard_.reset();
        deviceLink_.reset();
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }
    qint64 CapturePid() {
        auto reply = bus_->Connection().interface()->servicePid(MessageBus::BusNameForTitle(kAudioRecordTitle));
        return reply.isValid() ? qint64(reply.value()) : -1;
    }
    bool StartCapturing() {
        link_->SetReady();
        link_->SetCaptureWanted(true);
        return PumpUntil([this] { return spectrumBlocks_ > 5; }, kPatience);
    }
    int StatusCount(int32_t status) const { return int(std::count(statuses_.begin(), statuses_.end(), status)); }
    // Waits until every thread of the process sleeps and stays asleep for a
    // moment: what it still had to do after a command is done.
    static bool SettlesDown(qint64 pid) {
        return PumpUntil(
            [pid] {
                const ProcessUsage a = UsageOf(pid);
                std::this_thread::sleep_for(100ms);
                const ProcessUsage b = UsageOf(pid);
                return a.allAsleep && b.allAsleep && a.switches == b.switches;
            },
            kPatience);
    }
    int SpectrumPeak() const {
        return int(std::max_element(lastSpectrum_.begin(), lastSpectrum_.end()) - lastSpectrum_.begin());
    }
    void MakeKeyboard() {
        char pattern[] = "/tmp/nx-audio-kb-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        keyboard_ = std::make_unique<devices::CNadrelKeyboardDevice>();
        keyboard_->SetKeyCount(170);
        keyboard_->SetLedCount(170);
        keyboard_->SetDeviceRow(1);
        keyboard_->SetProfileName("Profile1");
        keyboard_->SetFolderName("keyboard");
        keyboard_->SetDefaultLightIndex(0);
        keyboard_->SetConfigName("zorat_light");
        keyboard_->SetDataRoot(root_);
        keyboard_->SetPage(&page_);
        keyboard_->SetLinkHost(&host_);
        deviceLink_ = std::make_unique<link::DeviceLink>(1, *keyboard_, &host_, &simulator_);
        keyboard_->SetDeviceLink(deviceLink_.get());
        ASSERT_TRUE(deviceLink_->AttachCommandLink(simulator_.CommandPath(sim::SimDevice::kKeyboard, sim::SimLink::kCable), false));
        keyboard_->OnDeviceConnected();
        deviceLink_->StopLightingThread();  // the test streams the frames
    }

    static PulseServer* pulse_;
    static bool pulseUp_;
    std::unique_ptr<MessageBus> bus_;
    std::unique_ptr<AudioCaptureLink> link_;
    AudioBands bands_;
    std::array<int32_t, kSpectrumValues> lastSpectrum_{};
    std::atomic<int> spectrumBlocks_{0};
    std::vector<int32_t> statuses_;
    int spectrumAtStop_ = -1;  // spectrum blocks when the stop status arrived
    int otherSenders_ = 0;     // blocks not signed with the capture program's title
    sim::DeviceSimulator simulator_{sim::DeviceSimulator::Options{{sim::SimDevice::kKeyboard}, false}};
    std::unique_ptr<link::DeviceLink> deviceLink_;
    std::unique_ptr<devices::CNadrelKeyboardDevice> keyboard_;
    NullHost host_;
    devices::DevicePage page_;
    std::string root_;
};
PulseServer* CaptureEndToEnd::pulse_ = nullptr;
bool CaptureEndToEnd::pulseUp_ = false;

TEST_F(CaptureEndToEnd, AToneLightsItsBinsLevelsRiseAndFallWithSilence) {
    ASSERT_TRUE(StartCapturing());
    EXPECT_TRUE(link_->Connected());
    Pump(300ms);
    const int quiet = bands_.Levels()[kLevelMonoRms];
    EXPECT_LT(quiet, 50);
    {
        TonePlayer tone(1500.0, 0.5);  // 1500 Hz = bin 32
        ASSERT_TRUE(PumpUntil([this] { return bands_.Levels()[kLevelMonoRms] > 5000; }, kPatience))
            << "mono level " << bands_.Levels()[kLevelMonoRms];
        // The first loud block may still hold some silence in its window.
        EXPECT_TRUE(PumpUntil([this] { return std::abs(SpectrumPeak() - 32) <= 1 && lastSpectrum_[32] > 6000; },
                              kPatience))
            << "peak " << SpectrumPeak() << " value " << lastSpectrum_[32];
        EXPECT_EQ(bands_.Levels()[kLevelLoudestBin], SpectrumPeak());
    }
    {
        TonePlayer tone(6000.0, 0.3);  // bin 128
        ASSERT_TRUE(PumpUntil([this] { return std::abs(SpectrumPeak() - 128) <= 1; }, kPatience)) << SpectrumPeak();
    }
    EXPECT_TRUE(PumpUntil([this] { return bands_.Levels()[kLevelMonoRms] < 50; }, kPatience))
        << "after silence " << bands_.Levels()[kLevelMonoRms];
}

TEST_F(CaptureEndToEnd, TheSimulatedKeyboardsFramesFollowTheSound) {
    MakeKeyboard();
    ASSERT_TRUE(keyboard_);
    // The keyboard's audio mode is what wants the capture.
    link_->SetReady();
    keyboard_->SetAudioModeObserver([this](bool audio) { link_->SetCaptureWanted(audio); });
    LightSetting light = keyboard_->Profile().GetLightInfo();
    light.effect = devices::kKbAudio;
    light.brightness = 4;
    keyboard_->Profile().SetLightInfo(light);
    AudioLightSetting audio{};
    audio.audioMode = 0;
    audio.fgRed = 255;
    audio.bkBlue = 200;
    keyboard_->SetAudioLightInfo(audio);
    ASSERT_EQ(keyboard_->ApplyLightSettings(), devices::DeviceResult::kOk);
    ASSERT_TRUE(keyboard_->InAudioMode());
    ASSERT_TRUE(PumpUntil([this] { return spectrumBlocks_ > 5; }, kPatience)) << "no blocks from the capture program";

    // Streams frames as the lighting thread would (the clock moves 5 ms a
    // frame) for a number of rounds, or until enough distinct frames were
    // seen; returns how many.
    sim::SimFirmware& fw = *simulator_.Firmware(sim::SimDevice::kKeyboard);
    uint32_t t = 1000000;
    auto distinctFrames = [&](int rounds, size_t enough) {
        std::set<std::vector<uint8_t>> seen;
        QElapsedTimer timer;
        timer.start();
        for (int round = 0; round < rounds && seen.size() < enough && timer.elapsed() < kPatience / 1ms; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            for (int i = 0; i < 4; ++i) static_cast<void>(keyboard_->StreamFrame(t += 5));
            seen.insert(fw.LastLightFrame());
            QThread::msleep(5);
        }
        return seen.size();
    };
    // In silence the bands fall to 0 and the frames stop changing.
    auto bandsQuiet = [this] {
        const auto& h = bands_.Handover();
        return std::all_of(h.begin(), h.begin() + kBandCount, [](int32_t v) { return v == 0; });
    };
    const int settleFrom = spectrumBlocks_;
    ASSERT_TRUE(PumpUntil([&] { return bandsQuiet() && spectrumBlocks_ > settleFrom + 6; }, kPatience));
    distinctFrames(50, SIZE_MAX);  // the keyboard's last ripple runs out
    const size_t silent = distinctFrames(200, SIZE_MAX);
    size_t loud = 0;
    {
        TonePlayer bursts(800.0, 0.8, 60);
        loud = distinctFrames(INT_MAX, silent + 6);
    }
    EXPECT_GT(loud, silent + 5) << "silent " << silent << " loud " << loud;

    // Leaving the audio mode stops the capture: the program goes away, and
    // its last block was the stop status.
    light.effect = 6;
    keyboard_->Profile().SetLightInfo(light);
    ASSERT_EQ(keyboard_->ApplyLightSettings(), devices::DeviceResult::kOk);
    EXPECT_TRUE(PumpUntil([this] { return !link_->FindAudioCapture(); }, kPatience));
    EXPECT_TRUE(PumpUntil([this] { return StatusCount(kStatusStopped) == 1; }, kPatience));
    Pump(300ms);
    EXPECT_EQ(spectrumBlocks_, spectrumAtStop_) << "blocks after the stop status";
}

// While capturing, blocks keep coming, all from the capture program; with
// the capture off it stays on the bus and sleeps. (Its block rate, CPU and
// wakes while capturing: bench/audio/run_capture_load.sh.)
TEST_F(CaptureEndToEnd, BlocksComeFromTheProgramAloneAndItSleepsWhileOff) {
    ASSERT_TRUE(StartCapturing());
    const qint64 pid = CapturePid();
    ASSERT_GT(pid, 0);
    {
        TonePlayer tone(440.0, 0.5);
        const int blocks = spectrumBlocks_;
        EXPECT_TRUE(PumpUntil([&] { return spectrumBlocks_ > blocks + 50; }, kPatience));
    }
    EXPECT_EQ(otherSenders_, 0);

    // Capture off: the program stays on the bus and does not wake.
    ASSERT_TRUE(bus_->Post(QString::fromLatin1(kAudioRecordTitle),
                           QStringLiteral("{4695579F-999A-41d4-9FAF-EFFCE93EBE19}"), kCmdStopCapture, 0));
    ASSERT_TRUE(PumpUntil([this] { return StatusCount(kStatusStopped) == 1; }, kPatience));
    ASSERT_TRUE(SettlesDown(pid));
    const ProcessUsage idleBefore = UsageOf(pid);
    std::this_thread::sleep_for(3s);
    const ProcessUsage idleAfter = UsageOf(pid);
    EXPECT_EQ(CapturePid(), pid);
    // A reply of the audio server that a busy machine held back past the
    // settling may still wake it once or twice; a timer would wake it more.
    EXPECT_LE(idleAfter.switches - idleBefore.switches, 2u) << "wakes in 3 s with the capture off";
}

// The keyboard leaves its audio mode and comes back before the told-to-end
// program has left the bus: the old one ends anyway, and a new one captures.
TEST_F(CaptureEndToEnd, WantedAgainWhileTheProgramEndsItCapturesAgain) {
    ASSERT_TRUE(StartCapturing());
    const qint64 first = CapturePid();
    link_->SetCaptureWanted(false);
    link_->SetCaptureWanted(true);
    ASSERT_TRUE(PumpUntil([&] { const qint64 pid = CapturePid(); return pid > 0 && pid != first; }, kPatience))
        << "no new capture program";
    ASSERT_TRUE(PumpUntil([this] { return link_->Connected(); }, kPatience));
    const int blocks = spectrumBlocks_;
    EXPECT_TRUE(PumpUntil([&] { return spectrumBlocks_ > blocks + 5; }, kPatience)) << "no blocks after the restart";
}

TEST_F(CaptureEndToEnd, WithoutAnAudioServerOneMessageAndNothingElse) {
    // Programs started from here on find no server (until the end of the test).
    struct NoServer {
        QByteArray saved = qgetenv("PULSE_SERVER");
        NoServer() { qputenv("PULSE_SERVER", "unix:/nonexistent/nx-rb31-no-server"); }
        ~NoServer() { qputenv("PULSE_SERVER", saved); }
    } noServer;
    int messages = 0;
    QObject::connect(link_.get(), &AudioCaptureLink::NoAudioServer, [&] { ++messages; });
    link_->SetReady();
    link_->SetCaptureWanted(true);
    EXPECT_TRUE(PumpUntil([&] { return messages == 1; }, kPatience));
    // Asking again does not repeat the message.
    link_->SetCaptureWanted(false);
    ASSERT_TRUE(PumpUntil([this] { return !link_->FindAudioCapture(); }, kPatience));
    link_->SetCaptureWanted(true);
    EXPECT_TRUE(PumpUntil([this] { return StatusCount(kStatusNoAudioServer) == 2; }, kPatience));
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(spectrumBlocks_, 0);
}

}  // namespace
}  // namespace nx::audio

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
