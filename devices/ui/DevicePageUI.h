// The page of a device: the widget tree built from the device's page layout
// (its root is this object), the device model it shows and owns, the
// picture's key and LED buttons, the function tabs and the power indicator.
// The model reaches the page through DevicePage; everything here runs on
// the UI thread except PostRefreshPanels.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <vector>

#include "devices/DevicePage.h"

namespace nx::controls {
class CDeviceKeyButtonUI;
class CSelectPanelUI;
}  // namespace nx::controls

namespace nx::devices {
class CNadrelUSBDevice;
}

namespace nx::pages {

class CPowerBadgeUI;
class CLedStripUI;
class CDeviceProfileUI;

// Set on a control of a page that a panel keeps hidden while it is open
// (the key panel over the mouse's assignment overview): the page leaves it
// hidden when it refreshes.
inline constexpr char kKeptHiddenProperty[] = "nxKeptHidden";

class CDevicePageUI : public QWidget, public devices::DevicePage {
    Q_OBJECT
public:
    // The picture follows the light frames at about 30 frames a second.
    static constexpr int kPictureRefreshMs = 33;

    CDevicePageUI(std::unique_ptr<devices::CNadrelUSBDevice> device, QString className);
    ~CDevicePageUI() override;

    devices::CNadrelUSBDevice* Device() const { return device_.get(); }
    // The device class the layout named ("CNadrelMouseDevice", ...).
    const QString& ClassName() const { return className_; }

    // Binds the picture buttons and the page's own indicators; runs once the
    // device has its counts and names. Connects the model to the page.
    virtual void BuildDevicePage();
    // The function tabs: selects the pages of "device_function_switch" and
    // "device_key_function_switch" for function page `page`.
    virtual void ShowFunctionSwitch(int page);
    // Whether the page is the one in front. Its picture follows the light
    // frames only while it is in front and can be seen: shown, in a window
    // that is not hidden, minimised or unmapped (WindowSeen).
    void SetPageShown(bool shown);
    bool PictureFollowsFrames() const { return pageShown_ && windowSeen_; }

    // A control of this page by name, or null.
    QWidget* FindControl(const QString& name) const;
    template <typename T>
    T* FindControl(const QString& name) const {
        return qobject_cast<T*>(FindControl(name));
    }

    const std::vector<controls::CDeviceKeyButtonUI*>& KeyButtons() const { return keyButtons_; }
    const std::vector<controls::CDeviceKeyButtonUI*>& LightButtons() const { return lightButtons_; }
    controls::CSelectPanelUI* SelectPanel() const { return selectPanel_; }
    // The page's profile control ("DeviceProfileItem"); the page makes one
    // when its layout has none.
    CDeviceProfileUI* ProfilePanel() const { return profilePanel_; }
    // Applies the page style at the display scale of the window the page is in.
    void ApplyStyle(int dpi);
    // Every text of the page in the current language: the controls that take
    // theirs from the language files and the ones the page composes (link
    // state, power tool tip, lighting overview, key texts). Runs after a
    // language change.
    void RefreshTexts();
    // A language key through the page's hidden "text_test" label (the
    // language files when the page has none); the key itself when it has no
    // text.
    QString Translate(const QString& key) const;
    // The last power status shown (battery %, charging, wireless).
    int ShownBattery() const;
    bool ShownCharging() const;
    // The badge shows the battery as low (the device's flag, not charging).
    bool ShownLow() const;

    // --- DevicePage -----------------------------------------------------------
    void ShowLed(size_t index, devices::LedWord word) override;
    void PostFrameShown() override;
    void RefreshPanels() override;
    void PostRefreshPanels() override;
    void ShowPowerStatus(const uint8_t* status, size_t length) override;

signals:
    // A message for the user, shown by the window over the page: a language
    // text id (textIsId) or a text as it stands.
    void MessageRequested(const QString& text, bool textIsId);

public:
    // How many refreshes ran (tests see coalescing and the thread hand-over).
    int RefreshCount() const { return refreshCount_; }
    // UI thread: shows the device's last frame when a newer one came, and
    // repaints the buttons whose colour changed; false when nothing came.
    bool ShowShownFrame();
    // UI thread, after a change of the light settings: the next frames are
    // shown as soon as they come, not at the picture's next tick.
    void ShowNextFramesAtOnce() { framesAtOnce_.store(2); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A picture button whose colour changed; repainted once the frame is
    // shown, so that frames every 5 ms cost one repaint per display frame.
    void MarkLedChanged(QWidget* button);
    // What a page of a kind shows again from its model.
    virtual void RefreshOwnPanels() {}
    // The texts a page of a kind composes from language keys.
    virtual void RefreshOwnTexts() {}

    // Binds one picture panel's buttons: "key_"N names, "light_"N user data.
    void BindPicturePanel(controls::CSelectPanelUI* panel);
    static controls::CDeviceKeyButtonUI* MakeLit(controls::CDeviceKeyButtonUI* button);
    void UpdateLinkText();
    void UpdatePowerTip();
    // The top-level window's show, hide, minimise and expose events reach
    // eventFilter; watched from the first time the page is shown.
    void WatchWindow();
    bool WindowSeen() const;
    // Tells the model whether its frames are to be shown, after a change of
    // the page in front or of the window's state.
    void UpdatePictureFollowing();
    // Finds or places the profile control, gives it the kind and folders,
    // initialises it and hands its current profile to the device.
    void BuildProfilePanel();
    // The lighting panel ("LightControlItem") takes the device's kind and
    // mode list once, and its light settings with every refresh.
    void BuildLightPanel();
    void RefreshLightPanel();

    std::unique_ptr<devices::CNadrelUSBDevice> device_;
    QString className_;
    std::vector<controls::CDeviceKeyButtonUI*> keyButtons_;
    std::vector<controls::CDeviceKeyButtonUI*> lightButtons_;
    controls::CSelectPanelUI* selectPanel_ = nullptr;
    QWidget* functionSwitch_ = nullptr;
    QWidget* keyFunctionSwitch_ = nullptr;
    bool switchesLooked_ = false;
    CPowerBadgeUI* powerBadge_ = nullptr;
    CDeviceProfileUI* profilePanel_ = nullptr;
    CLedStripUI* ledStrip_ = nullptr;
    bool pageShown_ = true;
    bool windowSeen_ = true;
    QWidget* watchedWindow_ = nullptr;
    bool wireless_ = false;
    int styleDpi_ = 0;
    std::vector<QWidget*> changedLeds_;
    // Runs every kPictureRefreshMs while frames come, and stops when a tick
    // finds none; the streaming thread starts it again (PostFrameShown).
    class QTimer* pictureTimer_ = nullptr;
    std::atomic<bool> picturePending_{false};
    std::atomic<int> framesAtOnce_{0};
    uint64_t shownSequence_ = 0;
    std::atomic<bool> refreshPosted_{false};
    int refreshCount_ = 0;
};

// The tab pages a function page number selects: the function switch and the
// key function switch (-1: left as it is).
struct FunctionSwitchPages {
    int function;
    int keyFunction;
};
FunctionSwitchPages FunctionSwitchFor(int page, int kind);

// A page for a device class named in a page layout; null for other names.
CDevicePageUI* CreateDevicePage(const QString& className);

// The style of the device pages, scaled for a display scale (96 = 100 %).
QString DevicePageStyleSheet(int dpi);

}  // namespace nx::pages
