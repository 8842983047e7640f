// A device link on the simulator, with a host and an owner that record what
// the link asks of them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "kinds/DeviceKinds.h"
#include "link/DeviceLink.h"
#include "sim/DeviceSimulator.h"
#include "tests/link_threads/TraceCapture.h"

namespace nx::test {

// Runs a DeviceLink for one simulated device against a host and an owner that only record the
// calls the link makes, so tests can check them or wait for them. LinkFixture builds the simulator
// first, then the link, handing it the owner, the host and the simulator. It then points the owner
// back at the link, so owner callbacks can use the link's command channel. Host and owner guard
// their shared lists with their own mutexes and hand out copies, and tests block on WaitForTimers,
// WaitReaderBlocked or the trace capture.
struct TimerStart {
    int id;
    uint32_t ms;
    bool operator==(const TimerStart&) const = default;
};

struct MainWindowMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(const MainWindowMessage&) const = default;
};

// Formats a timer start for gtest failure output, e.g. "timer 3 @50ms".
inline std::ostream& operator<<(std::ostream& os, const TimerStart& t) {
    return os << "timer " << t.id << " @" << t.ms << "ms";
}
// Prints the message number in hex, then switches the stream back to decimal so wParam and lParam
// print in decimal.
inline std::ostream& operator<<(std::ostream& os, const MainWindowMessage& m) {
    return os << "message 0x" << std::hex << m.message << std::dec << " (" << m.wParam << ", "
              << m.lParam << ")";
}

class RecordingHost : public link::DeviceLinkHost {
  public:
    // Records under the lock and notifies only after releasing it, so a thread in WaitForTimers
    // wakes and rechecks the count.
    void StartEntryTimer(int timerId, uint32_t intervalMs) override {
        {
            std::lock_guard lock(mutex_);
            timers_.push_back({timerId, intervalMs});
        }
        changed_.notify_all();
    }
    // Messages are recorded without a notify, so no wait here wakes on them; read them with
    // Messages().
    void SendMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        std::lock_guard lock(mutex_);
        messages_.push_back({message, wParam, lParam});
    }

    // Returns a copy taken under the lock, so the caller can inspect it while the link keeps
    // appending.
    std::vector<TimerStart> Timers() const {
        std::lock_guard lock(mutex_);
        return timers_;
    }
    std::vector<MainWindowMessage> Messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // Counts every timer recorded so far, including ones started before the call: true as soon as
    // at least n exist, false once the timeout (20 s by default) runs out.
    bool WaitForTimers(size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return timers_.size() >= n; });
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<TimerStart> timers_;
    std::vector<MainWindowMessage> messages_;
};

struct Notification {
    uint16_t code;
    link::LinkSide link;
    bool operator==(const Notification&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Notification& n) {
    // Any side other than kCable prints as receiver.
    return os << "0x" << std::hex << n.code << std::dec
              << (n.link == link::LinkSide::kCable ? " cable" : " receiver");
}

class RecordingOwner : public link::DeviceLinkOwner {
  public:
    bool PowerStatusSupported() const override { return powerSupported; }
    // Reads the power status as the device models do.
    void QueryPowerStatus() override {
        uint8_t status[6] = {};
        // Appends exactly one result per call, kNoAnswer while no link is attached; the status
        // bytes read are discarded.
        powerResults.push_back(link ? link->CommandChannel().ReadStatusBlock(status, 0)
                                    : link::LinkResult::kNoAnswer);
    }
    int DeviceRow() const override { return row; }
    void HandleNotification(uint16_t code, link::LinkSide side) override {
        std::lock_guard lock(mutex_);
        notifications_.push_back({code, side});
    }
    void TriggerReactiveLighting() override { reactiveTriggers.fetch_add(1); }
    // Counts every call; with sendFrames set and a link attached it first writes frameBytes bytes
    // of 0x40, and a failed write returns 200 instead of the configured delay. Otherwise it
    // returns streamDelayMs and counts the answer in idleAnswers when it equals kStreamIdle.
    uint32_t StreamFrame(uint32_t nowMs) override {
        frames.fetch_add(1);
        if (sendFrames.load() && link) {
            // A frame's real exchange on the command channel, as the device
            // models send it.
            const std::vector<uint8_t> frame(frameBytes, 0x40);
            if (!link::Ok(link->CommandChannel().WriteLightFrame(frame))) return 200;
        }
        const uint32_t delay = streamDelayMs.load();
        if (delay == kStreamIdle) idleAnswers.fetch_add(1);
        return delay;
    }
    std::atomic<int> frames{0};
    std::atomic<uint32_t> streamDelayMs{5};
    std::atomic<int> idleAnswers{0};  // frames after which nothing was due
    std::atomic<bool> sendFrames{false};
    size_t frameBytes = 12;  // set before streaming starts

    std::vector<Notification> Notifications() const {
        std::lock_guard lock(mutex_);
        return notifications_;
    }

    // Set by LinkFixture right after the link is built; callbacks treat null as no link.
    link::DeviceLink* link = nullptr;
    bool powerSupported = false;
    int row = 0;
    std::vector<link::LinkResult> powerResults;  // UI thread only
    std::atomic<int> reactiveTriggers{0};

  private:
    mutable std::mutex mutex_;
    std::vector<Notification> notifications_;
};

// A device outside the four listed yields 0.
inline uint16_t KindOf(sim::SimDevice device) {
    switch (device) {
        case sim::SimDevice::kMouse: return kKindMouse;
        case sim::SimDevice::kKeyboard: return kKindKeyboard;
        case sim::SimDevice::kPad: return kKindMousePad;
        case sim::SimDevice::kHeadset: return kKindHeadset;
    }
    return 0;
}

// One simulated device and the link of its device object.
class LinkFixture {
  public:
    // Members are built in declaration order, so trace, host and owner exist before the link
    // receives them; the owner's back pointer is set only once the link exists.
    explicit LinkFixture(sim::SimDevice device, bool powerSupported = false)
        : device_(device),
          simulator(sim::DeviceSimulator::Options{{device}, true}),
          link(std::make_unique<link::DeviceLink>(KindOf(device), owner, &host, &simulator)) {
        owner.link = link.get();
        owner.powerSupported = powerSupported;
    }
    // Destroys the link while the simulator, owner and host it was given are still alive; trace is
    // destroyed after all of them, so lines written during teardown are still captured.
    ~LinkFixture() { link.reset(); }

    std::string CommandPath(sim::SimLink side) const { return simulator.CommandPath(device_, side); }
    std::string NotificationPath(sim::SimLink side) const {
        return simulator.NotificationPath(device_, side);
    }
    // kCable maps to kCable; every other side maps to kReceiver.
    static sim::SimLink Sim(link::LinkSide side) {
        return side == link::LinkSide::kCable ? sim::SimLink::kCable : sim::SimLink::kReceiver;
    }
    // The reader of that link waits in its read.
    bool WaitReaderBlocked(link::LinkSide side,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) {
        link::HidChannel& n = link->NotificationChannel();
        // The cable side is endpoint A of the notification channel and the receiver side endpoint
        // B.
        link::HidEndpoint& ep = side == link::LinkSide::kCable ? n.EndpointA() : n.EndpointB();
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Polls every millisecond and gives up with false once the deadline passes with no read
        // pending.
        while (!ep.ReadPending()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    sim::SimDevice device_;
    TraceCapture trace;
    RecordingHost host;
    RecordingOwner owner;
    sim::DeviceSimulator simulator;
    std::unique_ptr<link::DeviceLink> link;
};

}  // namespace nx::test
