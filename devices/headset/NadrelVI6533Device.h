// The headset: its lighting over the HID command channel of its interface 3
// (settings record, live frames as 17-byte output reports, its own wave,
// marquee and reactive effects on the streaming worker) and its sound
// settings over the audio chip configuration library (HeadsetAudio).
//
// Threads: the UI thread runs every command, every library call and every
// profile change; the streaming worker renders and sends light frames
// (StreamFrame); the reader thread's re-read code reaches the entry's timer
// through the link (the model row's notification policy).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/AudioConfLibrary.h"
#include "devices/headset/HeadsetAudio.h"
#include "devices/headset/HeadsetLighting.h"
#include "devices/headset/SoundPanelView.h"
#include "devices/LightingSettingsHead.h"
#include "devices/NadrelUSBDevice.h"
#include "link/DeviceLinkHost.h"
#include "profiles/Vi6533ProfileData.h"

namespace nx::audio {

// The main window's messages: the profile number read (0xD00) and the power
// status (0xD01, wParam = byte 4).
inline constexpr uint32_t kHeadsetProfileMessage = 0x0D00;
inline constexpr uint32_t kHeadsetPowerMessage = 0x0D01;

// The headset's record in the settings block: the lighting record of the
// devices that have lighting only.
using HeadsetHead = devices::LightingHead;
using devices::kHeadBrightness;
using devices::kHeadMode;
using devices::kHeadMultiColor;
using devices::kHeadProfile;
using devices::kHeadRed;
using devices::kHeadSpeed;

// The library the program loads once; every headset object uses it.
AudioConfLibrary& SharedAudioConfLibrary();

class CNadrelVI6533Device : public devices::CNadrelUSBDevice, public link::DeviceLinkOwner {
  public:
    link::DeviceLinkOwner* LinkOwner() override { return this; }
    using MessageFn = HeadsetAudio::MessageFn;
    // library: the loaded (or absent) configuration library; the program's
    // shared one unless a test gives its own.
    explicit CNadrelVI6533Device(AudioConfLibrary* library = nullptr);
    ~CNadrelVI6533Device() override;

    // --- Audio -------------------------------------------------------------------
    // Once, after the page is built: loads the library from libraryPath (when
    // not loaded yet), chooses the devices, writes the missing defaults and
    // reads the audio state into the working settings.
    HeadsetAudio::StartUp StartAudio(const std::string& libraryPath, MessageFn showMessage);
    void ReadAudioState();
    HeadsetAudio* Audio() { return audio_.get(); }

    // --- Operations of the device base ------------------------------------------
    Fetched FetchSettings() override;
    Fetched FetchPowerStatus() override;
    void OnDeviceConnected() override;
    // The record of the current profile. On a failed read the head is kept as
    // it was and the failure returned; nothing is reported to the window.
    devices::DeviceResult ReadDeviceSettings() override;
    void QueryPowerStatus() override;
    devices::DeviceResult WriteDeviceSettings(int profile);
    // The lighting panel's write: only the profile number means anything to
    // the headset.
    devices::DeviceResult WriteDeviceSettings(int profile, uint8_t, uint8_t, uint16_t, uint16_t) override {
        return WriteDeviceSettings(profile);
    }
    devices::DeviceJobs::Send PrepareDeviceSettings(int profile, uint8_t, uint8_t, uint16_t, uint16_t) override;
    devices::DeviceResult ApplyLightSettings() override;
    devices::DeviceResult LoadProfile() override;
    void LoadDefaultProfile() override;
    void SaveProfile() override;
    void SetLightSetting(const LightSetting& light) override;

    // --- Sound settings ---------------------------------------------------------------
    HeadsetSettings GetHeadsetSettings() const { return headsetSettings_; }
    // The working copy into the profile, and the profile saved.
    void SetHeadsetSettings(const HeadsetSettings& settings);
    const std::vector<int>& EqBands() const { return eqBands_; }
    const std::vector<std::string>& CustomEqNames() const { return customEqNames_; }

    // --- The sound panels' operations (UI thread) ----------------------------------
    // Each change goes to the chip and, where it is kept, into the profile.
    void SelectEqPreset(int n, SoundPanelView& view);
    void SetEqBand(int band, SoundPanelView& view);
    void ApplyCustomEq(SoundPanelView& view);
    // 1 saved, 0 the name is taken (the caller shows its message), -1 nothing to do.
    int SaveCustomEq(SoundPanelView& view);
    void DeleteCustomEq(SoundPanelView& view);
    void ToggleMicIn(SoundPanelView& view);
    void SetMicInLevel(SoundPanelView& view);
    void ToggleMicMonitor(SoundPanelView& view);
    void SetMicMonitorLevel(SoundPanelView& view);
    // The levels kept since the last save (see SoundPanelView::
    // DefersLevelSaves) are saved; nothing happens when none is pending.
    void SaveKeptLevel();
    bool LevelSavePending() const { return levelSavePending_; }
    void ToggleVoiceEffect(SoundPanelView& view);
    void SelectVoiceEffect(int n, SoundPanelView& view);
    static constexpr int kMaxCustomEqs = 20;

    HeadsetHead GetSettingsHead() const;
    HeadsetHead GetPreviousHead() const;
    CVi6533Profiledata& Profile() { return profile_; }
    HeadsetLighting& Lighting() { return lighting_; }

    // --- DeviceLinkOwner ----------------------------------------------------------
    bool PowerStatusSupported() const override { return GetPowerSupported() != 0; }
    int DeviceRow() const override { return GetDeviceRow(); }
    uint32_t StreamFrame(uint32_t nowMs) override { return CNadrelUSBDevice::StreamFrame(nowMs); }
    void StreamKicked() override { ForgetSentFrame(); }

  protected:
    void AdvanceLightingTo(uint32_t nowMs) override;
    // Twelve output reports on endpoint A instead of CMD_LIGHT_FRAME.
    link::LinkResult WriteFrameTo(link::HidChannel& channel, std::span<const uint8_t> frame) override;

  private:
    CBasicProfiledata* ProfileData() override { return &profile_; }
    void LoadModeCodes() override;
    int32_t WritePlayback(const std::string& name, int32_t value);
    int32_t WriteRecording(const std::string& name, int32_t value);
    void WriteBands();
    void ShowBands(SoundPanelView& view);
    // The working settings into the profile, and the profile saved.
    void SaveHeadsetSettings();
    // The working settings into the profile; saved now, or later by
    // SaveKeptLevel (a profile file write can take longer than a UI frame).
    void KeepLevel(bool deferred);

    AudioConfLibrary& library_;
    std::unique_ptr<HeadsetAudio> audio_;
    CVi6533Profiledata profile_;
    HeadsetLighting lighting_;
    devices::LightingModeCodes modeCodes_{{}, kHeadsetModeCount};
    mutable std::mutex headMutex_;
    HeadsetHead head_{};
    HeadsetHead previousHead_{};
    HeadsetSettings headsetSettings_{};
    std::vector<int> eqBands_;
    std::vector<std::string> customEqNames_;
    // The switches as last read or written: true = muted.
    bool micMuted_ = false;
    bool monitorMuted_ = false;
    // A level kept in the profile and not saved yet.
    bool levelSavePending_ = false;
};

// The band levels of the equaliser presets 1..12, band 0 first.
extern const int kEqPresetBands[12][kEqBandCount];

}  // namespace nx::audio
