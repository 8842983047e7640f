// The lit mouse pad: keeps a lighting record in its settings block, takes
// live light frames from the host, and asks for a new read of its settings
// through its notification interface (0x0401; the link starts the entry's
// re-read timer). It also reports the phone lying on it in its power status.
//
// Threads: the UI thread runs every operation that sends commands; the
// streaming thread renders and sends the light frames (StreamFrame).
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "devices/LightingSettingsHead.h"
#include "devices/NadrelUSBDevice.h"
#include "devices/PadLighting.h"
#include "link/DeviceLinkHost.h"
#include "profiles/BasicProfileData.h"

namespace nx::devices {

// The main window's message after a settings read; wParam = the profile number.
inline constexpr uint32_t kSettingsReadMessage = 0x0D00;
// The main window's message with a power status; wParam = byte 4.
inline constexpr uint32_t kPadPowerStatusMessage = 0x0D01;

class CNadrelMousePadDevice : public CNadrelUSBDevice, public link::DeviceLinkOwner {
  public:
    link::DeviceLinkOwner* LinkOwner() override { return this; }
    CNadrelMousePadDevice();
    ~CNadrelMousePadDevice() override;

    // --- Operations of the device base ----------------------------------------
    DeviceResult ApplyLightSettings() override;
    // Reads the device information, loads the profile and starts streaming.
    Fetched FetchOnConnect() override;
    Fetched FetchSettings() override;
    Fetched FetchPowerStatus() override;
    void OnDeviceConnected() override;
    // The current profile number and its lighting record; the phone state
    // after it. A failed read keeps the head as it was.
    DeviceResult ReadDeviceSettings() override;
    // The power status, for the phone lying on the pad.
    void QueryPowerStatus() override;
    DeviceResult LoadProfile() override;
    void LoadDefaultProfile() override;
    void SetLightSetting(const LightSetting& light) override;

    // The head as a 21-byte record of profile p (every caller passes 0).
    DeviceResult WriteDeviceSettings(int profile);
    // The same for the device base's callers (the lighting panel): the pad's
    // record has no byte 0 flag, byte 59 or screen size.
    DeviceResult WriteDeviceSettings(int profile, uint8_t, uint8_t, uint16_t, uint16_t) override {
        return WriteDeviceSettings(profile);
    }
    DeviceJobs::Send PrepareDeviceSettings(int profile, uint8_t, uint8_t, uint16_t, uint16_t) override;

    LightingHead GetSettingsHead() const;
    LightingHead GetPreviousHead() const;
    const std::array<uint8_t, link::kDeviceInfoSize>& GetDeviceInfo() const { return deviceInfo_; }
    const LightingModeCodes& GetModeCodes() const { return modeCodes_; }
    CBasicProfiledata& Profile() { return profile_; }
    PadLighting& Lighting() { return lighting_; }

    // --- DeviceLinkOwner --------------------------------------------------------
    int DeviceRow() const override { return GetDeviceRow(); }
    uint32_t StreamFrame(uint32_t nowMs) override { return CNadrelUSBDevice::StreamFrame(nowMs); }
    void StreamKicked() override { ForgetSentFrame(); }

  protected:
    void AdvanceLightingTo(uint32_t nowMs) override;

  private:
    CBasicProfiledata* ProfileData() override { return &profile_; }
    void LoadModeCodes() override;

    std::array<uint8_t, link::kDeviceInfoSize> deviceInfo_{};
    mutable std::mutex headMutex_;
    LightingHead head_{};
    LightingHead previousHead_{};
    LightingModeCodes modeCodes_;
    CBasicProfiledata profile_;
    PadLighting lighting_;
};

}  // namespace nx::devices
