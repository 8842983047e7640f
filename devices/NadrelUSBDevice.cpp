/*
 * Implements the device model for one connected peripheral. SetUp copies a model row into the
 * model's fields. Each write comes in two halves: the data is encoded on the caller's thread, and
 * a returned closure, run later, sends it in its own ConfigSession. Lighting goes out on the
 * streaming thread: StreamFrame advances the effect, SendLightFrameAt hands engine_ to
 * frameSender_ through a stack DeviceFrameLink, and the virtual WriteFrameTo puts each frame on
 * the command channel. engine_, shownFrame_, pageShown_ and frameSender_ are shared between the UI
 * and streaming threads, and the destructor stops every thread before any member goes.
 */
#include "devices/NadrelUSBDevice.h"

#include <algorithm>
#include <chrono>

#include "devices/MouseDeviceInfo.h"
#include "devices/MouseMacroArea.h"
#include "link/WorkerThread.h"
#include "platform/Diagnostics.h"
#include "profiles/DataFolders.h"
#include "profiles/JsonFields.h"
#include "profiles/MacroLibrary.h"
#include "profiles/SmallStores.h"

namespace nx::devices {

// The command channel as the frame's link, through the kind's WriteFrameTo.
class CNadrelUSBDevice::DeviceFrameLink final : public LightFrameLink {
  public:
    // Holds references only; SendLightFrameAt builds one on its stack for a single Send, so the
    // device and channel outlive it.
    DeviceFrameLink(CNadrelUSBDevice& device, link::HidChannel& channel) : device_(device), channel_(channel) {}
    link::LinkResult WriteLightFrame(std::span<const uint8_t> frame) override {
        // Goes through the virtual WriteFrameTo, so a kind that takes frames another way changes
        // only that override.
        return device_.WriteFrameTo(channel_, frame);
    }

