/*
 * Turns clock time into identifier text in local time. MakeTimestampName keeps the last
 * millisecond it handed out in process-wide state guarded by a mutex, so that every call gets a
 * later millisecond than the one before, and then formats it with FormatTimestampName.
 */
#include "profiles/TimestampName.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace nx {

std::string FormatTimestampName(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    time_t seconds = static_cast<time_t>(ms / 1000);
    long millis = static_cast<long>(ms % 1000);
    // Before the epoch, % gives a negative remainder. For -1500 ms, seconds becomes -2 and millis
    // becomes 500.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    struct tm local {};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%d_%02d_%02d_%02d_%02d_%02d_%03ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  millis);
    return text;
}

std::string MakeTimestampName() {
    using namespace std::chrono;
    static std::mutex lock;
    static long long lastMs = 0;
    long long nowMs =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    {
        std::lock_guard<std::mutex> guard(lock);
        // When two calls fall in the same millisecond 1000, the second one uses 1001, so its name
        // can run ahead of the clock.
        if (nowMs <= lastMs) nowMs = lastMs + 1;
        lastMs = nowMs;
    }
    return FormatTimestampName(system_clock::time_point(milliseconds(nowMs)));
}

}  // namespace nx
