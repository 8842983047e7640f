// A connected simulated mouse (USB timing on) with its lighting thread
// running and the cable link's 5 ms frame timer: the frame period against
// what the timer allows (5 ms after the previous frame's exchange ended), and
// the CPU that the lighting thread and the frame sender spend, over 10 s.
// The simulator runs in this process too; its threads are not counted.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "devices/NadrelMouseDevice.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"

namespace nx::devices {
namespace {

using Clock = std::chrono::steady_clock;

// Records which thread runs the lighting engine.
class TracedMouse : public CNadrelMouseDevice {
  public:
    void AdvanceLighting(uint32_t tick) override {
        if (lightingTid.load() == 0) lightingTid.store(pid_t(syscall(SYS_gettid)));
        CNadrelMouseDevice::AdvanceLighting(tick);
    }
    std::atomic<pid_t> lightingTid{0};
};

// utime + stime of one thread, in seconds.
double ThreadCpuSeconds(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double OwnThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_MouseFrameStream(benchmark::State& state) {
    char pattern[] = "/tmp/nx-bench-mouse-XXXXXX";
    if (!mkdtemp(pattern)) return state.SkipWithError("no temporary folder");
    const std::string root = pattern;
    SetProgramDataDirOverride(NXRB31_SOURCE_DIR);

    sim::DeviceSimulator simulator(sim::DeviceSimulator::Options{{sim::SimDevice::kMouse}, true});
    std::unique_ptr<link::DeviceLink> link;  // destroyed after the mouse, whose threads it runs
    auto mouse = std::make_unique<TracedMouse>();
    mouse->SetDataRoot(root);
    mouse->SetKeyCount(11);
    mouse->SetLedCount(15);
    mouse->SetProfileName("Profile1");
    mouse->SetFolderName("mouse");
    mouse->SetDefaultLightIndex(1);
    mouse->SetConfigName("zorat_light");
    link = std::make_unique<link::DeviceLink>(2, *mouse, nullptr, &simulator);
    mouse->SetDeviceLink(link.get());
    if (!link->AttachCommandLink(simulator.CommandPath(sim::SimDevice::kMouse), false))
        return state.SkipWithError("no command link");
    mouse->OnDeviceConnected();  // starts the lighting thread

    const auto duration = std::chrono::seconds(10);
    const auto timer = std::chrono::milliseconds(5);
    for (auto _ : state) {
        while (mouse->lightingTid.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const pid_t lightingTid = mouse->lightingTid.load();
        const double lightingCpu0 = ThreadCpuSeconds(lightingTid);
        const double senderCpu0 = OwnThreadCpuSeconds();
        const auto start = Clock::now();
        auto due = start;
        int64_t frames = 0, failed = 0;
        double worstLateMs = 0, sumPeriodMs = 0;
        Clock::time_point previousStart{};
        while (Clock::now() - start < duration) {
            std::this_thread::sleep_until(due);
            const auto sendStart = Clock::now();
            worstLateMs = std::max(
                worstLateMs, std::chrono::duration<double, std::milli>(sendStart - due).count());
            if (mouse->SendLightFrame() != LightFrameSender::Outcome::kSent) ++failed;
            if (frames++) sumPeriodMs += std::chrono::duration<double, std::milli>(sendStart - previousStart).count();
            previousStart = sendStart;
            due = Clock::now() + timer;  // the timer runs again once the exchange ended
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double lightingCpu = ThreadCpuSeconds(lightingTid) - lightingCpu0;
        const double senderCpu = OwnThreadCpuSeconds() - senderCpu0;
        state.counters["frames_per_s"] = double(frames) / seconds;
        state.counters["mean_period_ms"] = frames > 1 ? sumPeriodMs / double(frames - 1) : 0;
        state.counters["worst_late_ms"] = worstLateMs;
        state.counters["failed"] = double(failed);
        state.counters["lighting_cpu_pct"] = 100 * lightingCpu / seconds;
        state.counters["sender_cpu_pct"] = 100 * senderCpu / seconds;
    }
    mouse.reset();
    link.reset();
    SetProgramDataDirOverride("");
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_MouseFrameStream)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace nx::devices
