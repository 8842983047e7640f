// Holds a simulated mouse and keyboard the way the program holds them once
// they are connected (command links attached, the notification links of
// cable and receiver open with their readers waiting), lets nothing happen
// for a while, and reports the CPU the process used meanwhile.
//
//   link_idle_hold [--seconds N] [--mode attached|baseline|lighting]
//
// baseline: the simulator alone, nothing attached (what the simulated
// hardware itself costs); attached: the links and their four readers;
// lighting: as attached, with both lighting threads ticking as well.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kinds/DeviceKinds.h"
#include "link/DeviceLink.h"
#include "sim/DeviceSimulator.h"

namespace {

using namespace nx;
using Clock = std::chrono::steady_clock;

class QuietHost : public link::DeviceLinkHost {
  public:
    void StartEntryTimer(int, uint32_t) override {}
    void SendMainWindowMessage(uint32_t, uintptr_t, intptr_t) override {}
};

class IdleOwner : public link::DeviceLinkOwner {};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long ContextSwitches() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    std::string mode = "attached";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc) {
            mode = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N] [--mode attached|baseline|lighting]\n", argv[0]);
            return 2;
        }
    }
    if (mode != "attached" && mode != "baseline" && mode != "lighting") {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }

    sim::DeviceSimulator simulator(
        sim::DeviceSimulator::Options{{sim::SimDevice::kMouse, sim::SimDevice::kKeyboard}, true});
    QuietHost host;
    IdleOwner owner;
    std::vector<std::unique_ptr<link::DeviceLink>> links;
    if (mode != "baseline") {
        const std::pair<sim::SimDevice, uint16_t> devices[] = {{sim::SimDevice::kMouse, kKindMouse},
                                                               {sim::SimDevice::kKeyboard, kKindKeyboard}};
        for (const auto& [device, kind] : devices) {
            auto l = std::make_unique<link::DeviceLink>(kind, owner, &host, &simulator);
            bool ok = l->AttachCommandLink(simulator.CommandPath(device, sim::SimLink::kCable), false);
            ok = l->OpenNotificationLink(simulator.NotificationPath(device, sim::SimLink::kCable),
                                         link::LinkSide::kCable) && ok;
            ok = l->OpenNotificationLink(simulator.NotificationPath(device, sim::SimLink::kReceiver),
                                         link::LinkSide::kReceiver) && ok;
            if (mode == "lighting") ok = l->StartLightingThread() && ok;
            if (!ok) {
                std::fprintf(stderr, "could not attach the simulated device\n");
                return 1;
            }
            links.push_back(std::move(l));
        }
    }
    // Let start-up settle before measuring.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const double cpu0 = CpuSeconds();
    const long switches0 = ContextSwitches();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    const long switches = ContextSwitches() - switches0;

    links.clear();  // stops every reader and lighting thread
    std::printf("mode=%s wall_s=%.2f cpu_s=%.4f cpu_percent_of_one_core=%.3f context_switches=%ld\n",
                mode.c_str(), wall, cpu, 100.0 * cpu / wall, switches);
    return 0;
}
