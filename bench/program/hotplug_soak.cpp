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
// light frames it takes over a second; one that takes none is watched for
// 20 s more). A measure, not a test: the exit code
// is 0 whatever the figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QMetaObject>

#include "app/DeviceList.h"
#include "app/DeviceOptionUI.h"
#include "app/MainWnd.h"
#include "app/WindowMessages.h"
#include "bench/program/ProgramBench.h"
#include "link/DeviceLink.h"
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
constexpr auto kRecoveryLimit = 20s;
constexpr SimDevice kDevices[] = {SimDevice::kMouse, SimDevice::kKeyboard, SimDevice::kPad, SimDevice::kHeadset};

struct EntryState {
    bool shown = false;
    bool linkOpen = false;
};

// What the window shows of a device kind, asked on the UI thread.
EntryState EntryOf(uint16_t kind) {
    EntryState state;
    nx::CMainWnd* window = nx::g_mainWindow.load();
    if (!window) return state;
    QMetaObject::invokeMethod(
        window,
        [window, kind, &state] {
            for (const nx::DeviceEntry& e : nx::DeviceList::Of(*window).Entries()) {
                if (e.kind != kind) continue;
                state.shown = e.entry && e.entry->IsVisibleFlag();
                state.linkOpen = e.link && e.link->CommandLinkOpen();
            }
        },
        Qt::BlockingQueuedConnection);
    return state;
}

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

    // Streaming: light frames taken within a second; a device that takes
    // none is watched for up to kRecoveryLimit more (the program may still
    // be catching up with the plugging).
    int streaming = 0, simulated = 0;
    for (SimDevice device : kDevices) {
        if (!sim.Simulates(device)) continue;
        ++simulated;
        const auto watched = Clock::now();
        uint64_t frames = 0;
        while (frames == 0 && Clock::now() < watched + kRecoveryLimit) {
            const uint64_t frames0 = nx::bench::LightFrames(sim, device);
            std::this_thread::sleep_for(1s);
            frames = nx::bench::LightFrames(sim, device) - frames0;
        }
        const double waited = std::chrono::duration<double>(Clock::now() - watched).count() - 1.0;
        if (frames > 0) ++streaming;
        std::printf("streams_again %s: %s (%llu frames in 1 s", ModelOf(device).name, frames > 0 ? "yes" : "NO",
                    static_cast<unsigned long long>(frames));
        if (waited > 0.5) std::printf(", after %.0f s more", waited);
        const EntryState entry = EntryOf(ModelOf(device).kind);
        std::printf("; entry %s, command link %s)\n", entry.shown ? "shown" : "hidden",
                    entry.linkOpen ? "open" : "closed");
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
