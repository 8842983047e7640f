// The writer of one device: the device writes the UI thread hands over, run
// in order on a thread of their own ("wr-<model>"), so that the UI thread
// never waits on USB.
//
// The UI thread prepares each job completely (the encoded block, the table,
// whatever it sends) before it queues it: a job's send works on its own copy
// and reads nothing of the model the UI thread goes on changing. Its result
// goes back through the poster, which the owner sets to a queued call onto
// its own thread; a job's report runs there, once, and never on the writer.
//
// A job queued with a key replaces a job of the same key that has not
// started yet (a settings block is the whole state: only the newest one
// matters); the replaced job is neither run nor reported.
//
// A write the user makes in bursts (a list browsed step by step) is posted
// settled (PostSettled): the first of its key goes at once; one that comes
// within the settle time of the previous one of its key waits that time
// (replaced by a newer one, it waits again from then on), so that a burst
// costs its first and its last write. A settling write lets the other
// writes behind it go first; they are whole blocks of their own.
//
// A job may also wait for its time (PostAfter): the device session's timers
// (connection, re-read, power status, online check) run this way, on the same
// thread as the writes, so that a device's reads and writes never overlap
// and a timer restarted before it fired only moves.
//
// The thread starts with the first job and sleeps on a condition variable
// while there is nothing to do, or until the next timed job is due (no wakes
// when idle, none on a fixed period).
#pragma once

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "devices/DeviceResult.h"

namespace nx::devices {

// Keys of the jobs a newer one of the same kind replaces while they wait.
inline const std::string kSettingsJob = "settings";
inline const std::string kCustomTableJob = "custom-table";
inline const std::string kKeyTableJob = "key-table";  // with the macros it needs
inline const std::string kRecoilJob = "recoil";

class DeviceJobs {
  public:
    using Send = std::function<DeviceResult()>;
    using Report = std::function<void(DeviceResult)>;
    // Hands a call to the owner's thread; must not wait for that thread.
    using Poster = std::function<void(std::function<void()>)>;

    // threadName: the writer's name as the system shows it (cut to 15).
    explicit DeviceJobs(std::string threadName = "wr");
    ~DeviceJobs();  // Stop()
    DeviceJobs(const DeviceJobs&) = delete;
    DeviceJobs& operator=(const DeviceJobs&) = delete;

    void SetThreadName(std::string name);
    // Without a poster the results are not reported.
    void SetPoster(Poster poster);
    bool HasPoster() const;

    // Queues send; report (may be empty) gets its result through the poster.
    // key empty: never replaced. False when the writer is stopped for good.
    bool Post(std::string key, Send send, Report report = {});
    // As Post, settled over settleMs (see above); key must not be empty.
    bool PostSettled(std::string key, uint32_t settleMs, Send send, Report report = {});
    // Queues send to run no earlier than delayMs from now. A timed job is the
    // program's own (a timer, a read): Stop drops it instead of running it.
    // key: as for Post; a newer job of the key replaces it and its time.
    bool PostAfter(std::string key, uint32_t delayMs, Send send, Report report = {});
    // Drops the waiting job of key (a timer killed); false when none waited.
    bool Drop(const std::string& key);
    // Whether a job of key waits.
    bool Waiting(const std::string& key) const;
    // The calling thread is the writer.
    bool OnWriter() const { return std::this_thread::get_id() == threadId_.load(); }

    // The device went away: the writes not started are dropped (timed jobs
    // stay), the running one ends on its own and is not reported. Does not wait; the writer
    // takes new jobs afterwards (the device may come back).
    void Cancel();
    // For good (the model goes): no new jobs, the queued writes still run
    // (their results not reported), the timed jobs are dropped, then the
    // thread ends. Returns once it has.
    void Stop();

    // No write queued (timed jobs waiting do not count), nothing running and
    // every report delivered (or dropped by Cancel/Stop).
    bool Idle() const;
    // Counters for tests and diagnostics.
    struct Counts {
        uint64_t run = 0;       // sends run (writes)
        uint64_t timed = 0;     // timed jobs run
        uint64_t replaced = 0;  // jobs replaced before they started
        uint64_t dropped = 0;   // jobs dropped by Cancel
        uint64_t reported = 0;  // reports run
    };
    Counts GetCounts() const;
    // The writer's thread id (default-constructed before it started).
    std::thread::id WriterThread() const;

  private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        std::string key;
        Send send;
        Report report;
        uint64_t generation = 0;
        Clock::time_point due{};  // the epoch: at once
        bool timed = false;
        bool settled = false;  // PostSettled: due is the end of its settle time
    };
    // What a posted report needs even after the queue is gone.
    struct Shared {
        std::mutex mutex;
        int outstanding = 0;  // reports posted, not yet run
        uint64_t generation = 0;  // raised by Cancel and Stop
        uint64_t reported = 0;
    };

    void Run();
    bool Queue(Job job);
    // The first job due by now, or end(); next receives the earliest due
    // time of the others.
    std::deque<Job>::iterator NextDue(Clock::time_point now, Clock::time_point* next);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    // When a settled write of each key was last posted.
    std::map<std::string, Clock::time_point> lastSettled_;
    bool running_ = false;  // a send runs now
    bool stopping_ = false;
    bool stopped_ = false;
    uint64_t generation_ = 0;
    std::string threadName_;
    Poster poster_;
    std::thread thread_;
    std::atomic<std::thread::id> threadId_{};
    Counts counts_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace nx::devices
