#include "link/DeviceLink.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "kinds/DeviceKinds.h"
#include "platform/Diagnostics.h"

namespace nx::link {
namespace {

using Clock = std::chrono::steady_clock;

// The pause of a notification link after a failed read, so that an endpoint
// in error never spins.
constexpr auto kReaderRetry = std::chrono::milliseconds(100);
// Without a wake descriptor the thread looks for a stop this often.
constexpr auto kNoWakeFdPoll = std::chrono::milliseconds(100);
// Reports read from one notification link per wake; more wait for the next
// turn of the loop, which comes at once.
constexpr int kMostReportsPerWake = 32;

constexpr const char* kTraceReportReceived = "接收到自动添加设备的同步信息要求  TEST";
constexpr const char* kTraceRereadRequest = "接收到自动添加设备的同步信息要求";
constexpr const char* kTraceInputReaderExit = "MS 设备同步线程设定退出";
constexpr const char* kTraceReaderExit = "MS设备同步线程设定退出";
constexpr const char* kTraceLightingExit = "MS灯光线程设定退出";
constexpr const char* kTraceLinkQueryFailed = "获取2.4G模式失败";
constexpr const char* kTraceLinkQueryDone = "获取2";

// Endpoints are opened for reading and writing, shared.
bool OpenShared(HidEndpoint& endpoint, const std::string& path) {
    return endpoint.OpenEndpoint(path, /*forRead=*/true, /*forWrite=*/true, /*overlapped=*/true,
                                 /*exclusive=*/false);
}

// A kind without a model row (a test's) is a plain lighting device.
constexpr DeviceModelRow kUnknownModel{.notifications = kLightingDeviceNotifications,
                                       .readerStopTimeoutMs = kWorkerStopTimeoutMs};

const DeviceModelRow& ModelRowOf(uint16_t kind) {
    const DeviceModelRow* model = ModelOfKind(kind);
    return model ? *model : kUnknownModel;
}

// The code of a decoded notification report: the first usage of the first
// input data entry (its value when that entry is not a usage list). A report
// of another ID leaves that entry as the last notification left it; such a
// report (a command reply, where both share a collection) carries no code.
uint16_t NotificationCode(HidEndpoint& endpoint, uint8_t reportId) {
    const std::vector<HidData>& data = endpoint.InputData();
    if (data.empty()) return 0;
    const HidData& first = data.front();
    if (first.reportId != reportId) return 0;
    if (first.isButton) return first.usageList.empty() ? 0 : first.usageList.front();
    return uint16_t(first.value);
}

}  // namespace

DeviceLink::DeviceLink(uint16_t kind, DeviceLinkOwner& owner, DeviceLinkHost* host,
                       HidBackend* backend)
    : kind_(ModelKindOf(kind)), model_(ModelRowOf(kind)), owner_(owner), host_(host), command_(backend), notification_(backend) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    io_.release = [this] { WakeIo(); };
    io_.name = WorkerThreadName({"io", model_.modelName});
}

