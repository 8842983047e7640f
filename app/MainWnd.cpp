/*
 * Implements the main window. Construction connects the inter-program message bus to the window's
 * own message queue. Destruction shuts down device writers, worker threads and global
 * registrations in a fixed order. The layout callback turns layout class names into factory
 * controls or device objects through kControlRoutes. OnCustomMessage handles activation,
 * registered peer messages, destroy and power changes itself, drops the rest while the system
 * sleeps, and passes what remains to MainWndRoutes. The show, hide and close paths share
 * background_, the tray state and the auxiliary-window slots, and each showing path refits the
 * window to the monitor's scale.
 */
#include "app/MainWnd.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>
#include <cstring>
#include <filesystem>
#include <algorithm>

#include "app/Autostart.h"
#include "app/DeviceList.h"
#include "devices/DeviceSession.h"
#include "app/DeviceListQuery.h"
#include "app/DevicePages.h"
#include "app/LanguageStore.h"
#include "app/MainWndRoutes.h"
#include "app/MsgWnd.h"
#include "app/LightingSyncCommands.h"
#include "app/WindowParts.h"
#include "app/WindowMessages.h"
#include "platform/Diagnostics.h"
#include "platform/qt/MessageBus.h"
#include "platform/qt/MessageRegistry.h"
#include "platform/qt/SleepWatcher.h"
#include "profiles/JsonFileStore.h"
#include "ui/ControlFactory.h"
#include "ui/Controls.h"
#include "ui/ResourceManager.h"
#include "update/UpdateService.h"

