// The main window's worker threads: 20 slots, each with a manual-reset stop
// event and a parameter block {window, stop event}. Stopping signals every
// event and waits for each thread for a bounded time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/WorkerThread.h"

namespace nx {

class CMainWnd;

// The manual-reset stop event shared with the device links' workers.
using StopEvent = link::StopEvent;

struct ThreadParam {
    CMainWnd* window = nullptr;
    std::shared_ptr<StopEvent> stop;
};

class WorkerSlots {
public:
    static constexpr int kSlotCount = 20;
    using Worker = std::function<void(const ThreadParam&)>;

    ~WorkerSlots();

    // Creates the 20 events (not signalled) and parameter blocks.
    void Create(CMainWnd* window);
    bool HasEvents() const { return static_cast<bool>(slots_[0].param); }
    // Starts a worker in a free slot; false for a bad slot, a slot with a
    // thread, or before Create. The thread is named name, or "nx-slot-N"
    // without one (a worker may rename itself).
    bool Start(int slot, Worker worker, std::string name = {});
    bool IsRunning(int slot) const;
    const ThreadParam* Param(int slot) const;

    // Signals every stop event, then waits for each thread up to timeout. A
    // thread that has not ended by then is traced as late and still joined:
    // no worker outlives the window. Returns the number of threads that were
    // late.
    int StopAll(std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

private:
    struct Finished {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    struct Slot {
        std::shared_ptr<ThreadParam> param;
        std::thread thread;
        std::shared_ptr<Finished> finished;
    };
    Slot slots_[kSlotCount];
};

}  // namespace nx
