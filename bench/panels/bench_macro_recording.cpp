// Recording key events into the macro editor of the keyboard page (the main
// window on the simulated keyboard, offscreen): a feeder thread posts the key
// presses and releases to the window, which holds the recording's grab, one
// every `interval` microseconds (first argument), `events` of them (second
// argument); they go through the window's event queue, the hook's filter and
// the recorder into the editor's rows, as input from the window system does.
// Beside it a probe thread posts a timestamped call to the UI thread every
// 10 ms; the delay until the UI thread runs it is the figure: counters
// p50_ms, p99_ms and max_ms over all iterations (target: p99 below 16 ms, one
// frame). BM_IdleWindow gives the same probe's figures with nothing
// recorded, the floor of this machine's load at the time.
//
// BM_OpenLargeMacro times choosing a macro of 4000 rows (the most a
// recording makes) in the editor until its list has painted (target: below
// 100 ms).
//
//   build/bench/panels/bench_macro_recording [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "tests/support/ShellTestSetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/KeyMacroControllers.h"
#include "app/MainWnd.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "link/DeviceLink.h"
#include "panels/KeyPanels.h"
#include "panels/MacroControlUI.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Setup {
    std::shared_ptr<nx::sim::DeviceSimulator> simulator;
    std::unique_ptr<nx::CMainWnd> window;
    nx::pages::CDevicePageUI* page = nullptr;
    nx::panels::CMacroControlUI* macros = nullptr;
};
Setup* g_setup = nullptr;

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void Click(const char* name) {
    QWidget* control = g_setup->page->findChild<QWidget*>(QLatin1String(name));
    if (!control) return;
    nx::ui::TNotifyUI msg;
    msg.sType = QStringLiteral("click");
    msg.pSender = control;
    msg.senderName = control->objectName();
    g_setup->window->Notify(msg);
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * p))];
}