namespace nx {

using namespace ui;

namespace {

// The layout class names the window's callback knows: a control class of
// the factory (kControlClasses; one without a control there gives nothing),
// or a device object. The panels that once came from layout files of their
// own are built in code and come from the factory too.
struct ControlRoute {
    // Compared with the layout's class name without regard to case; the first row that matches
    // wins.
    const char* layoutName;
    // Chooses between the control factory and CreateDeviceObject for the target.
    enum Kind { kFactory, kDevice } kind;
    // The class name handed on; the row with an empty target passes an empty name to the factory.
    const char* target;
};

// Several layout names share one target class, e.g. both "LightControl" and "LightSetControlUI"
// build CLightControlUI.
constexpr ControlRoute kControlRoutes[] = {
    {"CircleProgress", ControlRoute::kFactory, "CCircleProgressUI"},
    {"SelectPanel", ControlRoute::kFactory, "CSelectPanelUI"},
    {"DeviceKeyButton", ControlRoute::kFactory, "CDeviceKeyButtonUI"},
    {"HandImgButton", ControlRoute::kFactory, "CHandImgButtonUI"},
    {"AudioRecord", ControlRoute::kFactory, "CAudioRecordUI"},
    {"HandImgSelectButton", ControlRoute::kFactory, "CHandImgSelectButtonUI"},
    {"RedioMacroButton", ControlRoute::kFactory, "CRedioMacroButtonUI"},
    {"ComboEditContainerElement", ControlRoute::kFactory, "CComboEditContainerElementUI"},
    {"NadrelMousePadDevice", ControlRoute::kDevice, "CNadrelMousePadDevice"},
    {"NadrelVI6533Device", ControlRoute::kDevice, "CNadrelVI6533Device"},
    {"NadrelMouseDevice", ControlRoute::kDevice, "CNadrelMouseDevice"},
    {"NadrelKeyboardDevice", ControlRoute::kDevice, "CNadrelKeyboardDevice"},
    {"DeviceProfile", ControlRoute::kFactory, "CDeviceProfileUI"},
    {"LightControl", ControlRoute::kFactory, "CLightControlUI"},
    {"MagicControl", ControlRoute::kFactory, "CMagicControlUI"},
    {"Voice6533Control", ControlRoute::kFactory, "CVoice6533ControlUI"},
    {"KeySetControl", ControlRoute::kFactory, "CKeySetControlUI"},
    {"ShootControl", ControlRoute::kFactory, "CShootControlUI"},
    {"DeviceProfileUI", ControlRoute::kFactory, "CDeviceProfileUI"},
    {"LightSetControlUI", ControlRoute::kFactory, "CLightControlUI"},
    {"Voice6533SetControlUI", ControlRoute::kFactory, "CVoice6533ControlUI"},
    {"MagicSetControlUI", ControlRoute::kFactory, "CMagicControlUI"},
    {"KeySetControlUI", ControlRoute::kFactory, "CKeySetControlUI"},
    {"MacroSetControlUI", ControlRoute::kFactory, "CMacroControlUI"},
    {"ShootKeySetControlUI", ControlRoute::kFactory, "CShootControlUI"},
    // The headset's virtual surround has no settings of its own here.
    {"VirtualSetControlUI", ControlRoute::kFactory, ""},
};

// Without a tray, closing the window quits; the user is told so once, and
// the settings file remembers it ([Window] NoTrayQuitNoted=1).
constexpr char kWindowSection[] = "Window";
constexpr char kQuitNotedKey[] = "NoTrayQuitNoted";

// A missing or unreadable settings file leaves text empty, so the note counts as not given and the
// question is asked again.
bool QuitNoteGiven() {
    std::string text;
    static_cast<void>(ReadWholeFile(update::SettingsFilePath(), text));
    return update::IniValue(text, kWindowSection, kQuitNotedKey) == "1";
}

// The directory is created first, and any error is ignored. The current file is re-read so that
// other keys survive. Only this key is set before the atomic write. A failed write is only traced,
// so the question comes back at the next close.
void RememberQuitNote() {
    const std::string path = update::SettingsFilePath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string text;
    static_cast<void>(ReadWholeFile(path, text));
    if (!WriteFileAtomically(path, language::SetIniValue(text, kWindowSection, kQuitNotedKey, "1")))
        DebugLine("quit note not remembered");
}

// Queued, so the exit runs after the current handler (OnDestroy or WM_DESTROY) has returned rather
// than inside it.
void PostQuit() {
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace

// quit_ starts as PostQuit; SetQuitFunction replaces it.
CMainWnd::CMainWnd(MessageBus* bus) : bus_(bus), quit_(PostQuit) {
    // The window's message map, and the main page's pump whose handlers do
    // nothing.
    for (const char* type : {"click", "selectchanged", "itemclick"})
        mainPage_.Bind(QString::fromLatin1(type), [](TNotifyUI&) {});
    AddVirtualWnd(QStringLiteral("mainpage"), &mainPage_);

    if (bus_) {
        // Names that FindWindowMessage does not know give 0 and are dropped. Known ones are
        // posted, so they reach OnCustomMessage later, in queue order.
        connect(bus_, &MessageBus::MessageArrived, this,
                [this](const QString& name, quint64 wParam, qint64 lParam) {
                    // Only names this program registered mean anything here.
                    if (const uint32_t msg = FindWindowMessageNumber(name))
                        PostMessage(msg, WPARAM(wParam), LPARAM(lParam));
                });
        // SendMessage runs synchronously, so cds and the QByteArray's data behind lpData stay
        // valid for the whole of OnCopyData.
        connect(bus_, &MessageBus::CopyDataArrived, this,
                [this](const QString&, quint64 kind, const QByteArray& data) {
                    COPYDATASTRUCT cds;
                    cds.dwData = uintptr_t(kind);
                    cds.cbData = uint32_t(data.size());
                    cds.lpData = data.constData();
                    SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
                });
    }
}

CMainWnd::~CMainWnd() {
    // The QPointer is null once the menu is gone, so an already destroyed menu is not deleted
    // again.
    if (trayMenu_) delete trayMenu_.data();
    RemoveVirtualWnd(QStringLiteral("mainpage"));
    // Before anything closes a device's link: the writes still queued go out
    // and every configuration session ends.
    StopDeviceWriters(*this);
    // Workers stop only after the writers have flushed.
    workers_.StopAll();
    CMainWnd* self = this;
    // Clears the global pointer only if it still points at this window; a pointer to any other
    // window stays.
    g_mainWindow.compare_exchange_strong(self, nullptr);
    CResourceManager::GetInstance().SetTextQueryInterface(nullptr);
    // A window that goes leaves the skin observer, so that a later choice
    // never reaches it.
    DetachObservers();
}

int CMainWnd::OnSkinChanged(SkinChangedParam param) {
    // Without a "root" control nothing changes, and 1 is still returned.
    QWidget* root = pm_.FindControl(QStringLiteral("root"));
    if (!root) return 1;
    if (param.useColour) {
        SetBkColor(root, param.colour);
        SetBkImage(root, QString());
    } else {
        SetBkColor(root, 0);
        SetBkImage(root, param.image);
    }
    return 1;
}

// Returns 0 for an unregistered name; the bus handler uses 0 to drop the message.
uint32_t CMainWnd::FindWindowMessageNumber(const QString& name) {
    return FindWindowMessage(name.toStdString());
}

// A null watcher is ignored. Suspend and resume arrive synchronously as WM_POWERBROADCAST, which
// OnCustomMessage turns into g_systemAwake and the light-control handover.
void CMainWnd::WatchSleep(SleepWatcher* watcher) {
    if (!watcher) return;
    connect(watcher, &SleepWatcher::Suspending, this,
            [this] { SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0); });
    connect(watcher, &SleepWatcher::Resumed, this,
            [this] { SendMessage(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0); });
}

// A control missing from the layout leaves its button pointer null. g_mainWindow is published here
// and withdrawn in the destructor. The tray is created even when the image path is empty.
void CMainWnd::InitWindow() {
    DebugLine("InitWindow");
    CResourceManager& resources = CResourceManager::GetInstance();
    resources.SetTextQueryInterface(this);
    resources.LoadLanguage(QStringLiteral("lan_cn.xml"));
    parts::SubscribeSkinObserver(*this);

    closeBtn_ = pm_.FindControl(QStringLiteral("closebtn"));
    maxBtn_ = pm_.FindControl(QStringLiteral("maxbtn"));
    restoreBtn_ = pm_.FindControl(QStringLiteral("restorebtn"));
    minBtn_ = pm_.FindControl(QStringLiteral("minbtn"));
    skinBtn_ = pm_.FindControl(QStringLiteral("skinbtn"));
    gameModeBtn_ = pm_.FindControl(QStringLiteral("gamemodebtn"));
    cloudBtn_ = pm_.FindControl(QStringLiteral("cloudbtn"));
    smartEyesBtn_ = pm_.FindControl(QStringLiteral("smarteyesbtn"));
    setBtn_ = pm_.FindControl(QStringLiteral("setbtn"));

    g_mainWindow.store(this);
    const QString icon = resources.GetImagePath(QStringLiteral("107"));
    if (!icon.isEmpty()) setWindowIcon(QIcon(CPaintManagerUI::GetResourcePath() + icon));
    // The one-colour icon the package installs suits the panel; the skin's
    // image where it is not installed.
    tray_.CreateTrayIcon(this, icon, QStringLiteral("NX-RB31"), UM_TRAY_NOTIFY,
                         QString::fromLatin1(autostart::kAppId) + QStringLiteral("-symbolic"));
}

// Every text query gets an empty string.
QString CMainWnd::QueryControlText(const QString&, const QString&) { return {}; }

// A linear search of kControlRoutes. For example, "lightcontrol" matches the "LightControl" row.
// An unknown name returns nullptr.
QWidget* CMainWnd::CreateControl(const QString& className) {
    for (const ControlRoute& route : kControlRoutes) {
        if (className.compare(QLatin1String(route.layoutName), Qt::CaseInsensitive) != 0) continue;
        const QString target = QString::fromLatin1(route.target);
        switch (route.kind) {
            case ControlRoute::kFactory:
                return CControlFactory::GetInstance().CreateControl(target);
            case ControlRoute::kDevice:
                return CreateDeviceObject(target);
        }
    }
    return nullptr;
}

void CMainWnd::Notify(TNotifyUI& msg) {
    // In diagnostics mode, every notification except timers logs its type and sender, which keeps
    // periodic timers out of the trace.
    if (DiagnosticsEnabled() && msg.sType.compare(QLatin1String("timer"), Qt::CaseInsensitive) != 0) {
        DebugLine(msg.sType.toStdString());
        DebugLine(msg.senderName.toStdString());
    }
    // The routes' return value decides whether the base class also sees the notification.
    if (MainWndRoutes::Notify(*this, msg)) WindowImplBase::Notify(msg);
}

// Order matters here. The light-control state is announced first, then the language is applied.
// Slots are sized to the interface table, each slot learning its row, before entries are created.
// The worker slots must be created before slots 0 and 8 are started. The window stays hidden until
// an instance message, the tray or the menu shows it.
void CMainWnd::MainPageInit() {
    // Every program on the session bus may send the registered messages, so
    // there is no per-message admission to set up here.
    if (bus_) bus_->Broadcast(QString::fromLatin1(kLightControlBroadcastName), 1, 1);
    parts::ApplySavedLanguage(*this);
    // Reassigned so each slot gets its row's interface value.
    slots_.assign(Kinds().interfaces.size(), DeviceSlot{});
    for (size_t i = 0; i < slots_.size(); ++i) slots_[i].row = Kinds().interfaces[i];
    parts::CreateInitialDeviceEntries(*this);
    if (QScreen* primary = QGuiApplication::primaryScreen()) screenSize_ = primary->geometry().size();
    hide();
    workers_.Create(this);
    workers_.Start(0, parts::DeviceScanThread);
    workers_.Start(8, sync::LightingSyncThread);
    SetTimer(1011, 100);
    parts::LoadAudioStyles(*this);
}

LRESULT CMainWnd::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
    tray_.DeleteTrayIcon();
    quit_();
    bHandled = false;  // OnCustomMessage sees WM_DESTROY as well
    return 0;
}

LRESULT CMainWnd::OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    bHandled = false;
    const RegisteredMessages& reg = Messages();

