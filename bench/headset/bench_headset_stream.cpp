// The headset's light stream on the simulated headset: frames per second that
// reach the device, each frame twelve 17-byte output reports, with the
// simulator's USB timing (one OUT transfer per 1 ms bus frame, the sender
// waits for each) and without it. The device entry's cadence is a frame every
// 5 ms after the last one (200 frames/s when sending took no time).
//
// Counters: frames_per_s (latched by the headset), ms_per_frame, cpu_percent
// (user + system time of the process over the wall time, every thread of the
// simulator included).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "devices/headset/NadrelVI6533Device.h"
#include "link/DeviceLink.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"

namespace {

using namespace nx;
using Clock = std::chrono::steady_clock;
using sim::SimDevice;

class Host : public link::DeviceLinkHost {
  public:
    void StartEntryTimer(int, uint32_t) override {}
    void SendMainWindowMessage(uint32_t, uintptr_t, intptr_t) override {}
};

double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_HeadsetStream(benchmark::State& state) {
    const bool usbTiming = state.range(0) != 0;
    const uint8_t mode = uint8_t(state.range(1));
    char pattern[] = "/tmp/nx-headset-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
    sim::DeviceSimulator simulator(sim::DeviceSimulator::Options{{SimDevice::kHeadset}, usbTiming});
    audio::AudioConfLibrary library;  // not loaded: lighting only
    Host host;
    auto headset = std::make_unique<audio::CNadrelVI6533Device>(&library);
    headset->SetDataRoot(pattern);
    headset->SetLedCount(13);
    headset->SetDeviceRow(3);
    headset->SetProfileName("Profile1");
    headset->SetFolderName("HD");
    headset->SetDefaultLightIndex(3);
    headset->SetConfigName("zorat_light");
    headset->SetLinkHost(&host);
    auto link = std::make_unique<link::DeviceLink>(7, *headset, &host, &simulator);
    headset->SetDeviceLink(link.get());
    if (!link->AttachCommandLink(simulator.CommandPath(SimDevice::kHeadset), false)) {
        state.SkipWithError("the simulated headset did not open");
        return;
    }
    static_cast<void>(headset->LoadProfile());
    LightSetting light = headset->Profile().GetLightInfo();
    light.effect = mode;
    light.brightness = 4;
    light.speed = 4;
    headset->Profile().SetLightInfo(light);
    static_cast<void>(headset->ApplyLightSettings());
    headset->SetHostLighting(1);
    link->StartLightingThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // settled

    const sim::SimFirmware& firmware = *simulator.Firmware(SimDevice::kHeadset);
    double frames = 0, seconds = 0, cpu = 0;
    for (auto _ : state) {
        const uint64_t f0 = firmware.LightFrameCount();
        const double c0 = CpuSeconds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        frames += double(firmware.LightFrameCount() - f0);
        cpu += CpuSeconds() - c0;
        seconds += s;
        state.SetIterationTime(s);
    }
    link->StopThreads();
    headset.reset();
    link.reset();
    SetProgramDataDirOverride("");
    std::filesystem::remove_all(pattern);
    state.counters["frames_per_s"] = frames / seconds;
    state.counters["ms_per_frame"] = frames > 0 ? seconds * 1e3 / frames : 0;
    state.counters["cpu_percent"] = 100.0 * cpu / seconds;
}
// USB timing off/on; mode 0 (wave) and 3 (static).
BENCHMARK(BM_HeadsetStream)
    ->Args({1, 0})
    ->Args({1, 3})
    ->Args({0, 0})
    ->Args({0, 3})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
