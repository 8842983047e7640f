// One frame of each of the keyboard's 30 modes for 170 keys, with the ripple
// at its busiest (every column seeded in all four matrices before each
// frame) and loud audio input for mode 29.
#include <benchmark/benchmark.h>

#include <vector>

#include "devices/KeyboardLighting.h"

namespace nx::devices {
namespace {

void BM_KeyboardModeFrame(benchmark::State& state) {
    const uint8_t mode = uint8_t(state.range(0));
    LightingEngine engine;
    engine.SetLedCount(170);
    LightSetting light;
    light.effect = mode;
    light.brightness = 4;
    light.direction = 1;
    light.multiColor = 1;
    light.red = 200;
    engine.SetLightInfo(light);
    KeyboardLighting lighting(engine);
    lighting.Start(mode);
    const std::vector<int> bands(25, 2000);
    lighting.SetAudioSpectrum(bands.data(), bands.size());
    uint32_t now = 0;
    for (auto _ : state) {
        // Keep the ripple engine full: a press in every column.
        for (uint8_t key : {120, 21, 0, 1, 2, 3, 4, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 38, 39, 40, 41})
            lighting.KeyTrigger(mode, key, kKeyPress);
        auto lock = engine.LockFrame();
        lighting.RenderMode(mode, now += 5);
        benchmark::DoNotOptimize(engine.Leds());
    }
}
BENCHMARK(BM_KeyboardModeFrame)->DenseRange(1, 30);

}  // namespace
}  // namespace nx::devices
