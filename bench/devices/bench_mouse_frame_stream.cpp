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
    uint32_t StreamFrame(uint32_t nowMs) override {
        if (lightingTid.load() == 0) lightingTid.store(pid_t(syscall(SYS_gettid)));
        return CNadrelMouseDevice::StreamFrame(nowMs);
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

// Voluntary context switches of one thread: each is a wake-up after a wait.
uint64_t ThreadWakes(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stoull(line.substr(24));
    return 0;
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

    // The streaming thread renders and sends every frame; this thread only
    // watches: frames that reached the simulated mouse, the streaming
    // thread's CPU and its wake-ups (voluntary context switches).
    const auto duration = std::chrono::seconds(10);
    sim::SimFirmware* firmware = simulator.Firmware(sim::SimDevice::kMouse);
    for (auto _ : state) {
        while (mouse->lightingTid.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const pid_t lightingTid = mouse->lightingTid.load();
        const double lightingCpu0 = ThreadCpuSeconds(lightingTid);
        const uint64_t wakes0 = ThreadWakes(lightingTid);
        const uint64_t frames0 = firmware->LightFrameCount();
        const auto start = Clock::now();
        std::this_thread::sleep_for(duration);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double frames = double(firmware->LightFrameCount() - frames0);
        const double lightingCpu = ThreadCpuSeconds(lightingTid) - lightingCpu0;
        const double wakes = double(ThreadWakes(lightingTid) - wakes0);
        state.counters["frames_per_s"] = frames / seconds;
        state.counters["mean_period_ms"] = frames > 0 ? 1000 * seconds / frames : 0;
        state.counters["streamer_cpu_pct"] = 100 * lightingCpu / seconds;
        state.counters["streamer_wakes_per_s"] = wakes / seconds;
        state.counters["streamer_wakes_per_frame"] = frames > 0 ? wakes / frames : 0;
    }
    mouse.reset();
    link.reset();
    SetProgramDataDirOverride("");
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_MouseFrameStream)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace nx::devices
