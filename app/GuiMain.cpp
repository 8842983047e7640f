#include "app/GuiMain.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/Autostart.h"
#include "app/ControlRegistration.h"
#include "app/MainWnd.h"
#include "app/PrivateFont.h"
#include "platform/qt/ProgramFolder.h"
#include "app/SimulatorBus.h"
#include "app/WindowMessages.h"
#include "devices/LightFrame.h"
#include "link/HidEndpoint.h"
#include "platform/Diagnostics.h"
#include "platform/qt/MessageBus.h"
#include "platform/qt/MessageRegistry.h"
#include "platform/qt/SingleInstance.h"
#include "platform/qt/SleepWatcher.h"
#include "profiles/JsonFileStore.h"
#include "sim/DeviceSimulator.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "update/UpdateService.h"

namespace nx {
namespace {

constexpr std::array<const char*, 4> kFontFiles = {
    "Font/Simplified_Chinese.ttf",
    "Font/Tessaron-Regular.otf",
    "Font/NotoSansThai-Regular.ttf",
    "Font/NotoSansCJKtc-Regular.otf",
};

// Options for looking at the window without a desktop.
struct GuiOptions {
    QString screenshot;        // --screenshot=FILE: save the shown window, then exit
    bool exitWhenShown = false;  // --exit-when-shown: print when shown, then exit
};

GuiOptions ParseGuiOptions(const std::vector<std::string>& rest) {
    GuiOptions options;
    for (const std::string& arg : rest) {
        if (arg.rfind("--screenshot=", 0) == 0)
            options.screenshot = QString::fromStdString(arg.substr(13));
        else if (arg == "--exit-when-shown")
            options.exitWhenShown = true;
    }
    return options;
}

void SetUpUiResources(const QString& folder) {
    ui::CPaintManagerUI::SetResourceType(1);
    ui::CPaintManagerUI::SetResourcePath(folder + QStringLiteral("skin/"));
    ui::CResourceManager::GetInstance().LoadResource(QStringLiteral("res.xml"));
    RegisterCustomControls();
}

// SIGTERM and SIGINT close the window the ordinary way.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

void CloseOnSignal(CMainWnd* window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
        window->CloseAuxiliaryWindows();
        window->Close(ui::IDOK);
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void WatchShown(CMainWnd* window, const GuiOptions& options) {
    if (options.screenshot.isEmpty() && !options.exitWhenShown) return;
    QObject::connect(window, &CMainWnd::WindowShown, window, [window, options] {
        const int delay = options.screenshot.isEmpty() ? 0 : 400;
        QTimer::singleShot(delay, window, [window, options] {
            if (!options.screenshot.isEmpty() && !window->grab().save(options.screenshot))
                std::fprintf(stderr, "nx-rb31: cannot save %s\n", qPrintable(options.screenshot));
            if (options.exitWhenShown) {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                std::printf("shown-at-ns %lld\n",
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
            }
            window->Close(ui::IDOK);
        });
    });
}

// A light frame equal to the last one a device took goes out again only
// every 500 ms ([Lighting] UnchangedFrameRepeatMs in the settings file: 100
// to 10000). RepeatUnchangedFrames=1 sends every frame at the device's
// cadence instead, as the program first did.
void ApplyLightingSettings() {
    std::string text;
    static_cast<void>(ReadWholeFile(update::SettingsFilePath(), text));
    const uint32_t repeatMs =
        devices::UnchangedRepeatFromSettings(update::IniValue(text, "Lighting", "RepeatUnchangedFrames"),
                                             update::IniValue(text, "Lighting", "UnchangedFrameRepeatMs"));
    devices::SetUnchangedFrameRepeatMs(repeatMs);
    if (repeatMs == 0) DebugLine("lighting: every frame sent, unchanged ones too");
    else if (repeatMs != devices::kUnchangedFrameRepeatMs)
        DebugLine("lighting: an unchanged frame again after " + std::to_string(repeatMs) + " ms");
}

// The window's set-up that both the program and a command without it need.
void SetUpProgram(const QString& folder) {
    ApplyLightingSettings();
    ui::CPaintManagerUI::SetInstancePath(folder);
    SetUpUiResources(folder);
    RegisterGuidMessages();
}

}  // namespace

int RunHidden(const std::function<int(CMainWnd& window, const bool& scanned)>& body) {
    const QString folder = ProgramFolder();
    const uint32_t instanceShow = RegisterInstanceShowMessage();
    if (instanceShow < kFirstRegisteredMessage || instanceShow > kLastRegisteredMessage) return 1;
    SetUpProgram(folder);
    link::ForbidDeviceIoOn(std::this_thread::get_id());
    // No bus: nobody's window, and nothing broadcast.
    auto* window = new CMainWnd(nullptr);
    if (!window->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 800, 572))
        std::fprintf(stderr, "nx-rb31: no layouts in %sskin/\n", qPrintable(folder));
    // The scan's first pass ends with the instance message (0, 0); every
    // device it found has its entry by then.
    bool scanned = false;
    window->SetRouteObserver([&scanned](std::string_view handler) {
        if (handler == "CMainWnd::ShowFromInstanceMessage") scanned = true;
    });
    window->StartInBackground();
    const int code = body(*window, scanned);
    window->SetRouteObserver({});

    bool closed = false;
    QEventLoop closing;
    window->SetQuitFunction([&] {
        closed = true;
        closing.quit();
    });
    window->Close(ui::IDOK);
    if (!closed) closing.exec();
    // The writes still queued go out before the links close.
    delete window;
    ui::CResourceManager::GetInstance().Release();
    return code;
}

int RunGui(int argc, char** argv, const CommandLine& commandLine, const WindowAddOn& addOn) {
    const GuiOptions options = ParseGuiOptions(commandLine.rest);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Wayland desktops match the window to its desktop entry by this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(autostart::kAppId));
    // A start by the session (autostart, or restored by the session manager)
    // keeps the window out of view.
    const bool background = commandLine.background || app.isSessionRestored();
    const QString folder = ProgramFolder();

