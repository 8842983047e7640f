// The headset page: the drawn headset with its thirteen LEDs lit by the live
// frame, the profile control, the lighting panel, and the two sound panels
// (voice and voice effect) whose user actions run the headset's sound
// operations. The audio start-up (library, devices, defaults, state) runs
// once the page is built.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "devices/ui/SoundPanels.h"
#include "devices/ui/DevicePageUI.h"

class QTimer;

namespace nx::audio {
class CNadrelVI6533Device;
}

namespace nx::pages {

class CHeadsetDevicePageUI : public CDevicePageUI {
    Q_OBJECT
public:
    explicit CHeadsetDevicePageUI(std::unique_ptr<audio::CNadrelVI6533Device> headset);
    ~CHeadsetDevicePageUI() override;

    audio::CNadrelVI6533Device* Headset() const;
    audio::CVoice6533ControlUI* VoicePanel() const { return voice_; }
    audio::CMagicControlUI* MagicPanel() const { return magic_; }

    void BuildDevicePage() override;

protected:
    void RefreshOwnPanels() override;
    // The equaliser's dB scale and band values ("hs_eq_db_text").
    void RefreshOwnTexts() override;

private:
    void FillPicture(controls::CSelectPanelUI* panel);
    void ConnectSoundPanels();
    void StartAudio();
    void ScheduleLevelSave();
    // How long after the last level move (not dragged) the profile is saved.
    static constexpr int kLevelSaveDelayMs = 250;

    audio::CVoice6533ControlUI* voice_ = nullptr;
    audio::CMagicControlUI* magic_ = nullptr;
    std::unique_ptr<audio::HeadsetSoundView> view_;
    QTimer* levelSave_ = nullptr;
};

}  // namespace nx::pages
