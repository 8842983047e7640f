// How late the window runs what is posted to it while a device misbehaves:
// the whole program in-process on the device simulator, a helper thread
// posting a call to the UI thread every 20 ms, and one case per product, link,
// phase of the program's work with the device and fault of the device.
//
//   fault_probe [--period MS] [--only TEXT] [Qt options]
//
// Phases:
//   connection  the product plugged with the fault armed for its first commands
//   re-read     the device asks for a re-read of its settings (0x0401)
//   power       the periodic power-status query (kinds that query it)
//   online      the periodic online check of a device behind its receiver
//   write       the settings block the program queues, as its lighting and
//               pointer handlers do
// Faults: no-reply, late-reply (3 s), status-ff, lost-write.
//
// A case arms the fault, starts the phase (or waits for it), and lasts until
// the fault's last hit has had its time to cost: twice the link's reply
// time-out (1 s on the cable, 5 s through a receiver) for a reply that never
// comes, the delay of a late one, and 0.3 s more. A case whose fault never struck says so (the product has no such
// phase). --only runs the cases whose line contains TEXT ("mouse receiver",
// "power", ...).
//
// One line per case: product link phase fault worst_ms p99_ms, then a summary.
// A measure, not a test: the exit code is 0 whatever the figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/DeviceList.h"
#include "app/DeviceWrites.h"
#include "app/MainWnd.h"
#include "app/WindowMessages.h"
#include "bench/program/ProgramBench.h"
#include "kinds/DeviceKinds.h"
#include "link/CommandReport.h"
#include "link/DeviceLink.h"
#include "link/DeviceLinkHost.h"
#include "link/HidChannel.h"
#include "sim/DeviceSimulator.h"

namespace {

using namespace std::chrono_literals;
using nx::bench::Clock;
using nx::sim::DeviceSimulator;
using nx::sim::SimDevice;
using nx::sim::SimFault;
using nx::sim::SimFaultKind;
using nx::sim::SimLink;
using Ms = std::chrono::milliseconds;

enum class Phase { kConnection, kReread, kPower, kOnline, kWrite };

const char* PhaseName(Phase phase) {
    switch (phase) {
        case Phase::kConnection: return "connection";
        case Phase::kReread: return "re-read";
        case Phase::kPower: return "power";
        case Phase::kOnline: return "online";
        case Phase::kWrite: return "write";
    }
    return "?";
}

constexpr uint32_t kLateReplyMs = 3000;
// How often the program asks: the power status every 5 s, a device behind its
// receiver whether it is online every 3 s.
constexpr Ms kPowerQueryPeriod(5000);
constexpr Ms kOnlineCheckPeriod(3000);
// Long enough for the program to see a product go.
constexpr Ms kUnpluggedMs(600);
// What a case waits beyond the cost of the fault's last hit.
constexpr Ms kMarginMs(300);
constexpr SimFaultKind kFaults[] = {SimFaultKind::kNoReply, SimFaultKind::kLateReply, SimFaultKind::kStatusFF,
                                    SimFaultKind::kLostWrite};

using Target = nx::bench::ProductLink;
using nx::bench::kProductLinks;

const char* ProductName(SimDevice device) { return nx::sim::ModelOf(device).name; }

const nx::DeviceModelRow* ModelRow(SimDevice device) {
    for (const nx::DeviceModelRow& row : nx::kDeviceModels)
        if (row.kind == nx::sim::ModelOf(device).kind) return &row;
    return nullptr;
}

// The commands a phase's fault is armed for: its command (0: whatever the
// product is sent first) and how many, enough to cover the phase. Only the
// connection takes any command: a freshly plugged product is sent nothing
// else, while in the other phases light frames run beside. The connection's
// first four on the cable (the begin and end of its reading groups); through
// the receiver its first, the link query, after which the program takes the
// device for offline and asks again later.
SimFault FaultFor(Phase phase, SimFaultKind kind, SimLink link) {
    SimFault fault;
    fault.kind = kind;
    fault.delayMs = kind == SimFaultKind::kLateReply ? kLateReplyMs : 0;
    switch (phase) {
        case Phase::kConnection: fault.onlyCode = 0, fault.count = link == SimLink::kCable ? 4 : 1; break;
        case Phase::kReread: fault.onlyCode = nx::link::CMD_READ_SETTINGS, fault.count = 4; break;
        case Phase::kPower: fault.onlyCode = nx::link::CMD_READ_STATUS, fault.count = 1; break;
        case Phase::kOnline: fault.onlyCode = nx::link::CMD_LINK_QUERY, fault.count = 1; break;
        case Phase::kWrite: fault.onlyCode = nx::link::CMD_WRITE_SETTINGS, fault.count = 4; break;
    }
    return fault;
}

// How long one hit of the fault can hold whoever waits for the reply: a
// reply that never comes is waited for twice (the program reads a second
// time after a time-out), a late one until it comes.
Ms CostOfHit(SimFaultKind kind, SimLink link) {
    const Ms timeout(link == SimLink::kReceiver ? nx::link::kReceiverTimeoutMs : nx::link::kCableTimeoutMs);
    switch (kind) {
        case SimFaultKind::kNoReply:
        case SimFaultKind::kLostWrite: return 2 * timeout;
        case SimFaultKind::kLateReply: return Ms(kLateReplyMs);
        default: return Ms(0);
    }
}

// How long a phase may take to send its first command.
Ms FirstCommandLimit(Phase phase) {
    switch (phase) {
        case Phase::kConnection: return Ms(nx::link::kConnectDelayMs) + 3s;
        case Phase::kPower: return kPowerQueryPeriod + 1500ms;
        case Phase::kOnline: return kOnlineCheckPeriod + 1500ms;
        default: return 3s;
    }
}

bool HasPhase(const Target& t, Phase phase) {
    switch (phase) {
        case Phase::kPower: {
            const nx::DeviceModelRow* row = ModelRow(t.device);
            return row && row->power.supported;
        }
        case Phase::kOnline: return t.link == SimLink::kReceiver;
        default: return true;
    }
}

// The settings block queued on the device's writer, on the UI thread, as the
// lighting panel's and the pointer settings' handlers queue it.
void QueueSettingsWrite(SimDevice device) {
    const uint16_t kind = nx::sim::ModelOf(device).kind;
    nx::bench::PostToUi([kind] {
        nx::CMainWnd* window = nx::g_mainWindow.load();
        if (!window) return;
        for (const nx::DeviceEntry& e : nx::DeviceList::Of(*window).Entries())
            if (e.kind == kind && e.device && e.link && e.link->CommandLinkOpen())
                nx::writes::QueueSettings(*window, *e.device, nx::writes::Failure::kTraceOnly);
    });
}

// Unplugged, then plugged on the link with nothing armed, and connected.
void PlugAfresh(DeviceSimulator& sim, const Target& t) {
    nx::bench::Unplug(sim, t.device);
    std::this_thread::sleep_for(kUnpluggedMs);
    nx::bench::PlugOnly(sim, t);
    std::this_thread::sleep_for(2s);
}

struct CaseResult {
    nx::bench::DelaySummary delays;
    uint64_t hits = 0;
    size_t unanswered = 0;
    double seconds = 0;
};

class FaultProbe {
  public:
    FaultProbe(DeviceSimulator& sim, Ms period, std::string only)
        : sim_(sim), probe_(period), only_(std::move(only)) {}

