/*
 * Runs one device's connection, timers and writes on the device's writer thread (DeviceJobs) and
 * hands results and observer calls back to the owner's thread through the poster. A timer is a
 * timed job keyed by its id: it fires once through RunTimer, its handler starts it again where it
 * repeats, and restarting a timer that still waits only moves it. Every session job and post
 * carries the shared Life. A job runs its work while holding Life's mutex and only if alive is
 * still set, so Shutdown returns only once no work of the session runs or can start. Typed
 * operations change the model and profile at once on the owner's thread, then queue a prepared
 * send under a replacing key; Done hears the device's answer on the owner's thread.
 */
#include "devices/DeviceSession.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "devices/MouseDeviceInfo.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/NadrelUSBDevice.h"
#include "link/DeviceLink.h"
#include "platform/Diagnostics.h"

namespace nx::devices {

namespace {

constexpr char kTraceOnlineAgain[] = "2.4gcesvdfherhue  12312423 123342341";
constexpr char kTraceOffline[] = "2.4gcesvdfherhue";
constexpr char kTraceOnCable[] = "2.4gcesvdfherhue  12312423";
// One key for every reapply job, so a retry or a new SetHostLighting replaces a reapply still
// waiting instead of queuing a second one.
constexpr char kReapplyKey[] = "host-owned";

}  // namespace

const char* SessionStateName(DeviceSession::State state) {
    switch (state) {
        case DeviceSession::State::kDetached: return "detached";
        case DeviceSession::State::kConnecting: return "connecting";
        case DeviceSession::State::kConnected: return "connected";
        case DeviceSession::State::kOffline: return "offline";
        case DeviceSession::State::kFailed: return "failed";
    }
    // Reached only for a value outside the enum's five states.
    return "?";
}

DeviceSession::DeviceSession(CNadrelUSBDevice& device, link::DeviceLink& link, DeviceJobs::Poster poster)
    : device_(device), link_(link), jobs_(device.Jobs()), poster_(std::move(poster)),
      ownerThread_(std::this_thread::get_id()) {
    // A writer that already reports through a poster keeps it; the session's poster is used only
    // when it has none, since without one no report would reach the owner's thread.
    if (!jobs_.HasPoster()) jobs_.SetPoster(poster_);
    // From here the device and its link send their timers, messages and device-thread work to this
    // session.
    device_.SetLinkHost(this);
    device_.SetDeviceLink(&link_);
    link_.SetHost(this);
}

DeviceSession::~DeviceSession() { Shutdown(); }

void DeviceSession::Shutdown() {
    // alive is cleared first, so a job that has not yet taken the mutex finds it false and skips
    // its work. Taking the mutex then waits for a job that already holds it.
    life_->alive.store(false);
    // A job under way ends before the session may go.
    std::lock_guard wait(life_->running);
}

// For example, timer 1005 becomes "timer-1005"; starting the same id again replaces the job still
// waiting under that key.
std::string DeviceSession::TimerKey(int timerId) { return "timer-" + std::to_string(timerId); }

// Refuses new work once Shutdown has run. The job holds its own copy of life_, so Life outlives
// the session for jobs still queued. The job reports nothing: it always returns kOk and no report
// is passed.
bool DeviceSession::Queue(std::string key, uint32_t delayMs, std::function<void()> work) {
    if (!life_->alive.load()) return false;
    auto job = [life = life_, work = std::move(work)] {
        std::lock_guard running(life->running);
        if (life->alive.load()) work();
        return DeviceResult::kOk;
    };
    return jobs_.PostAfter(std::move(key), delayMs, std::move(job));
}

void DeviceSession::Post(std::function<void()> call) {
    if (!poster_ || !call) return;
    // Checked when the call runs on the owner's thread, so a call posted just before Shutdown is
    // skipped.
    poster_([life = life_, call = std::move(call)] {
        // The owner's thread is the one that ends the session.
        if (life->alive.load()) call();
    });
}

std::thread::id DeviceSession::DeviceThread() const { return jobs_.WriterThread(); }

bool DeviceSession::ChannelOpen() const { return link_.CommandLinkOpen(); }

bool DeviceSession::OnReceiver() const { return link_.OnReceiverLink(); }

// --- timers -------------------------------------------------------------------------

void DeviceSession::StartEntryTimer(int timerId, uint32_t intervalMs) {
    // The interval is the delay of a one-shot job; a repeating timer is restarted by its handler.
    Queue(TimerKey(timerId), intervalMs, [this, timerId] { RunTimer(timerId); });
}

void DeviceSession::KillEntryTimer(int timerId) { jobs_.Drop(TimerKey(timerId)); }

bool DeviceSession::HasEntryTimer(int timerId) const { return jobs_.Waiting(TimerKey(timerId)); }

void DeviceSession::RunTimer(int timerId) {
    switch (timerId) {
        case link::kEntryTimerConnect: Connect(); break;
        // A failed re-read keeps the page as it is; the device asks again.
        case link::kEntryTimerReread: Reread(); break;
        case 1005: PollPower(); break;
        case link::kEntryTimerOnlineCheck: CheckOnline(); break;
        default: break;  // 1003 and 1004: no device kind uses them
    }
}

// On the receiver link with the device silent, nothing is read: the entry is hidden only if it was
// shown, the state goes to offline, and Connect runs again after kOfflineRetryMs.
void DeviceSession::Connect() {
    if (OnReceiver() && ChannelOpen()) {
        if (!device_.IsWirelessOnline()) {
            if (entryShown_.load()) ReportEntry(false);
            SetState(State::kOffline);
            StartEntryTimer(link::kEntryTimerConnect, kOfflineRetryMs);
            return;
        }
        ReportEntry(true);
    }
    // After ReportEntry(true) the state is already kConnecting, so this call then changes nothing
    // and notifies no one.
    SetState(State::kConnecting);
    // The reads run here on the device's thread; read holds what they fetched until it is applied.
    const CNadrelUSBDevice::Fetched read = device_.FetchOnConnect();
    if (!Ok(read.result))
        DebugLine(device_.GetFolderName() + ": connection reads failed: " + DeviceResultText(read.result));
    // read is copied into the call. It is applied on the owner's thread even when the reads
    // failed, and the state becomes kFailed in that case.
    Post([this, read] {
        read.Apply();
        SetState(Ok(read.result) ? State::kConnected : State::kFailed);
    });
    // Power status and online checks start only after the connection reads, 50 ms and 2000 ms
    // later.
    if (device_.GetPowerSupported() && ChannelOpen()) StartEntryTimer(1005, kFirstPowerQueryMs);
    if (OnReceiver() && ChannelOpen()) StartEntryTimer(link::kEntryTimerOnlineCheck, link::kOnlineCheckDelayMs);
    ReapplyHostOwned(0);
}

void DeviceSession::Reread() {
    const CNadrelUSBDevice::Fetched read = device_.FetchSettings();
    if (!Ok(read.result)) DebugLine(device_.GetFolderName() + ": settings not read: " + DeviceResultText(read.result));
    // Posted only when the read set apply; a failed read has already been logged.
    if (read.apply) Post([read] { read.Apply(); });
}

void DeviceSession::RefreshPower() {
    const CNadrelUSBDevice::Fetched read = device_.FetchPowerStatus();
    if (read.apply) Post([read] { read.Apply(); });
}

void DeviceSession::PollPower() {
    RefreshPower();
    // The poll stops for good once the device no longer reports power support.
    if (device_.GetPowerSupported()) StartEntryTimer(1005, kPowerQueryMs);
}

void DeviceSession::CheckOnline() {
    // With the channel closed the check is not restarted.
    if (!ChannelOpen()) return;
    if (!OnReceiver()) {
        DebugLine(kTraceOnCable);
        return;
    }
    const bool online = device_.IsWirelessOnline();
    const bool shown = entryShown_.load();
    // Only a change from what the entry shows is reported: for example, online with the entry
    // hidden shows it again, refreshes the power status and reapplies the host lighting.
    if (online && !shown) {
        DebugLine(kTraceOnlineAgain);
        ReportEntry(true);
        if (device_.GetPowerSupported()) RefreshPower();
        ReapplyHostOwned(0);
    } else if (!online && shown) {
        DebugLine(kTraceOffline);
        ReportEntry(false);
    }
    // Restarts every kOnlineCheckMs for as long as the channel stays open.
    if (ChannelOpen()) StartEntryTimer(link::kEntryTimerOnlineCheck, kOnlineCheckMs);
}

void DeviceSession::ReportEntry(bool online) {
    // Noted here at once, so that the next check does not report it twice
    // before the owner's thread has shown or hidden the entry.
    entryShown_.store(online);
    SetState(online ? State::kConnecting : State::kOffline);
    Post([this, online] {
        if (observer_) observer_->EntryStateChanged(online);
    });
}

void DeviceSession::SetState(State state) {
    // exchange returns the previous state, so setting the same state twice notifies once. On the
    // owner's thread the observer is called directly; from other threads the call is posted with
    // the state captured.
    if (state_.exchange(state) == state) return;
    if (OnOwnerThread()) {
        if (observer_) observer_->SessionStateChanged(state);
        return;
    }
    Post([this, state] {
        if (observer_) observer_->SessionStateChanged(state);
    });
}

// --- host-owned state ------------------------------------------------------------------

void DeviceSession::ReapplyHostOwned(int attempt) {
    // Nothing to reapply while the host does not own the lighting, or while there is no channel to
    // send on.
    if (!device_.Engine().HostLighting() || !ChannelOpen()) return;
    link_.KickStream();
    // The stream is kicked for every kind; only kinds that need CMD_HOST_LIGHTING are sent the
    // command.
    if (!device_.TakesHostLightingCommand()) return;
    const link::LinkResult r = link_.CommandChannel().HostLightingOn();
    if (link::Ok(r)) {
        DebugLine(device_.GetFolderName() + ": host lighting taken");
        return;
    }
    DebugLine(device_.GetFolderName() + ": host lighting not taken: " + link::LinkResultText(r));
    // Devices often need a moment after a resume or a plug: once more.
    if (attempt == 0) Queue(kReapplyKey, kReapplyRetryMs, [this] { ReapplyHostOwned(1); });
}

void DeviceSession::SetHostLighting(bool on) {
    // The flag at once: no frame goes out after a give-away, whatever the
    // device's thread is doing.
    device_.Engine().SetHostLighting(on);
    // Taking the lighting back queues the reapply on the device's thread right away; giving it
    // away queues nothing.
    if (on) Queue(kReapplyKey, 0, [this] { ReapplyHostOwned(0); });
}

// --- host of the device and its link ----------------------------------------------------

void DeviceSession::SendMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The same pattern as SetState: direct on the owner's thread, posted from any other thread.
    if (OnOwnerThread()) {
        if (observer_) observer_->MainWindowMessage(message, wParam, lParam);
        return;
    }
    Post([this, message, wParam, lParam] {
        if (observer_) observer_->MainWindowMessage(message, wParam, lParam);
    });
}

