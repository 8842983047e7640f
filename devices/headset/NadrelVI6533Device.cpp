/*
 * Drives the headset on two sides: its lighting over the HID channel and its sound settings
 * through the audio configuration library. FetchSettings and FetchPowerStatus read the channel and
 * return a result with a deferred apply step that updates the head, the page and the main window.
 * head_ and previousHead_ sit behind headMutex_ because the streaming worker reads mode and speed
 * from head_ in AdvanceLightingTo while the UI thread writes it. LoadProfile opens the profile
 * files, pushes the lighting into the engine and copies the sound settings and equaliser bands
 * into working fields. The sound panel operations change those fields, write them to the chip and
 * store them back in profile_. Level sliders may defer their save through levelSavePending_, which
 * SaveKeptLevel, LoadProfile and the destructor flush.
 */
#include "devices/headset/NadrelVI6533Device.h"

#include <algorithm>
#include <cctype>

#include "devices/headset/HeadsetLightReports.h"
#include "platform/Diagnostics.h"
#include "protocol/LightingSettingsLayout.h"

namespace nx::audio {

using devices::DeviceResult;
using protocol::LightingSettingsLayout;

namespace {
constexpr int kKindHeadset = 7;
}  // namespace

// A function-local static, so the library object is built on first use and shared by every headset
// constructed without its own library; loading it is left to StartAudio.
AudioConfLibrary& SharedAudioConfLibrary() {
    static AudioConfLibrary library;
    return library;
}

// library_ is bound before lighting_ is built, and lighting_ can take the base's engine because
// base classes are constructed before members.
CNadrelVI6533Device::CNadrelVI6533Device(AudioConfLibrary* library)
    : library_(library ? *library : SharedAudioConfLibrary()), lighting_(Engine()) {
    SetKind(kKindHeadset);
    SetStreamsLightFrames(true);
}

CNadrelVI6533Device::~CNadrelVI6533Device() {
    // A deferred level save is flushed while profile_ still exists.
    SaveKeptLevel();
    // The threads call into this object: they end before it goes.
    StopThreads();
}

// --- Audio -----------------------------------------------------------------------

HeadsetAudio::StartUp CNadrelVI6533Device::StartAudio(const std::string& libraryPath, MessageFn showMessage) {
    // A second call starts nothing: it reports kReady if the existing audio object started and
    // kNoPlayback otherwise.
    if (audio_) return audio_->Started() ? HeadsetAudio::StartUp::kReady : HeadsetAudio::StartUp::kNoPlayback;
    // A library already present is not reloaded; a failed load is only logged, and HeadsetAudio is
    // still built over the absent library.
    if (!library_.Present() && !library_.Load(libraryPath))
        DebugLine("headset: no audio configuration library: " + library_.LoadError());
    audio_ = std::make_unique<HeadsetAudio>(library_, std::move(showMessage));
    const HeadsetAudio::StartUp result = audio_->Start();
    // The working settings take the chip's state only after a full start.
    if (result == HeadsetAudio::StartUp::kReady) ReadAudioState();
    return result;
}

void CNadrelVI6533Device::ReadAudioState() {
    if (!audio_) return;
    audio_->ReadState(headsetSettings_);
    // The switches are derived from the read settings: a select value of 0 means muted, any other
    // value unmuted.
    micMuted_ = headsetSettings_.micInSelect == 0;
    monitorMuted_ = headsetSettings_.micMonitorSelect == 0;
}

// --- Connection and reading -----------------------------------------------------

// Nothing is read from the device at connection (the base's FetchOnConnect
// applies all of it on the UI thread): files and the audio side.
void CNadrelVI6533Device::OnDeviceConnected() {
    // The result is dropped; LoadProfile reads profile files and feeds the engine, not the device.
    static_cast<void>(LoadProfile());  // files only
    ReadAudioState();
    RefreshPanels();
    if (link::DeviceLink* link = Link()) link->StartLightingThread();
}

devices::CNadrelUSBDevice::Fetched CNadrelVI6533Device::FetchSettings() {
    link::HidChannel* channel = Channel();
    if (!channel || !ChannelOpen()) return {DeviceResult::kNoDevice, {}};
    // Clears the channel's light pause so that AdvanceLightingTo, which returns early while it is
    // set, renders again.
    channel->SetLightPause(0);
    // keepHead copies the current head into previousHead_; it runs in the apply step on success
    // and on failure alike, so GetPreviousHead gives the head from before the latest read.
    auto keepHead = [this] {
        std::lock_guard lock(headMutex_);
        previousHead_ = head_;
    };
    uint8_t profile = 0;
    devices::LightingRecord block{};
    // Two reads: the one-byte block at offset 0 is the current profile number, which then selects
    // the offset of that profile's lighting record.
    link::LinkResult r = channel->ReadSettingsBlock(std::span(&profile, 1), 0);
    if (link::Ok(r)) {
        r = channel->ReadSettingsBlock(block, uint16_t(LightingSettingsLayout::ReadOffset(profile)));
    }
    if (!link::Ok(r)) {
        // A failed read would otherwise show as mode 0 at full speed.
        DebugLine(std::string("headset: settings not read: ") + link::LinkResultText(r));
        // On failure only previousHead_ changes; head_ keeps its last value.
        return {devices::FromLink(r), keepHead};
    }
    // block and profile are captured by value, so the apply step decodes what was read whenever it
    // runs; the main window then gets the profile number through kHeadsetProfileMessage.
    return {DeviceResult::kOk, [this, keepHead, block, profile] {
                keepHead();
                {
                    std::lock_guard lock(headMutex_);
                    head_ = devices::DecodeLightingRecord(block, profile, modeCodes_);
                }
                if (link::DeviceLinkHost* host = Host())
                    host->SendMainWindowMessage(kHeadsetProfileMessage, profile, 0);
            }};
}

DeviceResult CNadrelVI6533Device::ReadDeviceSettings() {
    return FetchSettings().Applied();
}

devices::CNadrelUSBDevice::Fetched CNadrelVI6533Device::FetchPowerStatus() {
    link::HidChannel* channel = Channel();
    if (!channel || !ChannelOpen()) return {DeviceResult::kNoDevice, {}};
    std::array<uint8_t, 6> block{};
    const link::LinkResult r = channel->ReadStatusBlock(block, 0);
    if (!link::Ok(r)) return {devices::FromLink(r), {}};
    // Byte 3 of the read block is replaced by whether the headset is on its receiver before the
    // page sees it; byte 4 goes to the main window.
    block[3] = OnReceiver() ? 1 : 0;
    return {DeviceResult::kOk, [this, block] {
                if (devices::DevicePage* page = Page()) page->ShowPowerStatus(block.data(), block.size());
                if (link::DeviceLinkHost* host = Host())
                    host->SendMainWindowMessage(kHeadsetPowerMessage, block[4], 0);
            }};
}

void CNadrelVI6533Device::QueryPowerStatus() { FetchPowerStatus().Apply(); }

DeviceResult CNadrelVI6533Device::WriteDeviceSettings(int profile) {
    // Zeros for the four values the headset ignores; the prepared send runs at once on the calling
    // thread.
    return PrepareDeviceSettings(profile, 0, 0, 0, 0)();
}

devices::DeviceJobs::Send CNadrelVI6533Device::PrepareDeviceSettings(int profile, uint8_t, uint8_t, uint16_t,
                                                                     uint16_t) {
    // A negative profile, or one whose record offset would not fit the 16-bit write offset, gets a
    // send that only returns kDoesNotFit without touching the device.
    if (profile < 0 || LightingSettingsLayout::WriteOffset(size_t(profile)) > 0xFFFF)
        return [] { return DeviceResult::kDoesNotFit; };
    // A mode past the headset's last (all off) is written as the first.
    const devices::LightingHead head = devices::EncodeLightingHead(GetSettingsHead(), modeCodes_);
    return SettingsBlockSend(std::vector<uint8_t>(head.begin(), head.end()), uint16_t(LightingSettingsLayout::WriteOffset(size_t(profile))),
                             devices::ConfigSession::kQueryEachCommand);
}

// --- Lighting ---------------------------------------------------------------------

DeviceResult CNadrelVI6533Device::ApplyLightSettings() {
    // The profile's light setting goes to both the engine and head_, then the per-LED records and
    // custom effect steps; KickStream comes after every setting is in the engine.
    const LightSetting light = profile_.GetLightInfo();
    Engine().SetLightInfo(light);
    {
        std::lock_guard lock(headMutex_);
        devices::PutLightSetting(head_, light);
    }
    Engine().SetLedRecords(profile_.GetLightList());
    Engine().SetEffectSteps(profile_.LoadCustomEffect());
    KickStream();
    return DeviceResult::kOk;
}

void CNadrelVI6533Device::AdvanceLightingTo(uint32_t nowMs) {
    // While the channel's light pause is set no pass is replayed; a later call replays at most
    // kMaxCatchUpMs of the gap.
    if (link::HidChannel* channel = Channel(); channel && channel->LightPause()) return;
    uint8_t mode, speed;
    {
        // Mode and speed are copied under the lock and the passes run outside it, so a UI-thread
        // head update never waits on rendering.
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

DeviceResult CNadrelVI6533Device::LoadProfile() {
    // A kept level belongs to the profile that was open.
    SaveKeptLevel();
    // Opened only after the flush, so the kept level lands in the profile that was open.
    OpenProfileFiles();
    const DeviceResult light = ApplyLightSettings();
    headsetSettings_ = profile_.GetHeadsetSettings();
    // With the custom preset the bands come from the selected custom equaliser; otherwise from the
    // stored bands of the preset numbered eqType.
    eqBands_ = headsetSettings_.eqType == kCustomEqPreset ? profile_.GetCustomEqBands(headsetSettings_.customEqSelectIndex)
                                                          : profile_.GetEqBands(headsetSettings_.eqType);
    customEqNames_ = profile_.GetCustomEqNames();
    return light;
}

void CNadrelVI6533Device::LoadDefaultProfile() {
    // The default profile's device section replaces the current one, is pushed to the engine and
    // saved at once.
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

void CNadrelVI6533Device::SaveProfile() {
    // Every save also settles a deferred level, since KeepLevel had already put it into profile_.
    levelSavePending_ = false;
    profile_.Save();
}

void CNadrelVI6533Device::SetLightSetting(const LightSetting& light) {
    CNadrelUSBDevice::SetLightSetting(light);
    // The profile stores the engine's light info after the base applied the setting, not the
    // argument as given.
    profile_.SetLightInfo(Engine().GetLightInfo());
}

void CNadrelVI6533Device::LoadModeCodes() {
    std::vector<uint8_t> codes = DefaultModeCodeList();
    // An empty default list keeps the codes as they were, built empty over kHeadsetModeCount
    // modes.
    if (!codes.empty()) modeCodes_ = devices::LightingModeCodes(std::move(codes), kHeadsetModeCount);
}

HeadsetHead CNadrelVI6533Device::GetSettingsHead() const {
    // The head is copied under headMutex_, so callers get a whole head even while an apply step or
    // ApplyLightSettings writes it.
    std::lock_guard lock(headMutex_);
    return head_;
}

HeadsetHead CNadrelVI6533Device::GetPreviousHead() const {
    std::lock_guard lock(headMutex_);
    return previousHead_;
}

}  // namespace nx::audio

// --- Sound panels ------------------------------------------------------------------

namespace nx::audio {

// SelectEqPreset reads row n - 1 for each n below kCustomEqPreset.
const int kEqPresetBands[12][kEqBandCount] = {
    {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},      {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
    {10, 4, 0, -3, -4, -3, -2, -1, 0, 0},    {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},          {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
    {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},     {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
    {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},     {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
    {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},     {2, 1, -2, -4, -8, 4, 12, 16, 18, 15},
};

namespace {

// Property names count bands from 1: band 0 is EQ_Slider1, band 9 is EQ_Slider10.
std::string BandProperty(size_t band) { return "EQ_Slider" + std::to_string(band + 1); }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

}  // namespace

int32_t CNadrelVI6533Device::WritePlayback(const std::string& name, int32_t value) {
    // Without an audio object the write goes to a default-built record; the library's result is
    // returned as it is.
    const AudioConfDeviceRecord record = audio_ ? audio_->Playback().record : AudioConfDeviceRecord{};
    return library_.WriteInt(record, name, value);
}

int32_t CNadrelVI6533Device::WriteRecording(const std::string& name, int32_t value) {
    const AudioConfDeviceRecord record = audio_ ? audio_->Recording().record : AudioConfDeviceRecord{};
    return library_.WriteInt(record, name, value);
}

void CNadrelVI6533Device::WriteBands() {
    for (size_t i = 0; i < eqBands_.size(); ++i) static_cast<void>(WritePlayback(BandProperty(i), eqBands_[i]));
}

void CNadrelVI6533Device::ShowBands(SoundPanelView& view) {
    for (size_t i = 0; i < eqBands_.size(); ++i) view.SetBandSlider(int(i), eqBands_[i]);
}

void CNadrelVI6533Device::SaveHeadsetSettings() {
    profile_.SetHeadsetSettings(headsetSettings_);
    SaveProfile();
}

void CNadrelVI6533Device::SelectEqPreset(int n, SoundPanelView& view) {
    // Only 1..kCustomEqPreset are taken; 0, negatives and larger values do nothing.
    if (n <= 0 || n > kCustomEqPreset) return;
    if (n == kCustomEqPreset) {
        headsetSettings_.eqType = kCustomEqPreset;
        view.SelectEqOption(kCustomEqPreset);
        view.ShowCustomEqLayout(true);
        ApplyCustomEq(view);
        SaveProfile();
        return;
    }
    // The equaliser is enabled before any band is written.
    static_cast<void>(WritePlayback("Enable_EQ_GFX", 1));
    // A profile whose custom equaliser had no bands would leave the preset
    // without any: a preset always has its ten.
    eqBands_.resize(kEqBandCount, 0);
    // Each band goes to its slider, the working copy and the chip in the same step.
    for (size_t i = 0; i < eqBands_.size(); ++i) {
        const int v = kEqPresetBands[n - 1][i];
        view.SetBandSlider(int(i), v);
        eqBands_[i] = v;
        static_cast<void>(WritePlayback(BandProperty(i), v));
    }
    headsetSettings_.eqType = n;
    view.SelectEqOption(n);
    view.ShowCustomEqLayout(false);
    // Both the chosen preset and its bands are set into the profile before the single save.
    profile_.SetHeadsetSettings(headsetSettings_);
    profile_.SetEqBands(n, eqBands_);
    SaveProfile();
}

void CNadrelVI6533Device::SetEqBand(int band, SoundPanelView& view) {
    // Out-of-range bands are ignored; moving a band while a preset is selected switches the panel
    // to custom with no named custom equaliser selected.
    if (band < 0 || band >= kEqBandCount) return;
    if (headsetSettings_.eqType != kCustomEqPreset) {
        headsetSettings_.eqType = kCustomEqPreset;  // kept by SaveCustomEq
        view.SelectEqOption(kCustomEqPreset);
        view.SelectCustomEq(-1);
        view.ShowCustomEqLayout(true);
    }
    // Only the chip takes the slider's value here.
    static_cast<void>(WritePlayback(BandProperty(size_t(band)), view.GetBandSlider(band)));
}

void CNadrelVI6533Device::ApplyCustomEq(SoundPanelView& view) {
    const int k = view.CustomEqSelection();
    // Nothing happens without a selected custom equaliser; otherwise its stored bands replace the
    // working ones, are shown, written and the index saved.
    if (k < 0) return;
    eqBands_ = profile_.GetCustomEqBands(k);
    static_cast<void>(WritePlayback("Enable_EQ_GFX", 1));
    ShowBands(view);
    WriteBands();
    headsetSettings_.customEqSelectIndex = k;
    SaveHeadsetSettings();
}

int CNadrelVI6533Device::SaveCustomEq(SoundPanelView& view) {
    const std::string name = view.CustomEqNameEdit();
    const auto takeSliders = [&] {
        // assign makes the working copy exactly kEqBandCount long whatever its length was.
        eqBands_.assign(kEqBandCount, 0);
        for (int i = 0; i < kEqBandCount; ++i) eqBands_[size_t(i)] = view.GetBandSlider(i);
    };
    // An empty name edit overwrites the selected custom equaliser's bands; with none selected
    // there is nothing to do.
    if (name.empty()) {
        const int selected = view.CustomEqSelection();
        if (selected < 0) return -1;
        takeSliders();
        headsetSettings_.customEqSelectIndex = selected;
        profile_.SetHeadsetSettings(headsetSettings_);
        profile_.SetCustomEqBands(selected, eqBands_);
        SaveProfile();
        return 1;
    }
    const int count = view.CustomEqCount();
    // A new name needs a free slot and must differ, ignoring case, from every existing name; a
    // match returns 0 with nothing changed.
    if (count >= kMaxCustomEqs) return -1;
    for (int i = 0; i < count; ++i)
        if (SameIgnoringCase(view.CustomEqText(i), name)) return 0;
    view.AddCustomEq(name);
    customEqNames_.push_back(name);
    takeSliders();
    // The new entry is the panel's last item: with 3 entries before the add it gets index 3.
    const int index = view.CustomEqCount() - 1;
    headsetSettings_.customEqSelectIndex = index;
    view.SelectCustomEq(index);
    profile_.SetHeadsetSettings(headsetSettings_);
    profile_.SetCustomEqBands(index, eqBands_);
    profile_.SetCustomEqNames(customEqNames_);
    SaveProfile();
    return 1;
}

void CNadrelVI6533Device::DeleteCustomEq(SoundPanelView& view) {
    const int k = view.CustomEqSelection();
    if (k < 0) return;
    view.RemoveCustomEq(k);
    // With no entries left the panel falls back to preset 1 and its stored bands; otherwise the
    // first remaining entry is selected and the names are rebuilt from the panel.
    if (view.CustomEqCount() == 0) {
        view.SelectEqOption(1);
        headsetSettings_.eqType = 1;
        profile_.SetHeadsetSettings(headsetSettings_);
        eqBands_ = profile_.GetEqBands(1);
        ShowBands(view);
        view.ShowCustomEqLayout(false);
        customEqNames_.clear();
        profile_.SetCustomEqNames(customEqNames_);
    } else {
        customEqNames_.clear();
        for (int i = 0; i < view.CustomEqCount(); ++i) customEqNames_.push_back(view.CustomEqText(i));
        headsetSettings_.customEqSelectIndex = 0;
        view.SelectCustomEq(0);
        profile_.SetHeadsetSettings(headsetSettings_);
        eqBands_ = profile_.GetCustomEqBands(0);
        ShowBands(view);
        profile_.SetCustomEqNames(customEqNames_);
    }
    SaveProfile();
}

void CNadrelVI6533Device::ToggleMicIn(SoundPanelView& view) {
    // The switch and its option flip first; the setting is stored and saved only when the library
    // write returns 0.
    micMuted_ = !micMuted_;
    view.SetMicInOption(!micMuted_);
    if (WriteRecording("MuteControl", micMuted_ ? 1 : 0) != 0) return;
    headsetSettings_.micInSelect = micMuted_ ? 0 : 1;
    SaveHeadsetSettings();
}

void CNadrelVI6533Device::SetMicInLevel(SoundPanelView& view) {
    const int level = view.GetMicInSlider();
    const AudioConfDeviceRecord record = audio_ ? audio_->Recording().record : AudioConfDeviceRecord{};
    // The slider value is scaled by 1/100, so 75 is written as 0.75; the level is kept only when
    // the write returns 0.
    if (library_.WriteFloat(record, "VolumeScalarControl", float(level) / 100.0f, {-1}) != 0) return;
    headsetSettings_.micInValue = level;
    KeepLevel(view.DefersLevelSaves());
}

void CNadrelVI6533Device::ToggleMicMonitor(SoundPanelView& view) {
    monitorMuted_ = !monitorMuted_;
    view.SetMicMonitorOption(!monitorMuted_);
    if (WriteRecording("AAMuteControl", monitorMuted_ ? 1 : 0) != 0) return;
    headsetSettings_.micMonitorSelect = monitorMuted_ ? 0 : 1;
    SaveHeadsetSettings();
}

void CNadrelVI6533Device::SetMicMonitorLevel(SoundPanelView& view) {
    const int level = view.GetMicMonitorSlider();
    const AudioConfDeviceRecord record = audio_ ? audio_->Recording().record : AudioConfDeviceRecord{};
    if (library_.WriteFloat(record, "AAVolumeScalarControl", float(level) / 100.0f, {0}) != 0) return;
    headsetSettings_.micMonitorValue = level;
    KeepLevel(view.DefersLevelSaves());
}

void CNadrelVI6533Device::KeepLevel(bool deferred) {
    // Immediate saves at once; deferred only sets the settings into profile_ and marks them
    // pending, for SaveProfile or SaveKeptLevel to write later.
    if (!deferred) {
        SaveHeadsetSettings();
        return;
    }
    profile_.SetHeadsetSettings(headsetSettings_);
    levelSavePending_ = true;
}

void CNadrelVI6533Device::SaveKeptLevel() {
    // Any earlier SaveProfile already cleared the flag, so a save happens only for a level kept
    // since then.
    if (levelSavePending_) SaveProfile();
}

void CNadrelVI6533Device::ToggleVoiceEffect(SoundPanelView& view) {
    const bool on = view.VoiceEffectOption();
    view.ShowVoiceEffectChoices(on);
    static_cast<void>(WriteRecording("Enable_MAGICVOICE", on ? 1 : 0));
    // Turning the voice effect on also turns the mic echo off; turning it off leaves the echo as
    // it is.
    if (on) static_cast<void>(WriteRecording("Enable_MICECHO", 0));
    headsetSettings_.magicEnable = on ? 1 : 0;
    SaveHeadsetSettings();
}

void CNadrelVI6533Device::SelectVoiceEffect(int n, SoundPanelView& view) {
    // n counts from 1 here and from 0 on the chip: n = 2 writes selection 1; n = 0 does nothing.
    if (n == 0) return;
    static_cast<void>(WriteRecording("MagicVoice_Selection", n - 1));
    headsetSettings_.magicType = n;
    view.SelectVoiceEffect(n);
    SaveHeadsetSettings();
}

}  // namespace nx::audio