    void Run() {
        const auto start = Clock::now();
        std::this_thread::sleep_for(3s);  // start-up and every connection
        {
            const auto from = Clock::now();
            std::this_thread::sleep_for(2s);
            const auto d = nx::bench::Summarise(probe_.DelaysBetween(from, Clock::now(), 5s));
            std::printf("baseline (no fault, 2 s): worst %.1f ms p99 %.1f ms over %zu posts\n", d.worst,
                        d.p99, d.posts);
        }
        std::printf("%-9s %-8s %-10s %-10s %9s %9s %5s %7s\n", "product", "link", "phase", "fault", "worst_ms",
                    "p99_ms", "hits", "case_s");
        for (const Target& t : kProductLinks) RunTarget(t);
        PrintSummary(std::chrono::duration<double>(Clock::now() - start).count());
    }

  private:
    std::string CaseName(const Target& t, Phase phase, SimFaultKind kind) const {
        return std::string(ProductName(t.device)) + " " + nx::sim::LinkName(t.link) + " " + PhaseName(phase) +
               " " + nx::sim::FaultKindName(kind);
    }
    bool Selected(const Target& t, Phase phase, SimFaultKind kind) const {
        return only_.empty() || CaseName(t, phase, kind).find(only_) != std::string::npos;
    }
    bool AnySelected(const Target& t, std::span<const Phase> phases) const {
        for (Phase p : phases)
            for (SimFaultKind k : kFaults)
                if (HasPhase(t, p) && Selected(t, p, k)) return true;
        return false;
    }

    void RunTarget(const Target& t) {
        if (!sim_.HasLink(t.device, t.link)) return;
        static constexpr Phase kLater[] = {Phase::kReread, Phase::kPower, Phase::kOnline, Phase::kWrite};
        static constexpr Phase kConnectionOnly[] = {Phase::kConnection};
        if (!AnySelected(t, kConnectionOnly) && !AnySelected(t, kLater)) return;
        RunPhase(t, Phase::kConnection);
        if (!AnySelected(t, kLater)) return;
        PlugAfresh(sim_, t);
        for (Phase phase : kLater)
            if (HasPhase(t, phase)) RunPhase(t, phase);
    }

