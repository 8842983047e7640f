// Costs of the command link: building one command report, one full exchange
// against the simulator (without USB timing: the program's own cost plus the
// simulator's), and a keyboard light frame with USB timing on (frames per
// second; the bus allows about 1000 / reports per frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "link/CommandReport.h"
#include "link/HidChannel.h"
#include "sim/DeviceSimulator.h"

namespace {

using namespace nx;

void BM_BuildCommandReport(benchmark::State& state) {
    uint8_t data[link::kCommandDataSize];
    for (size_t i = 0; i < sizeof data; ++i) data[i] = uint8_t(i * 7);
    uint8_t report[link::kCommandReportSize];
    uint16_t offset = 0;
    for (auto _ : state) {
        std::memset(report, 0, sizeof report);
        link::EncodeCommandHeader(report, {link::CMD_WRITE_MACROS, 56, offset, 0});
        std::memcpy(report + link::CommandReportLayout::kData, data, sizeof data);
        link::SealCommandReport(report);
        benchmark::DoNotOptimize(report);
        offset += 56;
    }
}
BENCHMARK(BM_BuildCommandReport);

struct Attached {
    explicit Attached(sim::SimDevice device, bool usbTiming)
        : simulator(sim::DeviceSimulator::Options{{device}, usbTiming}), channel(&simulator) {
        channel.EndpointA().OpenEndpoint(simulator.CommandPath(device), true, true, true, false);
        channel.SetOpenFlag(1);
        channel.SetLinkMode(link::LinkSide::kCable);
    }
    sim::DeviceSimulator simulator;
    link::HidChannel channel;
};

void BM_FullExchange(benchmark::State& state) {
    Attached a(sim::SimDevice::kMouse, false);
    uint8_t status[6];
    for (auto _ : state) {
        if (!link::Ok(a.channel.ReadStatusBlock(status, 0))) state.SkipWithError("exchange failed");
    }
}
BENCHMARK(BM_FullExchange)->UseRealTime();

void BM_KeyboardLightFrameUsbTiming(benchmark::State& state) {
    Attached a(sim::SimDevice::kKeyboard, true);
    std::vector<uint8_t> frame(510);
    uint8_t level = 0;
    for (auto _ : state) {
        std::memset(frame.data(), level++, frame.size());
        if (!link::Ok(a.channel.WriteLightFrame(frame)))
            state.SkipWithError("frame failed");
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["reports_per_frame"] = 10;
}
BENCHMARK(BM_KeyboardLightFrameUsbTiming)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