// The empty key is never replaced, so each call runs once while the session lives.
void DeviceSession::RunOnDeviceThread(std::function<void()> work) { Queue({}, 0, std::move(work)); }

bool DeviceSession::QueryPowerStatus() {
    // On the writer it runs at once, because this thread is already the device's thread.
    if (jobs_.OnWriter())
        RefreshPower();
    else
        Queue({}, 0, [this] { RefreshPower(); });
    return true;
}

void DeviceSession::SwitchLink(std::string path) {
    // path is moved into the job; a failed switch is only logged.
    Queue({}, 0, [this, path = std::move(path)] {
        if (!link_.SwitchCommandLink(path)) DebugLine(device_.GetFolderName() + ": link switch failed");
    });
}

bool DeviceSession::Write(std::string key, DeviceJobs::Send send, DeviceJobs::Report report) {
    // Passed straight to the writer without the Life wrapper that Queue adds; the report goes
    // through the writer's poster.
    return jobs_.Post(std::move(key), std::move(send), std::move(report));
}

// --- typed operations --------------------------------------------------------------------

void DeviceSession::Answer(Done done, DeviceResult result) {
    // Always posted, never run inside the call; skipped if the session has ended before it runs.
    if (done) Post([done = std::move(done), result] { done(result); });
}

void DeviceSession::PostWrite(const std::string& key, DeviceJobs::Send send, Done done) {
    // done becomes the writer's report. When the writer refuses the job, the refusal is only
    // logged and done never runs.
    if (!jobs_.Post(key, std::move(send), std::move(done)))
        DebugLine(device_.GetFolderName() + ": " + key + " not queued: the writer has stopped");
}

