// How long a sound slider's move takes to reach the audio chip: the main
// window with the simulated headset (light reports streaming with USB timing)
// and the simulated chip loaded from the build tree's SDK/, as the program
// runs with --simulate. The chip notes the steady clock's time of every write.
//
//   BM_SliderToChip/<slider>   from the slider's value change to the chip's
//                              write; the handler's whole time (the profile
//                              save included) as "handler_*" counters.
//   BM_DragToChip/<slider>/<held>
//                              a drag: a move every 8 ms (a 125 Hz mouse,
//                              on its own clock) queued to the UI thread,
//                              which also repaints the picture with the light
//                              frames; from the move to the chip's write.
//                              held 1: the slider is held down as by the
//                              mouse (the profile is saved when let go), 0:
//                              moves that each save (wheel, keyboard).
//
// Counters: mean, p99 and worst in milliseconds; the target is one UI frame
// (16.7 ms). Sliders: 0 microphone level, 1 monitor level, 2 equaliser band 4.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/ControlRegistration.h"
#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/WindowMessages.h"
#include "devices/headset/NadrelVI6533Device.h"
#include "devices/ui/HeadsetDevicePageUI.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx {
namespace {

using Clock = std::chrono::steady_clock;
using sim::SimDevice;
using sim::SimLink;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Runs the event loop until done (checked at least every 5 ms), sleeping
// while there is nothing to do, as the program's loop does.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(5);
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// The chip's write times, read through the loaded library.
class ChipClock {
  public:
    ChipClock() {
        handle_ = ::dlopen(NXRB31_BINARY_DIR "/SDK/libnx-audioconf.so", RTLD_NOW | RTLD_NOLOAD);
        if (handle_) fn_ = reinterpret_cast<Fn>(::dlsym(handle_, "AudioConfSimWriteTimes"));
    }
    ~ChipClock() {
        if (handle_) ::dlclose(handle_);
    }
    bool Ok() const { return fn_ != nullptr; }
    int32_t Count() const { return fn_(0, nullptr, 0); }
    // The times of the writes from index first on.
    std::vector<int64_t> Since(int32_t first) const {
        const int32_t n = Count();
        std::vector<int64_t> times(size_t(std::max(0, n - first)));
        if (!times.empty()) fn_(first, times.data(), int32_t(times.size()));
        return times;
    }

  private:
    using Fn = int32_t (*)(int32_t, int64_t*, int32_t);
    void* handle_ = nullptr;
    Fn fn_ = nullptr;
};

// The program as it runs with --simulate headset.
struct Program {
    QTemporaryDir home;
    std::shared_ptr<sim::DeviceSimulator> simulator;
    std::unique_ptr<CMainWnd> window;
    pages::CHeadsetDevicePageUI* page = nullptr;

    bool Start() {
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
        ::setenv("NXRB31_AUDIOCONF", "sim", 1);
        ::setenv("NXRB31_AUDIOCONF_FAULTS", "", 1);
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        ui::CPaintManagerUI::SetResourcePath(QStringLiteral(NXRB31_SKIN_DIR));
        ui::CResourceManager::GetInstance().LoadResource(QStringLiteral("res.xml"));
        RegisterInstanceShowMessage();
        RegisterGuidMessages();
        RegisterCustomControls();
        qputenv("NXRB31_DATA_DIR", NXRB31_BINARY_DIR);  // the library in the build tree's SDK/
        SetMessageBoxResponder([](const QString&, const QString&, int) { return 1; });
        g_systemAwake = true;
        simulator = sim::InstallSimulator({{SimDevice::kHeadset}, true});
        window = std::make_unique<CMainWnd>(nullptr);
        window->SetQuitFunction([] {});
        if (!window->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 1000, 640)) return false;
        window->show();
        auto headset = [&] { return dynamic_cast<audio::CNadrelVI6533Device*>(CurrentDevice(*window)); };
        sim::SimFirmware& firmware = *simulator->Firmware(SimDevice::kHeadset);
        if (!WaitFor([&] { return headset() && headset()->Audio() && firmware.LightFrameCount() > 2; })) return false;
        page = qobject_cast<pages::CHeadsetDevicePageUI*>(FindDevicePage(*window, headset()));
        return page != nullptr;
    }
};

Program* g_program = nullptr;

QSlider* SliderOf(int which) {
    static const char* const kNames[] = {"6533_MicIn_slider", "6533_MicMoniter_slider", "6533_eq_hz_slider_4"};
    return g_program->page->findChild<QSlider*>(QString::fromLatin1(kNames[which]));
}

