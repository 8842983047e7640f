// The whole program on the device simulator, measured from inside: the
// window, its scan thread and every simulated product attached, the mouse
// streaming its light frames on its streaming thread.
//
//   program_run [--seconds N] [--plugs N] [--sync] [--static | --cycle]
//               [--window shown|hidden|minimised] [Qt options]
//
// --window: the main window as the measuring finds it: hidden is where
// closing it to the tray leaves it.
// --static: every connected device shows its static effect (set through its
// session, as any change of the lighting is), before the measuring starts;
// --cycle: its colour cycle at the highest speed, a new frame every time.
// --sync: every connected device synchronised in one colour cycle (the
// same-mode command) before the measuring starts.
//
// After the start-up settles it measures, over N seconds (default 10): the
// CPU share of the whole process (every thread, from /proc/self/task), the
// light frames each simulated device took per second, the wake-ups
// (voluntary context switches) of the program's threads and of the
// simulator's apart, then the UI thread's delay for a post every 10 ms over
// another N seconds, and afterwards the
// time from plugging the mouse's cable (nothing else of it plugged) to its
// entry shown, over --plugs plug-ins. Peak memory is the process's maximum
// resident set at the end. The program itself runs exactly as nx-rb31
// --simulate does.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QMetaObject>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/BackendSelection.h"
#include "app/CommandLine.h"
#include "app/DeviceList.h"
#include "app/GuiMain.h"
#include "app/MainWnd.h"
#include "app/WindowMessages.h"
#include "app/DeviceOptionUI.h"
#include "app/LightingSyncCommands.h"
#include "devices/DeviceSession.h"
#include "devices/LightingSync.h"
#include "devices/NadrelUSBDevice.h"
#include "link/DeviceLink.h"
#include "platform/Diagnostics.h"
#include "sim/DeviceSimulator.h"

namespace {

using Clock = std::chrono::steady_clock;
using nx::sim::SimDevice;
using nx::sim::SimLink;

std::vector<std::string> Tasks() {
    std::vector<std::string> ids;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return ids;
    while (dirent* d = ::readdir(tasks))
        if (d->d_name[0] != '.') ids.emplace_back(d->d_name);
    ::closedir(tasks);
    return ids;
}

// The simulator's own threads (its products), known by being started
// before anything of the program.
std::vector<std::string> g_simulatorTasks;

// CPU time of the process's threads, in nanoseconds: all of them, and those
// of the simulator.
struct Cpu {
    uint64_t all = 0;
    uint64_t simulator = 0;
};
Cpu ProcessCpu() {
    Cpu cpu;
    for (const std::string& id : Tasks()) {
        std::ifstream f("/proc/self/task/" + id + "/schedstat");
        uint64_t ns = 0;
        if (!(f >> ns)) continue;
        cpu.all += ns;
        if (std::find(g_simulatorTasks.begin(), g_simulatorTasks.end(), id) != g_simulatorTasks.end())
            cpu.simulator += ns;
    }
    return cpu;
}

// Wake-ups (voluntary context switches) per thread, by thread id, with the
// thread's name.
struct ThreadWakes {
    std::string name;
    uint64_t wakes = 0;
};
std::map<std::string, ThreadWakes> Wakes() {
    std::map<std::string, ThreadWakes> all;
    for (const std::string& id : Tasks()) {
        std::ifstream status("/proc/self/task/" + id + "/status");
        std::string line;
        ThreadWakes t;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) t.name = line.substr(line.find_first_not_of(" \t", 5));
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) t.wakes = std::stoull(line.substr(24));
        }
        all[id] = t;
    }
    return all;
}

bool IsSimulatorThread(const std::string& id, const std::string& name) {
    return name.rfind("sim-", 0) == 0 ||
           std::find(g_simulatorTasks.begin(), g_simulatorTasks.end(), id) != g_simulatorTasks.end();
}

