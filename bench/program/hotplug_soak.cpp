// Plugging and unplugging every product on every link while the window is
// probed: the whole program in-process on the device simulator.
//
//   hotplug_soak [--cycles N] [--period MS] [Qt options]
//
// A cycle takes each product and link in turn (mouse cable, mouse receiver,
// keyboard cable, keyboard receiver, pad, headset): the product unplugged,
// then plugged on that link alone. On every fifth cycle each product is
// plugged with no-reply faults armed for its first commands. Meanwhile a
// helper thread posts a call to the UI thread every 20 ms.
//
// At the end every product is plugged on its cable again (the receivers too)
// and, after a settle, it prints: the UI thread's worst delay of any post
// (and p99), the open descriptors, threads and resident memory before the
// first cycle and after the last, and whether each device streams again (the
// light frames it takes over a second). A measure, not a test: the exit code
// is 0 whatever the figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/program/ProgramBench.h"
#include "sim/DeviceSimulator.h"

namespace {

using namespace std::chrono_literals;
using namespace nx::sim;
using nx::bench::Clock;
using Ms = std::chrono::milliseconds;

constexpr int kFaultEvery = 5;
// The first commands of a plugged product that go unanswered on a fault
// cycle.
constexpr uint32_t kUnansweredCommands = 3;
constexpr SimDevice kDevices[] = {SimDevice::kMouse, SimDevice::kKeyboard, SimDevice::kPad, SimDevice::kHeadset};

void PrintResources(const char* when, const nx::bench::ProcessResources& r) {
    std::printf("%s: fds %zu, threads %zu, rss %.1f MB\n", when, r.fds, r.threads, r.rssMb);
}

void Soak(DeviceSimulator& sim, int cycles, Ms period) {
    nx::bench::UiProbe probe(period);
    std::this_thread::sleep_for(3s);  // start-up and every connection
    const nx::bench::ProcessResources before = nx::bench::ReadProcessResources();
    const auto start = Clock::now();

    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const bool faulty = cycle % kFaultEvery == 0;
        for (const nx::bench::ProductLink& p : nx::bench::kProductLinks) {
            if (!sim.HasLink(p.device, p.link)) continue;
            nx::bench::Unplug(sim, p.device);
            std::this_thread::sleep_for(150ms);
            if (faulty) sim.InjectFault(p.device, p.link, SimFault{SimFaultKind::kNoReply, 0, 0, kUnansweredCommands, 0});
            nx::bench::PlugOnly(sim, p);
            std::this_thread::sleep_for(350ms);
        }
        std::printf("cycle %d%s done at %.1f s\n", cycle, faulty ? " (no-reply faults)" : "",
                    std::chrono::duration<double>(Clock::now() - start).count());
        std::fflush(stdout);
    }

    // Everything back on its cable, the receivers plugged too.
    for (const nx::bench::ProductLink& p : nx::bench::kProductLinks) {
        if (!sim.HasLink(p.device, p.link)) continue;
        sim.ClearFaults(p.device, p.link);
        if (p.link == SimLink::kReceiver) sim.SetWirelessOn(p.device, true);
        sim.SetPlugged(p.device, p.link, true);
    }
    const auto lastPlug = Clock::now();
    std::this_thread::sleep_for(5s);

    size_t unanswered = 0;
    const auto delays = nx::bench::Summarise(probe.DelaysBetween(start, Clock::now(), 60s, &unanswered));
    const nx::bench::ProcessResources after = nx::bench::ReadProcessResources();
    std::printf("soak: %d cycles in %.1f s\n", cycles,
                std::chrono::duration<double>(lastPlug - start).count());
    std::printf("ui_delay_ms worst=%.1f p99=%.1f over %zu posts%s (target after the move: worst < 1000)\n",
                delays.worst, delays.p99, delays.posts, unanswered ? ", some still waiting" : "");
    PrintResources("before", before);
    PrintResources("after", after);

    uint64_t frames0[std::size(kDevices)];
    for (size_t i = 0; i < std::size(kDevices); ++i) frames0[i] = nx::bench::LightFrames(sim, kDevices[i]);
    std::this_thread::sleep_for(1s);
    int streaming = 0, simulated = 0;
    for (size_t i = 0; i < std::size(kDevices); ++i) {
        if (!sim.Simulates(kDevices[i])) continue;
        ++simulated;
        const uint64_t n = nx::bench::LightFrames(sim, kDevices[i]) - frames0[i];
        if (n > 0) ++streaming;
        std::printf("streams_again %s: %s (%llu frames in 1 s)\n", ModelOf(kDevices[i]).name,
                    n > 0 ? "yes" : "NO", static_cast<unsigned long long>(n));
    }
    std::printf("summary: worst %.1f ms, fds %zu -> %zu, threads %zu -> %zu, rss %.1f -> %.1f MB, %d of %d "
                "devices stream\n",
                delays.worst, before.fds, after.fds, before.threads, after.threads, before.rssMb, after.rssMb,
                streaming, simulated);
}

}  // namespace

int main(int argc, char** argv) {
    int cycles = 40;
    Ms period(20);
    static char simulate[] = "--simulate";
    std::vector<char*> args{argv[0], simulate};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--cycles") && i + 1 < argc)
            cycles = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--period") && i + 1 < argc)
            period = Ms(std::max(1, std::atoi(argv[++i])));
        else
            args.push_back(argv[i]);
    }
    nx::bench::RunProgramOnSimulator("hotplug_soak", args,
                                     [&](DeviceSimulator& sim) { Soak(sim, cycles, period); });
    return 0;
}
