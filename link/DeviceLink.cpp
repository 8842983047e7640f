#include "link/DeviceLink.h"

#include <chrono>
#include <thread>

#include "kinds/DeviceKinds.h"
#include "platform/Diagnostics.h"

namespace nx::link {
namespace {

// A reader whose link is not open has nothing to do until it is stopped.
constexpr uint32_t kReaderIdleWaitMs = 24u * 60u * 60u * 1000u;
// The pause after a failed read.
constexpr uint32_t kReaderRetryMs = 100;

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
constexpr DeviceModelRow kUnknownModel{0, 0, "", {}, 0, 0, 0, 0, -1, "", "", "", "", "", "", kLightingDeviceNotifications,
                                      false, false, false, false, false, kWorkerStopTimeoutMs, "", ""};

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
    cableReader_.release = [this] { CloseNotificationEndpoint(LinkSide::kCable); };
    receiverReader_.release = [this] { CloseNotificationEndpoint(LinkSide::kReceiver); };
    cableReader_.name = WorkerThreadName({"rd", model_.modelName, "cable"});
    receiverReader_.name = WorkerThreadName({"rd", model_.modelName, "rx"});
    lighting_.name = WorkerThreadName({"st", model_.modelName});
}

DeviceLink::~DeviceLink() {
    StopThreads();
    DetachCommandLink();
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
    if (owner_.PowerStatusSupported()) {
        // The receiver answers before its wireless device does: wait for it.
        for (int attempt = 1; attempt <= kLinkQueryAttempts; ++attempt) {
            if (command_.QueryLink()) break;
            if (attempt < kLinkQueryAttempts) DebugLine(kTraceLinkQueryFailed);
            std::this_thread::sleep_for(std::chrono::milliseconds(kLinkQueryPauseMs));
        }
        DebugLine(kTraceLinkQueryDone);
        owner_.QueryPowerStatus();
    }
    if (DeviceLinkHost* host = host_.load()) host->StartEntryTimer(kEntryTimerOnlineCheck, kOnlineCheckDelayMs);
}

void DeviceLink::AfterSwitchToCable() {
    if (DeviceLinkHost* host = host_.load()) {
        host->StartEntryTimer(kEntryTimerConnect, kConnectDelayMs);
        host->SendMainWindowMessage(kDeviceEntryStateMessage, uintptr_t(owner_.DeviceRow()), 1);
    }
    if (owner_.PowerStatusSupported()) owner_.QueryPowerStatus();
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

WorkerRecord& DeviceLink::Reader(LinkSide link) {
    return link == LinkSide::kReceiver ? receiverReader_ : cableReader_;
}

const WorkerRecord& DeviceLink::Reader(LinkSide link) const {
    return link == LinkSide::kReceiver ? receiverReader_ : cableReader_;
}

bool DeviceLink::ReaderRunning(LinkSide link) const { return Reader(link).Running(); }

void DeviceLink::CloseNotificationEndpoint(LinkSide link) {
    std::lock_guard lock(NotificationLock(link));
    SetNotificationOpen(link, false);
    NotificationEndpoint(link).CloseEndpoint();
}

bool DeviceLink::OpenNotificationLink(const std::string& path, LinkSide link) {
    if (link == LinkSide::kReceiver && !IsInputDevice()) return false;
    StopWorkerThread(Reader(link), ReaderStopTimeoutMs());
    bool opened;
    {
        std::lock_guard lock(NotificationLock(link));
        HidEndpoint& endpoint = NotificationEndpoint(link);
        endpoint.CloseEndpoint();
        opened = OpenShared(endpoint, path);
        if (opened) SetNotificationOpen(link, true);
    }
    // The reader runs even when the open failed: it idles until the link opens.
    StartWorkerThread(Reader(link), [this, link](WorkerParams& p) { return ReaderProcedure(p, link); },
                      this);
    return opened;
}

void DeviceLink::CloseNotificationLink(LinkSide link) {
    // The reader is stopped whether or not the link ever opened, so that no
    // idle reader outlives its link.
    StopWorkerThread(Reader(link), ReaderStopTimeoutMs());
    CloseNotificationEndpoint(link);
}

// --- reader threads --------------------------------------------------------

int DeviceLink::ReaderProcedure(WorkerParams& params, LinkSide link) {
    HidEndpoint& endpoint = NotificationEndpoint(link);
    StopEvent& stop = *params.stopEvent;
    // Between reports the reader sleeps only in its read, which the stop
    // releases. A link that is not open waits for the stop alone (opening the
    // link starts a new reader); after a failed read it pauses before trying
    // again, so that an endpoint in error never spins.
    while (!stop.IsSet()) {
        if (!NotificationLinkOpen(link)) {
            stop.Wait(kReaderIdleWaitMs);
            continue;
        }
        uint8_t* buffer;
        size_t length;
        {
            // The endpoint's buffers live only while it is open; closing it
            // takes this lock.
            std::lock_guard lock(NotificationLock(link));
            if (!endpoint.IsOpen()) {
                stop.Wait(kReaderRetryMs);
                continue;
            }
            buffer = endpoint.InputReportBuffer();
            length = endpoint.Caps().inputReportByteLength;
        }
        uint32_t bytes = 0;
        if (!endpoint.ReadReport(buffer, length, &bytes, kInfinite)) {
            stop.Wait(kReaderRetryMs);
            continue;
        }
        uint16_t code;
        {
            std::lock_guard lock(NotificationLock(link));
            if (!endpoint.IsOpen()) continue;
            code = bytes && endpoint.UnpackInputReport(buffer, bytes)
                       ? NotificationCode(endpoint, buffer[0])
                       : 0;
        }
        DebugLine(kTraceReportReceived);
        Dispatch(code, link);
    }
    DebugLine(IsInputDevice() ? kTraceInputReaderExit : kTraceReaderExit);
    return 0;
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

// --- lighting (streaming) thread ---------------------------------------------

uint32_t DeviceLink::NowMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void DeviceLink::KickStream() {
    {
        std::lock_guard lock(streamMutex_);
        streamKicked_ = true;
    }
    streamWake_.notify_all();
}

// Sleeps until the next frame is due, the thread is kicked or stopped;
// true when stopped.
bool DeviceLink::WaitForStream(const StopEvent& stop, uint32_t waitMs) {
    std::unique_lock lock(streamMutex_);
    auto woken = [&] { return streamKicked_ || stop.IsSet(); };
    if (waitMs == DeviceLinkOwner::kStreamIdle)
        streamWake_.wait(lock, woken);
    else
        streamWake_.wait_for(lock, std::chrono::milliseconds(waitMs), woken);
    streamKicked_ = false;
    return stop.IsSet();
}

int DeviceLink::LightingProcedure(WorkerParams& params) {
    StopEvent& stop = *params.stopEvent;
    // One wake per frame: the owner brings its effect up to the present,
    // sends the frame and says when the next one is due. Nothing ticks while
    // nothing is due: a closed channel or a model that sends nothing waits
    // for a kick (a link attached, host lighting given back, new settings).
    uint32_t waitMs = 0;
    while (!WaitForStream(stop, waitMs)) {
        if (!command_.OpenFlag()) {
            waitMs = DeviceLinkOwner::kStreamIdle;
            continue;
        }
        waitMs = owner_.StreamFrame(NowMs());
    }
    DebugLine(kTraceLightingExit);
    return 0;
}

bool DeviceLink::StartLightingThread() {
    StopLightingThread();
    {
        std::lock_guard lock(streamMutex_);
        streamKicked_ = false;
    }
    lighting_.release = [this] { KickStream(); };
    return StartWorkerThread(lighting_, [this](WorkerParams& p) { return LightingProcedure(p); }, this);
}

void DeviceLink::StopLightingThread() { StopWorkerThread(lighting_, kWorkerStopTimeoutMs); }

void DeviceLink::StopThreads() {
    StopLightingThread();
    StopWorkerThread(cableReader_, ReaderStopTimeoutMs());
    StopWorkerThread(receiverReader_, ReaderStopTimeoutMs());
}

}  // namespace nx::link
