// The mouse: reads its device information, key table and settings block,
// writes the profile's key assignments, macros, recoil patterns and settings
// into its memory, renders its lighting on the host and reacts to its
// notification reports.
//
// Threads: the device's session thread (DeviceSession) runs the exchanges:
// the Fetch halves of the reads and the sends the UI thread prepares (the
// Prepare halves of the writes); what a read brought back is applied on the
// UI thread. The I/O thread renders and sends light frames (StreamFrame) and
// calls HandleNotification and TriggerReactiveLighting, which only update the
// model and hand the panel refresh to the UI thread
// (DevicePage::PostRefreshPanels).
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "devices/MouseDeviceInfo.h"
#include "devices/MouseKeyTable.h"
#include "devices/MouseLighting.h"
#include "devices/MouseModeCodes.h"
#include "devices/MouseSettingsBlock.h"
#include "devices/NadrelUSBDevice.h"
#include "link/DeviceLinkHost.h"
#include "profiles/MouseProfileData.h"

namespace nx::devices {

// The main window's message with the mouse's power status; wParam = byte 4.
inline constexpr uint32_t kPowerStatusMessage = 0x0D01;

class CNadrelMouseDevice : public CNadrelUSBDevice, public link::DeviceLinkOwner {
  public:
    link::DeviceLinkOwner* LinkOwner() override { return this; }
    CNadrelMouseDevice();
    ~CNadrelMouseDevice() override;

    // --- Operations of the device base ----------------------------------------
    DeviceResult ApplyLightSettings() override;
    // Reads the device information (the session's failure ends up in the
    // trace; the page still shows the profile).
    Fetched FetchOnConnect() override;
    Fetched FetchSettings() override;
    Fetched FetchPowerStatus() override;
    void OnDeviceConnected() override;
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
    void SetLightSetting(const LightSetting& light) override;

    // The device information and the key table, read at connection.
    Fetched FetchDeviceInfo();
    DeviceResult ReadDeviceInfo();
    // The settings block of profile p from the profile and the arguments.
    DeviceResult WriteDeviceSettings(int profile, uint8_t byte0, uint8_t byte59, uint16_t width,
                                     uint16_t height) override;
    DeviceJobs::Send PrepareDeviceSettings(int profile, uint8_t byte0, uint8_t byte59, uint16_t width,
                                           uint16_t height) override;
    // kOk without writing when there are no patterns.
    DeviceResult WriteRecoilPatterns() { return PrepareRecoilPatterns()(); }
    // The same in two halves: the patterns are read from their files and the
    // area built here; the returned call sends it (on the device's writer).
    DeviceJobs::Send PrepareRecoilPatterns();

    std::vector<DpiStage> GetDpiStages() const { return dpiStages_; }
    void SetDpiStages(const std::vector<DpiStage>& stages);
    void SelectDpiStage(int stage);
    std::vector<KeyAssignment> GetKeyList() const { return keyList_; }
    void SetKeyList(const std::vector<KeyAssignment>& keys);
    SystemWords GetSystemWords() const { return systemWords_; }
    void SetSystemWords(uint32_t a, uint32_t b, uint32_t c);

    // State, for the page and for tests.
    MouseSettingsHead GetSettingsHead() const;
    MouseSettingsBlock GetSettingsMirror() const;
    uint8_t GetCurrentDpiStage() const { return currentDpiStage_.load(); }
    const MouseDeviceInfo& GetDeviceInfo() const { return deviceInfo_; }
    const KeyIndexMap& GetKeyIndexMap() const { return keyIndexMap_; }
    const MouseModeCodes& GetModeCodes() const { return modeCodes_; }
    CMouseProfiledata& Profile() { return profile_; }
    MouseLighting& Lighting() { return lighting_; }

    // --- DeviceLinkOwner --------------------------------------------------------
    bool PowerStatusSupported() const override { return GetPowerSupported() != 0; }
    int DeviceRow() const override { return GetDeviceRow(); }
    void HandleNotification(uint16_t code, link::LinkSide link) override;
    void TriggerReactiveLighting() override;
    uint32_t StreamFrame(uint32_t nowMs) override { return CNadrelUSBDevice::StreamFrame(nowMs); }
    void StreamKicked() override { ForgetSentFrame(); }

  protected:
    void AdvanceLightingTo(uint32_t nowMs) override;

  public:

  private:
    // On the receiver link a command goes out only after the device answered a
    // link query; on the cable this is always true.
    bool LinkReady();
    // The mode list of default_light.json for the model's light index.
    CBasicProfiledata* ProfileData() override { return &profile_; }
    void LoadModeCodes() override;

    MouseDeviceInfo deviceInfo_;
    std::array<uint8_t, kKeyTableMirrorSize> keyTable_{};
    mutable std::mutex headMutex_;
    MouseSettingsHead head_;
    MouseSettingsHead previousHead_;
    MouseSettingsBlock mirror_{};
    std::atomic<uint8_t> currentDpiStage_{0};
    std::vector<KeyAssignment> keyList_;
    std::vector<DpiStage> dpiStages_;
    SystemWords systemWords_{};
    MouseModeCodes modeCodes_;
    CMouseProfiledata profile_;
    MouseLighting lighting_;
};

}  // namespace nx::devices
