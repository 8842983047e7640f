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
// The thread starts with the first job and sleeps on a condition variable
// while there is nothing to do (no wakes when idle).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "devices/DeviceResult.h"

namespace nx::devices {

// Keys of the jobs a newer one of the same kind replaces while they wait.
inline const std::string kSettingsJob = "settings";
inline const std::string kCustomTableJob = "custom-table";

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

    // The device went away: the jobs not started are dropped, the running
    // one ends on its own and is not reported. Does not wait; the writer
    // takes new jobs afterwards (the device may come back).
    void Cancel();
    // For good (the model goes): no new jobs, the queued ones still run
    // (their results not reported), then the thread ends. Returns once it
    // has.
    void Stop();

    // Nothing queued, nothing running and every report delivered (or
    // dropped by Cancel/Stop).
    bool Idle() const;
    // Counters for tests and diagnostics.
    struct Counts {
        uint64_t run = 0;       // sends run
        uint64_t replaced = 0;  // jobs replaced before they started
        uint64_t dropped = 0;   // jobs dropped by Cancel
        uint64_t reported = 0;  // reports run
    };
    Counts GetCounts() const;
    // The writer's thread id (default-constructed before it started).
    std::thread::id WriterThread() const;

  private:
    struct Job {
        std::string key;
        Send send;
        Report report;
        uint64_t generation = 0;
    };
    // What a posted report needs even after the queue is gone.
    struct Shared {
        std::mutex mutex;
        int outstanding = 0;  // reports posted, not yet run
        uint64_t generation = 0;  // raised by Cancel and Stop
        uint64_t reported = 0;
    };

    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool running_ = false;  // a send runs now
    bool stopping_ = false;
    bool stopped_ = false;
    uint64_t generation_ = 0;
    std::string threadName_;
    Poster poster_;
    std::thread thread_;
    std::thread::id threadId_;
    Counts counts_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace nx::devices
