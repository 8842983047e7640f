// The life of one connected device, run on the device's own thread so that
// the UI thread never waits on USB: the connection sequence, the re-reads the
// device asks for, the power-status polls, the wireless online check, the
// link switch's queries and every write (through the device's writer,
// DeviceJobs, whose thread the session shares: reads and writes of a device
// never overlap).
//
// The entry's timers of the device list are the session's: each fires once,
// on the device's thread, and its handler starts it again where it repeats.
//
//   connect 1001  on the receiver link, is the device answering (if not: the
//                 entry hides, again in 3000 ms); then the connection reads,
//                 power status in 50 ms, online check in 2000 ms, and what
//                 the host owns applied again
//   re-read 1002  the settings the device holds
//   power   1005  the power status, again in 5000 ms
//   online  1007  receiver link: shows or hides the entry as the device
//                 answers or stops; again in 3000 ms
//
// What a read brings back is applied on the owner's thread (the UI thread)
// through the poster; so is everything the observer hears. The session
// touches no widget.
//
// The host owns the lighting (the light frames the program computes). Each
// time the device comes back (connected, its wireless back, the system
// resumed, the host lighting given back) the session applies that again: the
// stream is kicked and a kind that must be told to take the frames
// (CMD_HOST_LIGHTING) is told, once more after kReapplyRetryMs when it did
// not answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/DeviceJobs.h"
#include "devices/KeyWriteJob.h"
#include "link/DeviceLinkHost.h"
#include "profiles/ProfileRecords.h"

namespace nx::link {
class DeviceLink;
}

namespace nx::devices {

class CNadrelMouseDevice;
class CNadrelUSBDevice;

// How a change of the light settings goes (DeviceSession::SetLighting).
struct LightingChange {
    bool endsSync = true;     // ends a lighting synchronisation
    bool saveProfile = true;  // false: the caller saves the profile
};

class DeviceSession final : public link::DeviceLinkHost {
  public:
    enum class State : uint8_t {
        kDetached,    // no link attached yet
        kConnecting,  // the connection reads run
        kConnected,   // read and streaming
        kOffline,     // on its receiver, the device does not answer
        kFailed,      // the connection reads failed (the page shows the profile)
    };

    // What the owner's thread hears of the session. Every call runs there.
    class Observer {
      public:
        virtual ~Observer() = default;
        virtual void SessionStateChanged(State state) {}
        // On its receiver link the device answers again (true) or stopped
        // answering (false).
        virtual void EntryStateChanged(bool online) {}
        // A message of the model or the link to the main window.
        virtual void MainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {}
    };

    static constexpr uint32_t kFirstPowerQueryMs = 50;
    static constexpr uint32_t kPowerQueryMs = 5000;
    static constexpr uint32_t kOfflineRetryMs = 3000;
    static constexpr uint32_t kOnlineCheckMs = 3000;
    static constexpr uint32_t kReapplyRetryMs = 1000;

    // Made on the owner's thread; poster hands a call to that thread without
    // waiting. The session becomes the host of the device and its link.
    DeviceSession(CNadrelUSBDevice& device, link::DeviceLink& link, DeviceJobs::Poster poster);
    // Waits for a job of the session under way; never touches the device
    // (which may be gone already: its own destructor stops its thread).
    ~DeviceSession() override;
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Owner's thread.
    void SetObserver(Observer* observer) { observer_ = observer; }
    // No job of the session runs after this (the window closes).
    void Shutdown();
    // Whether the device's entry is shown: the online check reports changes.
    void SetEntryShown(bool shown) { entryShown_.store(shown); }
    State GetState() const { return state_.load(); }

    // The entry's timers, from any thread.
    void StartEntryTimer(int timerId, uint32_t intervalMs) override;
    void KillEntryTimer(int timerId);
    bool HasEntryTimer(int timerId) const;

    // DeviceLinkHost: from any thread, delivered on the owner's thread.
    void SendMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void RunOnDeviceThread(std::function<void()> work) override;
    bool QueryPowerStatus() override;

    // The command channel moves to the other link (whose interface is at
    // path), on the device's thread.
    void SwitchLink(std::string path);
    // The host lighting taken (frames go out, the device told where its kind
    // must be; so after a resume) or given away (frames stop at once; so
    // before a sleep).
    void SetHostLighting(bool on);
    // Queues a write on the device's writer (DeviceJobs::Post).
    bool Write(std::string key, DeviceJobs::Send send, DeviceJobs::Report report = {});

