/*
 * Implements the worker start and stop protocol. StopEvent pairs a mutex-guarded flag with a
 * condition variable for waiting threads and, on request, an eventfd kept readable while the flag
 * is set. WorkerThreadHandle runs the procedure on a std::thread and sets its own finished flag,
 * so the stop can wait with a time-out before it joins. StartWorkerThread stops any earlier
 * worker, gives the record a fresh event and a parameter block, and starts the thread.
 * StopWorkerThread sets the event, runs the record's release step, waits, joins, then frees the
 * event and parameters.
 */
#include "link/WorkerThread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/Diagnostics.h"
#include "platform/ThreadName.h"

namespace nx::link {
namespace {

// The trace lines for the ended, timed-out and self-stop outcomes, passed unchanged to DebugLine.
constexpr const char* kTraceEnded = "线程退出：：对象处于激发状态\n";
constexpr const char* kTraceTimedOut = "线程退出：：对象处于非激发状态，超时\n";
constexpr const char* kTraceError = "线程退出：：错误\n";

// While a worker overruns its time-out, the stop repeats the release at this
// pace in case the worker entered its blocking call after the first one.
constexpr auto kOverrunReleaseInterval = std::chrono::milliseconds(100);

}  // namespace

namespace {

void RaisePollFd(int fd) {
    // Adds 1 to the eventfd counter, which makes it poll readable.
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

void ClearPollFd(int fd) {
    // Reads the counter back to 0, so it no longer polls readable.
    uint64_t value;
    [[maybe_unused]] ssize_t n = ::read(fd, &value, sizeof value);
}

}  // namespace

StopEvent::~StopEvent() {
    if (pollFd_ >= 0) ::close(pollFd_);
}

void StopEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        // Raised only on the change from not set to set, so repeated Sets keep the counter at 1
        // and the one read in Reset clears it.
        if (!set_ && pollFd_ >= 0) RaisePollFd(pollFd_);
        set_ = true;
    }
    // Waiters recheck set_ under the mutex, so notifying after the lock is released loses nothing.
    changed_.notify_all();
}

void StopEvent::Reset() {
    std::lock_guard lock(mutex_);
    if (set_ && pollFd_ >= 0) ClearPollFd(pollFd_);
    set_ = false;
}

int StopEvent::PollFd() const {
    std::lock_guard lock(mutex_);
    if (pollFd_ < 0) {
        // If the event is already set, the new descriptor is raised at once so that it matches the
        // flag. If eventfd fails, pollFd_ stays -1 and the next call tries again.
        pollFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (pollFd_ >= 0 && set_) RaisePollFd(pollFd_);
    }
    return pollFd_;
}

bool StopEvent::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

bool StopEvent::Wait(uint32_t timeoutMs) const { return Wait(std::chrono::milliseconds(timeoutMs)); }

bool StopEvent::Wait(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is checked first and after each wake-up. An event set before the call returns
    // true at once, spurious wake-ups are ignored, and at the time-out the flag's current value is
    // returned.
    return changed_.wait_for(lock, timeout, [this] { return set_; });
}

// The thread and the flag that tells the stop it has ended (std::thread can
// only be joined without a time-out).
class WorkerThreadHandle {
  public:
    WorkerThreadHandle() = default;

    void Start(WorkerProcedure procedure, WorkerParams* params, std::string name) {
        // The lambda captures this, so the handle must not move while the thread runs; the record
        // holds it behind a unique_ptr. The procedure's result is discarded.
        thread_ = std::thread([this, procedure = std::move(procedure), params, name = std::move(name)] {
            if (!name.empty()) SetCurrentThreadName(name);
            procedure(*params);
            {
                std::lock_guard lock(mutex_);
                // Set only after the procedure returns, under the mutex that WaitEnded waits on.
                finished_ = true;
            }
            ended_.notify_all();
        });
    }

    bool WaitEnded(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, timeout, [this] { return finished_; });
    }

    bool Finished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }

    void Join() {
        if (thread_.joinable()) thread_.join();
    }

    bool IsCurrentThread() const { return thread_.get_id() == std::this_thread::get_id(); }

  private:
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool finished_ = false;
};

WorkerRecord::WorkerRecord() = default;

WorkerRecord::~WorkerRecord() {
    // Destroying a record stops its worker with the default time-out, which blocks until the
    // worker ends.
    if (stopEvent || thread) StopWorkerThread(*this, kWorkerStopTimeoutMs);
}

bool WorkerRecord::Running() const { return thread && !thread->Finished(); }

std::string WorkerThreadName(std::initializer_list<std::string_view> parts) {
    std::string name;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        if (!name.empty()) name += '-';
        // Only ASCII capitals are lowered: ("IO", "", "Kb") gives "io-kb".
        for (char c : part) name += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return name;
}

bool StartWorkerThread(WorkerRecord& record, WorkerProcedure procedure, void* device) {
    if (record.stopEvent || record.thread) StopWorkerThread(record, kWorkerStopTimeoutMs);
    if (!record.params) record.params = std::make_unique<WorkerParams>();
    // A new event, not set: a stop that comes before the worker's first poll
    // is not lost.
    record.stopEvent = std::make_unique<StopEvent>();
    record.params->device = device;
    record.params->stopEvent = record.stopEvent.get();
    // std::thread throws std::system_error when no thread can be made; the record then loses its
    // event and parameters as well.
    auto handle = std::make_unique<WorkerThreadHandle>();
    try {
        handle->Start(std::move(procedure), record.params.get(), record.name);
    } catch (const std::system_error&) {
        record.stopEvent.reset();
        record.params.reset();
        return false;
    }
    record.thread = std::move(handle);
    return true;
}

WorkerStopOutcome StopWorkerThread(WorkerRecord& record, uint32_t timeoutMs) {
    if (!record.stopEvent) return WorkerStopOutcome::kNothingToStop;
    record.stopEvent->Set();
    WorkerStopOutcome outcome = WorkerStopOutcome::kNothingToStop;
    // Called from the worker itself, the stop returns kError without waiting or joining, leaving
    // the event set and the thread, event and parameters in the record.
    if (record.thread && record.thread->IsCurrentThread()) {
        // A worker cannot wait for itself; it ends when it next polls.
        DebugLine(kTraceError);
        return WorkerStopOutcome::kError;
    }
    if (record.thread) {
        if (record.release) record.release();
        if (record.thread->WaitEnded(std::chrono::milliseconds(timeoutMs))) {
            DebugLine(kTraceEnded);
            outcome = WorkerStopOutcome::kEnded;
        } else {
            DebugLine(kTraceTimedOut);
            outcome = WorkerStopOutcome::kTimedOut;
            // No thread is killed: keep releasing until it ends by itself.
            while (!record.thread->WaitEnded(kOverrunReleaseInterval)) {
                if (record.release) record.release();
            }
        }
        record.thread->Join();
        record.thread.reset();
    }
    // A record with an event but no thread reaches here with kNothingToStop and is still cleared.
    record.stopEvent.reset();
    record.params.reset();
    return outcome;
}

}  // namespace nx::link
