// The model of one connected peripheral: its identity, its links, its
// lighting engine and the operations through which the main window, the
// device-list entry and the panels drive every device kind the same way.
// An operation that sends or reads device memory answers a DeviceResult; its
// default here is kNotSupported, so that a kind without it never reports
// success for nothing. The subclass of each kind does the encoding of its
// device memory.
//
// The device page is reached through DevicePage; the command channel through
// the device's DeviceLink, which also runs its I/O thread (notifications and
// light frames).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devices/ConfigSession.h"
#include "devices/DeviceJobs.h"
#include "devices/DevicePage.h"
#include "devices/DeviceResult.h"
#include "kinds/DeviceKinds.h"
#include "devices/LightFrame.h"
#include "devices/LightingEngine.h"
#include "devices/LightingSync.h"
#include "link/DeviceLink.h"
#include "link/HidChannel.h"
#include "profiles/BasicProfileData.h"
#include "profiles/ProfileRecords.h"

namespace nx::devices {

class AudioLitDevice;

class CNadrelUSBDevice {
  public:
    CNadrelUSBDevice();
    virtual ~CNadrelUSBDevice();
    CNadrelUSBDevice(const CNadrelUSBDevice&) = delete;
    CNadrelUSBDevice& operator=(const CNadrelUSBDevice&) = delete;

    // --- Set-up by the main window ------------------------------------------------
    // Everything the model's row says, in the order the model expects: page
    // layout, key and LED counts, entry row, power, folder, kind, light index
    // and light configuration.
    void SetUp(const DeviceModelRow& model, int entryRow);
    const DeviceModelRow* Model() const { return model_; }
    // What the device's model can do (nothing before SetUp).
    bool Has(Capability c) const { return model_ && model_->Has(c); }
    // Typed access to what a capability brings; null without it.
    virtual AudioLitDevice* AudioLighting() { return nullptr; }
    // The device as the owner of its links (its reader and I/O threads);
    // null for a kind whose links the device list owns for it.
    virtual link::DeviceLinkOwner* LinkOwner() { return nullptr; }

    // The single steps of SetUp, in this order.
    void SetDeviceName(const std::string& name) { deviceName_ = name; }
    void SetKeyCount(int n);
    // Resizes when n differs; clears every LED word and record in any case.
    void SetLedCount(int n) { engine_.SetLedCount(n); }
    void SetDeviceRow(int row) { deviceRow_ = row; }
    void SetPowerSupported(int flag) { powerSupported_ = flag; }
    void SetProfileName(const std::string& name) { profileName_ = name; }
    void SetFolderName(const std::string& name) { folderName_ = name; }
    // kind and variant: the two numbers of the device-table record.
    void SetDeviceRecord(int kind, int variant);
    // The light index in default_light.json; the kind's mode codes follow it.
    virtual void SetDefaultLightIndex(int n);
    void SetConfigName(const std::string& name) { configName_ = name; }
    void SetPage(DevicePage* page) { page_.store(page); }
    DevicePage* Page() const { return page_.load(); }
    void SetDeviceLink(link::DeviceLink* link) { link_ = link; }
    void SetLinkHost(link::DeviceLinkHost* host) { host_ = host; }
    // The root of the per-user folders (tests); empty: the user's own.
    void SetDataRoot(const std::string& root) { dataRoot_ = root; }

    const std::string& GetDeviceName() const { return deviceName_; }
    int GetKeyCount() const { return keyCount_; }
    int GetLedCount() const { return engine_.LedCount(); }
    int GetDeviceRow() const { return deviceRow_; }
    int GetPowerSupported() const { return powerSupported_; }
    const std::string& GetFolderName() const { return folderName_; }
    const std::string& GetConfigName() const { return configName_; }
    int GetKind() const { return kind_; }
    int GetVariant() const { return variant_; }

