// Cost of one frame of each mouse lighting mode (15 LEDs), as the lighting
// thread renders it under the frame lock, and of building the wire frame.
#include <benchmark/benchmark.h>

#include "devices/LightFrame.h"
#include "devices/MouseLighting.h"

namespace nx::devices {
namespace {

constexpr int kMouseLeds = 15;

void Prepare(LightingEngine& engine, MouseLighting& mouse) {
    engine.SetLedCount(kMouseLeds);
    LightSetting light;
    light.brightness = 3;
    light.speed = 4;
    light.direction = 1;
    light.multiColor = 1;
    light.red = 200;
    light.green = 100;
    light.blue = 50;
    engine.SetLightInfo(light);
    LightEffectStep wave;
    wave.mode = 4;
    wave.brightness = 4;
    wave.multiColor = 1;
    wave.time = 1000;
    engine.SetEffectSteps({wave});
    mouse.TriggerReactive();
}

void BM_RenderMouseMode(benchmark::State& state) {
    LightingEngine engine;
    MouseLighting mouse(engine);
    Prepare(engine, mouse);
    const uint8_t mode = uint8_t(state.range(0));
    uint32_t now = 0;
    for (auto _ : state) {
        auto lock = engine.LockFrame();
        mouse.RenderMode(mode, now += 1500);
        benchmark::DoNotOptimize(engine.Leds()[0]);
    }
}
// 0 wave, 1 spectrum, 2 breathing, 3 static, 4 flash, 5 marquee, 6 reactive,
// 7 and 8 four colours, 9 off, 12 the custom sequence (a wave step).
BENCHMARK(BM_RenderMouseMode)->DenseRange(0, 9)->Arg(12);

void BM_BuildLightFrame(benchmark::State& state) {
    LightingEngine engine;
    MouseLighting mouse(engine);
    Prepare(engine, mouse);
    {
        auto lock = engine.LockFrame();
        mouse.RenderWave();
    }
    LedWord words[kMaxFrameLeds];
    uint8_t frame[kLightFrameBufferSize];
    for (auto _ : state) {
        const size_t n = engine.CopyFrame(words, kMaxFrameLeds);
        benchmark::DoNotOptimize(BuildLightFrame(words, n, frame));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildLightFrame);

}  // namespace
}  // namespace nx::devices
