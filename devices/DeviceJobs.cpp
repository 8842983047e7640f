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
    if (!send) return false;
    std::lock_guard lock(mutex_);
    if (stopping_ || stopped_) return false;
    if (!key.empty()) {
        for (Job& queued : queue_) {
            if (queued.key != key) continue;
            // Not started yet: the newer block takes its place in the line.
            queued.send = std::move(send);
            queued.report = std::move(report);
            ++counts_.replaced;
            return true;
        }
    }
    queue_.push_back(Job{std::move(key), std::move(send), std::move(report), generation_});
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Run(); });
        threadId_ = thread_.get_id();
    }
    wake_.notify_one();
    return true;
}

void DeviceJobs::Cancel() {
    std::lock_guard lock(mutex_);
    counts_.dropped += queue_.size();
    queue_.clear();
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
    if (!queue_.empty() || running_) return false;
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
    return threadId_;
}

void DeviceJobs::Run() {
    {
        std::lock_guard lock(mutex_);
        SetCurrentThreadName(threadName_);
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // While stopping the queued jobs still go out: the device keeps the
        // user's last change. Then the thread ends.
        if (queue_.empty()) break;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        lock.unlock();
        const DeviceResult result = job.send();
        lock.lock();
        running_ = false;
        ++counts_.run;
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