    // Stored only while the model reports a power status; returns whether it was.
    bool SetPowerQuerySuspended(int flag);
    int GetPowerQuerySuspended() const { return powerQuerySuspended_.load(); }
    // While 0 the streaming thread keeps no frame for the page and posts it
    // nothing. Set again, the page finds the effect's present frame stored.
    void SetPageShown(int flag);
    // While 0 no light frame is sent. A keyboard is told to take host frames.
    void SetHostLighting(int flag);
    // The kind must be told (CMD_HOST_LIGHTING) to show the frames it is sent.
    bool TakesHostLightingCommand() const;

    // --- Folders ---------------------------------------------------------------
    std::string DefaultDataDirPath() const;
    std::string DefaultProfilePath() const;  // DefaultDataDir + folder + ".Json"
    std::string UserDataDir() const;         // product folder + folder + "/", created

    // --- Operations --------------------------------------------------------------
    virtual DeviceResult ApplyLightSettings() { return DeviceResult::kNotSupported; }
    // The settings the device keeps, from the profile, written to on-device
    // profile `profile` (byte0, byte59 and the screen size as the mouse's
    // block carries them; kinds without them ignore them).
    virtual DeviceResult WriteDeviceSettings(int profile, uint8_t byte0, uint8_t byte59, uint16_t width,
                                             uint16_t height) {
        return PrepareDeviceSettings(profile, byte0, byte59, width, height)();
    }
    // The same write in two halves: the block is encoded here, from the
    // profile, on the caller's thread; the returned call sends it (on the
    // device's writer, see Jobs) and reads nothing the caller may change.
    virtual DeviceJobs::Send PrepareDeviceSettings(int profile, uint8_t byte0, uint8_t byte59, uint16_t width,
                                                   uint16_t height) {
        return [] { return DeviceResult::kNotSupported; };
    }
    // The device's writer: the jobs the UI thread hands over so as not to
    // wait on USB. Stopped (its queued jobs sent) before the model goes.
    DeviceJobs& Jobs() { return jobs_; }
    // The synchronisation flag (the command channel's light pause): while it
    // is set the device's own lighting computes nothing.
    void SetLightSync(int flag) {
        if (link::HidChannel* channel = Channel()) channel->SetLightPause(flag);
    }
    int GetLightSync() const {
        const link::HidChannel* channel = Channel();
        return channel ? channel->LightPause() : 0;
    }
    void RenderBreathing() { WithFrame([&] { engine_.RenderBreathing(); }); }
    void RenderBreathingFourColours() { WithFrame([&] { engine_.RenderBreathingFourColours(); }); }
    void RenderStatic() { WithFrame([&] { engine_.RenderStatic(); }); }
    void RenderSpectrum() { WithFrame([&] { engine_.RenderSpectrum(); }); }
    void RenderFlash(uint32_t nowMs) { WithFrame([&] { engine_.RenderFlash(nowMs); }); }
    void RenderFlashFourColours(uint32_t nowMs) { WithFrame([&] { engine_.RenderFlashFourColours(nowMs); }); }
    void RenderAllOff() { WithFrame([&] { engine_.RenderAllOff(); }); }
    // One frame to the device (none on the receiver link), the picture's
    // copy stored; a failed send holds frames back for 200 ms.
    virtual LightFrameSender::Outcome SendLightFrame();
    // The same at time nowMs (the streaming thread's clock).
    LightFrameSender::Outcome SendLightFrameAt(uint32_t nowMs);
    // The frame's cadence: the next frame this long after an exchange on the
    // cable link; on the receiver link (no frame sent) the picture only.
    static constexpr uint32_t kCableFrameMs = 5;
    static constexpr uint32_t kReceiverFrameMs = 500;
    // While the device shows its own effect: the picture only, at the rate
    // it repaints.
    static constexpr uint32_t kPictureOnlyFrameMs = 33;
    // Streaming thread: the effect brought up to nowMs, one SendLightFrame,
    // and the time until the next frame is due (LightFrameSender's pause
    // after a failure included), or DeviceLinkOwner::kStreamIdle while no
    // frame goes out (host lighting off, a kind that streams nothing).
    uint32_t StreamFrame(uint32_t nowMs);
    // Streaming thread: the next frame goes out even when the device was
    // sent the same one (DeviceLinkOwner::StreamKicked).
    void ForgetSentFrame() { frameSender_.Forget(); }
    // UI thread: the LED words of the last frame, when newer than seq (see
    // ShownFrame::CopyIfNewer).
    uint64_t CopyShownFrame(uint64_t seq, LedWord* out, size_t capacity, size_t* count) const {
        return shownFrame_.CopyIfNewer(seq, out, capacity, count);
    }
    void SetLedColor(int index, LedWord word) { engine_.SetLedColor(index, word); }
    LedWord GetLedColor(int index) const { return engine_.GetLedColor(index); }
    // A read in two halves, so that the UI thread never waits on USB: the
    // exchange runs on the device's session thread and touches only the link;
    // what it brought back is applied to the model and shown on the page by
    // apply, on the UI thread.
    struct Fetched {
        DeviceResult result = DeviceResult::kOk;
        std::function<void()> apply;  // UI thread; may be empty
        void Apply() const {
            if (apply) apply();
        }
        // Applied here and now; the read's result.
        DeviceResult Applied() const {
            Apply();
            return result;
        }
    };
    // The reads of the connection; apply loads the profile, refreshes the
    // page and starts streaming. A kind without reads does it all in apply.
    virtual Fetched FetchOnConnect() {
        return {DeviceResult::kOk, [this] { OnDeviceConnected(); }};
    }
    // The settings the device holds (the re-read); apply shows them.
    virtual Fetched FetchSettings() { return {DeviceResult::kNotSupported, {}}; }
    // The power status; apply shows it (nothing when it was not read).
    virtual Fetched FetchPowerStatus() { return {DeviceResult::kNotSupported, {}}; }
    // The same reads with their apply on the caller's thread, in one call.
    virtual void OnDeviceConnected() {}
    virtual DeviceResult ReadDeviceSettings() { return DeviceResult::kNotSupported; }
    virtual void QueryPowerStatus() {}
    // A query: whether the device answers (always on the cable).
    virtual bool IsWirelessOnline() { return true; }
    virtual DeviceResult LoadProfile() { return DeviceResult::kNotSupported; }
    // The panel lists filled again, then the page's panels refreshed.
    void RefreshPanels();
    virtual void OnMacroListChanged(size_t macroCount) {}
    virtual void LoadDefaultProfile() {}
    virtual std::vector<int> GetUsedMacroIndexes() { return {}; }
    // The key table written with keys (a mouse's or keyboard's whole key
    // list) for on-device profile `profile`, and the same with the model's
    // current key list.
    DeviceResult WriteKeyAssignments(int profile, const std::vector<KeyAssignment>& keys) {
        return PrepareKeyAssignments(profile, keys)();
    }
    DeviceResult WriteCurrentKeyAssignments(int profile) { return PrepareCurrentKeyAssignments(profile)(); }
    // The same writes in two halves: the table is encoded here, on the
    // caller's thread; the returned call sends it (on the device's writer,
    // see Jobs) and reads nothing the caller may change.
    virtual DeviceJobs::Send PrepareKeyAssignments(int profile, const std::vector<KeyAssignment>& keys) {
        return [] { return DeviceResult::kNotSupported; };
    }
    virtual DeviceJobs::Send PrepareCurrentKeyAssignments(int profile) {
        return [] { return DeviceResult::kNotSupported; };
    }
    // kOk also when there is nothing to write. kDoesNotFit when the macros
    // exceed the device's area; tooMany (may be null) then receives about the
    // number of events too many, plus one, for the user's message.
    DeviceResult WriteMacros(const std::vector<int>& macroIndexes, int* tooMany = nullptr);
    // The same in two halves: the macros are read from their files and
    // packed here; the returned call reads the device's macro capacity,
    // builds the area and sends it, and sets *tooMany (may be null) as above.
    virtual DeviceJobs::Send PrepareMacros(const std::vector<int>& macroIndexes,
                                           std::shared_ptr<int> tooMany = nullptr) {
        return [] { return DeviceResult::kNotSupported; };
    }
    // The lists the panels offer: the kind's light-mode codes.
    void FillPanelLists() { LoadModeCodes(); }
    void SetLightKeyMap(const std::map<int, int>& map) { thirdIndexMap_ = map; }
    void FadeLedStep(int index, int mode) { WithFrame([&] { engine_.FadeLedStep(index, mode); }); }
    void LightMarkedLeds() { WithFrame([&] { engine_.LightMarkedLeds(); }); }
    void RotateLedRing(int direction) { WithFrame([&] { engine_.RotateLedRing(direction); }); }
    void ResetEffectState() { WithFrame([&] { engine_.ResetEffectState(); }); }
    virtual void ShowFunctionSwitch(int page) { functionPage_ = page; }
    virtual int GetFunctionSwitch() const { return functionPage_; }
    // The kind's profile data: opened on the model's files, saved, named.
    // A device without a profile data of its own opens and saves nothing.
    void OpenProfileFiles();
    std::string GetProfileName() const { return ProfileNameField(); }
    virtual void SaveProfile();
    int GetDefaultLightIndex() const { return defaultLightIndex_; }
    // The light settings (effect, brightness, speed, colour, ...); a kind
    // that keeps them in its profile keeps them there as well.
    virtual void SetLightSetting(const LightSetting& light);
    LightSetting GetLightSetting() const;
    // The same as four words, the form window messages carry: bytes 0..3,
    // 4..7, 8..11 and the 16-bit tail 12..13.
    void SetLightInfo(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3);
    std::array<uint32_t, 4> GetLightInfoWords() const;
    virtual void SelectKey(int index) { selectedKey_ = index; }
    int GetSelectedKey() const { return selectedKey_; }