void DeviceSession::SetScreenSize(uint16_t width, uint16_t height) {
    screenWidth_ = width;
    screenHeight_ = height;
}

void DeviceSession::WriteSettings(Done done) {
    // Profile 0, the flags as the window writes them, the screen size.
    PostWrite(kSettingsJob, device_.PrepareDeviceSettings(0, 0, 1, screenWidth_, screenHeight_), std::move(done));
}

void DeviceSession::SetLighting(const LightSetting& light, Done done, LightingChange how) {
    // The sync ends before the new setting and the profile save happen before the write, so the
    // queued block carries the new state. ApplyLightSettings' result is ignored.
    if (how.endsSync) device_.SetLightSync(0);
    device_.SetLightSetting(light);
    if (how.saveProfile) device_.SaveProfile();
    static_cast<void>(device_.ApplyLightSettings());  // the model only
    WriteSettings(std::move(done));
}

void DeviceSession::SelectCustomLightGroup(int group, Done done) {
    auto* keyboard = dynamic_cast<CNadrelKeyboardDevice*>(&device_);
    // A negative group is refused like a kind without custom groups.
    if (!keyboard || group < 0) return Answer(std::move(done), DeviceResult::kNotSupported);
    keyboard->SelectCustomLightGroup(group);
    keyboard->SaveProfile();
    PostWrite(kCustomTableJob, keyboard->PrepareLoadCustomLightGroup(), std::move(done));
}

