// The program's one top-level window and its central dispatcher: it builds
// the device pages through its layout callback, receives every notification
// of the main page, every registered and private message, its timers, the
// tray clicks and the menu commands, and routes each to its owner. The
// routes themselves are tables (MainWndRoutes.cpp); the handlers they call
// by name are declared in PendingHandlers.h.
#pragma once

#include <QPointer>
#include <QSize>
#include <array>
#include <vector>
#include <functional>
#include <string_view>

#include "kinds/DeviceKinds.h"
#include "app/SkinObserver.h"
#include "app/WorkerSlots.h"
#include "ui/MenuWnd.h"
#include "ui/TrayIcon.h"
#include "ui/WindowImplBase.h"

namespace nx {

class MessageBus;
class SleepWatcher;
struct MainWndRoutes;

class DeviceList;

class CMainWnd : public ui::WindowImplBase, public ui::IQueryControlText, public SkinReceiver {
    Q_OBJECT
public:
    enum AuxWindow { kAuxSettings, kAuxAbout, kAuxColorPicker, kAuxMusic, kAuxCount };
    static constexpr size_t kAudioBufferSize = 2000;
    static constexpr size_t kLevelBufferSize = 24;
    static constexpr int kInitialScale = 96;

    // bus: the message bus between programs (may be null: no peers).
    explicit CMainWnd(MessageBus* bus = nullptr);
    ~CMainWnd() override;

    QString WindowClassName() const override { return QStringLiteral("MainWnd"); }
    QString SkinFile() override { return QStringLiteral("XML_MAIN"); }
    void InitWindow() override;
    void Notify(ui::TNotifyUI& msg) override;
    QWidget* CreateControl(const QString& className) override;
    QString QueryControlText(const QString& id, const QString& type) override;
    ui::LRESULT OnCustomMessage(ui::UINT uMsg, ui::WPARAM wParam, ui::LPARAM lParam,
                                bool& bHandled) override;
    ui::LRESULT OnDestroy(ui::UINT uMsg, ui::WPARAM wParam, ui::LPARAM lParam,
                          bool& bHandled) override;

    // A skin choice: the colour (no image) or the image (no colour) as the
    // background of the main page's "root". Always 1.
    int OnSkinChanged(SkinChangedParam param) override;

    // Suspend and resume reach the window as power messages.
    void WatchSleep(SleepWatcher* watcher);

    // What the routes run.
    void MainPageInit();
    void ShowFromInstanceMessage();
    void ToggleFromTray();
    void FitWindowToMonitor();
    void CloseAuxiliaryWindows();
    // Runs a modal auxiliary window unless the same one is open already
    // (then the window given is discarded and -1 returned).
    int OpenAuxiliaryWindow(AuxWindow which, ui::WindowImplBase* window);
    void OpenSettingsWindow(bool centred);
    void OpenAboutWindow();
    void ShowTrayMenu();
    void AnswerDeviceListQuery();
    void ToggleLightControl();
    void OnLightControlRequest(ui::WPARAM wParam, ui::LPARAM lParam);
    void OnCloseButton();
    void OnNoDeviceOk();
    void OnCopyData(const ui::COPYDATASTRUCT* data);
    void RefreshNoDeviceNotice();
    void OnWindowSize(ui::TNotifyUI& msg);
    void OnDisplayChange();
    void OnDpiChanged(ui::WPARAM wParam, ui::LPARAM lParam);
    // Hides the window where a tray can bring it back, else minimises it.
    void HideToTray();
    // Runs without showing the window (--background): the devices are set
    // up as at a start in view, and nothing but the user brings the window
    // up (the tray, the menu, `nx-rb31 show` or a second start); a device
    // that arrives meanwhile does not.
    void StartInBackground();
    bool InBackground() const { return background_; }
    // The first device scan is done, or a device came: the window comes to
    // the front unless it runs in the background.
    void ShowUnlessInBackground();
    // Ends the program: the auxiliary windows close, then the window.
    void Quit();
    // The window's own menu (the tray menu's items) under its menu button.
    void ShowWindowMenu();

    // State.
    int LightControlFlag() const { return lightControl_; }
    int DisplayScale() const { return displayScale_; }
    // The list position of the language applied last; -1 before the first.
    int LanguageIndex() const { return languageIndex_; }
    void SetLanguageIndex(int index) { languageIndex_ = index; }
    bool DisplayChanged() const { return displayChanged_; }
    bool WindowActivated() const { return activated_; }
    bool WindowInUse() const { return inUse_; }
    ui::WindowImplBase* AuxiliaryWindowOf(AuxWindow which) const { return aux_[which]; }
    const std::array<uint8_t, kAudioBufferSize>& AudioBuffer() const { return audioBuffer_; }
    const std::array<uint8_t, kLevelBufferSize>& LevelBuffer() const { return levelBuffer_; }
    WorkerSlots& Workers() { return workers_; }
    std::vector<DeviceSlot>& DeviceSlots() { return slots_; }
    // The device list, made on first use (DeviceList::Of). It goes after the
    // window's controls and device objects (the links their threads run on).
    DeviceList* DeviceListIfMade() const { return deviceList_; }
    QSize ScreenSize() const { return screenSize_; }
    MessageBus* Bus() const { return bus_; }
    ui::CTrayIcon& Tray() { return tray_; }
    ui::CMenuWnd* TrayMenu() const;

    // What ends the program once the window is destroyed (tests replace it).
    void SetQuitFunction(std::function<void()> quit) { quit_ = std::move(quit); }

    // Tests watch the routes: every dispatch reports its handler's name.
    void SetRouteObserver(std::function<void(std::string_view)> observer) {
        routeObserver_ = std::move(observer);
    }
    void Routed(std::string_view handler) const {
        if (routeObserver_) routeObserver_(handler);
    }

signals:
    // The window has come to the front (instance message or tray).
    void WindowShown();

private:
    friend struct MainWndRoutes;
    friend class DeviceList;

    static uint32_t FindWindowMessageNumber(const QString& name);
    void SetLightControlText(const QString& text);

    MessageBus* bus_ = nullptr;
    ui::CTrayIcon tray_;
    QPointer<ui::WindowImplBase> trayMenu_;
    WorkerSlots workers_;
    DeviceList* deviceList_ = nullptr;
    QWidget* closeBtn_ = nullptr;
    QWidget* maxBtn_ = nullptr;
    QWidget* restoreBtn_ = nullptr;
    QWidget* minBtn_ = nullptr;
    QWidget* skinBtn_ = nullptr;
    QWidget* gameModeBtn_ = nullptr;
    QWidget* cloudBtn_ = nullptr;
    QWidget* smartEyesBtn_ = nullptr;
    QWidget* setBtn_ = nullptr;
    int lightControl_ = 1;
    // One per row of the interface table in force.
    std::vector<DeviceSlot> slots_ = std::vector<DeviceSlot>(Kinds().interfaces.size());
    std::array<QPointer<ui::WindowImplBase>, kAuxCount> aux_{};
    std::array<uint8_t, kAudioBufferSize> audioBuffer_{};
    std::array<uint8_t, kLevelBufferSize> levelBuffer_{};
    int displayScale_ = kInitialScale;
    int languageIndex_ = -1;
    bool displayChanged_ = false;
    bool activated_ = false;
    bool inUse_ = false;
    QSize screenSize_;
    std::function<void(std::string_view)> routeObserver_;
    std::function<void()> quit_;
    ui::CNotifyPump mainPage_;
    bool fitting_ = false;
    bool background_ = false;
};

}  // namespace nx
