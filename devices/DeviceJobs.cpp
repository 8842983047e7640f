#include "devices/DeviceJobs.h"

#include <utility>

#include "platform/ThreadName.h"

namespace nx::devices {

DeviceJobs::DeviceJobs(std::string threadName) : threadName_(std::move(threadName)) {}

DeviceJobs::~DeviceJobs() { Stop(); }

void DeviceJobs::SetThreadName(std::string name) {
    std::lock_guard lock(mutex_);
    threadName_ = std::move(name);
}

void DeviceJobs::SetPoster(Poster poster) {
    std::lock_guard lock(mutex_);
    poster_ = std::move(poster);
}

bool DeviceJobs::HasPoster() const {
    std::lock_guard lock(mutex_);
    return bool(poster_);
}

bool DeviceJobs::Post(std::string key, Send send, Report report) {
    return Queue(Job{std::move(key), std::move(send), std::move(report)});
}

bool DeviceJobs::PostSettled(std::string key, uint32_t settleMs, Send send, Report report) {
    if (key.empty()) return Post(std::move(key), std::move(send), std::move(report));
    Job job{std::move(key), std::move(send), std::move(report)};
    job.settled = true;
    const Clock::time_point now = Clock::now();
    const auto settle = std::chrono::milliseconds(settleMs);
    {
        std::lock_guard lock(mutex_);
        auto last = lastSettled_.find(job.key);
        // Within the settle time of the previous one: part of a burst.
        if (last != lastSettled_.end() && now - last->second < settle) job.due = now + settle;
        lastSettled_[job.key] = now;
    }
    return Queue(std::move(job));
}

bool DeviceJobs::PostAfter(std::string key, uint32_t delayMs, Send send, Report report) {
    Job job{std::move(key), std::move(send), std::move(report)};
    job.due = Clock::now() + std::chrono::milliseconds(delayMs);
    job.timed = true;
    return Queue(std::move(job));
}

bool DeviceJobs::Queue(Job job) {
    if (!job.send) return false;
    std::lock_guard lock(mutex_);
    if (stopping_ || stopped_) return false;
    job.generation = generation_;
    if (!job.key.empty()) {
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            if (it->key != job.key) continue;
            if (!job.timed && !it->timed) {
                // Not started yet: the newer block takes its place in the line
                // (a settling one its time too).
                it->send = std::move(job.send);
                it->report = std::move(job.report);
                if (job.settled) {
                    it->settled = true;
                    it->due = job.due;
                    wake_.notify_one();
                }
                ++counts_.replaced;
                return true;
            }
            // A timer started again: it goes to the end with its new time.
            queue_.erase(it);
            ++counts_.replaced;
            break;
        }
    }
    queue_.push_back(std::move(job));
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Run(); });
        threadId_.store(thread_.get_id());
    }
    wake_.notify_one();
    return true;
}

bool DeviceJobs::Drop(const std::string& key) {
    std::lock_guard lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->key != key) continue;
        queue_.erase(it);
        ++counts_.dropped;
        return true;
    }
    return false;
}

bool DeviceJobs::Waiting(const std::string& key) const {
    std::lock_guard lock(mutex_);
    for (const Job& job : queue_)
        if (job.key == key) return true;
    return false;
}

std::deque<DeviceJobs::Job>::iterator DeviceJobs::NextDue(Clock::time_point now, Clock::time_point* next) {
    *next = Clock::time_point::max();
    auto first = queue_.end();
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        // While stopping a settling write waits no more.
        if (it->due <= now || (stopping_ && it->settled)) {
            if (first == queue_.end()) first = it;
        } else if (it->due < *next) {
            *next = it->due;
        }
    }
    return first;
}

void DeviceJobs::Cancel() {
    std::lock_guard lock(mutex_);
    // The writes go; the timers stay (their handlers look at the link
    // themselves: the online check finds the device again).
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->timed) {
            ++it;
            continue;
        }
        it = queue_.erase(it);
        ++counts_.dropped;
    }
    ++generation_;
    std::lock_guard sharedLock(shared_->mutex);
    shared_->generation = generation_;
}

void DeviceJobs::Stop() {
    std::thread ending;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopping_ = true;
        ++generation_;
        // The program's own timed jobs go; the user's writes still go out.
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->timed) {
                it = queue_.erase(it);
                ++counts_.dropped;
            } else {
                ++it;
            }
        }
        {
            std::lock_guard sharedLock(shared_->mutex);
            shared_->generation = generation_;
        }
        wake_.notify_one();
        ending = std::move(thread_);
    }
    if (ending.joinable()) ending.join();
    std::lock_guard lock(mutex_);
    stopped_ = true;
}

bool DeviceJobs::Idle() const {
    std::lock_guard lock(mutex_);
    if (running_) return false;
    // The timers that wait are the program's own, not work to be done.
    for (const Job& job : queue_)
        if (!job.timed) return false;
    std::lock_guard sharedLock(shared_->mutex);
    return shared_->outstanding == 0;
}

DeviceJobs::Counts DeviceJobs::GetCounts() const {
    std::lock_guard lock(mutex_);
    Counts out = counts_;
    std::lock_guard sharedLock(shared_->mutex);
    out.reported = shared_->reported;
    return out;
}

std::thread::id DeviceJobs::WriterThread() const {
    std::lock_guard lock(mutex_);
    return threadId_.load();
}

void DeviceJobs::Run() {
    {
        std::lock_guard lock(mutex_);
        SetCurrentThreadName(threadName_);
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        Clock::time_point next;
        auto due = NextDue(Clock::now(), &next);
        if (due == queue_.end()) {
            // While stopping the queued jobs still go out: the device keeps
            // the user's last change. Then the thread ends.
            if (stopping_ && queue_.empty()) break;
            if (next == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, next);
            continue;
        }
        Job job = std::move(*due);
        queue_.erase(due);
        running_ = true;
        lock.unlock();
        const DeviceResult result = job.send();
        lock.lock();
        running_ = false;
        ++(job.timed ? counts_.timed : counts_.run);
        const bool report = job.report && poster_ && !stopping_ && job.generation == generation_;
        if (!report) continue;
        std::shared_ptr<Shared> shared = shared_;
        {
            std::lock_guard sharedLock(shared->mutex);
            ++shared->outstanding;
        }
        // Posted under the lock: Cancel and Stop, which take it too, never
        // overtake a post that is under way.
        poster_([shared, report = std::move(job.report), generation = job.generation, result] {
            bool current;
            {
                std::lock_guard sharedLock(shared->mutex);
                --shared->outstanding;
                current = generation == shared->generation;
                if (current) ++shared->reported;
            }
            if (current) report(result);
        });
    }
}

}  // namespace nx::devices
