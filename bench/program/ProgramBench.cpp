/*
 * Runs the whole program in-process on the device simulator, with a driver thread that waits for
 * the main window, runs the bench's measurement and then signals the process to close. A UiProbe
 * keeps a poster thread that appends a timestamped record to a shared deque and queues a call to
 * the UI thread through PostToUi. That call writes its delay back into the record by index, under
 * the same mutex, and DelaysBetween waits on the condition variable for the records of a time
 * range. The queued calls reach the shared State only through a weak_ptr, so calls that run after
 * the probe is destroyed record nothing. The remaining helpers read /proc for resource counts and
 * switch the simulated links.
 */
#include "bench/program/ProgramBench.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "app/BackendSelection.h"
#include "app/CommandLine.h"
#include "app/GuiMain.h"
#include "app/MainWnd.h"
#include "app/WindowMessages.h"
#include "platform/Diagnostics.h"
#include "sim/DeviceSimulator.h"

namespace nx::bench {

namespace {

// Names starting with '.' are skipped, so "." and ".." are not counted; a folder that cannot be
// opened counts 0.
size_t CountEntries(const char* folder) {
    size_t n = 0;
    DIR* dir = ::opendir(folder);
    if (!dir) return 0;
    while (dirent* d = ::readdir(dir))
        if (d->d_name[0] != '.') ++n;
    ::closedir(dir);
    return n;
}

}  // namespace

int RunProgramOnSimulator(const char* benchName, const std::vector<char*>& args,
                          const std::function<void(sim::DeviceSimulator&)>& measure) {
    ConfigureDiagnosticsFromEnvironment();
    // The copy gets a trailing null so argv.data() is a C-style argv with argv[count] == nullptr;
    // count leaves the null out.
    std::vector<char*> argv(args);
    int count = int(argv.size());
    argv.push_back(nullptr);
    const CommandLine cl = ParseCommandLine(count, argv.data());
    std::string error;
    // A parse error or a failed backend install prints both messages, one of which is usually
    // empty, and returns 2 before the GUI starts.
    if (!cl.error.empty() || !InstallHidBackend(cl, error)) {
        std::fprintf(stderr, "%s: %s%s\n", benchName, cl.error.c_str(), error.c_str());
        return 2;
    }
    std::shared_ptr<sim::DeviceSimulator> simulator = sim::InstalledSimulator();
    if (!simulator) {
        std::fprintf(stderr, "%s: the program does not run on the simulator\n", benchName);
        return 2;
    }
    std::atomic<bool> guiEnded{false};
    // The driver polls every 10 ms, for at most 60 s, and stops early if the GUI has already
    // ended.
    std::thread driver([&] {
        const auto limit = Clock::now() + std::chrono::seconds(60);
        while (!g_mainWindow.load() && !guiEnded.load() && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!g_mainWindow.load()) {
            std::fprintf(stderr, "%s: the window did not come up\n", benchName);
        } else {
            measure(*simulator);
        }
        std::fflush(stdout);
        // SIGTERM is sent only while the GUI still runs; RunGui on this thread then returns,
        // guiEnded is set and the join waits for the driver.
        if (!guiEnded.load()) ::kill(::getpid(), SIGTERM);  // closes the window the ordinary way
    });
    const int code = RunGui(count, argv.data(), cl);
    guiEnded.store(true);
    driver.join();
    return code;
}

// --- the UI probe ---------------------------------------------------------------

struct UiProbe::State {
    struct Post {
        Clock::time_point posted;
        double delayMs = -1;  // not run yet
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Post> posts;
    bool stop = false;
    std::thread poster;
};

UiProbe::UiProbe(std::chrono::milliseconds period) : state_(std::make_shared<State>()) {
    // The loop uses a raw pointer, which stays valid because the destructor joins this thread; the
    // queued calls can outlive the probe, so they get a weak_ptr instead.
    state_->poster = std::thread([state = state_.get(), weak = std::weak_ptr<State>(state_), period] {
        auto next = Clock::now();
        std::unique_lock lock(state->mutex);
        while (!state->stop) {
            // Records are only appended and never removed, so this index still names the same
            // record when the queued call runs.
            const size_t index = state->posts.size();
            const Clock::time_point posted = Clock::now();
            state->posts.push_back({posted, -1});
            // The mutex is released before posting so the UI thread's callbacks can take it.
            lock.unlock();
            PostToUi([weak, index, posted] {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
                const std::shared_ptr<State> s = weak.lock();
                if (!s) return;
                std::lock_guard hold(s->mutex);
                s->posts[index].delayMs = ms;
                s->changed.notify_all();
            });
            // Deadlines advance from the start rather than from now, so late wake-ups do not
            // accumulate drift; the wait also ends early once stop is set.
            next += period;
            lock.lock();
            state->changed.wait_until(lock, next, [state] { return state->stop; });
        }
    });
}

UiProbe::~UiProbe() {
    {
        // Setting stop under the mutex keeps the poster's wait predicate from missing it.
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->changed.notify_all();
    state_->poster.join();
}

std::vector<double> UiProbe::DelaysBetween(Clock::time_point from, Clock::time_point to,
                                           std::chrono::milliseconds limit, size_t* unanswered) {
    std::unique_lock lock(state_->mutex);
    auto waiting = [&] {
        for (const State::Post& p : state_->posts)
            if (p.posted >= from && p.posted < to && p.delayMs < 0) return true;
        return false;
    };
    // Each callback notifies after recording, so this returns once no post in [from, to) is
    // pending, or when limit passes.
    state_->changed.wait_until(lock, Clock::now() + limit, [&] { return !waiting(); });
    std::vector<double> delays;
    size_t missing = 0;
    const auto now = Clock::now();
    for (const State::Post& p : state_->posts) {
        if (p.posted < from || p.posted >= to) continue;
        if (p.delayMs >= 0) {
            delays.push_back(p.delayMs);
        } else {
            ++missing;
            // A post made 200 ms ago that has not run yet counts as 200 ms.
            delays.push_back(std::chrono::duration<double, std::milli>(now - p.posted).count());
        }
    }
    if (unanswered) *unanswered = missing;
    return delays;
}

DelaySummary Summarise(std::vector<double> delays) {
    DelaySummary s;
    s.posts = delays.size();
    if (delays.empty()) return s;
    std::sort(delays.begin(), delays.end());
    s.worst = delays.back();
    // The index is size*99/100, clamped to the last: with 50 delays it is index 49, the maximum;
    // with 300 delays it is index 297.
    s.p99 = delays[std::min(delays.size() - 1, delays.size() * 99 / 100)];
    return s;
}

// --- the process -------------------------------------------------------------------

ProcessResources ReadProcessResources() {
    ProcessResources r;
    r.fds = CountEntries("/proc/self/fd");
    r.threads = CountEntries("/proc/self/task");
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) r.rssMb = std::stod(line.substr(6)) / 1024.0;
    return r;
}

uint64_t LightFrames(const sim::DeviceSimulator& simulator, sim::SimDevice device) {
    const sim::SimFirmware* firmware = simulator.Firmware(device);
    return firmware ? firmware->LightFrameCount() : 0;
}

void Unplug(sim::DeviceSimulator& simulator, sim::SimDevice device) {
    for (sim::SimLink link : {sim::SimLink::kCable, sim::SimLink::kReceiver})
        if (simulator.HasLink(device, link)) simulator.SetPlugged(device, link, false);
}

void PlugOnly(sim::DeviceSimulator& simulator, const ProductLink& product) {
    // Through the receiver, the device's wireless is switched on before plugging.
    if (product.link == sim::SimLink::kReceiver) simulator.SetWirelessOn(product.device, true);
    simulator.SetPlugged(product.device, product.link, true);
    const sim::SimLink other =
        product.link == sim::SimLink::kCable ? sim::SimLink::kReceiver : sim::SimLink::kCable;
    if (simulator.HasLink(product.device, other)) simulator.SetPlugged(product.device, other, false);
}

void PostToUi(std::function<void()> call) {
    // Without a main window the call is dropped and never runs, so a probe post made then stays
    // unanswered.
    if (CMainWnd* window = g_mainWindow.load())
        QMetaObject::invokeMethod(window, std::move(call), Qt::QueuedConnection);
}

}  // namespace nx::bench
