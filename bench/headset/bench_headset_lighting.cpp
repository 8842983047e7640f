// The headset's per-frame host work: the effect brought up to a 5 ms frame
// (five loop passes) for each mode, and the twelve light reports built from
// the frame.
#include <benchmark/benchmark.h>

#include "devices/headset/HeadsetLightReports.h"
#include "devices/headset/HeadsetLighting.h"
#include "devices/LightFrame.h"

namespace {

using namespace nx;

void BM_HeadsetModeFrame(benchmark::State& state) {
    devices::LightingEngine engine;
    engine.SetLedCount(13);
    LightSetting light{};
    light.brightness = 4;
    light.speed = 4;
    light.multiColor = 1;
    light.red = 200;
    engine.SetLightInfo(light);
    audio::HeadsetLighting lighting(engine);
    const auto mode = uint8_t(state.range(0));
    uint32_t now = 1;
    for (auto _ : state) {
        now += 5;
        benchmark::DoNotOptimize(lighting.AdvanceTo(mode, 4, now));
    }
}
BENCHMARK(BM_HeadsetModeFrame)->DenseRange(0, 8);

void BM_HeadsetLightReports(benchmark::State& state) {
    devices::LedWord leds[13];
    for (int i = 0; i < 13; ++i) leds[i] = {uint8_t(i * 19), uint8_t(255 - i), uint8_t(i * 7), 255};
    uint8_t frame[devices::kLightFrameBufferSize];
    for (auto _ : state) {
        const size_t n = devices::BuildLightFrame(leds, 13, frame);
        benchmark::DoNotOptimize(audio::BuildHeadsetLightReports(std::span<const uint8_t>(frame, n)));
    }
}
BENCHMARK(BM_HeadsetLightReports);

}  // namespace
