// The worker protocol on its own: start, stop within and past the time-out,
// the release step, and stops that come before the worker's first poll.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "link/WorkerThread.h"
#include "platform/ThreadName.h"
#include "tests/link_threads/TraceCapture.h"

namespace nx::link {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The exact trace line written when a stop sees the worker end within its time-out; tests count it
// through TraceCapture, so it must match character for character, newline included.
constexpr const char* kEndedTrace = "线程退出：：对象处于激发状态\n";
// The trace line written when the time-out passes before the worker has ended; the overrun test
// expects it once and the ended line not at all.
constexpr const char* kTimedOutTrace = "线程退出：：对象处于非激发状态，超时\n";

// A worker procedure that does no work: it waits on the stop event in slices of kStopPollMs until
// the event is set, then returns 0, so each stop outcome measured with it comes from the protocol
// alone.
int PollUntilStopped(WorkerParams& p) {
    while (!p.stopEvent->Wait(kStopPollMs)) {
    }
    return 0;
}

// Manual reset: once Set, every Wait returns true, even with a zero time-out and however many
// waiters ask, until Reset clears it; on an unset event Wait returns false once its time-out
// passes.
TEST(WorkerThread, StopEventIsManualReset) {
    StopEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(2));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(1000));  // stays set for every waiter
    event.Reset();
    EXPECT_FALSE(event.Wait(1));
}

// The poll descriptor follows the event, whether it was made before or after
// a Set, and a worker sleeping in poll() on it wakes on the stop.
TEST(WorkerThread, StopEventPollFdIsReadableExactlyWhileSet) {
    // True only when poll reports exactly one descriptor with POLLIN set, so an error and a
    // time-out both count as not readable.
    auto readable = [](int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1 && (p.revents & POLLIN);
    };
    StopEvent early;
    const int fd = early.PollFd();
    ASSERT_GE(fd, 0);
    // PollFd hands back the same descriptor on each call.
    EXPECT_EQ(early.PollFd(), fd);
    EXPECT_FALSE(readable(fd, 0));
    early.Set();
    // A second Set changes nothing: the descriptor is readable, and one Reset below is enough to
    // clear it.
    early.Set();
    EXPECT_TRUE(readable(fd, 0));
    EXPECT_TRUE(readable(fd, 0));  // polling does not consume it
    early.Reset();
    EXPECT_FALSE(readable(fd, 0));
    // Resetting an event that is already reset does no harm, and a later Set makes the descriptor
    // readable again.
    early.Reset();
    early.Set();
    EXPECT_TRUE(readable(fd, 0));

    // The event is set before its descriptor is first asked for, and the new descriptor must
    // already be readable.
    StopEvent late;
    late.Set();
    EXPECT_TRUE(readable(late.PollFd(), 0));

    StopEvent waited;
    std::atomic<bool> woke{false};
    // The sleeper blocks in poll for up to 5000 ms; the 20 ms pause before Set gives it time to
    // enter poll, so the test checks a wake from inside poll rather than a descriptor that was
    // already readable.
    std::thread sleeper([&] {
        woke = readable(waited.PollFd(), 5000);
    });
    std::this_thread::sleep_for(20ms);
    waited.Set();
    sleeper.join();
    EXPECT_TRUE(woke);
}

TEST(WorkerThread, WorkerRunsUnderItsRecordsName) {
    WorkerRecord record;
    // Parts are lowercased and joined with '-', and an empty part is left out, as the "rd-rx"
    // check at the end shows.
    record.name = WorkerThreadName({"rd", "MousePad", "cable"});
    EXPECT_EQ(record.name, "rd-mousepad-cable");
    std::string seen;
    std::atomic<bool> named{false};
    ASSERT_TRUE(StartWorkerThread(record, [&](WorkerParams& p) {
        // seen is written before named is set, and the main thread reads seen only after it sees
        // named true, so the atomic orders the string write before the read.
        seen = CurrentThreadName();
        named = true;
        return PollUntilStopped(p);
    }, nullptr));
    while (!named) std::this_thread::sleep_for(1ms);
    // "rd-mousepad-cable" has 17 characters; the name read back inside the thread keeps the first
    // 15.
    EXPECT_EQ(seen, "rd-mousepad-cab");  // the system keeps 15 characters
    StopWorkerThread(record, kWorkerStopTimeoutMs);
    EXPECT_EQ(WorkerThreadName({"rd", "", "rx"}), "rd-rx");
}

// The pointer passed to StartWorkerThread reaches the procedure as p.device, and a stop within the
// time-out leaves the record empty and traces once.
TEST(WorkerThread, StartHandsOverDeviceAndStopEndsInTime) {
    test::TraceCapture trace;
    WorkerRecord record;
    int device = 0;
    std::atomic<void*> seen{nullptr};
    ASSERT_TRUE(StartWorkerThread(record, [&](WorkerParams& p) {
        seen.store(p.device);
        return PollUntilStopped(p);
    }, &device));
    EXPECT_TRUE(record.Running());
    while (!seen.load()) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(seen.load(), &device);

    // After kEnded the record has dropped its stopEvent and params, and exactly one ended line has
    // been traced.
    EXPECT_EQ(StopWorkerThread(record, kWorkerStopTimeoutMs), WorkerStopOutcome::kEnded);
    EXPECT_FALSE(record.Running());
    EXPECT_FALSE(record.stopEvent);
    EXPECT_FALSE(record.params);
    EXPECT_EQ(trace.Count(kEndedTrace), 1);
    // A second stop finds nothing and traces nothing.
    EXPECT_EQ(StopWorkerThread(record, kWorkerStopTimeoutMs), WorkerStopOutcome::kNothingToStop);
    // A count of one line proves the second stop traced nothing at all, not just no second ended
    // line.
    EXPECT_EQ(trace.Lines().size(), 1u);
}

