// What the window tests share: waiting on the event loop, the simulator with
// only the products a test wants plugged, and the main window opened the way
// the program opens it.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

#include "app/MainWnd.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/ShellTestSetup.h"

namespace nx::test {

#ifdef NXRB31_SOURCE_DIR
// Once per test program: the user's data in a folder of the run, the
// program's data from the source tree, the skin's resources. The test's
// build gives NXRB31_SOURCE_DIR.
inline void PrepareWindowTests() {
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
    PrepareShellResources();
}
#endif

// Processes events until done() holds or ms milliseconds have passed;
// returns done() as it stands then.
inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Every product of the simulator unplugged from both links, then the given
// ones plugged.
inline void PlugOnly(sim::DeviceSimulator& simulator,
                     std::initializer_list<std::pair<sim::SimDevice, sim::SimLink>> plugged) {
    for (size_t d = 0; d < sim::kSimDeviceCount; ++d)
        for (sim::SimLink l : {sim::SimLink::kCable, sim::SimLink::kReceiver})
            simulator.SetPlugged(sim::SimDevice(d), l, false);
    for (const auto& [device, link] : plugged) simulator.SetPlugged(device, link, true);
}

// The main window at the program's size, shown; a quit from it ends nothing.
// Null when the window could not be created.
inline std::unique_ptr<CMainWnd> OpenMainWindow() {
    auto window = std::make_unique<CMainWnd>(nullptr);
    window->SetQuitFunction([] {});
    if (!window->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 1000, 640)) return nullptr;
    window->show();
    return window;
}

}  // namespace nx::test