DeviceLink::~DeviceLink() {
    StopThreads();
    DetachCommandLink();
    CloseNotificationEndpoint(LinkSide::kCable);
    CloseNotificationEndpoint(LinkSide::kReceiver);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool DeviceLink::IsInputDevice() const { return HasReceiver(kind_); }

uint32_t DeviceLink::ReaderStopTimeoutMs() const { return model_.readerStopTimeoutMs; }

// --- command channel -------------------------------------------------------

bool DeviceLink::AttachCommandLink(const std::string& path, bool receiver) {
    if (command_.OpenFlag()) return false;
    std::lock_guard lock(command_.IoLock());
    HidEndpoint& endpoint = receiver ? command_.EndpointB() : command_.EndpointA();
    if (!OpenShared(endpoint, path)) return false;
    // The mode first, so that no exchange can see the open flag with the
    // other link's endpoint still selected.
    command_.SetLinkMode(receiver ? LinkSide::kReceiver : LinkSide::kCable);
    command_.SetOpenFlag(1);
    owner_.TakeInterfaceRecord(path, receiver ? LinkSide::kReceiver : LinkSide::kCable);
    KickStream();
    return true;
}

bool DeviceLink::SwitchCommandLink(const std::string& path) {
    const bool toReceiver = command_.ReceiverFlag() == 0;
    {
        std::lock_guard lock(command_.IoLock());
        command_.SetOpenFlag(0);
        HidEndpoint& endpoint = toReceiver ? command_.EndpointB() : command_.EndpointA();
        endpoint.CloseEndpoint();
        if (!OpenShared(endpoint, path)) return false;
    }
    command_.SetLinkMode(toReceiver ? LinkSide::kReceiver : LinkSide::kCable);
    command_.SetOpenFlag(1);
    // The other link's cadence from now on.
    KickStream();
    if (toReceiver) {
        AfterSwitchToReceiver();
    } else {
        AfterSwitchToCable();
    }
    return true;
}

void DeviceLink::AfterSwitchToReceiver() {
    if (DeviceLinkHost* host = host_.load()) {
        host->RunOnDeviceThread([this] { WaitForReceiverDevice(); });
        return;
    }
    WaitForReceiverDevice();
}

void DeviceLink::QueryOwnerPowerStatus() {
    DeviceLinkHost* host = host_.load();
    if (!host || !host->QueryPowerStatus()) owner_.QueryPowerStatus();
}

void DeviceLink::WaitForReceiverDevice() {
    if (owner_.PowerStatusSupported()) {
        // The receiver answers before its wireless device does: wait for it.
        for (int attempt = 1; attempt <= kLinkQueryAttempts; ++attempt) {
            if (command_.QueryLink()) break;
            if (attempt < kLinkQueryAttempts) DebugLine(kTraceLinkQueryFailed);
            std::this_thread::sleep_for(std::chrono::milliseconds(kLinkQueryPauseMs));
        }
        DebugLine(kTraceLinkQueryDone);
        QueryOwnerPowerStatus();
    }
    if (DeviceLinkHost* host = host_.load()) host->StartEntryTimer(kEntryTimerOnlineCheck, kOnlineCheckDelayMs);
}

void DeviceLink::AfterSwitchToCable() {
    DeviceLinkHost* host = host_.load();
    if (host) {
        host->StartEntryTimer(kEntryTimerConnect, kConnectDelayMs);
        host->SendMainWindowMessage(kDeviceEntryStateMessage, uintptr_t(owner_.DeviceRow()), 1);
    }
    if (!owner_.PowerStatusSupported()) return;
    if (host)
        host->RunOnDeviceThread([this] { QueryOwnerPowerStatus(); });
    else
        QueryOwnerPowerStatus();
}

void DeviceLink::DetachCommandLink() {
    command_.SetOpenFlag(0);
    command_.EndpointA().CloseEndpoint();
    command_.EndpointB().CloseEndpoint();
}

// --- notification channel --------------------------------------------------

HidEndpoint& DeviceLink::NotificationEndpoint(LinkSide link) {
    return link == LinkSide::kReceiver ? notification_.EndpointB() : notification_.EndpointA();
}

std::recursive_mutex& DeviceLink::NotificationLock(LinkSide link) {
    return link == LinkSide::kReceiver ? notification_.EndpointBLock() : notification_.IoLock();
}

void DeviceLink::SetNotificationOpen(LinkSide link, bool open) {
    if (link == LinkSide::kReceiver) {
        notification_.SetReceiverFlag(open ? 1 : 0);
    } else {
        notification_.SetOpenFlag(open ? 1 : 0);
    }
}

bool DeviceLink::NotificationLinkOpen(LinkSide link) const {
    // The channel's receiver member is endpoint B's open flag here.
    return (link == LinkSide::kReceiver ? notification_.ReceiverFlag() : notification_.OpenFlag()) != 0;
}

bool DeviceLink::ReaderRunning(LinkSide link) const {
    return readerOn_[int(link)].load() && io_.Running();
}

void DeviceLink::CloseNotificationEndpoint(LinkSide link) {
    std::lock_guard lock(NotificationLock(link));
    SetNotificationOpen(link, false);
    // Releases the I/O thread's wait on it first.
    NotificationEndpoint(link).CloseEndpoint();
}

bool DeviceLink::OpenNotificationLink(const std::string& path, LinkSide link) {
    if (link == LinkSide::kReceiver && !IsInputDevice()) return false;
    std::lock_guard control(controlMutex_);
    bool opened;
    {
        std::lock_guard lock(NotificationLock(link));
        HidEndpoint& endpoint = NotificationEndpoint(link);
        SetNotificationOpen(link, false);
        endpoint.CloseEndpoint();
        opened = OpenShared(endpoint, path);
        if (opened) SetNotificationOpen(link, true);
    }
    // The link is read even when the open failed: it idles until it opens.
    readerGeneration_[int(link)].fetch_add(1);
    readerOn_[int(link)].store(true);
    EnsureIoThread();
    WakeIo();
    return opened;
}

void DeviceLink::CloseNotificationLink(LinkSide link) {
    std::lock_guard control(controlMutex_);
    // The reading ends whether or not the link ever opened.
    const bool was = readerOn_[int(link)].exchange(false);
    CloseNotificationEndpoint(link);
    // A pass over the link that is under way ends before the close returns:
    // nothing of the link is dispatched afterwards.
    if (!OnIoThread()) std::lock_guard pass(serviceMutex_);
    if (was) DebugLine(IsInputDevice() ? kTraceInputReaderExit : kTraceReaderExit);
    StopIoThreadIfIdle();
}

// --- the I/O thread ----------------------------------------------------------

bool DeviceLink::ServiceNotifications(LinkSide link) {
    std::lock_guard pass(serviceMutex_);
    if (!readerOn_[int(link)].load()) return true;
    HidEndpoint& endpoint = NotificationEndpoint(link);
    for (int i = 0; i < kMostReportsPerWake; ++i) {
        uint16_t code;
        {
            // The endpoint's buffers live only while it is open; closing it
            // takes this lock.
            std::lock_guard lock(NotificationLock(link));
            if (!endpoint.IsOpen()) return true;
            uint8_t* buffer = endpoint.InputReportBuffer();
            const size_t length = endpoint.Caps().inputReportByteLength;
            uint32_t bytes = 0;
            switch (endpoint.TryReadReport(buffer, length, &bytes)) {
                case HidEndpoint::ReadOutcome::kNothing: return true;
                case HidEndpoint::ReadOutcome::kFailed: return false;
                case HidEndpoint::ReadOutcome::kReport: break;
            }
            code = bytes && endpoint.UnpackInputReport(buffer, bytes) ? NotificationCode(endpoint, buffer[0]) : 0;
        }
        DebugLine(kTraceReportReceived);
        Dispatch(code, link);
    }
    return true;
}

int DeviceLink::IoProcedure(WorkerParams& params) {
    ioThread_.store(std::this_thread::get_id());
    StopEvent& stop = *params.stopEvent;
    const int stopFd = stop.PollFd();
    // A frame at once when the thread starts streaming; then when due.
    std::optional<Clock::time_point> frameDue;
    // Per notification link: paused after a failed read until then.
    std::optional<Clock::time_point> retryAt[2];
    uint32_t generation[2] = {readerGeneration_[0].load(), readerGeneration_[1].load()};
    while (!stop.IsSet()) {
        // The frame, when one is due or asked for.
        const bool kicked = frameKick_.exchange(false);
        if (kicked || (frameDue && Clock::now() >= *frameDue)) {
            frameDue.reset();
            std::lock_guard frame(frameMutex_);
            if (streaming_.load() && command_.OpenFlag()) {
                // Nothing ticks while nothing is due: a closed channel or a
                // model that sends nothing waits for a kick (a link
                // attached, host lighting given back, new settings).
                if (kicked) owner_.StreamKicked();
                const uint32_t waitMs = owner_.StreamFrame(NowMs());
                // The cadence counts from the end of the frame's exchange.
                if (waitMs != DeviceLinkOwner::kStreamIdle)
                    frameDue = Clock::now() + std::chrono::milliseconds(waitMs);
            }
        }
        if (!streaming_.load()) frameDue.reset();

        // One sleep on everything the thread waits for.
        pollfd fds[6];
        nfds_t count = 0;
        if (wakeFd_ >= 0) fds[count++] = {wakeFd_, POLLIN, 0};
        if (stopFd >= 0) fds[count++] = {stopFd, POLLIN, 0};
        int at[2] = {-1, -1};
        std::optional<Clock::time_point> until = frameDue;
        const auto now = Clock::now();
        for (LinkSide side : {LinkSide::kCable, LinkSide::kReceiver}) {
            const int s = int(side);
            if (!readerOn_[s].load()) continue;
            const uint32_t g = readerGeneration_[s].load();
            if (g != generation[s]) {
                // Opened again: a pause of the link before is over.
                generation[s] = g;
                retryAt[s].reset();
            }
            if (retryAt[s] && now < *retryAt[s]) {
                if (!until || *retryAt[s] < *until) until = retryAt[s];
                continue;
            }
            retryAt[s].reset();
            int releaseFd = -1;
            const int fd = NotificationEndpoint(side).BeginWait(&releaseFd);
            if (fd < 0) continue;  // not open: opening the link wakes the thread
            at[s] = int(count);
            fds[count++] = {fd, POLLIN, 0};
            fds[count++] = {releaseFd, POLLIN, 0};
        }
        if (wakeFd_ < 0 || stopFd < 0) {
            const auto limit = now + kNoWakeFdPoll;
            if (!until || limit < *until) until = limit;
        }
        timespec ts{};
        timespec* timeout = nullptr;
        if (until) {
            const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            ts.tv_sec = time_t(ns / 1000000000);
            ts.tv_nsec = long(ns % 1000000000);
            timeout = &ts;
        }
        const int r = ::ppoll(fds, count, timeout, nullptr);
        const int error = r < 0 ? errno : 0;

        // The endpoints go back first: a close may be waiting for them.
        bool readable[2] = {false, false};
        for (LinkSide side : {LinkSide::kCable, LinkSide::kReceiver}) {
            const int s = int(side);
            if (at[s] < 0) continue;
            readable[s] = r > 0 && fds[at[s]].revents != 0;
            NotificationEndpoint(side).EndWait();
        }
        if (r < 0 && error != EINTR) {
            // A failing poll must not spin.
            stop.Wait(uint32_t(kReaderRetry.count()));
            continue;
        }
        if (r > 0 && wakeFd_ >= 0 && (fds[0].revents & POLLIN)) {
            uint64_t value;
            [[maybe_unused]] ssize_t n = ::read(wakeFd_, &value, sizeof value);
        }
        for (LinkSide side : {LinkSide::kCable, LinkSide::kReceiver}) {
            if (!readable[int(side)] || stop.IsSet()) continue;
            if (!ServiceNotifications(side)) retryAt[int(side)] = Clock::now() + kReaderRetry;
        }
    }
    ioThread_.store(std::thread::id());
    return 0;
}

void DeviceLink::WakeIo() {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

bool DeviceLink::EnsureIoThread() {
    if (io_.Running()) return true;
    return StartWorkerThread(io_, [this](WorkerParams& p) { return IoProcedure(p); }, this);
}

void DeviceLink::StopIoThreadIfIdle() {
    if (readerOn_[0].load() || readerOn_[1].load() || streaming_.load()) return;
    if (OnIoThread()) return;  // it cannot wait for itself
    StopWorkerThread(io_, ReaderStopTimeoutMs());
}

void DeviceLink::RequestReread(uint32_t delayMs) {
    if (DeviceLinkHost* host = host_.load()) host->StartEntryTimer(kEntryTimerReread, delayMs);
}

void DeviceLink::Dispatch(uint16_t code, LinkSide link) {
    if (code < kNotifyReread) return;
    const NotificationPolicy& policy = model_.notifications;
    if (code == kNotifyReread || (policy.rereadOnKeyboardCode && code == kNotifyRereadKeyboard)) {
        DebugLine(kTraceRereadRequest);
        RequestReread(policy.rereadDelayMs);
    } else if (policy.reactiveTriggerOnCable && code == kNotifyReactiveTrigger && link == LinkSide::kCable) {
        owner_.TriggerReactiveLighting();
    } else if (policy.passesStateChanges) {
        owner_.HandleNotification(code, link);
    }
}

// --- streaming -----------------------------------------------------------------

uint32_t DeviceLink::NowMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void DeviceLink::KickStream() {
    frameKick_.store(true);
    if (streaming_.load()) WakeIo();
}

bool DeviceLink::StartLightingThread() {
    std::lock_guard control(controlMutex_);
    bool was;
    {
        std::unique_lock frame(frameMutex_, std::defer_lock);
        if (!OnIoThread()) frame.lock();
        was = streaming_.exchange(true);
    }
    // A start while streaming starts it again: the old one ends.
    if (was) DebugLine(kTraceLightingExit);
    frameKick_.store(true);
    if (!EnsureIoThread()) {
        streaming_.store(false);
        return false;
    }
    WakeIo();
    return true;
}

void DeviceLink::StopLightingThread() {
    std::lock_guard control(controlMutex_);
    bool was;
    {
        // Waits for a frame under way.
        std::unique_lock frame(frameMutex_, std::defer_lock);
        if (!OnIoThread()) frame.lock();
        was = streaming_.exchange(false);
    }
    if (was) DebugLine(kTraceLightingExit);
    StopIoThreadIfIdle();
}

void DeviceLink::StopThreads() {
    std::lock_guard control(controlMutex_);
    bool streamed;
    {
        std::unique_lock frame(frameMutex_, std::defer_lock);
        if (!OnIoThread()) frame.lock();
        streamed = streaming_.exchange(false);
    }
    const bool readers[2] = {readerOn_[0].exchange(false), readerOn_[1].exchange(false)};
    // A frame's exchange may take its whole time-out before the stop is seen.
    if (!OnIoThread()) StopWorkerThread(io_, streamed ? kWorkerStopTimeoutMs : ReaderStopTimeoutMs());
    if (streamed) DebugLine(kTraceLightingExit);
    for (bool reader : readers)
        if (reader) DebugLine(IsInputDevice() ? kTraceInputReaderExit : kTraceReaderExit);
}

}  // namespace nx::link