// The procedure ignores the stop event and sleeps 300 ms, so a 50 ms time-out elapses first.
TEST(WorkerThread, OverrunTracesTimeOutAndStillWaitsForTheEnd) {
    test::TraceCapture trace;
    WorkerRecord record;
    std::atomic<bool> ended{false};
    const auto start = Clock::now();
    ASSERT_TRUE(StartWorkerThread(record, [&](WorkerParams&) {
        std::this_thread::sleep_for(300ms);  // deaf to the stop event
        ended.store(true);
        return 0;
    }, nullptr));
    EXPECT_EQ(StopWorkerThread(record, 50), WorkerStopOutcome::kTimedOut);
    EXPECT_TRUE(ended.load());  // never left running
    // start is taken before the worker starts, so this checks that StopWorkerThread returned only
    // after the whole 300 ms sleep, not at its 50 ms time-out.
    EXPECT_GE(Clock::now() - start, 300ms);
    EXPECT_EQ(trace.Count(kTimedOutTrace), 1);
    EXPECT_EQ(trace.Count(kEndedTrace), 0);
}

// Stop runs record.release, which closes the pipe's write end; the worker's blocked read then
// returns 0 and its loop reaches the stop check.
TEST(WorkerThread, ReleaseUnblocksAWorkerInABlockingCall) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    WorkerRecord record;
    record.release = [&] { ::close(fds[1]); };  // the read sees end of file
    std::atomic<bool> reading{false};
    ASSERT_TRUE(StartWorkerThread(record, [&](WorkerParams& p) {
        while (!p.stopEvent->Wait(kStopPollMs)) {
            char c;
            reading.store(true);
            // A read of 0 or an error goes back to the loop condition; once the write end is
            // closed each read returns 0 at once, so the loop keeps polling the stop event.
            if (::read(fds[0], &c, 1) <= 0) continue;
        }
        return 0;
    }, nullptr));
    while (!reading.load()) std::this_thread::sleep_for(1ms);
    // reading only shows the worker got as far as read(); the extra 20 ms makes it likely to be
    // blocked there when the stop begins.
    std::this_thread::sleep_for(20ms);  // the worker now waits in read(), most likely
    // Without the release the read would outlast the time-out.
    EXPECT_EQ(StopWorkerThread(record, kWorkerStopTimeoutMs), WorkerStopOutcome::kEnded);
    ::close(fds[0]);
}

// Each of 200 rounds stops the worker at once after starting it, and every round must report
// kEnded, so a Set that comes before the worker's first Wait is still seen; the streamed i names
// the failing round.
TEST(WorkerThread, StopRightAfterStartIsNeverLost) {
    WorkerRecord record;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(StartWorkerThread(record, PollUntilStopped, nullptr));
        ASSERT_EQ(StopWorkerThread(record, kWorkerStopTimeoutMs), WorkerStopOutcome::kEnded) << i;
    }
}

// Calling StartWorkerThread on a record that already runs a worker; both calls succeed and both
// procedures run.
TEST(WorkerThread, RestartStopsTheRunningWorkerFirst) {
    WorkerRecord record;
    std::atomic<int> started{0};
    std::atomic<int> running{0};
    auto procedure = [&](WorkerParams& p) {
        running.fetch_add(1);
        started.fetch_add(1);
        PollUntilStopped(p);
        running.fetch_sub(1);
        return 0;
    };
    ASSERT_TRUE(StartWorkerThread(record, procedure, nullptr));
    ASSERT_TRUE(StartWorkerThread(record, procedure, nullptr));
    while (started.load() < 2) std::this_thread::sleep_for(1ms);
    // started at 2 proves both procedures ran, and running at 1 shows only one of them is still
    // inside its procedure.
    EXPECT_EQ(running.load(), 1);
    StopWorkerThread(record, kWorkerStopTimeoutMs);
    // running is back at 0, so StopWorkerThread returned only after the procedure had passed its
    // fetch_sub.
    EXPECT_EQ(running.load(), 0);
}

// The record goes out of scope at the closing brace without any StopWorkerThread call, and ended
// is already true on the next line, so destroying the record stopped its worker and waited for it.
TEST(WorkerThread, RecordStopsItsWorkerWhenDestroyed) {
    std::atomic<bool> ended{false};
    {
        WorkerRecord record;
        ASSERT_TRUE(StartWorkerThread(record, [&](WorkerParams& p) {
            PollUntilStopped(p);
            ended.store(true);
            return 0;
        }, nullptr));
    }
    EXPECT_TRUE(ended.load());
}

}  // namespace
}  // namespace nx::link