    if (uMsg == WM_ACTIVATE) {
        // Both flags follow activation; a nonzero wParam means active.
        activated_ = inUse_ = wParam != 0;
    } else if (uMsg == WM_MOUSELEAVE || uMsg == WM_MOUSEHOVER) {
        DebugLine(uMsg == WM_MOUSELEAVE ? "鼠标移出" : "鼠标移入");
        // Hover and leave only change inUse_ while the window is inactive; an active window always
        // counts as in use.
        if (!activated_) {
            inUse_ = uMsg == WM_MOUSEHOVER;
        }
    }

    // The nonzero check keeps an unregistered message (number 0) from matching. These checks are
    // not chained with else, so the message still goes on to the routes.
    if (reg.instanceShow && uMsg == reg.instanceShow) {
        if (DiagnosticsEnabled())
            DebugLine(QStringLiteral("软件标示 %1，%2d%3d")
                          .arg(uMsg)
                          .arg(qulonglong(wParam), 0, 16)
                          .arg(qlonglong(lParam), 0, 16)
                          .toStdString());
        Routed("CMainWnd::ShowFromInstanceMessage");
        // The device scan's first pass posts (0, 0); a second start
        // broadcasts (0, 1).
        if (lParam == 0)
            ShowUnlessInBackground();
        else
            ShowFromInstanceMessage();
    }
    if (reg.settingsForward && uMsg == reg.settingsForward) {
        Routed("CMainWnd::ForwardToSettings");
        // Forwarded only while the settings window is open; otherwise it is dropped.
        if (WindowImplBase* settings = aux_[kAuxSettings]) settings->PostMessage(uMsg, wParam, lParam);
    }
    if (reg.lightControlRequest && uMsg == reg.lightControlRequest) {
        Routed("CMainWnd::OnLightControlRequest");
        OnLightControlRequest(wParam, lParam);
    }
    if (reg.deviceListQuery && uMsg == reg.deviceListQuery) {
        Routed("CMainWnd::AnswerDeviceListQuery");
        AnswerDeviceListQuery();
    }
    // Hides the window, waits up to one second for the workers, stops audio capture and quits. It
    // is marked handled and returns, so the routes never see WM_DESTROY.
    if (uMsg == WM_DESTROY) {
        DebugLine("退出测试");
        hide();
        workers_.StopAll(std::chrono::milliseconds(1000));
        parts::StopAudioCapture(*this);
        quit_();
        bHandled = true;
        return 0;
    }
    if (uMsg == WM_POWERBROADCAST) {
        // Resume restores the stored lightControl_. Suspend hands over 0 without touching
        // lightControl_, so the next resume gives back the earlier value.
        if (wParam == PBT_APMRESUMEAUTOMATIC) {
            g_systemAwake.store(true);
            parts::GiveLightControl(*this, lightControl_);
        } else if (wParam == PBT_APMSUSPEND) {
            g_systemAwake.store(false);
            parts::GiveLightControl(*this, 0);
        }
    }
    // Power messages are handled above this check. A resume sets the flag first and so passes on
    // to the routes; a suspend stops here.
    if (!g_systemAwake.load()) {
        // Ignored while suspended; a menu command block is still freed.
        if (uMsg == UM_MENU_CLICK) pm_.DeletePtr(reinterpret_cast<MenuCmd*>(wParam));
        return 0;
    }

