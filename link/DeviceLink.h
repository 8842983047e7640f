// The links of one device: its command channel and its notification channel,
// each holding the cable link's interface as endpoint A and the receiver
// link's as endpoint B; attaching, switching and detaching them as discovery
// finds interfaces come and go; and the device's I/O thread, which reads the
// open notification links and streams the device's light frames.
//
// The I/O thread sleeps in one poll on the notification endpoints, the
// frame that is due and its wake descriptor (a kick, a link opened or
// closed, the stop). It runs while the device has an open notification link
// (a "reader") or streams (the "lighting thread"); the two roles start and
// stop on their own, the thread ends when neither is left.
//
// Discovery calls the attach, detach, open and close operations on the UI
// thread; none of them exchanges anything with the device. A switch of the
// command link runs on the device's own thread (its host's, DeviceSession),
// and so do the queries that follow it (DeviceLinkHost::RunOnDeviceThread).
// Reading notifications only reads, decodes and dispatches: a re-read of the
// settings becomes a request for the entry's timer 1002, so it never sends
// commands.
#pragma once

#include <atomic>
#include <mutex>
#include <cstdint>
#include <string>
#include <thread>

#include "kinds/DeviceKinds.h"
#include "link/DeviceLinkHost.h"
#include "link/HidChannel.h"
#include "link/WorkerThread.h"

namespace nx::link {

// Notification codes: the first usage of a notification report.
inline constexpr uint16_t kNotifyReread = 0x0401;          // read the settings again
inline constexpr uint16_t kNotifyRereadKeyboard = 0x0402;  // the same, from a keyboard
inline constexpr uint16_t kNotifyReactiveTrigger = 0x0403; // mouse, cable link

// QueryLink after a switch to the receiver link.
inline constexpr int kLinkQueryAttempts = 26;
inline constexpr uint32_t kLinkQueryPauseMs = 50;

class DeviceLink {
  public:
    // kind: the device kind (1, 2, 3, 7; the receiver kinds 6 and 9 count as
    // 2 and 1). host may be null until the device has its list entry.
    // backend null: the process's default back end.
    DeviceLink(uint16_t kind, DeviceLinkOwner& owner, DeviceLinkHost* host = nullptr,
               HidBackend* backend = nullptr);
    // Stops the lighting thread and the reader threads, then closes everything.
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    void SetHost(DeviceLinkHost* host) { host_.store(host); }
    uint16_t Kind() const { return kind_; }
    bool IsInputDevice() const;  // keyboard or mouse: has a receiver link

    // Command channel.
    // Opens the command interface at path on the cable link (endpoint A) or the
    // receiver link (endpoint B). Does nothing and returns false when the
    // channel is already open.
    bool AttachCommandLink(const std::string& path, bool receiver);
    // Moves the open command channel to the other link, whose command
    // interface is at path. False (the channel closed) when that fails.
    bool SwitchCommandLink(const std::string& path);
    // Closes both command endpoints; exchanges under way fail.
    void DetachCommandLink();
    bool CommandLinkOpen() const { return command_.OpenFlag() != 0; }
    bool OnReceiverLink() const { return command_.ReceiverFlag() != 0; }

    // Notification channel. The mouse pad and the headset have the cable link
    // only; asking them for the receiver link does nothing.
    bool OpenNotificationLink(const std::string& path, LinkSide link);
    void CloseNotificationLink(LinkSide link);
    bool NotificationLinkOpen(LinkSide link) const;
    bool ReaderRunning(LinkSide link) const;

    // Streaming of the device's light frames on the I/O thread: it sleeps
    // until the owner's next frame is due (DeviceLinkOwner::StreamFrame), or
    // until it is kicked. Started once the device is set up after
    // connection, stopped with the device. Once StopLightingThread returns,
    // no frame is under way and none follows until the next start.
    bool StartLightingThread();
    void StopLightingThread();
    bool LightingRunning() const { return streaming_.load() && io_.Running(); }
    // Any thread: the streaming thread asks its owner for a frame now (host
    // lighting given back, new light settings, a link attached).
    void KickStream();

    // Stops every worker of the device; nothing of it runs afterwards.
    void StopThreads();

    HidChannel& CommandChannel() { return command_; }
    HidChannel& NotificationChannel() { return notification_; }
    // How long a stop waits for this device's reader threads.
    uint32_t ReaderStopTimeoutMs() const;

  private:
    int IoProcedure(WorkerParams& params);
    // Reads what the notification link holds and dispatches it; false when
    // the read failed (the link is then paused before the next try).
    bool ServiceNotifications(LinkSide link);
    // Control side (controlMutex_ held): the I/O thread started when a role
    // needs it, stopped when none is left.
    bool EnsureIoThread();
    void StopIoThreadIfIdle();
    void WakeIo();
    bool OnIoThread() const { return ioThread_.load() == std::this_thread::get_id(); }
    static uint32_t NowMs();
    void Dispatch(uint16_t code, LinkSide link);
    void RequestReread(uint32_t delayMs);
    void AfterSwitchToReceiver();
    // The receiver's wait for its wireless device after a switch, then the
    // power status and the online check (on the device's thread).
    void WaitForReceiverDevice();
    void QueryOwnerPowerStatus();
    void AfterSwitchToCable();

    HidEndpoint& NotificationEndpoint(LinkSide link);
    std::recursive_mutex& NotificationLock(LinkSide link);
    void SetNotificationOpen(LinkSide link, bool open);
    // Closes a notification endpoint and clears its flag, under its lock.
    void CloseNotificationEndpoint(LinkSide link);

    const uint16_t kind_;
    // What the device's row says of its notifications and reader stops.
    const DeviceModelRow& model_;
    DeviceLinkOwner& owner_;
    std::atomic<DeviceLinkHost*> host_;
    HidChannel command_;
    HidChannel notification_;
    WorkerRecord io_;
    std::atomic<std::thread::id> ioThread_{};
    // Serialises the control operations (start and stop of the roles).
    std::mutex controlMutex_;
    // Wakes the I/O thread (eventfd; -1 when none could be made: the thread
    // then also looks every 100 ms).
    int wakeFd_ = -1;
    // The roles. streaming_ changes under frameMutex_, which the thread holds
    // for a frame; serviceMutex_ for a pass over a notification link.
    std::atomic<bool> readerOn_[2] = {false, false};
    std::atomic<uint32_t> readerGeneration_[2] = {0, 0};
    std::atomic<bool> streaming_{false};
    std::atomic<bool> frameKick_{false};
    std::mutex frameMutex_;
    std::mutex serviceMutex_;
};

}  // namespace nx::link