// How late the UI thread runs what is posted to it: a stamp posted every
// 10 ms, the delay until the UI thread runs it.
std::vector<double> UiDelays(int seconds) {
    nx::CMainWnd* window = nx::g_mainWindow.load();
    std::vector<double> delays;
    if (!window) return delays;
    std::mutex mutex;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        const auto posted = Clock::now();
        QMetaObject::invokeMethod(
            window,
            [posted, &mutex, &delays] {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
                std::lock_guard lock(mutex);
                delays.push_back(ms);
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_until(posted + std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last ones run
    std::lock_guard lock(mutex);
    return delays;
}

// Asks the UI thread whether the mouse's entry is shown.
bool MouseEntryShown() {
    nx::CMainWnd* window = nx::g_mainWindow.load();
    if (!window) return false;
    bool shown = false;
    QMetaObject::invokeMethod(
        window,
        [window, &shown] {
            for (const nx::DeviceEntry& e : nx::DeviceList::Of(*window).Entries())
                if (e.kind == nx::kKindMouse) shown = e.entry->IsVisibleFlag();
        },
        Qt::BlockingQueuedConnection);
    return shown;
}

bool WaitUntil(bool wanted, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (MouseEntryShown() == wanted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct Options {
    int seconds = 10;
    int plugs = 10;
    bool sync = false;  // every connected device in the same synchronised effect
    int effect = -1;  // every connected device in this effect (kSyncStatic, ...)
    std::string window = "shown";
};

// The main window hidden or minimised, on the UI thread; false for a state
// this does not know.
bool PutWindow(const std::string& state) {
    nx::CMainWnd* window = nx::g_mainWindow.load();
    if (!window) return false;
    if (state == "shown") return true;
    if (state != "hidden" && state != "minimised") return false;
    QMetaObject::invokeMethod(
        window, [window, state] { state == "hidden" ? window->hide() : window->showMinimized(); },
        Qt::BlockingQueuedConnection);
    return true;
}

// Every connected device in its own mode for a synchronised effect, set
// through its session on the UI thread; returns how many were set.
int ShowEffectEverywhere(uint8_t effect) {
    nx::CMainWnd* window = nx::g_mainWindow.load();
    if (!window) return 0;
    int set = 0;
    QMetaObject::invokeMethod(
        window,
        [window, effect, &set] {
            for (const nx::DeviceEntry& e : nx::DeviceList::Of(*window).Entries()) {
                if (!e.session || !e.link || !e.link->CommandLinkOpen()) continue;
                const auto mode = nx::devices::ModeOfSyncEffect(uint16_t(e.device->GetKind()), effect);
                if (!mode) continue;
                nx::LightSetting light = e.device->Engine().GetLightInfo();
                light.effect = *mode;
                light.brightness = 4;
                light.speed = 4;
                e.session->SetLighting(light);
                ++set;
            }
        },
        Qt::BlockingQueuedConnection);
    return set;
}

// The same-mode command on the first connected device, on the UI thread;
// returns how many devices are synchronised afterwards.
int SynchroniseAll() {
    nx::CMainWnd* window = nx::g_mainWindow.load();
    if (!window) return 0;
    int synchronised = 0;
    QMetaObject::invokeMethod(
        window,
        [window, &synchronised] {
            auto& entries = nx::DeviceList::Of(*window).Entries();
            for (size_t i = 0; i < entries.size(); ++i) {
                if (!entries[i].link || !entries[i].link->CommandLinkOpen()) continue;
                nx::ShowDeviceEntry(*window, int(i), true, true);
                // A mode every kind has: the colour cycle of the device's own kind.
                nx::devices::CNadrelUSBDevice* device = entries[i].device;
                const auto mode = nx::devices::ModeOfSyncEffect(uint16_t(device->GetKind()), nx::devices::kSyncColourCycle);
                if (!mode) continue;
                std::array<uint32_t, 4> words = device->GetLightInfoWords();
                words[0] = (words[0] & ~0xFFu) | *mode;
                words[0] = (words[0] & ~0xFF00u) | (4u << 8);  // full brightness
                device->SetLightInfo(words[0], words[1], words[2], words[3]);
                nx::ui::TNotifyUI msg;
                msg.sType = QStringLiteral("click");
                msg.senderName = QStringLiteral("deng_same_mode");
                nx::sync::ApplyLightingToAllDevices(*window, msg, 0);
                break;
            }
            for (const nx::DeviceEntry& e : entries)
                if (e.device && e.device->IsSynchronised()) ++synchronised;
        },
        Qt::BlockingQueuedConnection);
    return synchronised;
}

void Measure(const Options& options, nx::sim::DeviceSimulator& sim) {
    // Start-up, the first scan pass and every connect sequence.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    if (options.effect >= 0) {
        std::printf("effect_devices=%d\n", ShowEffectEverywhere(uint8_t(options.effect)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    if (options.sync) {
        std::printf("synchronised_devices=%d\n", SynchroniseAll());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (options.window != "shown") {
        std::printf("window_%s=%d\n", options.window.c_str(), PutWindow(options.window) ? 1 : 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    constexpr SimDevice kDevices[] = {SimDevice::kMouse, SimDevice::kKeyboard, SimDevice::kPad,
                                      SimDevice::kHeadset};
    constexpr const char* kNames[] = {"mouse", "keyboard", "pad", "headset"};
    uint64_t frames0[4];
    auto frames = [&sim](SimDevice d) -> uint64_t {
        const nx::sim::SimFirmware* fw = sim.Firmware(d);
        return fw ? fw->LightFrameCount() : 0;
    };
    for (int i = 0; i < 4; ++i) frames0[i] = frames(kDevices[i]);
    const auto wakes0 = Wakes();
    const Cpu cpu0 = ProcessCpu();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
    const Cpu cpu1 = ProcessCpu();
    const auto wakes1 = Wakes();
    const auto t1 = Clock::now();
    const double wall = std::chrono::duration<double>(t1 - t0).count();
    std::printf("window: %.2f s\n", wall);
    auto share = [wall](uint64_t ns) { return 100.0 * double(ns) / 1e9 / wall; };
    std::printf("cpu_percent_of_one_core=%.2f\n", share(cpu1.all - cpu0.all));
    std::printf("cpu_percent_simulator_threads=%.2f\n", share(cpu1.simulator - cpu0.simulator));
    std::printf("cpu_percent_without_simulator=%.2f\n",
                share((cpu1.all - cpu1.simulator) - (cpu0.all - cpu0.simulator)));
    double allFrames = 0;
    for (int i = 0; i < 4; ++i)
        if (sim.Simulates(kDevices[i])) {
            const double n = double(frames(kDevices[i]) - frames0[i]);
            allFrames += n;
            std::printf("frames_per_second_%s=%.1f\n", kNames[i], n / wall);
        }

    // Wake-ups: the program's own threads apart from the simulator's.
    std::map<std::string, double> byName;
    double program = 0, simulator = 0;
    for (const auto& [id, t] : wakes1) {
        const auto before = wakes0.find(id);
        const uint64_t w = t.wakes - (before != wakes0.end() ? before->second.wakes : 0);
        if (IsSimulatorThread(id, t.name)) {
            simulator += double(w);
        } else {
            program += double(w);
            byName[t.name] += double(w);
        }
    }
    std::printf("wakes_per_second_program=%.1f\n", program / wall);
    std::printf("wakes_per_second_simulator=%.1f\n", simulator / wall);
    if (allFrames > 0) std::printf("program_wakes_per_delivered_frame=%.2f\n", program / allFrames);
    for (const auto& [name, w] : byName)
        if (w / wall >= 0.5) std::printf("  wakes_per_second[%s]=%.1f\n", name.c_str(), w / wall);

    // The UI thread's delay, measured apart (the probe wakes it 100 times a
    // second).
    std::vector<double> delays = UiDelays(options.seconds);
    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        std::printf("ui_delay_ms p50=%.2f p99=%.2f max=%.2f over %zu posts\n", delays[delays.size() / 2],
                    delays[delays.size() * 99 / 100], delays.back(), delays.size());
    }

    // Plug-in to entry shown: the mouse alone, cable only.
    std::vector<double> plugMs;
    for (int i = 0; i < options.plugs; ++i) {
        sim.SetPlugged(SimDevice::kMouse, SimLink::kReceiver, false);
        sim.SetPlugged(SimDevice::kMouse, SimLink::kCable, false);
        if (!WaitUntil(false, std::chrono::seconds(3))) {
            std::printf("plug: the mouse entry stayed shown after unplugging\n");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + 37 * i % 100));
        const auto plugged = Clock::now();
        sim.SetPlugged(SimDevice::kMouse, SimLink::kCable, true);
        if (!WaitUntil(true, std::chrono::seconds(3))) {
            std::printf("plug: the mouse entry was not shown within 3 s\n");
            break;
        }
        plugMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - plugged).count());
    }
    if (!plugMs.empty()) {
        std::sort(plugMs.begin(), plugMs.end());
        std::printf("plug_to_shown_ms median=%.1f min=%.1f max=%.1f over %zu plug-ins\n",
                    plugMs[plugMs.size() / 2], plugMs.front(), plugMs.back(), plugMs.size());
    }
    std::fflush(stdout);
    ::kill(::getpid(), SIGTERM);  // closes the window the ordinary way
}

}  // namespace

int main(int argc, char** argv) {
    nx::ConfigureDiagnosticsFromEnvironment();
    Options options;
    std::vector<char*> args{argv[0]};
    static char simulate[] = "--simulate";
    args.push_back(simulate);
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            options.seconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--plugs") && i + 1 < argc)
            options.plugs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--window") && i + 1 < argc)
            options.window = argv[++i];
        else if (!std::strcmp(argv[i], "--static"))
            options.effect = nx::devices::kSyncStatic;
        else if (!std::strcmp(argv[i], "--cycle"))
            options.effect = nx::devices::kSyncColourCycle;
        else if (!std::strcmp(argv[i], "--sync"))
            options.sync = true;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    args.push_back(nullptr);
    const nx::CommandLine cl = nx::ParseCommandLine(count, args.data());
    std::string error;
    if (!cl.error.empty() || !nx::InstallHidBackend(cl, error)) {
        std::fprintf(stderr, "program_run: %s%s\n", cl.error.c_str(), error.c_str());
        return 2;
    }
    auto sim = nx::sim::InstalledSimulator();
    const std::string self = std::to_string(::getpid());
    for (const std::string& id : Tasks())
        if (id != self) g_simulatorTasks.push_back(id);
    std::thread meter([&] { Measure(options, *sim); });
    const int code = nx::RunGui(count, args.data(), cl);
    meter.join();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_rss_mb=%.1f\nexit_code=%d\n", double(usage.ru_maxrss) / 1024.0, code);
    return code;
}