    return MainWndRoutes::Message(*this, uMsg, wParam, lParam, bHandled);
}


void CMainWnd::RefreshNoDeviceNotice() {
    const bool connected = parts::CountConnectedEntries(*this) > 0;
    SetVisible(pm_.FindControl(QStringLiteral("No_device_Link")), !connected);
    // The status line says the same.
    if (QWidget* dot = pm_.FindControl(QStringLiteral("status_dot"))) {
        dot->setProperty("connected", connected);
        // Unpolish and polish make a style sheet keyed on the "connected" property take the new
        // value.
        dot->style()->unpolish(dot);
        dot->style()->polish(dot);
    }
    if (QWidget* status = pm_.FindControl(QStringLiteral("status_text"))) {
        const QString id = connected ? QStringLiteral("status_connected_text")
                                     : QStringLiteral("status_waiting_text");
        // Marked, so that a change of language gives it the new text too.
        status->setProperty("textid", id);
        SetText(status, CResourceManager::GetInstance().GetText(id));
    }
}

void CMainWnd::ShowFromInstanceMessage() {
    // Clearing background_ lets later ShowUnlessInBackground calls bring the window up.
    background_ = false;
    RefreshNoDeviceNotice();
    parts::SetPowerQuerySuspended(*this, 0);
    HandleMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    BringToFront();
    emit WindowShown();
}

