#include "devices/NadrelMouseDevice.h"

#include <algorithm>
#include <cstring>

#include "devices/MouseMacroArea.h"
#include "devices/MouseNotifications.h"
#include "profiles/DataFolders.h"
#include "profiles/MacroLibrary.h"
#include "profiles/SmallStores.h"

namespace nx::devices {

namespace {

constexpr int kKindMouse = 2;
constexpr int kStageCount = int(MouseSettingsLayout::kStageCount);

}  // namespace

CNadrelMouseDevice::CNadrelMouseDevice() : lighting_(Engine()) {
    SetKind(kKindMouse);
    SetStreamsLightFrames(true);
}

CNadrelMouseDevice::~CNadrelMouseDevice() {
    // The threads call into this object: they end before it goes.
    if (link::DeviceLink* link = Link()) link->StopThreads();
}

bool CNadrelMouseDevice::LinkReady() {
    link::HidChannel* channel = Channel();
    if (!channel || !ChannelOpen()) return false;
    return !OnReceiver() || channel->QueryLink();
}

// --- Connection and reading -------------------------------------------------

bool CNadrelMouseDevice::ReadDeviceInfo() {
    link::HidChannel* channel = Channel();
    if (!LinkReady()) return false;
    channel->BeginConfig();
    uint8_t block[MouseDeviceInfoLayout::kSize] = {};
    if (channel->ReadDeviceInfo(block) != link::LINK_OK) return false;
    deviceInfo_ = DecodeMouseDeviceInfo(block);
    if (deviceInfo_.KeyTableSize() > kKeyTableMirrorSize ||
        !channel->SetBlockSize(uint16_t(deviceInfo_.KeyTableSize())))
        return false;
    if (channel->ReadKeyTable(keyTable_.data()) != link::LINK_OK) return false;
    channel->EndConfig();

    keyIndexMap_ = BuildKeyIndexMap(keyTable_.data(), deviceInfo_.keySlots);
    if (DevicePage* page = Page())
        page->SetDpiRanges(deviceInfo_.highestStep, deviceInfo_.highestStep * deviceInfo_.dpiStepSize);
    return true;
}

void CNadrelMouseDevice::OnDeviceConnected() {
    ReadDeviceInfo();
    LoadProfile();
    RefreshPanels();
    if (link::DeviceLink* link = Link()) link->StartLightingThread();
}

int CNadrelMouseDevice::ReadDeviceSettings() {
    link::HidChannel* channel = Channel();
    if (!channel || !ChannelOpen()) return 0;
    channel->SetLightPause(0);
    {
        std::lock_guard lock(headMutex_);
        previousHead_ = head_;
    }
    if (!LinkReady()) return 0;
    uint8_t profile = 0;
    if (channel->ReadSettingsBlock(&profile, 1, 0) != link::LINK_OK) return 0;
    MouseSettingsBlock block{};
    if (channel->ReadSettingsBlock(block.data(), block.size(), MouseSettingsOffset(profile)) !=
        link::LINK_OK)
        return 0;
    const MouseSettingsReading reading = DecodeMouseSettings(block.data(), profile, modeCodes_);
    {
        std::lock_guard lock(headMutex_);
        mirror_ = reading.mirror;
        head_ = reading.ApplyTo(head_);
    }
    currentDpiStage_.store(reading.dpiStage);
    const LightSetting light = reading.ApplyTo(Engine().GetLightInfo());
    Engine().SetLightInfo(light);
    profile_.SetActiveStage(reading.dpiStage);
    profile_.SetLightInfo(light);
    profile_.Save();
    RefreshPanels();
    return 1;
}

void CNadrelMouseDevice::QueryPowerStatus() {
    if (GetPowerQuerySuspended()) return;
    link::HidChannel* channel = Channel();
    if (!LinkReady()) return;
    uint8_t block[PowerStatusLayout::kSize] = {};
    if (channel->ReadStatusBlock(block, sizeof block, 0) != link::LINK_OK) return;
    const PowerStatus status = DecodePowerStatus(block, OnReceiver());
    if (DevicePage* page = Page()) page->ShowPowerStatus(status.bytes.data(), status.bytes.size());
    if (link::DeviceLinkHost* host = Host())
        host->SendMainWindowMessage(kPowerStatusMessage, status.MessageParameter(), 0);
}

int CNadrelMouseDevice::IsWirelessOnline() {
    link::HidChannel* channel = Channel();
    return channel && ChannelOpen() && channel->QueryLink() ? 1 : 0;
}

// --- Profile -----------------------------------------------------------------

void CNadrelMouseDevice::OpenProfileFiles() {
    const std::string folder = UserDataDir();
    profile_.SetDefaultPath(DefaultProfilePath());
    const std::string path = folder + ProfileNameField() + ".Json";
    profile_.SetProfilePath(path);
    profile_.LoadDeviceSection(path);
    const std::string config = folder + GetConfigName() + ".config";
    profile_.SetLightConfigPath(config);
    profile_.LoadLightConfig(config);
}

int CNadrelMouseDevice::LoadProfile() {
    OpenProfileFiles();
    keyList_ = profile_.GetKeyList();
    ApplyLightSettings();
    dpiStages_ = profile_.GetDpiStages();
    systemWords_ = profile_.GetSystemSettings().ToWords();
    return 1;
}

void CNadrelMouseDevice::LoadDefaultProfile() {
    profile_.LoadDeviceSection(DefaultProfilePath());
    keyList_ = profile_.GetKeyList();
    ApplyLightSettings();
    dpiStages_ = profile_.GetDpiStages();
    systemWords_ = profile_.GetSystemSettings().ToWords();
    SaveProfile();
    RefreshPanels();
}

std::string CNadrelMouseDevice::GetProfileName() const { return ProfileNameField(); }

void CNadrelMouseDevice::SaveProfile() { profile_.Save(); }

void CNadrelMouseDevice::SetDefaultLightIndex(int n) {
    CNadrelUSBDevice::SetDefaultLightIndex(n);
    LoadModeCodes();
}

void CNadrelMouseDevice::SetLightInfo(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3) {
    CNadrelUSBDevice::SetLightInfo(word0, word1, word2, word3);
    profile_.SetLightInfo(Engine().GetLightInfo());
}

int CNadrelMouseDevice::ApplyLightSettings() {
    const LightSetting light = profile_.GetLightInfo();
    Engine().SetLightInfo(light);
    bool modeChanged;
    {
        std::lock_guard lock(headMutex_);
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
    WithFrame([&] { Engine().RenderLedRecords(NowMs()); });
    Engine().SetEffectSteps(profile_.LoadCustomEffect());
    return 1;
}

void CNadrelMouseDevice::FillPanelLists() {
    LoadModeCodes();
    macroNames_ = ReadMacroNames(MacroConfigPath());
}

void CNadrelMouseDevice::LoadModeCodes() {
    const DefaultLightLists lists =
        ReadDefaultLightLists(DefaultDataDirPath() + "default_light.json", GetDefaultLightIndex());
    if (lists.hasModes) {
        std::vector<uint8_t> codes;
        for (int code : lists.codes) codes.push_back(uint8_t(code));
        modeCodes_ = MouseModeCodes(std::move(codes));
    }
}

void CNadrelMouseDevice::RefreshPanels() {
    FillPanelLists();
    if (DevicePage* page = Page()) page->RefreshPanels();
}

void CNadrelMouseDevice::SetDpiStages(const std::vector<DpiStage>& stages) {
    dpiStages_ = stages;
    profile_.SetDpiStages(stages);
}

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
    std::lock_guard lock(headMutex_);
    return head_;
}

MouseSettingsBlock CNadrelMouseDevice::GetSettingsMirror() const {
    std::lock_guard lock(headMutex_);
    return mirror_;
}

// --- Writing -------------------------------------------------------------------

int CNadrelMouseDevice::WriteDeviceSettings(int profile, uint8_t byte0, uint8_t byte59, uint16_t width,
                                            uint16_t height) {
    MouseSettingsSource source;
    source.light = profile_.GetLightInfo();
    source.stages = profile_.GetDpiStages();
    source.activeStage = uint8_t(profile_.GetActiveStage());
    source.pollingRate = uint8_t(profile_.GetSystemSettings().reportRate);
    source.correct = profile_.GetCorrectPresets();
    const MouseSettingsBlock block = EncodeMouseSettings(source, modeCodes_, {byte0, byte59, width, height});

    link::HidChannel* channel = Channel();
    if (!LinkReady()) return 0;
    channel->BeginConfig();
    if (!LinkReady()) return 0;
    channel->WriteSettingsBlock(block.data(), MouseSettingsLayout::kWriteLength, MouseSettingsOffset(profile));
    if (!LinkReady()) return 0;
    channel->EndConfig();
    return 1;
}

std::string CNadrelMouseDevice::MacroConfigPath() const { return UserDataDir() + "macro.config"; }

size_t CNadrelMouseDevice::MacroCount() const {
    MacroLibrary library;
    library.SetMacroFolder(UserDataDir());
    library.LoadMacroList();
    return library.Count();
}

std::vector<int> CNadrelMouseDevice::GetUsedMacroIndexes() {
    return UsedMacroIndexes(keyList_, MacroCount());
}

int CNadrelMouseDevice::WriteKeyAssignments(int profile, const std::vector<KeyAssignment>& keys) {
    link::HidChannel* channel = Channel();
    if (!LinkReady()) return 0;
    uint8_t block[MouseDeviceInfoLayout::kSize] = {};
    if (channel->ReadDeviceInfo(block) != link::LINK_OK) return 0;
    const size_t slots = std::min<size_t>(deviceInfo_.keySlots, kKeyTableMirrorSize / 3);
    const std::vector<uint8_t> encoded =
        EncodeKeyTable(keyTable_.data(), slots, keys, keyIndexMap_, MacroCount());
    // The channel sends its whole block size; the table fills it.
    std::array<uint8_t, kKeyTableMirrorSize> table = keyTable_;
    std::copy(encoded.begin(), encoded.end(), table.begin());

    if (!LinkReady()) return 0;
    channel->BeginConfig();
    if (!LinkReady()) return 0;
    const int32_t written = channel->WriteKeyTable(table.data(), profile);
    if (!LinkReady()) return 0;
    channel->EndConfig();
    if (written != link::LINK_OK) return written;
    keyTable_ = table;
    return 1;
}

int CNadrelMouseDevice::WriteCurrentKeyAssignments(int profile) {
    return WriteKeyAssignments(profile, keyList_);
}

int CNadrelMouseDevice::WriteMacros(const std::vector<int>& macroIndexes) {
    link::HidChannel* channel = Channel();
    if (!LinkReady()) return -1;
    uint8_t block[MouseDeviceInfoLayout::kSize] = {};
    if (channel->ReadDeviceInfo(block) == link::LINK_OK) deviceInfo_ = DecodeMouseDeviceInfo(block);

    MacroLibrary library;
    library.SetMacroFolder(UserDataDir());
    library.LoadMacroList();
    if (macroIndexes.empty() || library.Count() == 0) return 0;
    const MacroAreaBuild build =
        BuildMacroArea(library.PackMacros(macroIndexes), deviceInfo_.MacroCapacity());
    if (build.result != 0) return build.result;

    if (!LinkReady()) return -1;
    channel->BeginConfig();
    if (!LinkReady()) return -1;
    channel->WriteMacroArea(build.area.data(), build.area.size());
    if (!LinkReady()) return -1;
    channel->EndConfig();
    return 0;
}

int CNadrelMouseDevice::WriteRecoilPatterns() {
    std::array<EventSequence, kRecoilPatternCount> patterns;
    const std::string folder = UserDataDir();
    for (size_t j = 0; j < kRecoilPatternCount; ++j)
        patterns[j] = PackEventsOfFile(folder + "ShootData_" + std::to_string(j) + ".Shoot");
    const std::vector<uint8_t> area = BuildRecoilArea(patterns);
    if (area.empty()) return 0;

    link::HidChannel* channel = Channel();
    if (!LinkReady()) return 0;
    channel->BeginConfig();
    if (!LinkReady()) return 0;
    channel->WriteRecoilArea(area.data(), area.size());
    if (!LinkReady()) return 0;
    channel->EndConfig();
    return 1;
}

void CNadrelMouseDevice::OnMacroListChanged(size_t macroCount) {
    if (ResetMissingMacroKeys(keyList_, macroCount)) {
        profile_.SetKeyList(keyList_);
        RefreshPanels();
    }
}

// --- Threads ---------------------------------------------------------------------

void CNadrelMouseDevice::HandleNotification(uint16_t code, link::LinkSide link) {
    if (!ChannelOpen()) return;
    const MouseNotification n = DecodeMouseNotification(code, link == link::LinkSide::kCable);
    switch (n.notice) {
        case MouseNotice::kResync:
            if (link::DeviceLinkHost* host = Host())
                host->StartEntryTimer(link::kEntryTimerReread, link::kInputRereadDelayMs);
            return;
        case MouseNotice::kButtonPressed:
            return TriggerReactiveLighting();
        case MouseNotice::kProfileStage:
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
    if (mode == kMouseReactive) lighting_.TriggerReactive();
}

void CNadrelMouseDevice::AdvanceLighting(uint32_t /*tick*/) {
    uint8_t mode, speed;
    {
        std::lock_guard lock(headMutex_);
        mode = head_.modeIndex;
        speed = head_.speed;
    }
    lighting_.Pass(mode, speed, NowMs());
}

}  // namespace nx::devices