void DeviceSession::StoreCustomLightColours(bool on, Done done) {
    auto* keyboard = dynamic_cast<CNadrelKeyboardDevice*>(&device_);
    if (!keyboard) return Answer(std::move(done), DeviceResult::kNotSupported);
    PostWrite(kCustomTableJob, keyboard->PrepareStoreCustomLightColors(on), std::move(done));
}

void DeviceSession::SaveProfile() { device_.SaveProfile(); }

void DeviceSession::SetMouseSystemSettings(const MouseSystemSettings& settings, bool write, Done done) {
    auto* mouse = dynamic_cast<CNadrelMouseDevice*>(&device_);
    if (!mouse) return Answer(std::move(done), DeviceResult::kNotSupported);
    const SystemWords words = settings.ToWords();
    mouse->SetSystemWords(words[0], words[1], words[2]);
    mouse->SaveProfile();
    if (write) return WriteSettings(std::move(done));
    // write false: the profile alone is saved, and done still hears kOk, posted later.
    Answer(std::move(done), DeviceResult::kOk);
}

void DeviceSession::SetKeyboardSystemSettings(const KeyboardSystemSettings& settings, bool write, Done done) {
    auto* keyboard = dynamic_cast<CNadrelKeyboardDevice*>(&device_);
    if (!keyboard) return Answer(std::move(done), DeviceResult::kNotSupported);
    const SystemWords words = settings.ToWords();
    keyboard->SetSystemWords(words[0], words[1], words[2]);
    keyboard->SaveProfile();
    if (write) return WriteSettings(std::move(done));
    Answer(std::move(done), DeviceResult::kOk);
}