// Auxiliary windows close in both directions. A visible, non-minimised window is hidden and the
// power query is suspended with 1. Otherwise the window is shown, refitted and restored, and the
// power query is resumed with 0.
void CMainWnd::ToggleFromTray() {
    RefreshNoDeviceNotice();
    CloseAuxiliaryWindows();
    if (isVisible() && !isMinimized()) {
        hide();
        parts::SetPowerQuerySuspended(*this, 1);
        return;
    }
    background_ = false;
    ShowWindow(true, false);
    FitWindowToMonitor();
    HandleMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    BringToFront();
    update();
    parts::SetPowerQuerySuspended(*this, 0);
    if (QWidget* root = pm_.GetRoot()) root->updateGeometry();
    emit WindowShown();
}

void CMainWnd::FitWindowToMonitor() {
    // fitting_ stops OnWindowSize from starting a second fit while this one resizes the window.
    fitting_ = true;
    if (isMinimized()) showNormal();
    const bool wasVisible = isVisible();
    QScreen* monitor = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize size = monitor ? monitor->geometry().size() : QSize();
    // For example, 1920x1080 gives 144 and 1366x768 gives 96. Without a screen the size is empty,
    // which gives 96.
    int scale = size.width() > 1500 && size.height() > 960 ? 144 : 96;
    if (!CPaintManagerUI::IsSkinDPI(scale)) {
        DebugLine("MAIN_WND DPI SET ERROR");
        scale = 96;
    }
    displayScale_ = scale;
    // The DPI is set to 96 while resizing, so 1000x640 is read in unscaled units; the real scale
    // is applied afterwards.
    CPaintManagerUI::SetAllDPI(96);
    resize(1000, 640);
    CPaintManagerUI::SetAllDPI(scale);
    CenterWindow();
    // Restores the visibility seen after leaving the minimised state.
    setVisible(wasVisible);
    fitting_ = false;
}

void CMainWnd::OnWindowSize(TNotifyUI& msg) {
    // Acts only on the root's size notice and only once per display change, because the flag is
    // cleared before refitting.
    if (msg.senderName != QLatin1String("root") || !displayChanged_) return;
    displayChanged_ = false;
    if (!fitting_) FitWindowToMonitor();  // a fit in progress already covers it
}

void CMainWnd::OnDisplayChange() {
    DebugLine("显示器分辨率发生变化");
    displayChanged_ = true;
    FitWindowToMonitor();
    // The settings blocks the sessions write carry the screen's size.
    if (DeviceList* list = DeviceListIfMade()) {
        // Each dimension is clamped to fit uint16_t; e.g. a width of 70000 is sent as 65535.
        const QSize screen = ScreenSize();
        for (const DeviceEntry& d : list->Entries())
            if (d.session)
                d.session->SetScreenSize(uint16_t(std::clamp(screen.width(), 0, 0xFFFF)),
                                         uint16_t(std::clamp(screen.height(), 0, 0xFFFF)));
    }
}