    LightingEngine& Engine() { return engine_; }
    const LightingEngine& Engine() const { return engine_; }

    // --- Lighting synchronisation ---------------------------------------------------
    // While synchronised the device's own effect rests and its frames carry
    // the shared effect (the light pause flag of its command channel).
    bool IsSynchronised() const;
    void SetSynchronised(bool on);
    // The shared effect the device shows while synchronised (tests give their
    // own); the process's by default.
    void SetLightingSync(LightingSync* sync) { sync_ = sync ? sync : &LightingSync::Shared(); }

  protected:
    // Set by the device kinds whose lighting this program computes: only they
    // stream light frames. A kind still without its own model would otherwise
    // stream frames of its unset (black) LED words, which turns the device's
    // own lighting off and keeps the UI thread busy for nothing.
    void SetStreamsLightFrames(bool on) { streamsLightFrames_ = on; }
    // Streaming thread, before each frame: the kind's effect brought up to
    // nowMs (the passes of its lighting loop since the last call).
    virtual void AdvanceLightingTo(uint32_t nowMs) {}
    // Streaming thread: where each LED's bytes go in the frame and whether it
    // is sent; false for the LED index order of the base.
    virtual bool FrameLayoutOf(LightFrameLayout& layout) const { return false; }
    // Any thread: the streaming thread sends the next frame now (new light
    // settings, host lighting given back).
    void KickStream();
    // Streaming thread: puts one frame's bytes (3 per LED) on the command
    // channel; CMD_LIGHT_FRAME unless the kind takes its frames another way.
    virtual link::LinkResult WriteFrameTo(link::HidChannel& channel, std::span<const uint8_t> frame) {
        return channel.WriteLightFrame(frame);
    }
    // Points the profile data at the model's files and loads them: the
    // default profile, the current profile's file in the user folder (none
    // while the identifier is missing or not a safe file name: the default
    // file's settings are used and nothing is saved) and the light
    // configuration.
    void OpenProfileFilesOf(CBasicProfiledata& profile);
    // The kind's profile data; null for a device without one.
    virtual CBasicProfiledata* ProfileData() { return nullptr; }
    // The kind's light-mode codes from DefaultModeCodeList.
    virtual void LoadModeCodes() {}
    // The macro list file of the model's user folder, and how many macros it holds.
    std::string MacroConfigPath() const;
    size_t MacroCount() const;
    // The mode codes of the model's light index in default_light.json; empty
    // when the file lists none for it.
    std::vector<uint8_t> DefaultModeCodeList() const;

