// The keyboard page: the drawn keyboard with one key button per logical key
// (lit by the key's LED, following the live frame), the function tabs, the
// system settings (Windows-key lock, W flag, 6-key rollover, key repeat,
// polling rate) and the key assignment texts on the key buttons. The
// lighting tab holds the lighting panel (panels/LightControlUI).
#pragma once

#include <QString>
#include <vector>

#include "devices/ui/DevicePageUI.h"

namespace nx::devices {
class CNadrelKeyboardDevice;
}

namespace nx::pages {

class CKeyboardKeyButtonUI;

class CKeyboardDevicePageUI : public CDevicePageUI {
    Q_OBJECT
public:
    static constexpr int kRepeatDelayCount = 4;
    static constexpr int kPollingCount = 4;
    // The key whose button only the lighting page lets the user click.
    static constexpr int kLightingOnlyKey = 110;

    explicit CKeyboardDevicePageUI(std::unique_ptr<devices::CNadrelKeyboardDevice> keyboard);

    devices::CNadrelKeyboardDevice* Keyboard() const;

    void BuildDevicePage() override;
    void ShowFunctionSwitch(int page) override;

    // The key assignment texts: every key button's tooltip (name and
    // function) and its flag, from the key list.
    void RefreshKeyInfo();
    // Key i's function text: the tooltip's text and the button's flag.
    void SetKeyInfo(int key, const QString& text);

    // The system settings' controls, for the main window's handlers.
    bool GetWinLock() const;
    void SetWinLock(bool on);
    bool GetWFlag() const;
    void SetWFlag(bool on);
    bool GetSixKeyFlag() const;
    void SetSixKeyFlag(bool on);
    int GetRepeatRate() const;
    void SetRepeatRate(int value);
    // "repeat_delay_check_"i; values out of range select 0.
    void SelectRepeatDelay(int index);
    int SelectedRepeatDelay() const;
    // "polling_rate_option_"i; values out of range select 0.
    void SelectPollingRate(int index);
    int SelectedPollingRate() const;

    // The tooltip title and text of key i's button (empty for a key without one).
    QString KeyToolTipTitle(int key) const;
    QString KeyToolTipText(int key) const;
    CKeyboardKeyButtonUI* KeyButton(int key) const;

protected:
    void RefreshOwnPanels() override;
    void RefreshOwnTexts() override;

private:
    void FillPicture(controls::CSelectPanelUI* panel);
    void RefreshSystemSettings();
    void ShowRepeatTexts();
    void ShowKeysOfTheDevice();
    void SelectIndexed(const char* prefix, int count, int index);
    int SelectedIndexed(const char* prefix, int count) const;
};

// The language key of the name of the keyboard's light mode of index m.
QString KeyboardModeTextId(int mode);

}  // namespace nx::pages