void CMainWnd::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
    // The low 16 bits of wParam are taken as the DPI, e.g. 0x00900090 gives 144. An lParam of 0
    // leaves the geometry as it is.
    pm_.SetDPI(int(wParam & 0xFFFF));
    if (const auto* suggested = reinterpret_cast<const QRect*>(lParam)) setGeometry(*suggested);
    CenterWindow();
    if (QWidget* root = pm_.GetRoot()) root->updateGeometry();
    DebugLine("界面 DPI 发生变化");
}

void CMainWnd::HideToTray() {
    if (tray_.IsShown()) {
        hide();
        parts::SetPowerQuerySuspended(*this, 1);
    } else {
        // Without a tray a hidden window could not be brought back.
        showMinimized();
    }
}

void CMainWnd::OnCloseButton() {
    CloseAuxiliaryWindows();
    if (tray_.IsShown()) {
        HideToTray();
        return;
    }
    // Without a tray nothing could bring a hidden window back, and a
    // minimised one may have nowhere to come back from: closing quits.
    if (!QuitNoteGiven()) {
        if (!ShowMessageBox(this, QString(), QStringLiteral("quit_no_tray_text"), displayScale_, true,
                            kMessageQuestion))
            return;
        RememberQuitNote();
    }
    Quit();
}

void CMainWnd::Quit() {
    CloseAuxiliaryWindows();
    Close(IDOK);
}

void CMainWnd::StartInBackground() {
    // Set before the init message is sent, so the init paths already see background mode.
    background_ = true;
    SendWindowInit();
}

void CMainWnd::ShowUnlessInBackground() {
    if (!background_) ShowFromInstanceMessage();
}

void CMainWnd::OnNoDeviceOk() {
    // Same choice as HideToTray, but the power query is left as it is.
    if (tray_.IsShown())
        hide();
    else
        showMinimized();
}

void CMainWnd::CloseAuxiliaryWindows() {
    // Closed slots hold null QPointers and are skipped; each open window gets WM_CLOSE with
    // IDCANCEL.
    for (auto& window : aux_)
        if (window) window->SendMessage(WM_CLOSE, IDCANCEL, 0);
}

// The window is always deleted later, whether it is refused or after its modal run ends. The slot
// is filled only while ShowModal runs, which is what refuses duplicates and what
// CloseAuxiliaryWindows reaches.
int CMainWnd::OpenAuxiliaryWindow(AuxWindow which, WindowImplBase* window) {
    if (!window) return -1;
    if (aux_[which]) {
        window->deleteLater();
        return -1;
    }
    aux_[which] = window;
    const int result = window->ShowModal();
    aux_[which] = nullptr;
    window->deleteLater();
    return result;
}

void CMainWnd::OpenSettingsWindow(bool centred) {
    if (aux_[kAuxSettings]) return;
    WindowImplBase* settings = parts::CreateSettingsWindow(*this);
    if (!settings) return;
    settings->Scale(displayScale_);
    if (centred) {
        settings->CenterWindow();
    } else {
        const QRect main = frameGeometry();
        // The settings window's right edge sits 30 scaled units inside the main frame's right
        // edge, 60 scaled units below its top.
        settings->move(main.right() + 1 - pm_.Scale(30) - settings->width(), main.top() + pm_.Scale(60));
    }
    OpenAuxiliaryWindow(kAuxSettings, settings);
}

void CMainWnd::OpenAboutWindow() {
    if (aux_[kAuxAbout]) return;
    WindowImplBase* about = parts::CreateAboutWindow(*this);
    if (!about) return;
    about->CenterWindow();
    OpenAuxiliaryWindow(kAuxAbout, about);
}

// Null when the menu is gone or is not a CMenuWnd.
CMenuWnd* CMainWnd::TrayMenu() const { return qobject_cast<CMenuWnd*>(trayMenu_.data()); }

void CMainWnd::ShowTrayMenu() {
    // trayMenu_ is shared with ShowWindowMenu; any open menu is destroyed first, so at most one
    // exists.
    if (trayMenu_) {
        trayMenu_->DestroyWindow();
        trayMenu_->deleteLater();
    }
    // The menu is kept on the screen by the menu window itself.
    trayMenu_ = CMenuWnd::CreateMenu(this, QStringLiteral("menu.xml"), QCursor::pos(),
                                     eMenuAlignment_Left | eMenuAlignment_Top);
}