  private:
    CNadrelUSBDevice& device_;
    link::HidChannel& channel_;
};

CNadrelUSBDevice::CNadrelUSBDevice() = default;
CNadrelUSBDevice::~CNadrelUSBDevice() {
    // The link outlives its device (the device list owns it) and its threads
    // call back into the device's model: they end before the device goes.
    // So does the writer (its last jobs are sent first).
    jobs_.Stop();
    if (link_) link_->StopThreads();
}

// Only the pointer to the row is kept, so the row must outlive the device: Has and
// TakesHostLightingCommand read it later. SetDefaultLightIndex runs LoadModeCodes, a virtual
// called here rather than in the constructor, so it reaches the kind's own override.
void CNadrelUSBDevice::SetUp(const DeviceModelRow& model, int entryRow) {
    model_ = &model;
    SetDeviceName(model.pageLayout);
    SetKeyCount(model.keyCount);
    SetLedCount(model.ledCount);
    SetDeviceRow(entryRow);
    SetPowerSupported(model.power.supported);
    SetFolderName(model.modelName);
    SetDeviceRecord(model.kind, model.subKind);
    SetDefaultLightIndex(model.defaultLightIndex);
    SetConfigName(model.lightConfiguration);
    jobs_.SetThreadName(link::WorkerThreadName({"wr", model.modelName}));
}

DeviceJobs::Send CNadrelUSBDevice::SettingsBlockSend(std::vector<uint8_t> block, uint16_t offset,
                                                     ConfigSession::Queries queries) const {
    // The closure owns its copy of the block and touches only the link through the session, so it
    // may run on the writer after the caller has changed the profile.
    return [this, block = std::move(block), offset, queries] {
        ConfigSession session = OpenConfigSession(queries);
        // The step's own result is dropped; End answers for the whole session.
        session.Step([&](link::HidChannel& c) { return c.WriteSettingsBlock(block, offset); });
        return session.End();
    };
}

DeviceJobs::Send CNadrelUSBDevice::KeyTableSend(std::span<const uint8_t> mirror, const std::vector<uint8_t>& encoded,
                                                int profile, ConfigSession::Queries queries) const {
    // The table starts as the mirror with the encoded slots copied over its start, cut to the
    // mirror's size. With a 256-byte mirror and 40 encoded bytes, bytes 0..39 are new and 40..255
    // come from the mirror; 300 encoded bytes would copy only 256.
    std::vector<uint8_t> table(mirror.begin(), mirror.end());
    std::copy_n(encoded.begin(), std::min(encoded.size(), table.size()), table.begin());
    return [this, table = std::move(table), profile, queries] {
        ConfigSession session = OpenConfigSession(queries);
        std::array<uint8_t, MouseDeviceInfoLayout::kSize> info{};
        // The key table is written only after the device information read succeeds; otherwise End
        // reports that failure.
        if (!session.Step([&](link::HidChannel& c) { return c.ReadDeviceInfo(info); })) return session.End();
        session.Step([&](link::HidChannel& c) { return c.WriteKeyTable(table, profile); });
        return session.End();
    };
}

DeviceResult CNadrelUSBDevice::WriteMacros(const std::vector<int>& macroIndexes, int* tooMany) {
    // The counter is shared so the closure can set it; here the closure runs at once, so *count is
    // final when read.
    auto count = std::make_shared<int>(0);
    // The base PrepareMacros returns kNotSupported without touching count, so *tooMany then
    // becomes 0.
    const DeviceResult result = PrepareMacros(macroIndexes, count)();
    if (tooMany) *tooMany = *count;
    return result;
}

DeviceJobs::Send CNadrelUSBDevice::MacroAreaSend(const std::vector<int>& macroIndexes, std::shared_ptr<int> tooMany,
                                                 ConfigSession::Queries queries) const {
    // Cleared at preparation, so the nothing-to-write path leaves 0.
    if (tooMany) *tooMany = 0;
    // The macro files are read and packed on the caller's thread, and the closure captures the
    // packed result.
    MacroLibrary library;
    library.SetMacroFolder(UserDataDir());
    library.LoadMacroList();
    // Nothing to write: nothing is sent.
    if (macroIndexes.empty() || library.Count() == 0) return [] { return DeviceResult::kOk; };
    // The capacity is the device's own answer, read in the session.
    return [this, macros = library.PackMacros(macroIndexes), tooMany = std::move(tooMany), queries] {
        ConfigSession session = OpenConfigSession(queries);
        std::array<uint8_t, MouseDeviceInfoLayout::kSize> info{};
        if (!session.Step([&](link::HidChannel& c) { return c.ReadDeviceInfo(info); })) return session.End();
        // A nonzero build result means the macros do not fit; that same number is what *tooMany
        // receives.
        const MacroAreaBuild build = BuildMacroArea(macros, DecodeMouseDeviceInfo(info.data()).MacroCapacity());
        if (build.result != 0) {
            if (tooMany) *tooMany = build.result;
            // The session is failed with kDoesNotFit before End, so nothing is written.
            static_cast<void>(session.Fail(DeviceResult::kDoesNotFit));
            return session.End();
        }
        session.Step([&](link::HidChannel& c) { return c.WriteMacroArea(build.area); });
        return session.End();
    };
}

// A negative count is stored as 0.
void CNadrelUSBDevice::SetKeyCount(int n) { keyCount_ = n < 0 ? 0 : n; }

void CNadrelUSBDevice::SetDeviceRecord(int kind, int variant) {
    kind_ = kind;
    variant_ = variant;
}

// Without power support the flag is not stored and false is returned.
bool CNadrelUSBDevice::SetPowerQuerySuspended(int flag) {
    if (!powerSupported_) return false;
    powerQuerySuspended_.store(flag);
    return true;
}

bool CNadrelUSBDevice::TakesHostLightingCommand() const {
    // Without a model row, the row is looked up by kind_, so a device given only its record still
    // answers.
    const DeviceModelRow* model = model_ ? model_ : ModelOfKind(uint16_t(kind_));
    return model && model->hostLighting.commandWhenGiven;
}

void CNadrelUSBDevice::SetHostLighting(int flag) {
    // The engine's flag is set first, so the kicked stream already sees host lighting on.
    engine_.SetHostLighting(flag != 0);
    if (flag) KickStream();
    if (flag && TakesHostLightingCommand())
        if (link::HidChannel* channel = Channel()) {
            const link::LinkResult r = channel->HostLightingOn();
            // The frames that follow fail on their own and are held back.
            if (!link::Ok(r)) DebugLine(std::string("host lighting not taken: ") + link::LinkResultText(r));
        }
}

std::string CNadrelUSBDevice::DefaultDataDirPath() const { return DefaultDataDir(); }

std::string CNadrelUSBDevice::DefaultProfilePath() const {
    // No separator is added here: DefaultDataDir must end with one, and a folder name "M1" gives
    // DefaultDataDir + "M1.Json".
    return DefaultDataDir() + folderName_ + ".Json";
}

std::string CNadrelUSBDevice::UserDataDir() const { return DeviceFolder(folderName_, dataRoot_); }

void CNadrelUSBDevice::SetPageShown(int flag) {
    // exchange returns the old value, so only a change from hidden (0) to shown continues; 1→1,
    // 0→0 and 1→0 return here.
    if (pageShown_.exchange(flag) || !flag) return;
    // An unchanged frame is not sent (nor stored) again for a while: the
    // page would show what it held when it was hidden until then.
    LedWord words[kMaxFrameLeds];
    // Stores the engine's current frame, so the page shows the present effect at once instead of
    // the frame it held when it was hidden.
    shownFrame_.Store(words, engine_.CopyFrame(words, kMaxFrameLeds));
}

LightFrameSender::Outcome CNadrelUSBDevice::SendLightFrame() { return SendLightFrameAt(NowMs()); }

LightFrameSender::Outcome CNadrelUSBDevice::SendLightFrameAt(uint32_t nowMs) {
    // Kinds that compute no lighting report kHostLightingOff, which StreamFrame turns into idle.
    if (!streamsLightFrames_) return LightFrameSender::Outcome::kHostLightingOff;
    link::HidChannel* channel = Channel();
    // While the page is hidden, no shown frame is stored and nothing is posted.
    DevicePage* page = pageShown_.load() ? Page() : nullptr;
    ShownFrame* shown = page ? &shownFrame_ : nullptr;
    LightFrameLayout layout;
    // A null layout makes the sender use the base LED index order.
    const LightFrameLayout* placed = FrameLayoutOf(layout) ? &layout : nullptr;
    frameSender_.SetUnchangedRepeatMs(UnchangedFrameRepeatMs());
    LightFrameSender::Outcome outcome;
    if (!channel) {
        // Without a channel the sender still runs with no link, so the picture keeps updating.
        outcome = frameSender_.Send(engine_, nullptr, false, nowMs, shown, placed);
    } else {
        DeviceFrameLink frameLink(*this, *channel);
        outcome = frameSender_.Send(engine_, &frameLink, OnReceiver(), nowMs, shown, placed);
    }
    // The page takes the words on the UI thread when it next repaints.
    if (page && outcome != LightFrameSender::Outcome::kHostLightingOff &&
        outcome != LightFrameSender::Outcome::kThrottled && outcome != LightFrameSender::Outcome::kUnchanged)
        page->PostFrameShown();
    return outcome;
}

uint32_t CNadrelUSBDevice::StreamFrame(uint32_t nowMs) {
    using Outcome = LightFrameSender::Outcome;
    // Idle while this kind streams nothing or host lighting is off.
    if (!streamsLightFrames_ || !engine_.HostLighting()) return link::DeviceLinkOwner::kStreamIdle;
    if (IsSynchronised()) {
        // The shared effect on every LED; the device's own effect rests.
        sync_->AdvanceTo(nowMs);
        // The shared word is written to every LED under the frame lock, so the sender never copies
        // a half-filled frame.
        const LedWord word = sync_->Word();
        WithFrame([&] { engine_.FillAll({word.r, word.g, word.b}, word.a); });
    } else {
        AdvanceLightingTo(nowMs);
    }
    switch (SendLightFrameAt(nowMs)) {
        case Outcome::kHostLightingOff: return link::DeviceLinkOwner::kStreamIdle;
        // At least 1 ms, so a hold that has just run out never yields a zero wait.
        case Outcome::kThrottled: return std::max<uint32_t>(1, frameSender_.HoldRemaining(nowMs));
        case Outcome::kUnchanged: return frameSender_.NextLookMs(nowMs);
        case Outcome::kReceiverLink: return kReceiverFrameMs;
        case Outcome::kPictureOnly: return kPictureOnlyFrameMs;
        case Outcome::kSent: return frameSender_.NextLookMs(nowMs);
        case Outcome::kFailed: return LightFrameSender::kThrottleMs;
    }
    // Reached only for an outcome the switch does not list.
    return kCableFrameMs;
}

void CNadrelUSBDevice::OpenProfileFilesOf(CBasicProfiledata& profile) {
    const std::string folder = UserDataDir();
    profile.SetDefaultPath(DefaultProfilePath());
    // A profile name that is not a safe file stem gives an empty id, so the path becomes folder +
    // ".Json".
    const std::string id = IsSafeFileStem(profileName_) ? profileName_ : std::string();
    const std::string path = folder + id + ".Json";
    profile.SetProfilePath(path);
    profile.LoadDeviceSection(path);
    const std::string config = folder + configName_ + ".config";
    profile.SetLightConfigPath(config);
    profile.LoadLightConfig(config);
}

std::string CNadrelUSBDevice::MacroConfigPath() const { return UserDataDir() + "macro.config"; }

// The macro list is reloaded from disk on each call.
size_t CNadrelUSBDevice::MacroCount() const {
    MacroLibrary library;
    library.SetMacroFolder(UserDataDir());
    library.LoadMacroList();
    return library.Count();
}

std::vector<uint8_t> CNadrelUSBDevice::DefaultModeCodeList() const {
    const DefaultLightLists lists =
        ReadDefaultLightLists(DefaultDataDirPath() + "default_light.json", GetDefaultLightIndex());
    std::vector<uint8_t> codes;
    // When the file lists no modes for the index the result stays empty; each code is narrowed to
    // a byte.
    if (lists.hasModes)
        for (int code : lists.codes) codes.push_back(uint8_t(code));
    return codes;
}

bool CNadrelUSBDevice::IsSynchronised() const {
    link::HidChannel* channel = Channel();
    // Synchronisation is the command channel's light pause flag; without a channel it is false.
    return channel && channel->LightPause() != 0;
}

void CNadrelUSBDevice::SetSynchronised(bool on) {
    // The stream is kicked even without a channel, so it picks up the change on its next frame.
    if (link::HidChannel* channel = Channel()) channel->SetLightPause(on ? 1 : 0);
    KickStream();
}

void CNadrelUSBDevice::KickStream() {
    if (link_) link_->KickStream();
}

void CNadrelUSBDevice::RefreshPanels() {
    FillPanelLists();
    if (DevicePage* page = Page()) page->RefreshPanels();
}

void CNadrelUSBDevice::SetDefaultLightIndex(int n) {
    defaultLightIndex_ = n;
    LoadModeCodes();
}

void CNadrelUSBDevice::OpenProfileFiles() {
    if (CBasicProfiledata* profile = ProfileData()) OpenProfileFilesOf(*profile);
}

void CNadrelUSBDevice::SaveProfile() {
    if (CBasicProfiledata* profile = ProfileData()) profile->Save();
}

void CNadrelUSBDevice::SetLightSetting(const LightSetting& light) { engine_.SetLightInfo(light); }

LightSetting CNadrelUSBDevice::GetLightSetting() const { return engine_.GetLightInfo(); }

// Packs each word low byte first: word0 = 0x44332211 gives bytes 0..3 = 11 22 33 44. Only the low
// 16 bits of word3 are used, as bytes 12 and 13, so LightSetting must span at least 14 bytes.
void CNadrelUSBDevice::SetLightInfo(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3) {
    LightSetting info;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&info);
    const uint32_t words[3] = {word0, word1, word2};
    for (size_t w = 0; w < 3; ++w)
        for (size_t b = 0; b < 4; ++b) bytes[4 * w + b] = uint8_t(words[w] >> (8 * b));
    bytes[12] = uint8_t(word3);
    bytes[13] = uint8_t(word3 >> 8);
    SetLightSetting(info);
}

// The inverse of SetLightInfo: bytes 12 and 13 give words[3], whose upper 16 bits stay 0.
std::array<uint32_t, 4> CNadrelUSBDevice::GetLightInfoWords() const {
    const LightSetting info = engine_.GetLightInfo();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&info);
    std::array<uint32_t, 4> words{};
    for (size_t w = 0; w < 3; ++w)
        for (size_t b = 0; b < 4; ++b) words[w] |= uint32_t(bytes[4 * w + b]) << (8 * b);
    words[3] = uint32_t(bytes[12]) | uint32_t(bytes[13]) << 8;
    return words;
}

uint32_t CNadrelUSBDevice::NowMs() {
    using namespace std::chrono;
    // Milliseconds of the steady clock cut to 32 bits wrap about every 49.7 days, so callers
    // compare times by difference.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace nx::devices
