/*
 * Drives a mouse through the shared USB device base, and each read has two halves. A Fetch method
 * talks to the device, usually inside a config session, and returns a result together with an
 * apply closure. That closure later updates the model, the profile and the panels. Writes run the
 * other way: Prepare methods encode data from the profile and return a send job, and the Write
 * wrappers run that job at once. head_ and mirror_ are shared with the I/O thread's notification
 * and lighting calls and are touched here only under headMutex_, while currentDpiStage_ is atomic.
 * On connect, the device information and key table are read first, then the profile is loaded, and
 * the lighting thread starts last.
 */
#include "devices/NadrelMouseDevice.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "devices/MouseMacroArea.h"
#include "devices/MouseNotifications.h"
#include "platform/Diagnostics.h"
#include "profiles/DataFolders.h"
#include "profiles/MacroLibrary.h"

namespace nx::devices {

namespace {

constexpr int kKindMouse = 2;
constexpr int kStageCount = int(MouseSettingsLayout::kStageCount);

}  // namespace

// Base classes are constructed before members, so the engine from the base already exists when
// lighting_ is bound to it.
CNadrelMouseDevice::CNadrelMouseDevice() : lighting_(Engine()) {
    SetKind(kKindMouse);
    SetStreamsLightFrames(true);
}

CNadrelMouseDevice::~CNadrelMouseDevice() {
    // The threads call into this object: they end before it goes.
    StopThreads();
}

// Example: on the cable OnReceiver() is false, so the result is only whether the channel is open.
// On the receiver, a closed channel fails before any link query is sent.
bool CNadrelMouseDevice::LinkReady() {
    link::HidChannel* channel = Channel();
    if (!channel || !ChannelOpen()) return false;
    return !OnReceiver() || channel->QueryLink();
}

// --- Connection and reading -------------------------------------------------

CNadrelUSBDevice::Fetched CNadrelMouseDevice::FetchDeviceInfo() {
    // Leaves this object's members untouched; everything that was read travels in the returned
    // closure, which does the storing when it runs.
    ConfigSession session = OpenConfigSession(ConfigSession::kQueryOnce);
    std::array<uint8_t, MouseDeviceInfoLayout::kSize> block{};
    // If the info block cannot be read, the result carries no apply closure, so deviceInfo_ keeps
    // its old value.
    if (!session.Step([&](link::HidChannel& c) { return c.ReadDeviceInfo(block); })) return {session.End(), {}};
    const MouseDeviceInfo info = DecodeMouseDeviceInfo(block.data());
    // The table is held by a shared_ptr, so copies of the returned closure share one buffer
    // instead of copying the whole array.
    auto table = std::make_shared<std::array<uint8_t, kKeyTableMirrorSize>>();
    bool tableRead = false;
    // The info read must come first: its KeyTableSize sets the channel's block size for the key
    // table read. A size larger than the local mirror fails the session with kBadDeviceInfo and
    // reads nothing.
    if (info.KeyTableSize() > kKeyTableMirrorSize || !Channel()->SetBlockSize(uint16_t(info.KeyTableSize())))
        static_cast<void>(session.Fail(DeviceResult::kBadDeviceInfo));
    else
        tableRead = session.Step([&](link::HidChannel& c) { return c.ReadKeyTable(*table); });
    const DeviceResult result = session.End();
    // The apply half always stores the info once it was read, but it replaces the key table and
    // its index map only when the table read succeeded.
    return {result, [this, info, table, tableRead] {
                deviceInfo_ = info;
                if (!tableRead) return;
                keyTable_ = *table;
                keyIndexMap_ = BuildKeyIndexMap(keyTable_.data(), deviceInfo_.keySlots);
                // The page gets highestStep and highestStep times dpiStepSize: with 100 and 50
                // that is 100 and 5000.
                if (DevicePage* page = Page())
                    page->SetDpiRanges(deviceInfo_.highestStep, deviceInfo_.highestStep * deviceInfo_.dpiStepSize);
            }};
}

DeviceResult CNadrelMouseDevice::ReadDeviceInfo() {
    return FetchDeviceInfo().Applied();
}

// The closure runs even when the info read failed; the failure is only traced. The info is applied
// before the profile loads, and the lighting thread starts only after LoadProfile has put the
// profile's light settings into the engine.
CNadrelUSBDevice::Fetched CNadrelMouseDevice::FetchOnConnect() {
    const Fetched info = FetchDeviceInfo();
    return {info.result, [this, info] {
                info.Apply();
                if (!Ok(info.result))
                    DebugLine(std::string("mouse: device information not read: ") + DeviceResultText(info.result));
                // Loading the profile only reads files; it cannot fail on the device.
                static_cast<void>(LoadProfile());
                RefreshPanels();
                if (link::DeviceLink* link = Link()) link->StartLightingThread();
            }};
}

// Runs the fetch and its apply half one after the other on the calling thread.
void CNadrelMouseDevice::OnDeviceConnected() { FetchOnConnect().Apply(); }

// Reads the active profile number as one byte at offset 0, then that profile's block at
// MouseSettingsOffset(profile).
CNadrelUSBDevice::Fetched CNadrelMouseDevice::FetchSettings() {
    link::HidChannel* channel = Channel();
    if (!channel || !ChannelOpen()) return {DeviceResult::kNoDevice, {}};
    channel->SetLightPause(0);
    // keepHead copies head_ into previousHead_. Both the failure and the success closures call it,
    // so previousHead_ always holds the head from before the latest settings read.
    auto keepHead = [this] {
        std::lock_guard lock(headMutex_);
        previousHead_ = head_;
    };
    ConfigSession session = OpenConfigSession(ConfigSession::kQueryOnce);
    uint8_t profile = 0;
    MouseSettingsBlock block{};
    if (!session.Step([&](link::HidChannel& c) { return c.ReadSettingsBlock(std::span(&profile, 1), 0); }) ||
        !session.Step([&](link::HidChannel& c) { return c.ReadSettingsBlock(block, MouseSettingsOffset(profile)); }))
        return {session.End(), keepHead};
    const DeviceResult result = session.End();
    return {result, [this, keepHead, block, profile] {
                keepHead();
                // The mirror takes the raw block, while ApplyTo merges the decoded fields into the
                // current head rather than building a new one.
                const MouseSettingsReading reading = DecodeMouseSettings(block.data(), profile, modeCodes_);
                {
                    std::lock_guard lock(headMutex_);
                    mirror_ = reading.mirror;
                    head_ = reading.ApplyTo(head_);
                }
                currentDpiStage_.store(reading.dpiStage);
                // The same reading is merged into the engine's current light setting; the result
                // goes to both the engine and the profile, which is then saved.
                const LightSetting light = reading.ApplyTo(Engine().GetLightInfo());
                Engine().SetLightInfo(light);
                profile_.SetActiveStage(reading.dpiStage);
                profile_.SetLightInfo(light);
                profile_.Save();
                RefreshPanels();
            }};
}

DeviceResult CNadrelMouseDevice::ReadDeviceSettings() {
    return FetchSettings().Applied();
}

CNadrelUSBDevice::Fetched CNadrelMouseDevice::FetchPowerStatus() {
    // While power queries are suspended, returns kOk with no apply, so the caller sees no failure
    // and the page keeps its last status.
    if (GetPowerQuerySuspended()) return {DeviceResult::kOk, {}};
    link::HidChannel* channel = Channel();
    // LinkReady also checks for a null channel, so the read below is only reached with an open
    // channel.
    if (!LinkReady()) return {DeviceResult::kNoAnswer, {}};
    uint8_t block[PowerStatusLayout::kSize] = {};
    // Polled every few seconds: a failed read waits for the next one.
    const link::LinkResult r = channel->ReadStatusBlock(block, 0);
    if (!link::Ok(r)) return {FromLink(r), {}};
    const PowerStatus status = DecodePowerStatus(block, OnReceiver());
    // The main window gets kPowerStatusMessage, with its parameter taken from the decoded status.
    return {DeviceResult::kOk, [this, status] {
                if (DevicePage* page = Page()) page->ShowPowerStatus(status.bytes.data(), status.bytes.size());
                if (link::DeviceLinkHost* host = Host())
                    host->SendMainWindowMessage(kPowerStatusMessage, status.MessageParameter(), 0);
            }};
}

void CNadrelMouseDevice::QueryPowerStatus() { FetchPowerStatus().Apply(); }

// Unlike LinkReady, this sends a link query on the cable too.
bool CNadrelMouseDevice::IsWirelessOnline() {
    link::HidChannel* channel = Channel();
    return channel && ChannelOpen() && channel->QueryLink();
}

// --- Profile -----------------------------------------------------------------

DeviceResult CNadrelMouseDevice::LoadProfile() {
    // The result is that of ApplyLightSettings, which in this class always returns kOk.
    OpenProfileFiles();
    keyList_ = profile_.GetKeyList();
    const DeviceResult light = ApplyLightSettings();
    dpiStages_ = profile_.GetDpiStages();
    systemWords_ = profile_.GetSystemSettings().ToWords();
    return light;
}

// Same refresh as LoadProfile but from the default section; it then saves the profile and
// refreshes the panels, which LoadProfile leaves to its callers.
void CNadrelMouseDevice::LoadDefaultProfile() {
    profile_.LoadDeviceSection(DefaultProfilePath());
    keyList_ = profile_.GetKeyList();
    static_cast<void>(ApplyLightSettings());  // the model only: nothing to fail
    dpiStages_ = profile_.GetDpiStages();
    systemWords_ = profile_.GetSystemSettings().ToWords();
    SaveProfile();
    RefreshPanels();
}

// The profile stores the engine's light info after the base has applied the setting, not the
// argument itself.
void CNadrelMouseDevice::SetLightSetting(const LightSetting& light) {
    CNadrelUSBDevice::SetLightSetting(light);
    profile_.SetLightInfo(Engine().GetLightInfo());
}

DeviceResult CNadrelMouseDevice::ApplyLightSettings() {
    const LightSetting light = profile_.GetLightInfo();
    Engine().SetLightInfo(light);
    bool modeChanged;
    {
        std::lock_guard lock(headMutex_);
        // modeChanged is decided under the same lock that updates head_, so a brightness or colour
        // edit alone does not restart the running effect.
        modeChanged = head_.modeIndex != light.effect;
        head_.modeIndex = light.effect;
        head_.brightness = light.brightness;
        head_.speed = light.speed;
        head_.multiColor = light.multiColor;
        head_.red = light.red;
        head_.green = light.green;
        head_.blue = light.blue;
    }
    if (modeChanged) lighting_.RestartEffect();
    Engine().SetLedRecords(profile_.GetLightList());
    // The LED records are rendered once, at the current time, inside a frame.
    WithFrame([&] { Engine().RenderLedRecords(NowMs()); });
    Engine().SetEffectSteps(profile_.LoadCustomEffect());
    // The new setting shows with the next frame, not at the old cadence.
    lighting_.RenderAtNextPass();
    KickStream();
    return DeviceResult::kOk;
}

// An empty default list leaves the previous mode codes in place.
void CNadrelMouseDevice::LoadModeCodes() {
    std::vector<uint8_t> codes = DefaultModeCodeList();
    if (!codes.empty()) modeCodes_ = MouseModeCodes(std::move(codes));
}

// The setters below keep the member copy and profile_ in step; nothing is sent to the device here.
void CNadrelMouseDevice::SetDpiStages(const std::vector<DpiStage>& stages) {
    dpiStages_ = stages;
    profile_.SetDpiStages(stages);
}

// Only the profile records this stage; currentDpiStage_ follows what the device reports.
void CNadrelMouseDevice::SelectDpiStage(int stage) { profile_.SetActiveStage(stage); }

void CNadrelMouseDevice::SetKeyList(const std::vector<KeyAssignment>& keys) {
    keyList_ = keys;
    profile_.SetKeyList(keys);
}

void CNadrelMouseDevice::SetSystemWords(uint32_t a, uint32_t b, uint32_t c) {
    systemWords_ = {a, b, c};
    profile_.SetSystemSettings(MouseSystemSettings::FromWords(systemWords_));
}

MouseSettingsHead CNadrelMouseDevice::GetSettingsHead() const {
    // Returns a copy made under headMutex_, because the I/O thread writes head_ from
    // notifications.
    std::lock_guard lock(headMutex_);
    return head_;
}

MouseSettingsBlock CNadrelMouseDevice::GetSettingsMirror() const {
    std::lock_guard lock(headMutex_);
    return mirror_;
}

// --- Writing -------------------------------------------------------------------

DeviceResult CNadrelMouseDevice::WriteDeviceSettings(int profile, uint8_t byte0, uint8_t byte59,
                                                     uint16_t width, uint16_t height) {
    // Builds the send job and runs it at once on the calling thread, returning its result.
    return PrepareDeviceSettings(profile, byte0, byte59, width, height)();
}

DeviceJobs::Send CNadrelMouseDevice::PrepareDeviceSettings(int profile, uint8_t byte0, uint8_t byte59,
                                                           uint16_t width, uint16_t height) {
    // The block is built from the profile, not from head_. The profile argument only picks the
    // write offset, and only the first kWriteLength bytes of the encoded block are sent.
    MouseSettingsSource source;
    source.light = profile_.GetLightInfo();
    source.stages = profile_.GetDpiStages();
    source.activeStage = uint8_t(profile_.GetActiveStage());
    source.pollingRate = uint8_t(profile_.GetSystemSettings().reportRate);
    source.correct = profile_.GetCorrectPresets();
    const MouseSettingsBlock block = EncodeMouseSettings(source, modeCodes_, {byte0, byte59, width, height});
    const auto written = std::span(block).first(MouseSettingsLayout::kWriteLength);
    return SettingsBlockSend(std::vector<uint8_t>(written.begin(), written.end()), MouseSettingsOffset(profile),
                             ConfigSession::kQueryEachCommand);
}


std::vector<int> CNadrelMouseDevice::GetUsedMacroIndexes() {
    return UsedMacroIndexes(keyList_, MacroCount());
}

DeviceJobs::Send CNadrelMouseDevice::PrepareKeyAssignments(int profile, const std::vector<KeyAssignment>& keys) {
    // The slot count is capped at a third of the mirror size: if the mirror held 300 bytes, a
    // device reporting 120 slots would be encoded with 100.
    const size_t slots = std::min<size_t>(deviceInfo_.keySlots, kKeyTableMirrorSize / 3);
    // KeyTableSend gets both the table read at connection and the newly encoded one.
    return KeyTableSend(keyTable_, EncodeKeyTable(keyTable_.data(), slots, keys, keyIndexMap_, MacroCount()), profile,
                        ConfigSession::kQueryEachCommand);
}

// Sends the in-memory key list, which LoadProfile, SetKeyList and OnMacroListChanged keep current.
DeviceJobs::Send CNadrelMouseDevice::PrepareCurrentKeyAssignments(int profile) {
    return PrepareKeyAssignments(profile, keyList_);
}

DeviceJobs::Send CNadrelMouseDevice::PrepareMacros(const std::vector<int>& macroIndexes,
                                                   std::shared_ptr<int> tooMany) {
    return MacroAreaSend(macroIndexes, std::move(tooMany), ConfigSession::kQueryEachCommand);
}

DeviceJobs::Send CNadrelMouseDevice::PrepareRecoilPatterns() {
    std::array<EventSequence, kRecoilPatternCount> patterns;
    const std::string folder = UserDataDir();
    // The files are read here, on the preparing thread; for example pattern 0 comes from
    // UserDataDir() followed by ShootData_0.Shoot.
    for (size_t j = 0; j < kRecoilPatternCount; ++j)
        patterns[j] = PackEventsOfFile(folder + "ShootData_" + std::to_string(j) + ".Shoot");
    std::vector<uint8_t> area = BuildRecoilArea(patterns);
    // An empty area gives a job that reports kOk without opening a session.
    if (area.empty()) return [] { return DeviceResult::kOk; };
    // The area is moved into the job, so the job owns the bytes it sends.
    return [this, area = std::move(area)] {
        ConfigSession session = OpenConfigSession(ConfigSession::kQueryEachCommand);
        // The step's own return value is not checked; session.End() reports the outcome.
        session.Step([&](link::HidChannel& c) { return c.WriteRecoilArea(area); });
        return session.End();
    };
}

void CNadrelMouseDevice::OnMacroListChanged(size_t macroCount) {
    // Key assignments that point past the new macro count are reset. The profile and the panels
    // are updated only if something changed.
    if (ResetMissingMacroKeys(keyList_, macroCount)) {
        profile_.SetKeyList(keyList_);
        RefreshPanels();
    }
}

// --- Threads ---------------------------------------------------------------------

void CNadrelMouseDevice::HandleNotification(uint16_t code, link::LinkSide link) {
    // Notifications on a closed channel are dropped.
    if (!ChannelOpen()) return;
    const MouseNotification n = DecodeMouseNotification(code, link == link::LinkSide::kCable);
    switch (n.notice) {
        case MouseNotice::kResync:
            // A resync only starts the host's re-read timer; the re-read happens later, and this
            // path posts no panel refresh.
            if (link::DeviceLinkHost* host = Host())
                host->StartEntryTimer(link::kEntryTimerReread, link::kInputRereadDelayMs);
            return;
        case MouseNotice::kButtonPressed:
            return TriggerReactiveLighting();
        case MouseNotice::kProfileStage:
            // A stage report stores the DPI stage, then falls through to take the profile number
            // as well.
            currentDpiStage_.store(n.dpiStage);
            [[fallthrough]];
        case MouseNotice::kProfile: {
            std::lock_guard lock(headMutex_);
            head_.profile = n.profile;
            break;
        }
        case MouseNotice::kIgnored:
            return;
    }
    // Reader thread: the panels are refreshed on the UI thread.
    if (DevicePage* page = Page()) page->PostRefreshPanels();
}

void CNadrelMouseDevice::TriggerReactiveLighting() {
    uint8_t mode;
    {
        std::lock_guard lock(headMutex_);
        mode = head_.modeIndex;
    }
    // Button presses light anything only while the head's mode is kMouseReactive.
    if (mode == kMouseReactive) lighting_.TriggerReactive();
}

void CNadrelMouseDevice::AdvanceLightingTo(uint32_t nowMs) {
    uint8_t mode, speed;
    {
        std::lock_guard lock(headMutex_);
        mode = head_.modeIndex;
        speed = head_.speed;
    }
    // Mode and speed were copied under the lock, so the effect advances without holding
    // headMutex_.
    lighting_.AdvanceTo(mode, speed, nowMs);
}

}  // namespace nx::devices