void CMainWnd::ShowWindowMenu() {
    if (trayMenu_) {
        trayMenu_->DestroyWindow();
        trayMenu_->deleteLater();
    }
    QWidget* button = pm_.FindControl(QStringLiteral("menubtn"));
    // Anchored at the menu button's bottom-right corner, or at the window's top-right when the
    // button is missing.
    const QPoint at = button ? button->mapToGlobal(QPoint(button->width(), button->height()))
                             : mapToGlobal(QPoint(width(), 0));
    trayMenu_ = CMenuWnd::CreateMenu(this, QStringLiteral("menu.xml"), at,
                                     eMenuAlignment_Right | eMenuAlignment_Top);
    if (!trayMenu_) return;
    // The window is in view already.
    SetVisible(trayMenu_->PaintManager().FindControl(QStringLiteral("show_menu")), false);
    trayMenu_->adjustSize();
    // Placed again because hiding an item changed the menu's size. Without a screen, a 65536-pixel
    // square is used as the available area.
    trayMenu_->move(CMenuWnd::PlaceMenu(at, eMenuAlignment_Right | eMenuAlignment_Top, trayMenu_->size(),
                                        screen() ? screen()->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16)));
}

void CMainWnd::AnswerDeviceListQuery() {
    static const QString kPeer = QStringLiteral("DiviVova");
    // Sent only when a bus exists and the named peer window is found; otherwise the query goes
    // unanswered.
    if (!bus_ || !bus_->FindWindow(kPeer)) return;
    const auto block = BuildDeviceListBlock();
    bus_->CopyData(kPeer, kDeviceListDataKind,
                   QByteArray(reinterpret_cast<const char*>(block.data()), int(block.size())));
}

void CMainWnd::SetLightControlText(const QString& text) {
    SetText(pm_.FindControl(QStringLiteral("control_light_status")), text);
}

void CMainWnd::ToggleLightControl() {
    const QString name = QString::fromLatin1(kLightControlBroadcastName);
    // Flips between 1 and 0; any value other than 1 becomes 1. The new value is broadcast with
    // wParam 1 and handed to GiveLightControl.
    if (lightControl_ == 1) {
        lightControl_ = 0;
        if (bus_) bus_->Broadcast(name, 1, 0);
        SetLightControlText(QStringLiteral("控制灯光"));
    } else {
        lightControl_ = 1;
        if (bus_) bus_->Broadcast(name, 1, 1);
        SetLightControlText(QStringLiteral("不控制灯光"));
    }
    parts::GiveLightControl(*this, lightControl_);
}

void CMainWnd::OnLightControlRequest(WPARAM wParam, LPARAM lParam) {
    // Only wParam 1 counts. An lParam other than 0 or 1 leaves the flag and label unchanged, but
    // the current flag is still handed over again.
    if (wParam != 1) return;
    if (lParam == 0) {
        lightControl_ = 0;
        SetLightControlText(QStringLiteral("不控制灯光"));
    } else if (lParam == 1) {
        lightControl_ = 1;
        SetLightControlText(QStringLiteral("控制灯光"));
    }
    parts::GiveLightControl(*this, lightControl_);
}

void CMainWnd::OnCopyData(const COPYDATASTRUCT* data) {
    // Kind 1 fills the 2000-byte audio buffer and kind 2 the 24-byte level buffer; other kinds are
    // ignored.
    if (!data || data->cbData == 0 || !data->lpData) return;
    // A block longer than its buffer is cut to the buffer's size.
    if (data->dwData == 1) {
        const size_t n = std::min<size_t>(data->cbData, audioBuffer_.size());
        std::memcpy(audioBuffer_.data(), data->lpData, n);
        parts::AudioSpectrumStep(*this, audioBuffer_.data(), n);
    } else if (data->dwData == 2) {
        // E.g. a 30-byte level block copies 24 bytes, and AudioLevels receives n = 24.
        const size_t n = std::min<size_t>(data->cbData, levelBuffer_.size());
        std::memcpy(levelBuffer_.data(), data->lpData, n);
        parts::AudioLevels(*this, levelBuffer_.data(), n);
    }
}

}  // namespace nx