void BM_RecordKeys(benchmark::State& state) {
    const auto interval = std::chrono::microseconds(state.range(0));
    const int kEvents = int(state.range(1));
    QWidget* window = g_setup->window.get();
    std::vector<double> delays;
    std::mutex mutex;
    bool allRecorded = true;
    for (auto _ : state) {
        Click("macro_btn_name_add");
        const int rowsBefore = g_setup->macros->RowCount();
        Click("macro_btn_starredio");
        std::atomic<bool> fed{false};
        std::thread feeder([&] {
            auto next = Clock::now();
            for (int i = 0; i < kEvents; ++i) {
                const bool down = i % 2 == 0;
                const quint32 evdev = 30u + quint32(i / 2 % 10);  // A, S, D, ... in turn
                QCoreApplication::postEvent(window, new QKeyEvent(down ? QEvent::KeyPress : QEvent::KeyRelease, 0,
                                                                  Qt::NoModifier, evdev + 8u, 0, 0));
                next += interval;
                std::this_thread::sleep_until(next);
            }
            fed = true;
        });
        std::thread probe([&] {
            while (!fed) {
                const auto posted = Clock::now();
                QMetaObject::invokeMethod(
                    window,
                    [posted, &mutex, &delays] {
                        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
                        std::lock_guard lock(mutex);
                        delays.push_back(ms);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_until(posted + std::chrono::milliseconds(10));
            }
        });
        // The UI thread sleeps until something is posted, as in the program.
        QElapsedTimer waited;
        waited.start();
        auto recorded = [&] { return fed && g_setup->macros->RowCount() - rowsBefore >= kEvents; };
        while (!recorded() && waited.elapsed() < 60000) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const bool done = recorded();
        feeder.join();
        probe.join();
        WaitFor([] { return false; }, 30);  // the last probes run
        allRecorded = allRecorded && done && g_setup->macros->RowCount() == kEvents;
        Click("macro_btn_stopredio");
        // The next iteration starts from a new, empty macro; this one goes.
        g_setup->macros->DeleteMacro();
    }
    std::sort(delays.begin(), delays.end());
    state.counters["p50_ms"] = Percentile(delays, 0.50);
    state.counters["p99_ms"] = Percentile(delays, 0.99);
    state.counters["max_ms"] = delays.empty() ? 0 : delays.back();
    state.counters["probes"] = double(delays.size());
    if (!allRecorded) state.SkipWithError("not every key event became a row");
}
// The same probe with nothing recorded for 3 s: the floor the machine's
// load sets for the figures above.
void BM_IdleWindow(benchmark::State& state) {
    QWidget* window = g_setup->window.get();
    std::vector<double> delays;
    std::mutex mutex;
    for (auto _ : state) {
        std::atomic<bool> over{false};
        std::thread probe([&] {
            const auto end = Clock::now() + std::chrono::seconds(3);
            while (Clock::now() < end) {
                const auto posted = Clock::now();
                QMetaObject::invokeMethod(
                    window,
                    [posted, &mutex, &delays] {
                        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
                        std::lock_guard lock(mutex);
                        delays.push_back(ms);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_until(posted + std::chrono::milliseconds(10));
            }
            over = true;
        });
        while (!over) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        probe.join();
    }
    std::sort(delays.begin(), delays.end());
    state.counters["p50_ms"] = Percentile(delays, 0.50);
    state.counters["p99_ms"] = Percentile(delays, 0.99);
    state.counters["max_ms"] = delays.empty() ? 0 : delays.back();
    state.counters["probes"] = double(delays.size());
}
BENCHMARK(BM_IdleWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200, 1000 and 5000 events a second; the last fills a macro to its 4000 rows.
BENCHMARK(BM_RecordKeys)
    ->Args({5000, 1000})
    ->Args({1000, 1000})
    ->Args({200, 4000})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Counts the paints of the macro editor's row list.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A macro of 4000 key rows chosen while an empty one is shown, until the row
// list has painted: the library's file read, the rows and the view.
void BM_OpenLargeMacro(benchmark::State& state) {
    nx::panels::CMacroControlUI* macros = g_setup->macros;
    g_setup->page->ShowFunctionSwitch(3);  // the macro tab
    Click("macro_btn_name_add");
    const int large = macros->Library().Selected();
    std::vector<Json::Value> events;
    for (int i = 0; i < int(nx::kMaxRecordedEvents); ++i) {
        Json::Value e(Json::objectValue);
        e["Type"] = 10;
        e["Action"] = i % 2 == 0 ? "down" : "up";
        e["Button"] = 4 + i / 2 % 26;  // A to Z
        e["Delay"] = std::to_string(10 + i % 90);
        events.push_back(e);
    }
    if (large < 0 || !macros->Library().SaveMacroEvents(large, events)) {
        state.SkipWithError("the large macro could not be written");
        return;
    }
    Click("macro_btn_name_add");
    const int empty = macros->Library().Selected();
    QWidget* viewport = macros->ActionList()->viewport();
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    bool shown = true;
    for (auto _ : state) {
        macros->SelectMacro(empty);
        WaitFor([] { return false; }, 20);
        const int paintsBefore = counter.paints;
        const auto start = Clock::now();
        macros->SelectMacro(large);
        WaitFor([&] { return counter.paints > paintsBefore; }, 5000);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        shown = shown && counter.paints > paintsBefore && macros->RowCount() == int(nx::kMaxRecordedEvents);
    }
    viewport->removeEventFilter(&counter);
    for (int number : {empty, large}) {
        macros->SelectMacro(number);
        macros->DeleteMacro();
    }
    if (!shown) state.SkipWithError("the large macro was not shown");
}
BENCHMARK(BM_OpenLargeMacro)->Iterations(10)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NXRB31_NO_EVDEV", "1");  // never grab this machine's keyboard
    QTemporaryDir home, runtime;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    nx::SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
    nx::test::PrepareShellResources();

    Setup setup;
    g_setup = &setup;
    nx::g_systemAwake = true;
    setup.simulator = nx::sim::InstallSimulator({{nx::sim::SimDevice::kKeyboard}, true});
    setup.window = std::make_unique<nx::CMainWnd>(nullptr);
    setup.window->SetQuitFunction([] {});
    if (!setup.window->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 1000, 640)) return 1;
    setup.window->show();
    auto keyboard = [&] { return dynamic_cast<nx::devices::CNadrelKeyboardDevice*>(nx::CurrentDevice(*setup.window)); };
    if (!WaitFor([&] { return keyboard() && keyboard()->GetDeviceInfo().keySlots != 0; }, 10000)) {
        std::fprintf(stderr, "the simulated keyboard never connected\n");
        return 1;
    }
    setup.page = qobject_cast<nx::pages::CDevicePageUI*>(nx::FindDevicePage(*setup.window, keyboard()));
    setup.macros = setup.page ? nx::panels::MacroPanelOf(setup.page) : nullptr;
    if (!setup.macros) return 1;

    // Key events made on other threads find the keyboard device made here.
    { QKeyEvent prime(QEvent::KeyPress, 0, Qt::NoModifier); }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setup.window.reset();
    setup.simulator.reset();
    nx::link::SetDefaultHidBackend(nullptr);
    return 0;
}