    // --- Typed operations ---------------------------------------------------------
    // The way a change reaches a device. Each is called on the owner's
    // thread: the model and its profile take the change at once (the profile
    // saved), the write is queued on the device's thread (a settings block
    // still waiting is replaced by the newer one: it is the whole state) and
    // done (may be empty) hears the device's answer on the owner's thread.
    // A kind without the setting answers kNotSupported and changes nothing.
    using Done = std::function<void(DeviceResult)>;
    // The screen size the mouse's settings block carries.
    void SetScreenSize(uint16_t width, uint16_t height);
    // The settings the device keeps, written again from the model.
    void WriteSettings(Done done = {});
    // The light settings (effect, brightness, speed, colour, ...). A change
    // of one's own ends a lighting synchronisation, unless how says it does
    // not; how may also leave the profile's save to the caller (a colour
    // dragged across the palette is saved at most every so often).
    void SetLighting(const LightSetting& light, Done done = {}, LightingChange how = {});
    // Keyboard: the custom colour group shown, and the device's custom
    // colour table stored (on: the bright colours, off: the unlit ones).
    void SelectCustomLightGroup(int group, Done done = {});
    void StoreCustomLightColours(bool on, Done done = {});
    // The pointer and keyboard values kept with the profile (pointer speed,
    // scrolling, double-click time, key repeat, the lock flags, ...); write:
    // the settings block to the device as well, else the profile only.
    void SetMouseSystemSettings(const MouseSystemSettings& settings, bool write, Done done = {});
    void SetKeyboardSystemSettings(const KeyboardSystemSettings& settings, bool write, Done done = {});
    // The profile written to its file now.
    void SaveProfile();
    // Mouse: the DPI stages, and which of them is active.
    void SetDpiStages(const std::vector<DpiStage>& stages, Done done = {});
    void SelectDpiStage(int stage, Done done = {});
    // Mouse and keyboard: the polling-rate stage (0..4).
    void SetPollingRate(int rate, Done done = {});
    // Mouse and keyboard: the whole key list, then the macros it uses and
    // the key table to the device (KeyWriteJob: the key table not when the
    // macros fail). done hears both results and whether the macros fit.
    void AssignKeys(const std::vector<KeyAssignment>& keys, std::function<void(KeyWriteOutcome)> done = {});
    // Mouse: the recoil patterns of its profile to the device.
    void WriteRecoil(Done done = {});

    // --- Operations for scripts (the command line and the bus) ----------------------
    // What a script reads back and sets in its own units: DPI rather than
    // slider steps, polling rates in Hz. Owner's thread, like the above.
    struct ScriptSettings {
        LightSetting light{};
        std::vector<int> stageDpis;  // mouse: the X resolution of each stage
        int dpiStage = -1;           // mouse: the active stage
        int lowestDpi = 0;           // mouse: the sensor's scale
        int highestDpi = 0;
        int pollingHz = 0;           // mouse and keyboard; 0 for the others
        int highestPollingHz = 0;
    };
    ScriptSettings ReadScriptSettings() const;
    // Mouse: one DPI per stage (X and Y alike), taken down to the sensor's
    // scale; the stages keep their colours. kNotSupported on other kinds.
    void SetStageDpis(const std::vector<int>& dpis, Done done = {});
    // Mouse and keyboard: 125, 250, 500, 1000 (or 2000 on the mouse) Hz.
    static int PollingStageOfHz(int hz);
    // The host profile with this identifier becomes the model's: loaded, the
    // page shown it, and what the device keeps (settings, keys and macros)
    // written to it. done hears the first failure.
    void SelectProfile(const std::string& profileId, Done done = {});

    // The device's thread, for tests and checks.
    std::thread::id DeviceThread() const;

  private:
    // Shared with the jobs and posts of the session: a job runs only while
    // the session lives, and the session's end waits for a job under way.
    struct Life {
        std::atomic<bool> alive{true};
        std::mutex running;  // held by a job of the session while it runs
    };

    static std::string TimerKey(int timerId);
    void RunTimer(int timerId);
    void Connect();
    void Reread();
    void PollPower();
    void CheckOnline();
    void RefreshPower();
    void ReapplyHostOwned(int attempt);
    void ReportEntry(bool online);
    void SetState(State state);
    // done with result on the owner's thread, later (never inside the call).
    void Answer(Done done, DeviceResult result);
    // Queues a write of the typed operations; done hears its result.
    void PostWrite(const std::string& key, DeviceJobs::Send send, Done done);
    // A mouse's setting changed, saved and written; kNotSupported otherwise.
    void ChangeMouse(const std::function<void(CNadrelMouseDevice&)>& change, Done done);
    // Runs work on the device's thread while the session lives.
    bool Queue(std::string key, uint32_t delayMs, std::function<void()> work);
    // Runs call on the owner's thread while the session lives.
    void Post(std::function<void()> call);
    bool OnOwnerThread() const { return std::this_thread::get_id() == ownerThread_; }
    bool ChannelOpen() const;
    bool OnReceiver() const;

    CNadrelUSBDevice& device_;
    link::DeviceLink& link_;
    DeviceJobs& jobs_;
    DeviceJobs::Poster poster_;
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    const std::thread::id ownerThread_;
    Observer* observer_ = nullptr;
    std::atomic<bool> entryShown_{false};
    std::atomic<State> state_{State::kDetached};
    uint16_t screenWidth_ = 0;
    uint16_t screenHeight_ = 0;
};

const char* SessionStateName(DeviceSession::State state);

}  // namespace nx::devices