    template <typename F>
    void WithFrame(F&& f) {
        auto lock = engine_.LockFrame();
        f();
    }
    // The device's threads (its session's and writer's, its I/O thread) end;
    // the writes still queued go out first. A kind's destructor calls it
    // first: those threads call into the kind's own members.
    void StopThreads() {
        jobs_.Stop();
        if (link_) link_->StopThreads();
    }
    link::HidChannel* Channel() const { return link_ ? &link_->CommandChannel() : nullptr; }
    bool ChannelOpen() const { return link_ && link_->CommandLinkOpen(); }
    bool OnReceiver() const { return link_ && link_->OnReceiverLink(); }
    // A send of one settings block at offset in a configuration session of
    // its own; it uses only the link, so it may run on the writer.
    DeviceJobs::Send SettingsBlockSend(std::vector<uint8_t> block, uint16_t offset,
                                       ConfigSession::Queries queries) const;
    // A send of a key table for on-device profile `profile` in a
    // configuration session of its own, the device information read first;
    // it uses only the link. The table is the mirror (the channel's whole
    // block) with the encoded slots over its start. The mirror stays the
    // table read at connection: every key of the list is encoded over it
    // again with each write.
    DeviceJobs::Send KeyTableSend(std::span<const uint8_t> mirror, const std::vector<uint8_t>& encoded, int profile,
                                  ConfigSession::Queries queries) const;
    // The macros of the model's macro library, packed now, and the send of
    // their area (PrepareMacros); nothing is sent when there is nothing to
    // write.
    DeviceJobs::Send MacroAreaSend(const std::vector<int>& macroIndexes, std::shared_ptr<int> tooMany,
                                   ConfigSession::Queries queries) const;
    // A configuration session on the command channel (ConfigSession.h).
    ConfigSession OpenConfigSession(ConfigSession::Queries queries) const {
        return ConfigSession(Channel(), ChannelOpen(), OnReceiver(), queries);
    }
    link::DeviceLink* Link() const { return link_; }
    link::DeviceLinkHost* Host() const { return host_; }
    void SetKind(int kind) { kind_ = kind; }
    static uint32_t NowMs();

