// The start and stop protocol shared by the worker threads (a device's I/O
// thread, the worker slots): a manual-reset stop event, which a worker may
// also poll as a descriptor, a parameter block owned by the worker's record,
// and a stop that waits a bounded time and traces its outcome.
//
// A thread is never detached or killed. A worker that may sit in a blocking
// call gets a release step in its record (closing the endpoint it reads
// from, or signalling its wake descriptor); the stop runs it right after
// signalling the event, so the blocked call returns and the worker sees the
// event on its next poll.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <initializer_list>
#include <string>
#include <string_view>

namespace nx::link {

// How long a stop waits for the worker: a device's I/O thread while it
// streams, or reads the links of a mouse pad or a headset; while it only
// reads the links of a keyboard or a mouse.
inline constexpr uint32_t kWorkerStopTimeoutMs = 1000;
inline constexpr uint32_t kInputReaderStopTimeoutMs = 500;
// The worker loops' poll of their stop event.
inline constexpr uint32_t kStopPollMs = 1;

// A manual-reset event: once set it stays set until reset; created not set.
class StopEvent {
  public:
    StopEvent() = default;
    ~StopEvent();
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // True as soon as the event is set; false when timeoutMs passed without.
    bool Wait(uint32_t timeoutMs) const;
    bool Wait(std::chrono::milliseconds timeout) const;

    // A descriptor that polls readable exactly while the event is set, for a
    // worker that sleeps in poll() on the event and descriptors of its own.
    // Made on first use and owned by the event; -1 when none could be made.
    // Only the event reads or writes it.
    int PollFd() const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
    mutable int pollFd_ = -1;  // an eventfd holding 1 while set, 0 while not
};

// What a worker gets: its device and its stop event.
struct WorkerParams {
    void* device = nullptr;
    StopEvent* stopEvent = nullptr;
};

// The thread body; its result is the thread's exit code.
using WorkerProcedure = std::function<int(WorkerParams&)>;

class WorkerThreadHandle;

struct WorkerRecord {
    WorkerRecord();
    ~WorkerRecord();  // stops a worker that still runs
    WorkerRecord(const WorkerRecord&) = delete;
    WorkerRecord& operator=(const WorkerRecord&) = delete;

    // Unblocks the worker's blocking call; run by the stop after the event is
    // set and before the wait. May be empty.
    std::function<void()> release;

    // The thread's name (SetCurrentThreadName), given when the thread starts;
    // empty: the name the process gave it.
    std::string name;

    std::unique_ptr<StopEvent> stopEvent;
    std::unique_ptr<WorkerThreadHandle> thread;
    std::unique_ptr<WorkerParams> params;

    bool Running() const;
};

enum class WorkerStopOutcome {
    kNothingToStop,  // no stop event: never started or already stopped
    kEnded,          // the worker ended within the time-out
    kTimedOut,       // it did not; the stop waited on until it ended
    kError,          // the wait itself failed
};

// A worker's thread name from its parts, in lower case and joined by '-',
// leaving out empty parts: ("rd", "MousePad", "cable") gives "rd-mousepad-cable"
// (the system keeps the first 15 characters).
std::string WorkerThreadName(std::initializer_list<std::string_view> parts);

// Starts procedure on a new thread. A worker that still runs in the record is
// stopped first (with the default time-out). False when no thread could be
// created; the record is then left without a worker.
bool StartWorkerThread(WorkerRecord& record, WorkerProcedure procedure, void* device);

// Signals the stop event, releases the worker's blocking call, waits up to
// timeoutMs for the worker to end, traces the outcome, then joins it and
// releases the event and the parameter block. Returns only once the thread
// has ended.
WorkerStopOutcome StopWorkerThread(WorkerRecord& record, uint32_t timeoutMs);

}  // namespace nx::link
