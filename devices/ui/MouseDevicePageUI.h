// The mouse page: two pictures (from above with the keys and the LEDs, from
// the side with the side LEDs and the logo), the DPI stage area, the polling
// options and the pointer settings. The lighting tab holds the lighting
// panel (panels/LightControlUI).
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "devices/ui/DevicePageUI.h"

namespace nx::devices {
class CNadrelMouseDevice;
}

namespace nx::pages {

class CMouseDevicePageUI : public CDevicePageUI {
    Q_OBJECT
public:
    static constexpr int kStageCount = 5;
    static constexpr int kPollingCount = 5;

    explicit CMouseDevicePageUI(std::unique_ptr<devices::CNadrelMouseDevice> mouse);

    devices::CNadrelMouseDevice* Mouse() const;

    void BuildDevicePage() override;
    void ShowFunctionSwitch(int page) override;
    void ShowLed(size_t index, devices::LedWord word) override;
    void SetDpiRanges(int highestStep, int highestDpi) override;

    // The DPI stage area.
    void SelectDpiStage(int stage);
    int SelectedDpiStage() const { return currentStage_; }
    void SetStageEnabled(int stage, bool on);
    bool IsStageEnabled(int stage) const;
    void SetStageDpi(int stage, int step);
    // The DPI of a step in the stage's edit only (while its slider is dragged).
    void PreviewStageDpi(int stage, int step);
    int GetStageSliderStep(int stage) const;
    // The edit's text as a step, within the slider's range.
    int GetStageEditStep(int stage) const;
    uint32_t GetStageColor(int stage) const;  // 0xAARRGGBB
    void SetStageColor(int stage, uint32_t argb);
    // Checks "polling_rate_option_"i; other values select 0.
    void SelectPollingRate(int index);
    int SelectedPollingRate() const;

    // Pointer settings.
    int GetPointerSpeed() const;
    int GetPointerPrecision() const;
    int GetDoubleClickValue() const;
    void SetScrollSettings(int pageMode, int lines);
    // Picture view i of "mouse_device_seting_layout" (0 when out of range).
    void ShowMouseSettingsPage(int index);

    // The key assignment texts: every button's tooltip (name and function),
    // the rows of "device_setkeyinfo_list" and the logo's tooltip.
    void RefreshKeyInfo();
    // Button i's function text, its tooltip and its row.
    void SetKeyInfo(int key, const QString& text);
    QString KeyToolTipTitle(int key) const;
    QString KeyToolTipText(int key) const;
    const std::vector<QWidget*>& KeyInfoRows() const { return keyInfoRows_; }

    const std::vector<controls::CDeviceKeyButtonUI*>& SmallLightButtons() const { return smallLightButtons_; }
    void SetLogoLed(int led) { logoLed_ = led; }

protected:
    void RefreshOwnPanels() override;
    void RefreshOwnTexts() override;

private:
    QWidget* Stage(const char* prefix, int stage) const;
    void RefreshLogoTip();
    void RefreshMacroOverview();
    void RefreshPointer();

    std::vector<controls::CDeviceKeyButtonUI*> smallLightButtons_;
    std::vector<QWidget*> keyInfoRows_;
    controls::CDeviceKeyButtonUI* logoButton_ = nullptr;
    QWidget* hintControl_ = nullptr;
    int logoLed_ = -1;
    int currentStage_ = 0;
    int lastDeviceStage_ = -1;
    int highestStep_ = 0;
};

}  // namespace nx::pages