struct Figures {
    double mean = 0, p99 = 0, worst = 0;
};
Figures FiguresOf(std::vector<double> ms) {
    Figures f;
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    for (double v : ms) f.mean += v;
    f.mean /= double(ms.size());
    f.p99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    f.worst = ms.back();
    return f;
}

void Report(benchmark::State& state, const char* prefix, const std::vector<double>& ms) {
    const Figures f = FiguresOf(ms);
    state.counters[std::string(prefix) + "mean_ms"] = f.mean;
    state.counters[std::string(prefix) + "p99_ms"] = f.p99;
    state.counters[std::string(prefix) + "worst_ms"] = f.worst;
}

// The value a move sets: back and forth inside the slider's range.
int NextValue(QSlider* slider, int step) {
    const int span = std::max(1, slider->maximum() - slider->minimum());
    const int k = step % (2 * span);
    return slider->minimum() + (k < span ? k : 2 * span - k);
}

void BM_SliderToChip(benchmark::State& state) {
    QSlider* slider = SliderOf(int(state.range(0)));
    ChipClock chip;
    if (!slider || !chip.Ok()) {
        state.SkipWithError("no slider or no simulated chip");
        return;
    }
    std::vector<double> toChip, handler;
    int step = slider->value() + 1;
    for (auto _ : state) {
        const int32_t before = chip.Count();
        const int value = NextValue(slider, step++);
        if (value == slider->value()) continue;
        const int64_t t0 = NowNs();
        slider->setValue(value);
        const int64_t t1 = NowNs();
        const std::vector<int64_t> writes = chip.Since(before);
        if (writes.empty()) {
            state.SkipWithError("the move wrote nothing");
            return;
        }
        const double ms = double(writes.front() - t0) / 1e6;
        toChip.push_back(ms);
        handler.push_back(double(t1 - t0) / 1e6);
        state.SetIterationTime(ms / 1e3);
        // The event loop runs between moves, as between mouse events.
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    Report(state, "", toChip);
    Report(state, "handler_", handler);
}
BENCHMARK(BM_SliderToChip)->Arg(0)->Arg(1)->Arg(2)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DragToChip(benchmark::State& state) {
    QSlider* slider = SliderOf(int(state.range(0)));
    const bool held = state.range(1) != 0;
    ChipClock chip;
    if (!slider || !chip.Ok()) {
        state.SkipWithError("no slider or no simulated chip");
        return;
    }
    constexpr int kMoves = 250;  // two seconds of dragging
    std::vector<double> toChip;
    double releaseMs = 0;
    for (auto _ : state) {
        toChip.clear();
        // Values that differ from the one before, each move.
        std::vector<int> values;
        int step = slider->value() + 1;
        for (int last = slider->value(); int(values.size()) < kMoves;) {
            const int v = NextValue(slider, step++);
            if (v != last) values.push_back(last = v);
        }
        const int32_t first = chip.Count();
        if (held) slider->setSliderDown(true);
        // The mouse moves on its own clock, whatever the UI thread is doing;
        // its events wait in the queue while the UI thread is busy.
        std::vector<int64_t> posted(kMoves);
        std::atomic<int> count{0};
        std::thread mouse([&] {
            const auto start = Clock::now();
            for (int i = 0; i < kMoves; ++i) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(8 * i));
                posted[size_t(i)] = NowNs();
                const int v = values[size_t(i)];
                QMetaObject::invokeMethod(slider, [slider, v] { slider->setValue(v); }, Qt::QueuedConnection);
                count.fetch_add(1);
            }
        });
        WaitFor([&] { return count.load() == kMoves && chip.Count() - first >= kMoves; }, 20000);
        mouse.join();
        if (held) {
            const int64_t t0 = NowNs();
            slider->setSliderDown(false);  // let go: the profile is saved
            releaseMs = double(NowNs() - t0) / 1e6;
        }
        const std::vector<int64_t> writes = chip.Since(first);
        for (size_t i = 0; i < posted.size() && i < writes.size(); ++i)
            toChip.push_back(double(writes[i] - posted[i]) / 1e6);
        state.SetIterationTime(double(writes.empty() ? 0 : writes.back() - posted.front()) / 1e9);
    }
    Report(state, "", toChip);
    if (held) state.counters["let_go_save_ms"] = releaseMs;
}
// {slider, held by the mouse}
BENCHMARK(BM_DragToChip)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nx

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    nx::Program program;
    if (!program.Start()) {
        fprintf(stderr, "the simulated headset did not come up\n");
        return 1;
    }
    nx::g_program = &program;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    program.window.reset();
    program.simulator.reset();
    nx::link::SetDefaultHidBackend(nullptr);
    return 0;
}