    // The phase's cases, fault by fault; once a fault never struck the
    // product has no such phase (the headset's connection sends no command)
    // and the other faults are not tried.
    void RunPhase(const Target& t, Phase phase) {
        for (SimFaultKind kind : kFaults) {
            if (!Selected(t, phase, kind)) continue;
            if (RunCase(t, phase, kind) == 0) {
                std::printf("%-9s %-8s %-10s: no command of the phase was seen; not measured further\n",
                            ProductName(t.device), nx::sim::LinkName(t.link), PhaseName(phase));
                return;
            }
        }
    }

    // Returns the fault's hits.
    uint64_t RunCase(const Target& t, Phase phase, SimFaultKind kind) {
        if (phase == Phase::kConnection) {
            nx::bench::Unplug(sim_, t.device);
            std::this_thread::sleep_for(kUnpluggedMs);
        }
        const auto armed = Clock::now();
        const uint64_t hits0 = sim_.FaultHits(t.device, t.link);
        sim_.InjectFault(t.device, t.link, FaultFor(phase, kind, t.link));
        switch (phase) {
            case Phase::kConnection: nx::bench::PlugOnly(sim_, t); break;
            case Phase::kReread: sim_.RequestResync(t.device); break;
            case Phase::kWrite: QueueSettingsWrite(t.device); break;
            default: break;  // the program's own timers
        }

        // The first hit, then every further one until the last has cost its
        // share.
        const Ms cost = CostOfHit(kind, t.link);
        auto hitAt = Clock::now();
        uint64_t hits = 0;
        const auto firstLimit = armed + FirstCommandLimit(phase);
        const auto caseLimit = armed + 60s;
        while (Clock::now() < caseLimit) {
            const uint64_t now = sim_.FaultHits(t.device, t.link) - hits0;
            if (now != hits) {
                hits = now;
                hitAt = Clock::now();
            }
            if (hits == 0 && Clock::now() >= firstLimit) break;
            if (hits > 0 && Clock::now() >= hitAt + cost + kMarginMs) break;
            std::this_thread::sleep_for(5ms);
        }
        sim_.ClearFaults(t.device, t.link);
        const auto ended = Clock::now();

        CaseResult r;
        r.hits = hits;
        r.delays = nx::bench::Summarise(probe_.DelaysBetween(armed, ended, 60s, &r.unanswered));
        r.seconds = std::chrono::duration<double>(ended - armed).count();
        std::printf("%-9s %-8s %-10s %-10s %9.1f %9.1f %5llu %7.1f%s%s\n", ProductName(t.device),
                    nx::sim::LinkName(t.link), PhaseName(phase), nx::sim::FaultKindName(kind), r.delays.worst,
                    r.delays.p99, static_cast<unsigned long long>(r.hits), r.seconds,
                    r.hits == 0 ? "  (the fault never struck)" : "",
                    r.unanswered ? "  (posts still waiting at the end)" : "");
        std::fflush(stdout);
        results_.push_back({CaseName(t, phase, kind), kind, r});
        return hits;
    }

    void PrintSummary(double seconds) const {
        size_t struck = 0, overSecond = 0, over100 = 0;
        const Row* worst = nullptr;
        for (const Row& row : results_) {
            if (row.result.hits == 0) continue;
            ++struck;
            if (row.result.delays.worst >= 1000) ++overSecond;
            if (row.result.delays.worst >= 100) ++over100;
            if (!worst || row.result.delays.worst > worst->result.delays.worst) worst = &row;
        }
        std::printf("summary: %zu cases, %zu where the fault struck; worst >= 1 s in %zu, >= 100 ms in %zu\n",
                    results_.size(), struck, overSecond, over100);
        for (SimFaultKind kind : kFaults) {
            double w = 0;
            size_t n = 0;
            for (const Row& row : results_)
                if (row.kind == kind && row.result.hits > 0) w = std::max(w, row.result.delays.worst), ++n;
            std::printf("summary: %-10s worst %.1f ms over %zu cases\n", nx::sim::FaultKindName(kind), w, n);
        }
        if (worst) std::printf("summary: worst of all %.1f ms (%s)\n", worst->result.delays.worst, worst->name.c_str());
        std::printf("summary: run %.0f s\n", seconds);
    }

    struct Row {
        std::string name;
        SimFaultKind kind;
        CaseResult result;
    };

    DeviceSimulator& sim_;
    nx::bench::UiProbe probe_;
    std::string only_;
    std::vector<Row> results_;
};

}  // namespace

int main(int argc, char** argv) {
    Ms period(20);
    std::string only;
    static char simulate[] = "--simulate";
    std::vector<char*> args{argv[0], simulate};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--period") && i + 1 < argc)
            period = Ms(std::max(1, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
        else
            args.push_back(argv[i]);
    }
    nx::bench::RunProgramOnSimulator("fault_probe", args, [&](DeviceSimulator& sim) {
        FaultProbe(sim, period, only).Run();
    });
    return 0;
}