    std::map<int, int> keyIndexMap_;
    std::map<int, int> ledIndexMap_;
    std::map<int, int> thirdIndexMap_;

  private:
    class DeviceFrameLink;
    bool streamsLightFrames_ = false;
    const DeviceModelRow* model_ = nullptr;
    int kind_ = 0;
    int variant_ = 0;
    int deviceRow_ = -1;
    int keyCount_ = 0;
    int powerSupported_ = 0;
    std::atomic<int> powerQuerySuspended_{0};
    std::atomic<int> pageShown_{1};
    int functionPage_ = 1;
    int selectedKey_ = -1;
    int defaultLightIndex_ = 0;
    std::string deviceName_;
    std::string profileName_;
    std::string configName_;
    std::string folderName_;
    std::string dataRoot_;
    std::atomic<DevicePage*> page_{nullptr};
    link::DeviceLink* link_ = nullptr;
    link::DeviceLinkHost* host_ = nullptr;
    LightingEngine engine_;
    LightingSync* sync_ = &LightingSync::Shared();
    LightFrameSender frameSender_;
    ShownFrame shownFrame_;
    // Last: its writer ends before anything it may use goes.
    DeviceJobs jobs_;

  protected:
    const std::string& ProfileNameField() const { return profileName_; }
};

}  // namespace nx::devices
