/*
 * Runs up to twenty worker threads for the main window. Create gives each slot a shared parameter
 * block and stop event. Start runs a worker on the slot's thread, which raises a shared Finished
 * flag when the worker returns; IsRunning reads that flag. StopAll signals every event, waits on
 * each flag, joins each thread and clears every slot, so Create must run again before any Start.
 */
#include "app/WorkerSlots.h"

#include <string>

#include "platform/Diagnostics.h"
#include "platform/ThreadName.h"

namespace nx {

// Ensures no slot's thread is still joinable when the slots are destroyed.
WorkerSlots::~WorkerSlots() { StopAll(); }

void WorkerSlots::Create(CMainWnd* window) {
    for (Slot& slot : slots_) {
        // A slot that already has a block keeps its event and window, so repeated calls change
        // nothing.
        if (slot.param) continue;
        slot.param = std::make_shared<ThreadParam>();
        slot.param->window = window;
        slot.param->stop = std::make_shared<StopEvent>();
    }
}

bool WorkerSlots::Start(int index, Worker worker, std::string name) {
    if (index < 0 || index >= kSlotCount || !worker) return false;
    Slot& slot = slots_[index];
    if (!slot.param || slot.thread.joinable()) return false;
    if (name.empty()) name = "nx-slot-" + std::to_string(index);
    slot.finished = std::make_shared<Finished>();
    // The thread holds its own copies of the parameter and flag pointers, so both outlive the slot
    // resetting them in StopAll.
    slot.thread = std::thread([param = slot.param, finished = slot.finished,
                               worker = std::move(worker), name = std::move(name)] {
        SetCurrentThreadName(name);
        worker(*param);
        {
            // Setting done under the mutex before notifying means StopAll cannot miss it between
            // its predicate check and sleeping.
            std::lock_guard lock(finished->mutex);
            finished->done = true;
        }
        finished->cv.notify_all();
    });
    return true;
}

bool WorkerSlots::IsRunning(int index) const {
    if (index < 0 || index >= kSlotCount) return false;
    const Slot& slot = slots_[index];
    // A slot that was never started or already joined is not running.
    if (!slot.thread.joinable() || !slot.finished) return false;
    std::lock_guard lock(slot.finished->mutex);
    return !slot.finished->done;
}

const ThreadParam* WorkerSlots::Param(int index) const {
    if (index < 0 || index >= kSlotCount) return nullptr;
    return slots_[index].param.get();
}

int WorkerSlots::StopAll(std::chrono::milliseconds timeout) {
    // HasEvents looks only at slot 0, which StopAll clears, so a second StopAll returns 0.
    if (!HasEvents()) return 0;
    for (Slot& slot : slots_)
        if (slot.param) slot.param->stop->Set();
    int timedOut = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& slot = slots_[i];
        if (!slot.thread.joinable()) {
            DebugLine("错误\n" + std::to_string(i));
        } else {
            std::unique_lock lock(slot.finished->mutex);
            // For example, with a 1000 ms timeout and a worker needing 3 s, the wait gives up
            // after 1 s, counts it late, and join waits the remaining 2 s.
            const bool ended =
                slot.finished->cv.wait_for(lock, timeout, [&] { return slot.finished->done; });
            lock.unlock();
            if (ended) {
                DebugLine("所有对象处于激发状态");
                slot.thread.join();
            } else {
                DebugLine("所有对象处于非激发状态，超时");
                // Linux has no safe way to end a thread from outside, and a
                // thread left running would outlive the window it points to:
                // every worker polls its stop event, so wait for it to end.
                slot.thread.join();
                ++timedOut;
            }
        }
        slot.param.reset();
        slot.finished.reset();
    }
    return timedOut;
}

}  // namespace nx
