// The keyboard: reads its device information, key table, key-to-LED map and
// settings record, writes key assignments, macros, settings and the per-key
// custom colour tables, renders its lighting on the host (KeyboardLighting)
// and reacts to its notification reports.
//
// Threads: the device's session thread (DeviceSession) runs the exchanges:
// the Fetch halves of the reads and the sends the UI thread prepares (the
// Prepare halves of the writes); what a read brought back is applied on the
// UI thread. The I/O thread brings the effect up to date and sends the frame
// (StreamFrame) and calls HandleNotification, which only updates the model
// and hands the panel refresh to the UI thread; the audio path calls
// OnAudioSpectrum and OnAudioLevels.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "devices/AudioLitDevice.h"
#include "devices/KeyboardKeyTable.h"
#include "devices/KeyboardLighting.h"
#include "devices/KeyboardSettingsBlock.h"
#include "devices/MouseDeviceInfo.h"
#include "devices/NadrelUSBDevice.h"
#include "link/DeviceLinkHost.h"
#include "profiles/KeyboardProfileData.h"

namespace nx::devices {

class CNadrelKeyboardDevice : public CNadrelUSBDevice, public link::DeviceLinkOwner, public AudioLitDevice {
  public:
    link::DeviceLinkOwner* LinkOwner() override { return this; }
    CNadrelKeyboardDevice();
    ~CNadrelKeyboardDevice() override;

    // --- Operations of the device base ----------------------------------------
    DeviceResult ApplyLightSettings() override;
    // Device information, profile, settings, panels, then the lighting.
    Fetched FetchOnConnect() override;
    Fetched FetchSettings() override;
    Fetched FetchPowerStatus() override;
    void OnDeviceConnected() override;
    // The settings record again, then the panels.
    DeviceResult ReadDeviceSettings() override;
    void QueryPowerStatus() override;
    bool IsWirelessOnline() override;
    DeviceResult LoadProfile() override;
    void OnMacroListChanged(size_t macroCount) override;
    void LoadDefaultProfile() override;
    std::vector<int> GetUsedMacroIndexes() override;
    DeviceJobs::Send PrepareKeyAssignments(int profile, const std::vector<KeyAssignment>& keys) override;
    DeviceJobs::Send PrepareCurrentKeyAssignments(int profile) override;
    DeviceJobs::Send PrepareMacros(const std::vector<int>& macroIndexes,
                                   std::shared_ptr<int> tooMany = nullptr) override;
    void SetDefaultLightIndex(int n) override;
    void SetLightSetting(const LightSetting& light) override;

    // Device information, key table and LED map, then the key and LED maps.
    // kBadDeviceInfo (nothing more read) when the key table would exceed 512 bytes.
    Fetched FetchDeviceInfo();
    DeviceResult ReadDeviceInfo();
    // The settings record of the device's current profile into the model.
    Fetched FetchSettingsBlock();
    DeviceResult ReadSettings();
    // The 27-byte record of profile p from the profile's light settings and
    // system settings, at 25 x p.
    DeviceResult WriteDeviceSettings(int profile, uint8_t byte0 = 0);
    // The same for the device base's callers; the keyboard's record has no
    // byte 59 and no screen size.
    DeviceResult WriteDeviceSettings(int profile, uint8_t byte0, uint8_t, uint16_t, uint16_t) override {
        return WriteDeviceSettings(profile, byte0);
    }
    DeviceJobs::Send PrepareDeviceSettings(int profile, uint8_t byte0, uint8_t, uint16_t, uint16_t) override;

    // --- Custom colour tables (mode 20) ----------------------------------------
    // The profile selects group g.
    void SelectCustomLightGroup(int group);
    // The LED words from the profile's selected group, then the mode-20 write.
    DeviceResult LoadCustomLightGroup();
    // The same, the LED words set now and the table's send returned (it may
    // run on the device's writer).
    DeviceJobs::Send PrepareLoadCustomLightGroup();
    // Keys 0..125 take the current colour (on) or black, the mode-20 write,
    // and the group in the profile.
    DeviceResult StoreCustomLightColors(bool on);
    DeviceJobs::Send PrepareStoreCustomLightColors(bool on);
    // In mode 20: the key takes the current colour, the group is stored and
    // sent unscaled on the cable link. kNotSupported outside mode 20.
    DeviceResult PaintCustomKey(int key);
    // The mode-20 write: the LED words scaled by their intensity into table
    // CustomGroup. kOk without sending outside mode 20.
    DeviceResult WriteCustomLightTable();
    DeviceJobs::Send PrepareCustomLightTable();
    // on: the table of the custom mode, when the mode starts, goes out on the
    // device's writer (the window's way) instead of at once.
    void SendCustomTableOnWriter(bool on) { customTableOnWriter_.store(on); }

