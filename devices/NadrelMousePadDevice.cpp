/*
 * Drives a lit mouse pad through the shared USB device base, using the same split of reads into a
 * Fetch half that talks to the device and an apply closure that updates the model. Its settings
 * are a lighting record decoded into head_. The streaming thread reads mode and speed from head_
 * under headMutex_, and previousHead_ keeps the head from before the last settings read.
 * Connection and settings reads also fetch the power status, and writes encode the current head
 * rather than the profile.
 */
#include "devices/NadrelMousePadDevice.h"

#include <span>

#include "platform/Diagnostics.h"
#include "profiles/MacroLibrary.h"
#include "protocol/PowerStatusLayout.h"

namespace nx::devices {

namespace {

constexpr int kKindMousePad = 3;
using L = protocol::LightingSettingsLayout;

}  // namespace

// Base classes are constructed before members, so the engine exists when lighting_ is bound to it.
CNadrelMousePadDevice::CNadrelMousePadDevice() : lighting_(Engine()) {
    SetKind(kKindMousePad);
    SetStreamsLightFrames(true);
}

CNadrelMousePadDevice::~CNadrelMousePadDevice() {
    // The threads call into this object: they end before it goes.
    StopThreads();
}

// --- Connection and reading -------------------------------------------------

CNadrelUSBDevice::Fetched CNadrelMousePadDevice::FetchOnConnect() {
    // info gets an apply closure only when the channel is open and the read succeeds; only then is
    // deviceInfo_ replaced.
    Fetched info;
    if (ChannelOpen()) {
        ConfigSession session = OpenConfigSession(ConfigSession::kQueryOnce);
        std::array<uint8_t, link::kDeviceInfoSize> block{};
        const bool read = session.Step([&](link::HidChannel& c) { return c.ReadDeviceInfo(block); });
        info.result = session.End();
        if (read) info.apply = [this, block] { deviceInfo_ = block; };
    }
    // The settings block is read when the pad asks for it; the phone lying on
    // it is shown from the start.
    const Fetched power = FetchPowerStatus();
    return {info.result, [this, info, power] {
                info.Apply();
                if (!Ok(info.result))
                    DebugLine(std::string("mouse pad: device information not read: ") + DeviceResultText(info.result));
                // Loading the profile only reads files; it cannot fail on the device.
                static_cast<void>(LoadProfile());
                RefreshPanels();
                power.Apply();
                // The lighting thread starts after the profile has loaded and the power status has
                // been applied.
                if (link::DeviceLink* link = Link()) link->StartLightingThread();
            }};
}

void CNadrelMousePadDevice::OnDeviceConnected() { FetchOnConnect().Apply(); }

CNadrelUSBDevice::Fetched CNadrelMousePadDevice::FetchSettings() {
    link::HidChannel* channel = Channel();
    // The device's own settings end a lighting synchronisation.
    if (channel) channel->SetLightPause(0);
    // The snapshot is in every closure, including kNoDevice, so previousHead_ is refreshed even
    // when nothing could be read.
    auto keepHead = [this] {
        std::lock_guard lock(headMutex_);
        previousHead_ = head_;
    };
    if (!channel || !ChannelOpen()) return {DeviceResult::kNoDevice, keepHead};

    uint8_t profile = 0;
    // These reads go straight to the channel without a config session: first the profile byte at
    // offset 0, then its record at L::ReadOffset(profile).
    link::LinkResult r = channel->ReadSettingsBlock(std::span(&profile, 1), 0);
    LightingRecord record{};
    if (link::Ok(r)) r = channel->ReadSettingsBlock(record, uint16_t(L::ReadOffset(profile)));
    // A read that failed leaves the head as it was: a lost reply must not
    // switch the pad to another mode.
    if (!link::Ok(r)) return {FromLink(r), keepHead};
    // A failed power read only drops its apply; the settings result stays kOk.
    const Fetched power = FetchPowerStatus();
    return {DeviceResult::kOk, [this, keepHead, record, profile, power] {
                keepHead();
                {
                    std::lock_guard lock(headMutex_);
                    // The decoded record replaces head_ as a whole.
                    head_ = DecodeLightingRecord(record, profile, modeCodes_);
                }
                KickStream();
                if (link::DeviceLinkHost* host = Host())
                    host->SendMainWindowMessage(kSettingsReadMessage, profile, 0);
                power.Apply();
            }};
}

DeviceResult CNadrelMousePadDevice::ReadDeviceSettings() {
    return FetchSettings().Applied();
}

CNadrelUSBDevice::Fetched CNadrelMousePadDevice::FetchPowerStatus() {
    link::HidChannel* channel = Channel();
    if (!channel || !ChannelOpen()) return {DeviceResult::kNoDevice, {}};
    std::array<uint8_t, protocol::PowerStatusLayout::kSize> status{};
    const link::LinkResult r = channel->ReadStatusBlock(status, 0);
    if (!link::Ok(r)) return {FromLink(r), {}};
    // The wireless flag is written into the status bytes before they are shown: 1 on the receiver,
    // 0 on the cable.
    protocol::PowerStatusLayout::Wireless::Put(status, OnReceiver() ? 1 : 0);
    return {DeviceResult::kOk, [this, status] {
                if (DevicePage* page = Page()) page->ShowPowerStatus(status.data(), status.size());
                if (link::DeviceLinkHost* host = Host())
                    host->SendMainWindowMessage(kPadPowerStatusMessage,
                                                protocol::PowerStatusLayout::LowBattery::Get(status), 0);
            }};
}

void CNadrelMousePadDevice::QueryPowerStatus() { FetchPowerStatus().Apply(); }

// --- Writing -------------------------------------------------------------------

DeviceResult CNadrelMousePadDevice::WriteDeviceSettings(int profile) {
    // The pad's record takes no extra bytes or size, so zeros are passed and ignored.
    return PrepareDeviceSettings(profile, 0, 0, 0, 0)();
}

DeviceJobs::Send CNadrelMousePadDevice::PrepareDeviceSettings(int profile, uint8_t, uint8_t, uint16_t, uint16_t) {
    // Encodes the current head, not the profile. A negative profile is written at profile 0's
    // offset, so -1 writes to L::WriteOffset(0).
    const LightingHead block = EncodeLightingHead(GetSettingsHead(), modeCodes_);
    return SettingsBlockSend(std::vector<uint8_t>(block.begin(), block.end()),
                             uint16_t(L::WriteOffset(size_t(profile < 0 ? 0 : profile))),
                             ConfigSession::kQueryEachCommand);
}

// --- Profile -----------------------------------------------------------------

DeviceResult CNadrelMousePadDevice::LoadProfile() {
    OpenProfileFiles();
    // Returns ApplyLightSettings' result, which here is always kOk.
    return ApplyLightSettings();
}

void CNadrelMousePadDevice::LoadDefaultProfile() {
    // Unlike LoadProfile, this also saves the profile and refreshes the panels.
    profile_.LoadDeviceSection(DefaultProfilePath());
    static_cast<void>(ApplyLightSettings());  // the model only: nothing to fail
    SaveProfile();
    RefreshPanels();
}

void CNadrelMousePadDevice::SetLightSetting(const LightSetting& light) {
    CNadrelUSBDevice::SetLightSetting(light);
    // The profile stores the engine's light info as it stands after the base has applied the
    // setting.
    profile_.SetLightInfo(Engine().GetLightInfo());
}

void CNadrelMousePadDevice::LoadModeCodes() {
    std::vector<uint8_t> codes = DefaultModeCodeList();
    // With an empty default list the existing codes are kept; only when there are none is an empty
    // list built for kPadModeCount modes.
    if (!codes.empty()) modeCodes_ = LightingModeCodes(std::move(codes), kPadModeCount);
    else if (modeCodes_.Codes().empty()) modeCodes_ = LightingModeCodes({}, kPadModeCount);
}

DeviceResult CNadrelMousePadDevice::ApplyLightSettings() {
    const LightSetting light = profile_.GetLightInfo();
    Engine().SetLightInfo(light);
    {
        // The direction stays as read; the effects take it from the light settings.
        std::lock_guard lock(headMutex_);
        PutLightSetting(head_, light);
    }
    // The records are set at the current time, and the next streaming pass renders them.
    lighting_.SetRecords(profile_.GetLightList(), NowMs());
    lighting_.RenderAtNextPass();
    profile_.LoadLightConfig(profile_.GetLightConfigPath());
    Engine().SetEffectSteps(profile_.LoadCustomEffect());
    // The new setting shows with the next frame, not at the old cadence.
    KickStream();
    return DeviceResult::kOk;
}

LightingHead CNadrelMousePadDevice::GetSettingsHead() const {
    std::lock_guard lock(headMutex_);
    return head_;
}

LightingHead CNadrelMousePadDevice::GetPreviousHead() const {
    std::lock_guard lock(headMutex_);
    return previousHead_;
}

// --- Streaming ---------------------------------------------------------------------

void CNadrelMousePadDevice::AdvanceLightingTo(uint32_t nowMs) {
    uint8_t mode, speed;
    {
        std::lock_guard lock(headMutex_);
        mode = head_[kHeadMode];
        speed = head_[kHeadSpeed];
    }
    // head_ is a byte record indexed by kHeadMode and kHeadSpeed; the values are copied so
    // AdvanceTo runs without the lock.
    lighting_.AdvanceTo(mode, speed, nowMs);
}

}  // namespace nx::devices