void DeviceSession::ChangeMouse(const std::function<void(CNadrelMouseDevice&)>& change, Done done) {
    auto* mouse = dynamic_cast<CNadrelMouseDevice*>(&device_);
    if (!mouse) return Answer(std::move(done), DeviceResult::kNotSupported);
    // change runs here synchronously, so the callers' lambdas that capture by reference stay
    // valid.
    change(*mouse);
    mouse->SaveProfile();
    WriteSettings(std::move(done));
}

void DeviceSession::SetDpiStages(const std::vector<DpiStage>& stages, Done done) {
    ChangeMouse([&](CNadrelMouseDevice& mouse) { mouse.SetDpiStages(stages); }, std::move(done));
}

void DeviceSession::SelectDpiStage(int stage, Done done) {
    ChangeMouse([&](CNadrelMouseDevice& mouse) { mouse.SelectDpiStage(stage); }, std::move(done));
}

void DeviceSession::SetPollingRate(int rate, Done done) {
    if (auto* mouse = dynamic_cast<CNadrelMouseDevice*>(&device_)) {
        // The current words are decoded, one field is changed and they are encoded again, so the
        // other system values stay as they were. rate is stored as the stage number, not in Hz.
        MouseSystemSettings settings = MouseSystemSettings::FromWords(mouse->GetSystemWords());
        settings.reportRate = uint16_t(rate);
        const SystemWords words = settings.ToWords();
        mouse->SetSystemWords(words[0], words[1], words[2]);
    } else if (auto* keyboard = dynamic_cast<CNadrelKeyboardDevice*>(&device_)) {
        KeyboardSystemSettings settings = KeyboardSystemSettings::FromWords(keyboard->GetSystemWords());
        settings.pollingRate = uint16_t(rate);
        const SystemWords words = settings.ToWords();
        keyboard->SetSystemWords(words[0], words[1], words[2]);
    } else {
        return Answer(std::move(done), DeviceResult::kNotSupported);
    }
    device_.SaveProfile();
    WriteSettings(std::move(done));
}

void DeviceSession::AssignKeys(const std::vector<KeyAssignment>& keys, std::function<void(KeyWriteOutcome)> done) {
    KeyWriteOutcome refused;
    // A key list the model refuses writes nothing; done hears a default-constructed outcome,
    // posted later.
    if (!SetDeviceKeyList(device_, keys)) {
        if (done) Post([done = std::move(done), refused] { done(refused); });
        return;
    }
    device_.SaveProfile();
    KeyWriteJob job = PrepareKeysAndMacros(device_);
    Done report;
    // The writer's DeviceResult is ignored: done hears the outcome the job recorded, read when the
    // report runs, after the send.
    if (done) report = [done = std::move(done), outcome = job.outcome](DeviceResult) { done(*outcome); };
    PostWrite(kKeyTableJob, std::move(job.send), std::move(report));
}

void DeviceSession::WriteRecoil(Done done) {
    auto* mouse = dynamic_cast<CNadrelMouseDevice*>(&device_);
    if (!mouse) return Answer(std::move(done), DeviceResult::kNotSupported);
    PostWrite(kRecoilJob, mouse->PrepareRecoilPatterns(), std::move(done));
}

// --- operations for scripts ---------------------------------------------------------

namespace {

// Polling-rate stages: 125 Hz doubled per stage.
constexpr int kLowestPollingHz = 125;
constexpr int kMousePollingStages = 5;
constexpr int kKeyboardPollingStages = 4;

// 125 Hz shifted left by the stage: stage 3 gives 1000 Hz and stage 4 gives 2000 Hz; a stage
// outside 0..8 gives 0.
int HzOfPollingStage(int stage) { return stage < 0 || stage > 8 ? 0 : kLowestPollingHz << stage; }

}  // namespace

