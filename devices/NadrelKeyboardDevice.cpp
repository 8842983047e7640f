/*
 * Drives the keyboard over a HID config session and keeps the host-side model that the UI, I/O and
 * audio threads share. Each read is split in two: a Fetch method does the device exchange and
 * returns a result paired with a closure that applies the data to the model, and the matching Read
 * method runs both. Each write is split the same way: a Prepare method builds its payload from the
 * current state and returns a Send callable that does the exchange. headMutex_ guards the head,
 * mirror, key and LED maps, the slot count and the audio light, because the I/O thread reaches
 * them through HandleNotification, AdvanceLightingTo and FrameLayoutOf. Code that starts a mode
 * always runs after the lock is released, because starting a mode can call HeadMode, which takes
 * the same mutex.
 */
#include "devices/NadrelKeyboardDevice.h"

#include <algorithm>
#include <memory>
#include <span>

#include "devices/MouseMacroArea.h"
#include "devices/MouseNotifications.h"
#include "platform/Diagnostics.h"
#include "profiles/MacroLibrary.h"
#include "protocol/KeyboardMemoryLayout.h"

namespace nx::devices {

namespace {

constexpr int kKindKeyboard = 1;
// The keys whose colours the custom tables and StoreCustomLightColors cover.
constexpr size_t kCustomColourKeys = 126;
using CustomLayout = protocol::KeyboardCustomLightLayout;

}  // namespace

// lighting_ is built on the base class's Engine(), so the effects it runs and the custom-table
// code below work on the same LED words.
CNadrelKeyboardDevice::CNadrelKeyboardDevice() : lighting_(Engine()) {
    SetKind(kKindKeyboard);
    SetStreamsLightFrames(true);
}

CNadrelKeyboardDevice::~CNadrelKeyboardDevice() {
    // The threads call into this object: they end before it goes.
    StopThreads();
}

// Returns false for the seven modes listed and true for every other index; FrameLayoutOf uses it
// to decide whether a frame goes out.
bool CNadrelKeyboardDevice::ModeSendsFrames(uint8_t modeIndex) {
    switch (modeIndex) {
        case kKbKeyReactive:
        case kKbRippleReactive:
        case kKbStreak:
        case kKbRippleLoop:
        case kKbFixedHue:
        case kKbRingWave:
        case kKbCustomColours: return false;
        default: return true;
    }
}

// Takes the lock because the I/O thread reads the head while the UI thread replaces it.
uint8_t CNadrelKeyboardDevice::HeadMode() const {
    std::lock_guard lock(headMutex_);
    return head_.modeIndex;
}

size_t CNadrelKeyboardDevice::KeySlots() const {
    std::lock_guard lock(headMutex_);
    return keySlots_;
}

// --- Connection and reading -------------------------------------------------

CNadrelUSBDevice::Fetched CNadrelKeyboardDevice::FetchDeviceInfo() {
    // Each Step returns false as soon as an exchange fails, and End gives the session's overall
    // result.
    ConfigSession session = OpenConfigSession(ConfigSession::kQueryOnce);
    std::array<uint8_t, MouseDeviceInfoLayout::kSize> block{};
    if (!session.Step([&](link::HidChannel& c) { return c.ReadDeviceInfo(block); })) return {session.End(), {}};
    const MouseDeviceInfo info = DecodeMouseDeviceInfo(block.data());
    // The key table's size follows from the slot count the device reports. It must fit the fixed
    // mirror arrays and be accepted as the channel's block size, or nothing else is read.
    const size_t tableSize = protocol::KeyboardKeyTableLayout::TableSize(info.keySlots);
    if (tableSize > kKeyboardMirrorSize || !Channel()->SetBlockSize(uint16_t(tableSize))) {
        // Fail's own return value is dropped; the result handed back is whatever End reports
        // afterward. The apply step is empty, so the previous device info stays.
        static_cast<void>(session.Fail(DeviceResult::kBadDeviceInfo));
        return {session.End(), {}};
    }
    // Held by shared_ptr so the apply closure can be copied cheaply and the arrays live until that
    // closure runs.
    auto table = std::make_shared<std::array<uint8_t, kKeyboardMirrorSize>>();
    auto leds = std::make_shared<std::array<uint8_t, kKeyboardMirrorSize>>();
    // If the key table or LED map read fails, the apply step takes only the device info; the maps
    // and slot count keep their earlier values.
    if (!session.Step([&](link::HidChannel& c) { return c.ReadKeyTable(*table); }) ||
        !session.Step([&](link::HidChannel& c) { return c.ReadLedMap(*leds); }))
        return {session.End(), [this, info] { deviceInfo_ = info; }};
    const DeviceResult result = session.End();
    if (!Ok(result)) return {result, [this, info] { deviceInfo_ = info; }};
    return {result, [this, info, table, leds] {
                deviceInfo_ = info;
                keyTable_ = *table;
                ledMap_ = *leds;
                // The LED positions are derived from the key map, so the key map has to be built
                // first.
                const KeyboardKeyMap keys = BuildKeyboardKeyIndexMap(table->data(), info.keySlots);
                const KeyboardKeyMap positions = BuildKeyboardLedIndexMap(keys, leds->data(), info.keySlots);
                {
                    // The maps and slot count change together under the lock, so FrameLayoutOf and
                    // KeyEvent never see a new map paired with an old slot count.
                    std::lock_guard lock(headMutex_);
                    keyMap_ = keys;
                    ledPositions_ = positions;
                    keySlots_ = info.keySlots;
                }
                // These int-keyed maps are cleared and refilled for each of the
                // kKeyboardLogicalKeys keys outside the lock, so keys from an older table do not
                // linger.
                keyIndexMap_.clear();
                ledIndexMap_.clear();
                for (size_t key = 0; key < kKeyboardLogicalKeys; ++key) {
                    keyIndexMap_[int(key)] = keys[key];
                    ledIndexMap_[int(key)] = positions[key];
                }
            }};
}

DeviceResult CNadrelKeyboardDevice::ReadDeviceInfo() {
    return FetchDeviceInfo().Applied();
}

CNadrelUSBDevice::Fetched CNadrelKeyboardDevice::FetchOnConnect() {
    // Both reads finish before anything is applied. The reported result is the info failure if
    // there was one, otherwise the settings result: info kBadDeviceInfo with settings kOk gives
    // kBadDeviceInfo.
    const Fetched info = FetchDeviceInfo();
    const Fetched settings = FetchSettingsBlock();
    return {Ok(info.result) ? settings.result : info.result, [this, info, settings] {
                // The order matters. LoadProfile applies the profile's light settings first, then
                // the settings block read from the device overwrites them. Failures are only
                // logged, so the panels and lighting still start.
                info.Apply();
                if (!Ok(info.result))
                    DebugLine(std::string("keyboard: device information not read: ") + DeviceResultText(info.result));
                static_cast<void>(LoadProfile());
                settings.Apply();
                if (!Ok(settings.result))
                    DebugLine(std::string("keyboard: settings not read: ") + DeviceResultText(settings.result));
                RefreshPanels();
                // The lighting thread starts last, once the maps, head and profile are in place.
                if (link::DeviceLink* link = Link()) link->StartLightingThread();
            }};
}

void CNadrelKeyboardDevice::OnDeviceConnected() { FetchOnConnect().Apply(); }

CNadrelUSBDevice::Fetched CNadrelKeyboardDevice::FetchSettingsBlock() {
    link::HidChannel* channel = Channel();
    if (!channel || !ChannelOpen()) return {DeviceResult::kNoDevice, {}};
    channel->SetLightPause(0);
    // previousHead_ is always snapshotted, even when the reads fail, so it always reflects the
    // head as it stood at this read.
    auto keepHead = [this] {
        std::lock_guard lock(headMutex_);
        previousHead_ = head_;
    };
    ConfigSession session = OpenConfigSession(ConfigSession::kQueryOnce);
    uint8_t profile = 0;
    KeyboardSettingsRecord record{};
    // The first read takes the single byte at offset 0 as the current profile number. The second
    // read uses that number to find the record.
    if (!session.Step([&](link::HidChannel& c) { return c.ReadSettingsBlock(std::span(&profile, 1), 0); }) ||
        !session.Step([&](link::HidChannel& c) { return c.ReadSettingsBlock(record, KeyboardSettingsOffset(profile)); }))
        return {session.End(), keepHead};  // the previous mirror stays
    const DeviceResult result = session.End();
    return {result, [this, keepHead, record, profile] {
                keepHead();
                const KeyboardSettingsReading reading = DecodeKeyboardSettings(record.data(), profile, modeCodes_);
                bool modeChanged;
                {
                    std::lock_guard lock(headMutex_);
                    // Compared against the old head before it is overwritten. StartMode is called
                    // only after the lock is released, because it can reach HeadMode, and
                    // std::mutex would deadlock if locked twice.
                    modeChanged = head_.modeIndex != reading.head.modeIndex;
                    mirror_ = reading.mirror;
                    head_ = reading.head;
                }
                // The read values go over the engine's current light info, so fields the record
                // does not carry keep their values.
                const LightSetting light = reading.ApplyTo(Engine().GetLightInfo());
                Engine().SetLightInfo(light);
                if (modeChanged) StartMode(reading.head.modeIndex);
                // The record's system settings are merged into the stored words, then the words
                // and the light info are saved in the profile file.
                const KeyboardSystemSettings system =
                    reading.ApplyTo(KeyboardSystemSettings::FromWords(systemWords_));
                systemWords_ = system.ToWords();
                profile_.SetSystemSettings(system);
                profile_.SetLightInfo(light);
                profile_.Save();
                // Kicks the stream so the I/O thread sends a frame for the new state instead of
                // assuming the last one still holds.
                KickStream();
            }};
}

DeviceResult CNadrelKeyboardDevice::ReadSettings() {
    return FetchSettingsBlock().Applied();
}

CNadrelUSBDevice::Fetched CNadrelKeyboardDevice::FetchSettings() {
    const Fetched read = FetchSettingsBlock();
    return {read.result, [this, read] {
                read.Apply();
                RefreshPanels();
            }};
}

DeviceResult CNadrelKeyboardDevice::ReadDeviceSettings() {
    return FetchSettings().Applied();
}

CNadrelUSBDevice::Fetched CNadrelKeyboardDevice::FetchPowerStatus() {
    // When power queries are suspended or unsupported, this reports kOk and has nothing to apply.
    if (GetPowerQuerySuspended() || !GetPowerSupported()) return {DeviceResult::kOk, {}};
    link::HidChannel* channel = Channel();
    if (!channel || !ChannelOpen()) return {DeviceResult::kNoDevice, {}};
    // On a receiver the wireless link must answer first; otherwise the result is kNoAnswer and no
    // status block is read.
    if (OnReceiver() && !channel->QueryLink()) return {DeviceResult::kNoAnswer, {}};
    uint8_t block[PowerStatusLayout::kSize] = {};
    const link::LinkResult r = channel->ReadStatusBlock(block, 0);
    if (!link::Ok(r)) return {FromLink(r), {}};
    const PowerStatus status = DecodePowerStatus(block, OnReceiver());
    return {DeviceResult::kOk, [this, status] {
                // The status is only shown on the page; nothing is stored in the model.
                if (DevicePage* page = Page()) page->ShowPowerStatus(status.bytes.data(), status.bytes.size());
            }};
}

void CNadrelKeyboardDevice::QueryPowerStatus() { FetchPowerStatus().Apply(); }

bool CNadrelKeyboardDevice::IsWirelessOnline() {
    link::HidChannel* channel = Channel();
    return channel && ChannelOpen() && channel->QueryLink();
}

// --- Profile -----------------------------------------------------------------

DeviceResult CNadrelKeyboardDevice::LoadProfile() {
    // Reopens the profile files first, so the key list and system words come from what is on disk.
    OpenProfileFiles();
    keyList_ = profile_.GetKeyList();
    systemWords_ = profile_.GetSystemSettings().ToWords();
    return ApplyLightSettings();
}

void CNadrelKeyboardDevice::LoadDefaultProfile() {
    profile_.LoadDeviceSection(DefaultProfilePath());
    keyList_ = profile_.GetKeyList();
    systemWords_ = profile_.GetSystemSettings().ToWords();
    static_cast<void>(ApplyLightSettings());  // the model only
    // Saved and refreshed only after applying, so both the file and the panels show the default
    // section.
    SaveProfile();
    RefreshPanels();
}

void CNadrelKeyboardDevice::SetDefaultLightIndex(int n) {
    // The base class's setting comes first, then the profile's device index is set to the same n.
    CNadrelUSBDevice::SetDefaultLightIndex(n);
    profile_.SetDeviceIndex(n);
}

void CNadrelKeyboardDevice::SetLightSetting(const LightSetting& light) {
    CNadrelUSBDevice::SetLightSetting(light);
    // Stores what the engine holds after the base call, not the argument, so the profile matches
    // what is shown.
    profile_.SetLightInfo(Engine().GetLightInfo());
}

void CNadrelKeyboardDevice::StartMode(uint8_t modeIndex) {
    lighting_.Start(modeIndex);
    // In the custom colour mode the selected group is loaded. If customTableOnWriter_ is set, the
    // table send is posted as a job; otherwise it is written now on this thread.
    if (modeIndex == kKbCustomColours) {
        if (customTableOnWriter_.load())
            Jobs().Post(kCustomTableJob, PrepareLoadCustomLightGroup());
        else
            static_cast<void>(LoadCustomLightGroup());
    }
    // The flag is set before the observer is called, so an observer that reads InAudioMode already
    // sees the new value.
    inAudioMode_.store(modeIndex == kKbAudio);
    std::function<void(bool)> observer;
    {
        // The observer is copied under its lock and called outside it, so an observer that calls
        // SetAudioModeObserver cannot deadlock.
        std::lock_guard lock(audioObserverMutex_);
        observer = audioModeObserver_;
    }
    if (observer) observer(modeIndex == kKbAudio);
}

void CNadrelKeyboardDevice::SetAudioModeObserver(std::function<void(bool)> observer) {
    std::lock_guard lock(audioObserverMutex_);
    audioModeObserver_ = std::move(observer);
}

DeviceResult CNadrelKeyboardDevice::ApplyLightSettings() {
    const LightSetting light = profile_.GetLightInfo();
    Engine().SetLightInfo(light);
    SetAudioLightInfo(profile_.GetAudioLightInfo());
    bool modeChanged;
    {
        std::lock_guard lock(headMutex_);
        // Compared before the head takes the profile's effect; the mode is restarted only when the
        // effect actually differs.
        modeChanged = head_.modeIndex != light.effect;
        head_.modeIndex = light.effect;
        head_.brightness = light.brightness;
        head_.speed = light.speed;
        head_.multiColor = light.multiColor;
        head_.red = light.red;
        head_.green = light.green;
        head_.blue = light.blue;
    }
    if (modeChanged) StartMode(light.effect);
    Engine().SetLedRecords(profile_.GetLightList());
    WithFrame([&] {
        Engine().RenderLedRecords(NowMs());
        EffectState& s = Engine().State();
        // Each apply resets the effect phase, and in rain mode it also clears the per-LED hues, so
        // the effect restarts from a known state.
        if (light.effect == kKbRain) s.ledHue.fill(0);
        s.phase = 0;
    });
    Engine().SetEffectSteps(profile_.LoadCustomEffect());
    // The new setting shows with the next frame, not at the old cadence.
    lighting_.RenderAtNextPass();
    KickStream();
    return DeviceResult::kOk;
}

void CNadrelKeyboardDevice::LoadModeCodes() {
    std::vector<uint8_t> codes = DefaultModeCodeList();
    // An empty default list keeps the codes already loaded.
    if (!codes.empty()) modeCodes_ = KeyboardModeCodes(std::move(codes));
}

void CNadrelKeyboardDevice::SetKeyList(const std::vector<KeyAssignment>& keys) {
    keyList_ = keys;
    profile_.SetKeyList(keys);
}

void CNadrelKeyboardDevice::SetSystemWords(uint32_t a, uint32_t b, uint32_t c) {
    // The three words are kept here and stored in the profile as decoded system settings.
    systemWords_ = {a, b, c};
    profile_.SetSystemSettings(KeyboardSystemSettings::FromWords(systemWords_));
}

KeyboardSettingsHead CNadrelKeyboardDevice::GetSettingsHead() const {
    std::lock_guard lock(headMutex_);
    return head_;
}

KeyboardSettingsRecord CNadrelKeyboardDevice::GetSettingsMirror() const {
    std::lock_guard lock(headMutex_);
    return mirror_;
}

KeyboardKeyMap CNadrelKeyboardDevice::GetKeyIndexMap() const {
    std::lock_guard lock(headMutex_);
    return keyMap_;
}

KeyboardKeyMap CNadrelKeyboardDevice::GetLedIndexMap() const {
    std::lock_guard lock(headMutex_);
    return ledPositions_;
}

// --- Writing -------------------------------------------------------------------

DeviceResult CNadrelKeyboardDevice::WriteDeviceSettings(int profile, uint8_t byte0) {
    // Builds the send and runs it at once; the unused size arguments are passed as zero.
    return PrepareDeviceSettings(profile, byte0, 0, 0, 0)();
}

DeviceJobs::Send CNadrelKeyboardDevice::PrepareDeviceSettings(int profile, uint8_t byte0, uint8_t, uint16_t,
                                                              uint16_t) {
    KeyboardSettingsSource source;
    source.light = profile_.GetLightInfo();
    source.system = profile_.GetSystemSettings();
    source.byte0 = byte0;
    // Only byte0, the profile's light info and the system settings go into the record; the last
    // three parameters are ignored.
    const KeyboardSettingsRecord record = EncodeKeyboardSettings(source, modeCodes_);
    return SettingsBlockSend(std::vector<uint8_t>(record.begin(), record.end()), KeyboardSettingsOffset(profile),
                             ConfigSession::kQueryOnce);
}


std::vector<int> CNadrelKeyboardDevice::GetUsedMacroIndexes() {
    // Keys without a slot name no macro on the device.
    const KeyboardKeyMap keys = GetKeyIndexMap();
    std::vector<KeyAssignment> mapped;
    for (size_t i = 0; i < keyList_.size() && i < kKeyboardLogicalKeys; ++i)
        if (keys[i] != kKeyboardNone) mapped.push_back(keyList_[i]);
    return UsedMacroIndexes(mapped, MacroCount());
}

DeviceJobs::Send CNadrelKeyboardDevice::PrepareKeyAssignments(int profile, const std::vector<KeyAssignment>& keys) {
    // The slot count is capped at kKeyboardMirrorSize / 3, whatever the device reported.
    const size_t slots = std::min(KeySlots(), kKeyboardMirrorSize / 3);
    // keyTable_ is passed both as the current table and as the base that the new assignments are
    // encoded over.
    return KeyTableSend(keyTable_, EncodeKeyboardKeyTable(keyTable_.data(), slots, keys, GetKeyIndexMap(), MacroCount()),
                        profile, ConfigSession::kQueryOnce);
}

DeviceJobs::Send CNadrelKeyboardDevice::PrepareCurrentKeyAssignments(int profile) {
    return PrepareKeyAssignments(profile, keyList_);
}

DeviceJobs::Send CNadrelKeyboardDevice::PrepareMacros(const std::vector<int>& macroIndexes,
                                                      std::shared_ptr<int> tooMany) {
    return MacroAreaSend(macroIndexes, std::move(tooMany), ConfigSession::kQueryOnce);
}

void CNadrelKeyboardDevice::OnMacroListChanged(size_t macroCount) {
    // The profile is updated and the panels refreshed only when some key pointed at a macro that
    // no longer exists.
    if (ResetMissingMacroKeys(keyList_, macroCount)) {
        profile_.SetKeyList(keyList_);
        RefreshPanels();
    }
}

// --- Custom colour tables ---------------------------------------------------------

void CNadrelKeyboardDevice::SelectCustomLightGroup(int group) { profile_.SetGroupIndex(group); }

DeviceResult CNadrelKeyboardDevice::LoadCustomLightGroup() { return PrepareLoadCustomLightGroup()(); }

DeviceJobs::Send CNadrelKeyboardDevice::PrepareLoadCustomLightGroup() {
    const int group = profile_.GetGroupIndex();
    const int count = GetLedCount();
    // The colours are copied into the LED words up to the smaller of the group's length and the
    // LED count; the table send below snapshots the result.
    const std::vector<RgbaColor> colours = profile_.GetGroupColors(group, count);
    WithFrame([&] {
        LedWord* leds = Engine().Leds();
        for (size_t i = 0; i < colours.size() && i < size_t(count); ++i)
            leds[i] = {colours[i].red, colours[i].green, colours[i].blue, colours[i].alpha};
    });
    return PrepareCustomLightTable();
}

DeviceResult CNadrelKeyboardDevice::WriteCustomLightTable() { return PrepareCustomLightTable()(); }

DeviceJobs::Send CNadrelKeyboardDevice::PrepareCustomLightTable() {
    // Outside the custom colour mode this returns a send that does nothing and reports kOk.
    if (HeadMode() != kKbCustomColours) return [] { return DeviceResult::kOk; };
    LedWord words[kMaxFrameLeds];
    // The frame and group are copied now and captured by value, so a send that runs later on the
    // writer is not affected by later frame changes.
    const size_t count = Engine().CopyFrame(words, kMaxFrameLeds);
    uint8_t built[kKeyboardMirrorSize];
    const size_t length = BuildKeyboardColourTable(words, count, GetLedIndexMap(), KeySlots(), true, built);
    // The length is clamped to the buffer, so a larger reported length cannot read past it.
    std::vector<uint8_t> table(built, built + std::min(length, sizeof built));
    const uint8_t group = Engine().GetLightInfo().customGroup;
    return [this, table = std::move(table), group] {
        ConfigSession session = OpenConfigSession(ConfigSession::kQueryOnce);
        session.Step([&](link::HidChannel& c) {
            return c.WriteCustomLightSlot(table, group, int(CustomLayout::kTableStride));
        });
        return session.End();
    };
}

DeviceResult CNadrelKeyboardDevice::StoreCustomLightColors(bool on) { return PrepareStoreCustomLightColors(on)(); }

DeviceJobs::Send CNadrelKeyboardDevice::PrepareStoreCustomLightColors(bool on) {
    const LightSetting light = Engine().GetLightInfo();
    WithFrame([&] {
        LedWord* leds = Engine().Leds();
        // Only the red, green and blue of the first min(LED count, 126) LEDs change; alpha and any
        // further LEDs keep their values.
        const size_t n = std::min<size_t>(size_t(GetLedCount()), kCustomColourKeys);
        for (size_t i = 0; i < n; ++i) {
            leds[i].r = on ? light.red : 0;
            leds[i].g = on ? light.green : 0;
            leds[i].b = on ? light.blue : 0;
        }
    });
    // The send is prepared after the fill, so its table holds the new colours. The group is saved
    // to the profile before the send is returned unrun.
    DeviceJobs::Send send = PrepareCustomLightTable();
    std::vector<RgbaColor> colours(static_cast<size_t>(GetLedCount()));
    for (size_t i = 0; i < colours.size(); ++i) {
        const LedWord w = GetLedColor(int(i));
        colours[i] = {w.r, w.g, w.b, w.a};
    }
    profile_.SetGroupColors(colours, profile_.GetGroupIndex());
    profile_.Save();
    return send;
}

DeviceResult CNadrelKeyboardDevice::PaintCustomKey(int key) {
    // Outside the custom mode, or for a key outside 0..LED count-1, nothing changes and
    // kNotSupported is returned.
    if (HeadMode() != kKbCustomColours || key < 0 || key >= GetLedCount()) return DeviceResult::kNotSupported;
    const LightSetting light = Engine().GetLightInfo();
    LedWord word = GetLedColor(key);
    word.r = light.red;
    word.g = light.green;
    word.b = light.blue;
    SetLedColor(key, word);
    std::vector<RgbaColor> colours(static_cast<size_t>(GetLedCount()));
    for (size_t i = 0; i < colours.size(); ++i) {
        const LedWord w = GetLedColor(int(i));
        colours[i] = {w.r, w.g, w.b, w.a};
    }
    profile_.SetGroupColors(colours, profile_.GetGroupIndex());
    profile_.Save();
    // Over a receiver the colour is only stored in the profile; nothing is sent and kOk is
    // returned.
    if (OnReceiver()) return DeviceResult::kOk;
    uint8_t table[kKeyboardMirrorSize];
    const size_t length =
        BuildKeyboardColourTable(colours.data(), colours.size(), GetLedIndexMap(), KeySlots(), false, table);
    ConfigSession session = OpenConfigSession(ConfigSession::kQueryOnce);
    session.Step([&](link::HidChannel& c) {
        return c.WriteCustomLightSlot(std::span<const uint8_t>(table, length), light.customGroup,
                                      int(CustomLayout::kTableStride));
    });
    return session.End();
}

// --- Audio --------------------------------------------------------------------------

void CNadrelKeyboardDevice::OnAudioSpectrum(const int* values, size_t n) {
    // The count is clamped to kAudioBands so a longer input is cut, not passed through.
    lighting_.SetAudioSpectrum(values, std::min(n, kAudioBands));
}

void CNadrelKeyboardDevice::OnAudioLevels(const int* values, size_t n) {
    lighting_.SetAudioLevels(values, std::min(n, kAudioLevels));
}

void CNadrelKeyboardDevice::StoreAudioLight(const AudioLightSetting& audio) {
    SetAudioLightInfo(audio);
    // Into the profile as well: applying takes the record from there, and
    // the saved file keeps it.
    profile_.SetAudioLightInfo(audio);
    SaveProfile();
    static_cast<void>(ApplyLightSettings());
}

void CNadrelKeyboardDevice::SetAudioLightInfo(const AudioLightSetting& audio) {
    {
        std::lock_guard lock(headMutex_);
        // Guarded by headMutex_ because GetAudioLightInfo can be called from another thread.
        audioLight_ = audio;
    }
    lighting_.SetAudioLight(audio);
}

AudioLightSetting CNadrelKeyboardDevice::GetAudioLightInfo() const {
    std::lock_guard lock(headMutex_);
    return audioLight_;
}

// --- Threads ---------------------------------------------------------------------

void CNadrelKeyboardDevice::KeyEvent(uint8_t keySlot, uint8_t action) {
    const KeyboardKeyMap keys = GetKeyIndexMap();
    // A reverse lookup: the first logical key mapped to this slot gets the trigger. A slot that no
    // key maps to is ignored.
    for (size_t key = 0; key < kKeyboardLogicalKeys; ++key) {
        if (keys[key] != keySlot) continue;
        lighting_.KeyTrigger(HeadMode(), uint8_t(key), action);
        return;
    }
}

void CNadrelKeyboardDevice::HandleNotification(uint16_t code, link::LinkSide) {
    // Reports that arrive while the channel is closed are dropped.
    if (!ChannelOpen()) return;
    const KeyboardNotification n = DecodeKeyboardNotification(code);
    switch (n.notice) {
        // Key events return here, so they never trigger a panel refresh.
        case KeyboardNotice::kKeyPressed: return KeyEvent(n.keySlot, kKeyPress);
        case KeyboardNotice::kKeyReleased: return KeyEvent(n.keySlot, kKeyRelease);
        case KeyboardNotice::kProfileStage: {
            std::lock_guard lock(headMutex_);
            // The stage goes into the mirror and the profile into the head, under the lock that
            // the UI readers also take.
            KeyboardSettingsLayout::Stage::Put(mirror_, n.stage);
            head_.profile = n.profile;
            break;
        }
        case KeyboardNotice::kProfile: {
            std::lock_guard lock(headMutex_);
            head_.profile = n.profile;
            break;
        }
        case KeyboardNotice::kIgnored: return;
    }
    // Reader thread: the panels are refreshed on the UI thread.
    if (DevicePage* page = Page()) page->PostRefreshPanels();
}

void CNadrelKeyboardDevice::AdvanceLightingTo(uint32_t nowMs) {
    uint8_t mode, speed;
    {
        std::lock_guard lock(headMutex_);
        mode = head_.modeIndex;
        speed = head_.speed;
    }
    lighting_.AdvanceTo(mode, speed, nowMs);
}

bool CNadrelKeyboardDevice::FrameLayoutOf(LightFrameLayout& layout) const {
    std::lock_guard lock(headMutex_);
    for (size_t key = 0; key < kMaxFrameLeds; ++key)
        layout.position[key] = key < ledPositions_.size() ? ledPositions_[key] : kNoFramePosition;
    layout.length = protocol::KeyboardCustomLightLayout::TableLength(keySlots_);
    // Before the key table is known there is nothing to place.
    layout.sent = keySlots_ != 0 && ModeSendsFrames(head_.modeIndex);
    return true;
}

}  // namespace nx::devices
