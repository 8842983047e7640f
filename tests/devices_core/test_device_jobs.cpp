// The device writer: order, its own thread, one report per job through the
// poster, replacement of waiting blocks, cancel and stop with jobs queued,
// and no wakes while idle.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/DeviceJobs.h"
#include "platform/ThreadName.h"
#include "tests/support/ThreadWakes.h"

namespace nx::devices {
namespace {

using namespace std::chrono_literals;

// The owner's thread as the tests see it: posted calls wait here until the
// test runs them.
struct Inbox {
    std::mutex mutex;
    std::deque<std::function<void()>> calls;
    DeviceJobs::Poster Poster() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(mutex);
            calls.push_back(std::move(call));
        };
    }
    // Runs what was posted until jobs is idle (or 30 s passed: a fault).
    bool RunUntilIdle(DeviceJobs& jobs) {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            std::deque<std::function<void()>> now;
            {
                std::lock_guard lock(mutex);
                now.swap(calls);
            }
            for (auto& c : now) c();
            if (jobs.Idle()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
};

// Holds the writer inside a send until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, open = false;
    DeviceJobs::Send Hold() {
        return [this] {
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
            return DeviceResult::kOk;
        };
    }
    void WaitEntered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST(DeviceJobs, RunsInOrderOnItsNamedThreadAndReportsEachResultOnceOnTheOwner) {
    DeviceJobs jobs("wr-mouse");
    Inbox inbox;
    jobs.SetPoster(inbox.Poster());
    const std::thread::id owner = std::this_thread::get_id();
    std::vector<int> sent;  // written on the writer, read after idle
    std::vector<std::string> names;
    std::vector<std::pair<int, DeviceResult>> reports;
    const DeviceResult results[] = {DeviceResult::kOk, DeviceResult::kRefusedFF, DeviceResult::kNoAnswer,
                                    DeviceResult::kOk};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(jobs.Post(
            {},
            [&, i] {
                EXPECT_NE(std::this_thread::get_id(), owner);
                sent.push_back(i);
                names.push_back(CurrentThreadName());
                return results[i];
            },
            [&, i](DeviceResult r) {
                EXPECT_EQ(std::this_thread::get_id(), owner);
                reports.emplace_back(i, r);
            }));
    }
    ASSERT_TRUE(inbox.RunUntilIdle(jobs));
    EXPECT_EQ(sent, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(reports.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(reports[size_t(i)], std::make_pair(i, results[i]));
    for (const std::string& n : names) EXPECT_EQ(n, "wr-mouse");
    EXPECT_NE(jobs.WriterThread(), owner);
    EXPECT_EQ(jobs.GetCounts().reported, 4u);
}

TEST(DeviceJobs, AWaitingBlockIsReplacedByTheNewerOneOthersKeepTheirPlace) {
    DeviceJobs jobs;
    Inbox inbox;
    jobs.SetPoster(inbox.Poster());
    Gate gate;
    ASSERT_TRUE(jobs.Post("settings", gate.Hold()));
    gate.WaitEntered();  // the first block is under way: it is not replaced
    std::vector<std::string> sent;
    std::vector<std::string> reported;
    auto job = [&](std::string what) {
        return std::make_pair([&sent, what] { sent.push_back(what); return DeviceResult::kOk; },
                              [&reported, what](DeviceResult) { reported.push_back(what); });
    };
    for (const char* what : {"s1", "s2", "s3"}) {
        auto [send, report] = job(what);
        ASSERT_TRUE(jobs.Post("settings", send, report));
    }
    {
        auto [send, report] = job("table");
        ASSERT_TRUE(jobs.Post("custom-table", send, report));
    }
    {
        auto [send, report] = job("s4");
        ASSERT_TRUE(jobs.Post("settings", send, report));
    }
    gate.Open();
    ASSERT_TRUE(inbox.RunUntilIdle(jobs));
    // The settings keep the place of the first waiting one, with the newest block.
    EXPECT_EQ(sent, (std::vector<std::string>{"s4", "table"}));
    EXPECT_EQ(reported, (std::vector<std::string>{"s4", "table"}));
    EXPECT_EQ(jobs.GetCounts().replaced, 3u);
}

// A burst of settled writes of one key: the first goes at once, the newest
// once the burst is over, none between; another key's write does not wait
// for it, and a settled write long after the burst goes at once again.
TEST(DeviceJobs, ASettledBurstCostsItsFirstAndLastWrite) {
    DeviceJobs jobs;
    Inbox inbox;
    jobs.SetPoster(inbox.Poster());
    std::mutex mutex;
    std::vector<std::string> sent;
    auto send = [&](std::string what) {
        return [&, what] {
            std::lock_guard lock(mutex);
            sent.push_back(what);
            return DeviceResult::kOk;
        };
    };
    constexpr uint32_t kSettle = 1000;
    ASSERT_TRUE(jobs.PostSettled("key-table", kSettle, send("k1")));
    ASSERT_TRUE(inbox.RunUntilIdle(jobs));
    for (const char* what : {"k2", "k3", "k4"}) ASSERT_TRUE(jobs.PostSettled("key-table", kSettle, send(what)));
    ASSERT_TRUE(jobs.Post("settings", send("s")));
    EXPECT_TRUE(jobs.Waiting("key-table"));
    ASSERT_TRUE(inbox.RunUntilIdle(jobs));
    EXPECT_EQ(sent, (std::vector<std::string>{"k1", "s", "k4"}));
    EXPECT_EQ(jobs.GetCounts().replaced, 2u);

    // Past the settle time k5 goes at once, before the settings posted after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettle + 100));
    ASSERT_TRUE(jobs.PostSettled("key-table", kSettle, send("k5")));
    ASSERT_TRUE(jobs.Post("settings", send("s2")));
    ASSERT_TRUE(inbox.RunUntilIdle(jobs));
    EXPECT_EQ(sent, (std::vector<std::string>{"k1", "s", "k4", "k5", "s2"}));

    // Stopping does not wait for a settling write; it still goes out.
    ASSERT_TRUE(jobs.PostSettled("key-table", 60000, send("k6")));
    const auto stopping = std::chrono::steady_clock::now();
    jobs.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
    EXPECT_EQ(sent.back(), "k6");
}

TEST(DeviceJobs, CancelDropsTheWaitingJobsAndSilencesTheRunningOne) {
    DeviceJobs jobs;
    Inbox inbox;
    jobs.SetPoster(inbox.Poster());
    Gate gate;
    int reports = 0;
    ASSERT_TRUE(jobs.Post({}, gate.Hold(), [&](DeviceResult) { ++reports; }));
    gate.WaitEntered();
    int sent = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(jobs.Post({}, [&] { ++sent; return DeviceResult::kOk; }, [&](DeviceResult) { ++reports; }));
    jobs.Cancel();
    gate.Open();
    ASSERT_TRUE(inbox.RunUntilIdle(jobs));
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(jobs.GetCounts().dropped, 3u);
    // The device came back: the writer takes jobs again.
    ASSERT_TRUE(jobs.Post({}, [&] { ++sent; return DeviceResult::kOk; }, [&](DeviceResult) { ++reports; }));
    ASSERT_TRUE(inbox.RunUntilIdle(jobs));
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(reports, 1);
}

TEST(DeviceJobs, AReportPostedBeforeCancelIsNotRun) {
    DeviceJobs jobs;
    Inbox inbox;
    jobs.SetPoster(inbox.Poster());
    int reports = 0;
    ASSERT_TRUE(jobs.Post({}, [] { return DeviceResult::kNoAnswer; }, [&](DeviceResult) { ++reports; }));
    // The result is posted but the owner has not run it yet.
    for (int i = 0; i < 5000; ++i) {
        {
            std::lock_guard lock(inbox.mutex);
            if (!inbox.calls.empty()) break;
        }
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(jobs.Idle());
    jobs.Cancel();
    ASSERT_TRUE(inbox.RunUntilIdle(jobs));
    EXPECT_EQ(reports, 0);
}

TEST(DeviceJobs, StopSendsTheQueuedJobsWithoutReportsAndRefusesNewOnes) {
    Inbox inbox;
    int sent = 0, reports = 0;
    {
        DeviceJobs jobs;
        jobs.SetPoster(inbox.Poster());
        Gate gate;
        ASSERT_TRUE(jobs.Post({}, gate.Hold(), [&](DeviceResult) { ++reports; }));
        gate.WaitEntered();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(jobs.Post({}, [&] { ++sent; return DeviceResult::kOk; }, [&](DeviceResult) { ++reports; }));
        // The held job ends only once the stop is under way, which refuses
        // new jobs (a probe that replaces itself while it waits).
        std::thread opener([&] {
            while (jobs.Post("probe", [] { return DeviceResult::kOk; })) std::this_thread::sleep_for(1ms);
            gate.Open();
        });
        jobs.Stop();  // returns once the writer ended
        opener.join();
        EXPECT_EQ(sent, 3);
        EXPECT_FALSE(jobs.Post({}, [] { return DeviceResult::kOk; }));
        EXPECT_TRUE(jobs.Idle());
        jobs.Stop();  // a second stop is harmless
    }
    // The owner's queue holds nothing for a writer that is gone.
    std::lock_guard lock(inbox.mutex);
    EXPECT_TRUE(inbox.calls.empty());
    EXPECT_EQ(reports, 0);
}

TEST(DeviceJobs, NoThreadBeforeTheFirstJobAndNoWakesWhileIdle) {
    DeviceJobs jobs("wr-idle-test");
    EXPECT_EQ(jobs.WriterThread(), std::thread::id());
    Inbox inbox;
    jobs.SetPoster(inbox.Poster());
    ASSERT_TRUE(jobs.Post({}, [] { return DeviceResult::kOk; }, [](DeviceResult) {}));
    ASSERT_TRUE(inbox.RunUntilIdle(jobs));
    std::this_thread::sleep_for(20ms);  // the writer back in its wait
    const long before = testing::ThreadWakes()["wr-idle-test"];
    std::this_thread::sleep_for(300ms);
    // One for a writer that only now went back to its wait; a writer that
    // looks on a timer wakes more often.
    EXPECT_LE(testing::ThreadWakes()["wr-idle-test"] - before, 1);
}

// The device's timers: each runs once at its time, in time order; one
// started again moves, one killed never runs; a removal of the device drops
// the writes but keeps the timers, and the end drops the timers but sends
// the writes.
TEST(DeviceJobs, TimedJobsRunAtTheirTimeMoveWhenStartedAgainAndAreDroppedAtTheEnd) {
    std::mutex mutex;
    std::vector<std::string> ran;
    auto record = [&](std::string what) {
        return [&, what] {
            std::lock_guard lock(mutex);
            ran.push_back(what);
            return DeviceResult::kOk;
        };
    };
    auto ranNow = [&] {
        std::lock_guard lock(mutex);
        return ran;
    };
    auto waitFor = [&](size_t count) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (ranNow().size() < count && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
        return ranNow().size() >= count;
    };
    {
        DeviceJobs jobs;
        ASSERT_TRUE(jobs.PostAfter("late", 150, record("late")));
        ASSERT_TRUE(jobs.PostAfter("early", 30, record("early")));
        ASSERT_TRUE(jobs.PostAfter("moved", 10, record("moved-first")));
        ASSERT_TRUE(jobs.PostAfter("moved", 80, record("moved")));
        ASSERT_TRUE(jobs.PostAfter("killed", 20, record("killed")));
        EXPECT_TRUE(jobs.Drop("killed"));
        EXPECT_TRUE(jobs.Post({}, record("write")));
        EXPECT_TRUE(jobs.Waiting("late"));
        ASSERT_TRUE(waitFor(4));
        EXPECT_EQ(ranNow(), (std::vector<std::string>{"write", "early", "moved", "late"}));
        EXPECT_TRUE(jobs.Idle());

        ASSERT_TRUE(jobs.PostAfter("timer", 60, record("timer")));
        Gate gate;
        ASSERT_TRUE(jobs.Post({}, gate.Hold()));
        gate.WaitEntered();
        ASSERT_TRUE(jobs.Post({}, record("dropped-write")));
        jobs.Cancel();
        gate.Open();
        ASSERT_TRUE(waitFor(5));
        EXPECT_EQ(ranNow().back(), "timer");

        ASSERT_TRUE(jobs.PostAfter("never", 10000, record("never")));
        ASSERT_TRUE(jobs.Post({}, record("last-write")));
        jobs.Stop();  // at once: the timer is not waited for
    }
    const std::vector<std::string> all = ranNow();
    EXPECT_EQ(all.back(), "last-write");
    EXPECT_EQ(std::count(all.begin(), all.end(), "never"), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "dropped-write"), 0);
}

}  // namespace
}  // namespace nx::devices