    // Private fonts; a missing one is simply absent.
    std::array<std::unique_ptr<PrivateFont>, kFontFiles.size()> fonts;
    for (size_t i = 0; i < fonts.size(); ++i) {
        fonts[i] = std::make_unique<PrivateFont>(folder);
        fonts[i]->Load(QString::fromLatin1(kFontFiles[i]));
    }
    auto releaseFonts = [&fonts] {
        for (size_t i = fonts.size(); i-- > 0;) fonts[i]->Release();
    };

    const uint32_t instanceShow = RegisterInstanceShowMessage();
    DebugLine("软件标示：" + std::to_string(instanceShow));
    if (instanceShow < kFirstRegisteredMessage || instanceShow > kLastRegisteredMessage) {
        releaseFonts();
        return 0;
    }

    // One instance: a second start brings the first one to the front; a
    // second start in the background leaves it as it is.
    QDBusConnection session = QDBusConnection::sessionBus();
    SingleInstance instance;
    if (instance.Acquire(QString::fromLatin1(kInstanceShowName), session) ==
        SingleInstance::Result::AlreadyRunning) {
        if (!background) {
            MessageBus bus(session);
            bus.Broadcast(QString::fromLatin1(kInstanceShowName), 0, 1);
            bus.Flush();
        }
        releaseFonts();
        return 0;
    }

    SetUpProgram(folder);

    MessageBus bus(session);
    // The window never talks to a device itself: any exchange on this thread
    // shows in the trace.
    link::ForbidDeviceIoOn(std::this_thread::get_id());
    auto* window = new CMainWnd(&bus);
    if (!window->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 800, 572))
        std::fprintf(stderr, "nx-rb31: no layouts in %sskin/; the window stays empty\n",
                     qPrintable(folder));
    bus.Open(QStringLiteral("NX-RB31"));
    // Under --simulate, scripts drive the simulated devices over the bus.
    std::unique_ptr<SimulatorBus> simulatorBus;
    if (auto simulator = sim::InstalledSimulator()) {
        simulatorBus = std::make_unique<SimulatorBus>(std::move(simulator));
        if (!simulatorBus->Register(session))
            std::fprintf(stderr, "nx-rb31: the simulator is not on the session bus\n");
    }
    // What the program hangs on the window (the devices' bus objects).
    std::shared_ptr<void> added = addOn ? addOn(*window, session) : nullptr;
    SleepWatcher sleepWatcher;
    sleepWatcher.Start(QDBusConnection::systemBus());
    window->WatchSleep(&sleepWatcher);
    CloseOnSignal(window);
    WatchShown(window, options);
    if (background) {
        window->StartInBackground();
    } else {
        window->ShowWindow(true, true);
        window->CenterWindow();
    }

    ui::CPaintManagerUI::MessageLoop();

    simulatorBus.reset();
    delete window;
    added.reset();
    ui::CResourceManager::GetInstance().Release();
    bus.Close();
    instance.Release();
    releaseFonts();
    return 0;
}

}  // namespace nx
