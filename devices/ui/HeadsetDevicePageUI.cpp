/*
 * Extends the generic device page for the headset. After the base build it fills the picture panel
 * with thirteen LED buttons, finds the voice and voice-effect panels, wraps both in a
 * HeadsetSoundView and connects each panel signal to the matching headset operation, with the view
 * passed along. StartAudio then runs the headset's audio start-up and marks the panels whose
 * settings the sound card cannot carry out. RefreshOwnPanels copies the headset's stored settings
 * back into both panels. Mic level moves are applied at once, but they are saved on slider release
 * or by a single-shot timer, so a drag does not save on every step.
 */
#include "devices/ui/HeadsetDevicePageUI.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QTimer>

#include "audio/AudioConfLibrary.h"
#include "devices/headset/NadrelVI6533Device.h"
#include "devices/ui/HeadsetPicture.h"
#include "controls/DeviceKeyButton.h"
#include "controls/SelectPanel.h"
#include "platform/qt/ProgramFolder.h"
#include "ui/Controls.h"

namespace nx::pages {

using controls::CDeviceKeyButtonUI;
using controls::CSelectPanelUI;

CHeadsetDevicePageUI::CHeadsetDevicePageUI(std::unique_ptr<audio::CNadrelVI6533Device> headset)
    : CDevicePageUI(std::move(headset), QStringLiteral("CNadrelVI6533Device")) {}

CHeadsetDevicePageUI::~CHeadsetDevicePageUI() = default;

audio::CNadrelVI6533Device* CHeadsetDevicePageUI::Headset() const {
    // The static_cast holds because the constructor only accepts a CNadrelVI6533Device, and the
    // base page keeps that object in device_.
    return static_cast<audio::CNadrelVI6533Device*>(device_.get());
}

void CHeadsetDevicePageUI::FillPicture(CSelectPanelUI* panel) {
    // Any buttons already in the panel, from the layout or from an earlier call, are kept as they
    // are, so calling this again never adds a second set.
    if (!panel->Buttons().isEmpty()) return;
    // The base size and each button's base geometry are stored as properties next to the real
    // geometry, in the picture's unscaled 440 x 300 coordinates.
    panel->setProperty("basesize", HeadsetPictureSize());
    for (int i = 0; i < kHeadsetPictureLeds; ++i) {
        auto* button = new CDeviceKeyButtonUI(panel);
        button->setObjectName(QStringLiteral("vi6533_led_") + QString::number(i));
        // The user data "light_i" ties button i to LED i of the frame.
        ui::SetUserData(button, QStringLiteral("light_") + QString::number(i));
        button->setProperty("look", QStringLiteral("led"));
        // HeadsetLedRect gives a 16 x 16 square centred on the LED's place on its cup's ring, the
        // same ring PaintHeadset draws.
        const QRect r = HeadsetLedRect(i);
        button->setGeometry(r);
        button->setProperty("_nxBaseGeometry", r);
    }
    // A panel that is already showing gets a resize event of its unchanged size right away, so the
    // new buttons are laid out now instead of at the next real resize.
    if (panel->isVisible()) {
        QResizeEvent again(panel->size(), panel->size());
        QCoreApplication::sendEvent(panel, &again);
    }
}

void CHeadsetDevicePageUI::BuildDevicePage() {
    CDevicePageUI::BuildDevicePage();
    // The picture is set up only when the layout has this panel and the device has a name;
    // otherwise selectPanel_ keeps its earlier value.
    auto* panel = findChild<CSelectPanelUI*>(QStringLiteral("vi6533_device_key_light"));
    if (panel && !device_->GetDeviceName().empty()) {
        FillPicture(panel);
        selectPanel_ = panel;
        BindPicturePanel(panel);
        panel->SetPicturePainter(PaintHeadset);
    }
    // Both sound panels are needed. With either one missing there is no view and no connections,
    // and RefreshOwnPanels does nothing.
    voice_ = findChild<audio::CVoice6533ControlUI*>();
    magic_ = findChild<audio::CMagicControlUI*>();
    if (voice_ && magic_) {
        voice_->SetDeviceKind(device_->GetKind());
        magic_->SetDeviceKind(device_->GetKind());
        view_ = std::make_unique<audio::HeadsetSoundView>(voice_, magic_);
        ConnectSoundPanels();
    }
    // StartAudio runs even without the sound panels, because it checks voice_ and magic_ before it
    // touches them.
    StartAudio();
    RefreshOwnPanels();
    RefreshOwnTexts();
}

void CHeadsetDevicePageUI::RefreshOwnTexts() {
    if (voice_) voice_->SetDbPattern(Translate(QStringLiteral("hs_eq_db_text")));
}

void CHeadsetDevicePageUI::StartAudio() {
    // A page not set up from a model row (no folder) has no sound side.
    if (device_->GetFolderName().empty()) return;
    // The library lies in the program folder's SDK/.
    const std::string path = audio::AudioConfLibrary::PathIn(ProgramFolder().toStdString());
    // The start-up's messages come as language text ids.
    static_cast<void>(Headset()->StartAudio(
        path, [this](const std::string& id) { emit MessageRequested(QString::fromStdString(id), true); }));
    // Controls whose settings the sound card cannot carry out say so.
    const audio::HeadsetAudio* sound = Headset()->Audio();
    // started is false when Audio() gives no object, so in that case both notes stay hidden. A
    // note shows only when audio started and the feature itself is unavailable.
    const bool started = sound && sound->Started();
    if (voice_) voice_->ShowEqStoredOnlyNote(started && !sound->EqualiserAvailable());
    if (magic_) magic_->ShowStoredOnlyNote(started && !sound->VoiceEffectAvailable());
}

void CHeadsetDevicePageUI::ConnectSoundPanels() {
    using audio::CMagicControlUI;
    using audio::CVoice6533ControlUI;
    audio::CNadrelVI6533Device* h = Headset();
    // The lambdas below capture this reference to the object owned by view_, so view_ must keep
    // the same object for as long as the connections exist.
    audio::SoundPanelView& v = *view_;
    connect(voice_, &CVoice6533ControlUI::EqPresetChosen, this, [h, &v](int n) { h->SelectEqPreset(n, v); });
    connect(voice_, &CVoice6533ControlUI::EqBandMoved, this, [h, &v](int band) { h->SetEqBand(band, v); });
    connect(voice_, &CVoice6533ControlUI::CustomEqChosen, this, [h, &v] { h->ApplyCustomEq(v); });
    connect(voice_, &CVoice6533ControlUI::SaveCustomEqClicked, this, [this, h, &v] {
        // Only a result of 0 raises "message_text_5"; any other result shows nothing.
        if (h->SaveCustomEq(v) == 0) emit MessageRequested(QStringLiteral("message_text_5"), true);
    });
    connect(voice_, &CVoice6533ControlUI::DeleteCustomEqClicked, this, [h, &v] { h->DeleteCustomEq(v); });
    connect(voice_, &CVoice6533ControlUI::MicInToggled, this, [h, &v] { h->ToggleMicIn(v); });
    // Each level move reaches the headset at once; only the save is deferred.
    connect(voice_, &CVoice6533ControlUI::MicInLevelMoved, this, [this, h, &v] {
        h->SetMicInLevel(v);
        ScheduleLevelSave();
    });
    connect(voice_, &CVoice6533ControlUI::MicMonitorToggled, this, [h, &v] { h->ToggleMicMonitor(v); });
    connect(voice_, &CVoice6533ControlUI::MicMonitorLevelMoved, this, [this, h, &v] {
        h->SetMicMonitorLevel(v);
        ScheduleLevelSave();
    });
    // On release the pending timer is stopped and one save is done, so a release that follows a
    // non-held move does not save twice.
    connect(voice_, &CVoice6533ControlUI::LevelSliderReleased, this, [this, h] {
        levelSave_->stop();
        h->SaveKeptLevel();
    });
    // levelSave_ is created after the lambdas that use it are connected. This is safe because they
    // read the member only when they run.
    levelSave_ = new QTimer(this);
    levelSave_->setSingleShot(true);
    // start() on a running single-shot timer restarts it. For example, wheel steps 100 ms apart
    // save once, 250 ms after the last step.
    levelSave_->setInterval(kLevelSaveDelayMs);
    connect(levelSave_, &QTimer::timeout, this, [h] { h->SaveKeptLevel(); });
    connect(magic_, &CMagicControlUI::EnableToggled, this, [h, &v] { h->ToggleVoiceEffect(v); });
    connect(magic_, &CMagicControlUI::EffectChosen, this, [h, &v](int n) { h->SelectVoiceEffect(n, v); });
}

void CHeadsetDevicePageUI::ScheduleLevelSave() {
    // A held slider saves when it is let go; a move without holding it (a
    // click on the groove, the wheel, a key) saves once the moves pause.
    if (!Headset()->LevelSavePending() || voice_->MicInSliderHeld() || voice_->MicMonitorSliderHeld()) return;
    levelSave_->start();
}

void CHeadsetDevicePageUI::RefreshOwnPanels() {
    // Both panels are needed; without them the page was built with no sound side.
    if (!voice_ || !magic_) return;
    const audio::CNadrelVI6533Device* h = Headset();
    const HeadsetSettings s = h->GetHeadsetSettings();
    magic_->ShowEnable(s.magicEnable != 0);
    magic_->SelectEffect(s.magicType);
    voice_->SetMicInOption(s.micInSelect != 0);
    voice_->SetMicInSlider(s.micInValue);
    voice_->SetMicMonitorOption(s.micMonitorSelect != 0);
    voice_->SetMicMonitorSlider(s.micMonitorValue);
    voice_->SelectEqOption(s.eqType);
    // The custom list is rebuilt from the headset's names before its index is selected, so the
    // index refers to the new list.
    voice_->RemoveAllCustomEqs();
    for (const std::string& name : h->CustomEqNames()) voice_->AddCustomEq(QString::fromStdString(name));
    voice_->SelectCustomEq(s.customEqSelectIndex);
    // Only eqType 13 shows the custom EQ layout.
    voice_->ShowCustomEqLayout(s.eqType == 13);
    const std::vector<int>& bands = h->EqBands();
    // Band i goes to slider i, for as many bands as the headset reports.
    for (size_t i = 0; i < bands.size(); ++i) voice_->SetBandSlider(int(i), bands[i]);
}

}  // namespace nx::pages