    // --- Audio inputs (audio path) ------------------------------------------------
    AudioLitDevice* AudioLighting() override { return this; }
    void OnAudioSpectrum(const int* values, size_t n) override;
    void OnAudioLevels(const int* values, size_t n) override;
    void SetAudioLightInfo(const AudioLightSetting& audio);
    AudioLightSetting GetAudioLightInfo() const override;
    void StoreAudioLight(const AudioLightSetting& audio) override;
    // Told whenever the lighting mode starts, with whether it is the audio
    // mode (on the thread that changed the mode); the audio side starts and
    // stops the sound capture by it.
    void SetAudioModeObserver(std::function<void(bool inAudioMode)> observer) override;
    bool InAudioMode() const override { return inAudioMode_.load(); }

    // A key went down or up (its device key slot).
    void KeyEvent(uint8_t keySlot, uint8_t action);

    std::vector<KeyAssignment> GetKeyList() const { return keyList_; }
    void SetKeyList(const std::vector<KeyAssignment>& keys);
    SystemWords GetSystemWords() const { return systemWords_; }
    void SetSystemWords(uint32_t a, uint32_t b, uint32_t c);

    // State, for the page and for tests.
    KeyboardSettingsHead GetSettingsHead() const;
    KeyboardSettingsRecord GetSettingsMirror() const;
    const MouseDeviceInfo& GetDeviceInfo() const { return deviceInfo_; }
    KeyboardKeyMap GetKeyIndexMap() const;
    KeyboardKeyMap GetLedIndexMap() const;
    const KeyboardModeCodes& GetModeCodes() const { return modeCodes_; }
    CKeyboardProfiledata& Profile() { return profile_; }
    KeyboardLighting& Lighting() { return lighting_; }

    // --- DeviceLinkOwner --------------------------------------------------------
    bool PowerStatusSupported() const override { return GetPowerSupported() != 0; }
    int DeviceRow() const override { return GetDeviceRow(); }
    void HandleNotification(uint16_t code, link::LinkSide link) override;
    uint32_t StreamFrame(uint32_t nowMs) override { return CNadrelUSBDevice::StreamFrame(nowMs); }
    void StreamKicked() override { ForgetSentFrame(); }

    // Modes the keyboard shows by itself: no frame is sent in them.
    static bool ModeSendsFrames(uint8_t modeIndex);

  protected:
    void AdvanceLightingTo(uint32_t nowMs) override;
    bool FrameLayoutOf(LightFrameLayout& layout) const override;

  private:
    // The mode's start action, and in mode 20 the custom group.
    void StartMode(uint8_t modeIndex);
    CBasicProfiledata* ProfileData() override { return &profile_; }
    void LoadModeCodes() override;
    uint8_t HeadMode() const;
    size_t KeySlots() const;

    MouseDeviceInfo deviceInfo_;
    std::array<uint8_t, kKeyboardMirrorSize> keyTable_{};
    std::array<uint8_t, kKeyboardMirrorSize> ledMap_{};
    mutable std::mutex headMutex_;  // head, mirror and the two maps
    KeyboardSettingsHead head_;
    KeyboardSettingsHead previousHead_;
    KeyboardSettingsRecord mirror_{};
    KeyboardKeyMap keyMap_ = EmptyKeyboardKeyMap();
    KeyboardKeyMap ledPositions_ = EmptyKeyboardKeyMap();
    size_t keySlots_ = 0;
    std::vector<KeyAssignment> keyList_;
    SystemWords systemWords_{};
    KeyboardModeCodes modeCodes_;
    AudioLightSetting audioLight_{};
    std::mutex audioObserverMutex_;
    std::function<void(bool)> audioModeObserver_;
    std::atomic<bool> inAudioMode_{false};
    CKeyboardProfiledata profile_;
    KeyboardLighting lighting_;
    std::atomic<bool> customTableOnWriter_{false};
};

}  // namespace nx::devices
