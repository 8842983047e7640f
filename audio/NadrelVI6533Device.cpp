/*
 * A headset device. Its settings head, head_, is shared with the device's threads under
 * headMutex_. The head is filled from the profile or from the device's settings block, and written
 * back with the mode and speed converted to the device's form. Audio starts on demand through
 * HeadsetAudio on a shared configuration library. Lighting frames advance from the head's mode and
 * speed and go out as headset light reports. On connection the profile files are loaded, the audio
 * state is read, the panels are refreshed and the lighting thread is started.
 */
#include "audio/NadrelVI6533Device.h"

#include <algorithm>

#include "audio/HeadsetLightReports.h"
#include "platform/Diagnostics.h"
#include "protocol/LightingSettingsLayout.h"

namespace nx::audio {

using devices::DeviceResult;
using protocol::LightingSettingsLayout;

namespace {
constexpr int kKindHeadset = 7;
}  // namespace

// A function-local static: one library for every device built without its own, made on first use
// and kept until the program exits.
AudioConfLibrary& SharedAudioConfLibrary() {
    static AudioConfLibrary library;
    return library;
}

CNadrelVI6533Device::CNadrelVI6533Device(AudioConfLibrary* library)
    : library_(library ? *library : SharedAudioConfLibrary()), lighting_(Engine()) {
    SetKind(kKindHeadset);
    SetStreamsLightFrames(true);
}

CNadrelVI6533Device::~CNadrelVI6533Device() {
    // The threads call into this object: they end before it goes.
    if (link::DeviceLink* link = Link()) link->StopThreads();
}

// --- Audio -----------------------------------------------------------------------

HeadsetAudio::StartUp CNadrelVI6533Device::StartAudio(const std::string& libraryPath, MessageFn showMessage) {
    // A second call never restarts audio: it reports kReady only if the first start left audio
    // running, and kNoPlayback otherwise.
    if (audio_) return audio_->Started() ? HeadsetAudio::StartUp::kReady : HeadsetAudio::StartUp::kNoPlayback;
    // A failed load is only logged; HeadsetAudio is still made, and its library calls then return
    // kAudioConfFailed.
    if (!library_.Present() && !library_.Load(libraryPath))
        DebugLine("headset: no audio configuration library: " + library_.LoadError());
    audio_ = std::make_unique<HeadsetAudio>(library_, std::move(showMessage));
    const HeadsetAudio::StartUp result = audio_->Start();
    // Only a ready start reads the headset's audio state into headsetSettings_.
    if (result == HeadsetAudio::StartUp::kReady) ReadAudioState();
    return result;
}

void CNadrelVI6533Device::ReadAudioState() {
    if (audio_) audio_->ReadState(headsetSettings_);
}

// --- Connection and reading -----------------------------------------------------

void CNadrelVI6533Device::OnDeviceConnected() {
    static_cast<void>(LoadProfile());  // files only
    ReadAudioState();
    RefreshPanels();
    if (link::DeviceLink* link = Link()) link->StartLightingThread();
}

DeviceResult CNadrelVI6533Device::ReadDeviceSettings() {
    link::HidChannel* channel = Channel();
    if (!channel || !ChannelOpen()) return DeviceResult::kNoDevice;
    channel->SetLightPause(0);
    {
        std::lock_guard lock(headMutex_);
        // Keeps the head from before this read so that GetPreviousHead can show what changed.
        previousHead_ = head_;
    }
    uint8_t profile = 0;
    std::array<uint8_t, LightingSettingsLayout::kReadLength> block{};
    // First the one-byte current profile at offset 0, then that profile's settings block at its
    // own offset.
    link::LinkResult r = channel->ReadSettingsBlock(std::span(&profile, 1), 0);
    if (link::Ok(r)) {
        r = channel->ReadSettingsBlock(block, uint16_t(LightingSettingsLayout::ReadOffset(profile)));
    }
    if (!link::Ok(r)) {
        // A failed read would otherwise show as mode 0 at full speed.
        DebugLine(std::string("headset: settings not read: ") + link::LinkResultText(r));
        return devices::FromLink(r);
    }
    block[kHeadProfile] = profile;
    {
        std::lock_guard lock(headMutex_);
        std::copy_n(block.begin(), kHeadsetHeadSize, head_.begin());
        // The device stores a mode code; it becomes a list index when a code list is loaded, and
        // is kept raw otherwise.
        head_[kHeadMode] = modeCodes_.Codes().empty() ? head_[kHeadMode] : modeCodes_.IndexOfCode(head_[kHeadMode]);
        // Speed is stored inverted, so a device value of 1 reads as 3 here; the same 4 - x in
        // WriteDeviceSettings turns 3 back into 1.
        head_[kHeadSpeed] = uint8_t(4 - head_[kHeadSpeed]);
    }
    // Tells the main window which profile the device reports as current.
    if (link::DeviceLinkHost* host = Host()) host->SendMainWindowMessage(kHeadsetProfileMessage, profile, 0);
    return DeviceResult::kOk;
}

void CNadrelVI6533Device::QueryPowerStatus() {
    link::HidChannel* channel = Channel();
    if (!channel || !ChannelOpen()) return;
    uint8_t block[6] = {};
    if (!link::Ok(channel->ReadStatusBlock(block, 0))) return;
    // Byte 3 is replaced by the receiver flag before the page sees the block; byte 4 goes to the
    // main window as the message value.
    block[3] = OnReceiver() ? 1 : 0;
    if (devices::DevicePage* page = Page()) page->ShowPowerStatus(block, sizeof block);
    if (link::DeviceLinkHost* host = Host()) host->SendMainWindowMessage(kHeadsetPowerMessage, block[4], 0);
}

DeviceResult CNadrelVI6533Device::WriteDeviceSettings(int profile) {
    // Refuses negative profiles and offsets that do not fit the 16-bit offset of the write.
    if (profile < 0 || LightingSettingsLayout::WriteOffset(size_t(profile)) > 0xFFFF)
        return DeviceResult::kDoesNotFit;
    std::array<uint8_t, LightingSettingsLayout::kWriteLength> block{};
    {
        std::lock_guard lock(headMutex_);
        std::copy(head_.begin(), head_.end(), block.begin());
    }
    // A mode index past kHeadsetAllOff is written as 0.
    const uint8_t index = block[kHeadMode] > kHeadsetAllOff ? 0 : block[kHeadMode];
    block[kHeadMode] = modeCodes_.Codes().empty() ? index : modeCodes_.CodeOfIndex(index);
    block[kHeadSpeed] = uint8_t(4 - block[kHeadSpeed]);
    devices::ConfigSession session = OpenConfigSession(devices::ConfigSession::kQueryEachCommand);
    session.Step([&](link::HidChannel& c) {
        return c.WriteSettingsBlock(block, uint16_t(LightingSettingsLayout::WriteOffset(size_t(profile))));
    });
    return session.End();
}

// --- Lighting ---------------------------------------------------------------------

DeviceResult CNadrelVI6533Device::ApplyLightSettings() {
    // The profile's light fields are copied into head_ under the lock, so the lighting thread and
    // later writes see the same mode and colour as the engine.
    const LightSetting light = profile_.GetLightInfo();
    Engine().SetLightInfo(light);
    {
        std::lock_guard lock(headMutex_);
        head_[kHeadMode] = light.effect;
        head_[kHeadBrightness] = light.brightness;
        head_[kHeadSpeed] = light.speed;
        head_[kHeadMultiColor] = light.multiColor;
        head_[kHeadRed] = light.red;
        head_[kHeadGreen] = light.green;
        head_[kHeadBlue] = light.blue;
    }
    Engine().SetLedRecords(profile_.GetLightList());
    Engine().SetEffectSteps(profile_.LoadCustomEffect());
    // The stream is kicked only after the engine holds the new light info, LED records and effect
    // steps.
    KickStream();
    return DeviceResult::kOk;
}

void CNadrelVI6533Device::AdvanceLightingTo(uint32_t nowMs) {
    // While the channel's light pause is set, the lighting does not advance.
    if (link::HidChannel* channel = Channel(); channel && channel->LightPause()) return;
    uint8_t mode, speed;
    {
        // Mode and speed are copied under the lock so that lighting_ runs without holding it.
        std::lock_guard lock(headMutex_);
        mode = head_[kHeadMode];
        speed = head_[kHeadSpeed];
    }
    lighting_.AdvanceTo(mode, speed, nowMs);
}

link::LinkResult CNadrelVI6533Device::WriteFrameTo(link::HidChannel& channel, std::span<const uint8_t> frame) {
    const auto reports = BuildHeadsetLightReports(frame);
    size_t sent = 0;
    for (const auto& report : reports) sent += channel.EndpointA().SetOutputReport(report.data(), report.size()) ? 1 : 0;
    // Every report is sent whatever the one before did; a frame of which no
    // report went out counts as failed, so that an unplugged headset is not
    // written to every few milliseconds.
    return sent == 0 ? link::LinkResult::kWriteFailed : link::LinkResult::kOk;
}

// --- Profile -----------------------------------------------------------------------

void CNadrelVI6533Device::OpenProfileFiles() { OpenProfileFilesOf(profile_); }

DeviceResult CNadrelVI6533Device::LoadProfile() {
    OpenProfileFiles();
    const DeviceResult light = ApplyLightSettings();
    headsetSettings_ = profile_.GetHeadsetSettings();
    // The custom preset takes the custom bands chosen by customEqSelectIndex; any other type takes
    // that preset's bands.
    eqBands_ = headsetSettings_.eqType == kCustomEqPreset ? profile_.GetCustomEqBands(headsetSettings_.customEqSelectIndex)
                                                          : profile_.GetEqBands(headsetSettings_.eqType);
    customEqNames_ = profile_.GetCustomEqNames();
    return light;
}

void CNadrelVI6533Device::LoadDefaultProfile() {
    // Only the Device section is taken from the default file; the result is then applied, saved
    // and shown.
    profile_.LoadDeviceSection(DefaultProfilePath());
    static_cast<void>(ApplyLightSettings());
    SaveProfile();
    RefreshPanels();
}

void CNadrelVI6533Device::SetHeadsetSettings(const HeadsetSettings& settings) {
    headsetSettings_ = settings;
    profile_.SetHeadsetSettings(settings);
    SaveProfile();
}

std::string CNadrelVI6533Device::GetProfileName() const { return ProfileNameField(); }

void CNadrelVI6533Device::SaveProfile() { profile_.Save(); }

void CNadrelVI6533Device::SetDefaultLightIndex(int n) {
    CNadrelUSBDevice::SetDefaultLightIndex(n);
    // The mode codes are reloaded after the base class stores the new index.
    LoadModeCodes();
}

void CNadrelVI6533Device::SetLightInfo(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3) {
    CNadrelUSBDevice::SetLightInfo(word0, word1, word2, word3);
    // The engine's light info, after the base class has updated it, is copied into the profile.
    profile_.SetLightInfo(Engine().GetLightInfo());
}

void CNadrelVI6533Device::FillPanelLists() { LoadModeCodes(); }

void CNadrelVI6533Device::LoadModeCodes() {
    std::vector<uint8_t> codes = DefaultModeCodeList();
    // An empty list keeps the codes loaded before.
    if (!codes.empty()) modeCodes_ = devices::MouseModeCodes(std::move(codes));
}

void CNadrelVI6533Device::RefreshPanels() {
    FillPanelLists();
    if (devices::DevicePage* page = Page()) page->RefreshPanels();
}

HeadsetHead CNadrelVI6533Device::GetSettingsHead() const {
    // A copy is returned under the lock, so the caller never reads head_ while a thread writes it.
    std::lock_guard lock(headMutex_);
    return head_;
}

HeadsetHead CNadrelVI6533Device::GetPreviousHead() const {
    std::lock_guard lock(headMutex_);
    return previousHead_;
}

}  // namespace nx::audio