int DeviceSession::PollingStageOfHz(int hz) {
    // Only the mouse's five stages are scanned, for keyboards too. For example, 1000 gives 3,
    // while 300 or 4000 gives -1.
    for (int stage = 0; stage < kMousePollingStages; ++stage)
        if (HzOfPollingStage(stage) == hz) return stage;
    return -1;
}

DeviceSession::ScriptSettings DeviceSession::ReadScriptSettings() const {
    ScriptSettings out;
    out.light = device_.Engine().GetLightInfo();
    if (auto* mouse = dynamic_cast<const CNadrelMouseDevice*>(&device_)) {
        const MouseDeviceInfo& info = mouse->GetDeviceInfo();
        // Each stage reports its X step converted to DPI; its Y step is not read.
        for (const DpiStage& stage : mouse->GetDpiStages()) out.stageDpis.push_back(DpiOfStep(info, stage.dpiX));
        out.dpiStage = mouse->GetCurrentDpiStage();
        out.lowestDpi = DpiOfStep(info, 0);
        out.highestDpi = DpiOfStep(info, info.highestStep);
        // reportRate holds a stage number, which is converted to Hz here.
        out.pollingHz = HzOfPollingStage(MouseSystemSettings::FromWords(mouse->GetSystemWords()).reportRate);
        out.highestPollingHz = HzOfPollingStage(kMousePollingStages - 1);
    } else if (auto* keyboard = dynamic_cast<const CNadrelKeyboardDevice*>(&device_)) {
        out.pollingHz = HzOfPollingStage(KeyboardSystemSettings::FromWords(keyboard->GetSystemWords()).pollingRate);
        out.highestPollingHz = HzOfPollingStage(kKeyboardPollingStages - 1);
    }
    return out;
}

void DeviceSession::SetStageDpis(const std::vector<int>& dpis, Done done) {
    ChangeMouse(
        [&](CNadrelMouseDevice& mouse) {
            std::vector<DpiStage> stages = mouse.GetDpiStages();
            // When more DPIs are given than stages exist, the list grows with default-constructed
            // stages.
            if (stages.size() < dpis.size()) stages.resize(dpis.size());
            const MouseDeviceInfo& info = mouse.GetDeviceInfo();
            for (size_t i = 0; i < dpis.size(); ++i) {
                // The DPI goes through the text conversion and is clamped to 0..highestStep, so a
                // DPI above the sensor's scale becomes the highest step.
                const int step = std::clamp(StepOfDpiText(info, std::to_string(dpis[i])), 0, int(info.highestStep));
                // Every stage given a DPI becomes active; stages beyond the given DPIs are left as
                // they were.
                stages[i].active = 1;
                stages[i].dpiX = uint16_t(step);
                stages[i].dpiY = uint16_t(step);
            }
            mouse.SetDpiStages(stages);
        },
        std::move(done));
}

void DeviceSession::SelectProfile(const std::string& profileId, Done done) {
    device_.SetProfileName(profileId);
    // LoadProfile's result is ignored; the page is refreshed either way.
    static_cast<void>(device_.LoadProfile());
    device_.RefreshPanels();
    const bool settings = device_.Has(Capability::kSettingsBlock) && device_.Has(Capability::kKeys);
    // Without both the settings block and keys, only the host profile changes, and done hears kOk.
    if (!settings) return Answer(std::move(done), DeviceResult::kOk);
    // The settings, then the macros and the key table; the first failure is
    // the answer.
    auto first = std::make_shared<DeviceResult>(DeviceResult::kOk);
    WriteSettings([first](DeviceResult r) {
        if (Ok(*first)) *first = r;
    });
    KeyWriteJob job = PrepareKeysAndMacros(device_);
    // With nothing to send for keys and macros, done hears kOk at once; the settings write still
    // goes out.
    if (!job.send) return Answer(std::move(done), DeviceResult::kOk);
    PostWrite(kKeyTableJob, std::move(job.send), [first, done = std::move(done)](DeviceResult r) {
        if (Ok(*first)) *first = r;
        if (done) done(*first);
    });
}

}  // namespace nx::devices
