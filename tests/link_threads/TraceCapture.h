// Collects the diagnostic lines written while it lives (any thread).
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Diagnostics.h"

namespace nx::test {

// Collects every diagnostic line written while an instance lives, by installing a callback through
// SetDiagnosticCapture in the constructor and an empty one in the destructor. The callback may run
// on any thread: it appends under the mutex and notifies afterwards, so WaitFor can block until a
// line shows up. Lines, Count and WaitFor copy or compare under the same mutex, matching whole
// lines exactly.
class TraceCapture {
  public:
    TraceCapture() {
        SetDiagnosticCapture([this](std::string_view line) {
            {
                std::lock_guard lock(mutex_);
                lines_.emplace_back(line);
            }
            added_.notify_all();
        });
    }
    ~TraceCapture() { SetDiagnosticCapture({}); }

    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    int Count(const std::string& line) const {
        std::lock_guard lock(mutex_);
        return int(std::count(lines_.begin(), lines_.end(), line));
    }

    // Waits until line has been written at least n times.
    bool WaitFor(const std::string& line, int n = 1,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) {
        std::unique_lock lock(mutex_);
        return added_.wait_for(lock, timeout, [&] {
            return std::count(lines_.begin(), lines_.end(), line) >= n;
        });
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable added_;
    std::vector<std::string> lines_;
};

}  // namespace nx::test
