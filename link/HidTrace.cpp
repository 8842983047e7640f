#include "link/HidTrace.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace nx::link {
namespace {

std::atomic<bool> g_active{false};
std::mutex g_mutex;
FILE* g_file = nullptr;
std::chrono::steady_clock::time_point g_start;

}  // namespace

bool StartHidTrace(const std::string& file) {
    std::lock_guard lock(g_mutex);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    g_active.store(false);
    if (file.empty()) return true;
    g_file = std::fopen(file.c_str(), "ae");
    if (!g_file) return false;
    g_start = std::chrono::steady_clock::now();
    g_active.store(true);
    return true;
}

void StopHidTrace() { StartHidTrace(std::string()); }

bool HidTraceActive() { return g_active.load(std::memory_order_relaxed); }

void TraceHidReport(char direction, const std::string& path, const uint8_t* data, size_t length) {
    if (!g_active.load(std::memory_order_relaxed)) return;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string line;
    line.reserve(path.size() + length * 2 + 32);
    std::lock_guard lock(g_mutex);
    if (!g_file) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - g_start)
                        .count();
    line += std::to_string(ms);
    line += ' ';
    line += direction;
    line += ' ';
    line += path;
    line += ' ';
    for (size_t i = 0; i < length; ++i) {
        line += kHex[data[i] >> 4];
        line += kHex[data[i] & 15];
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), g_file);
    std::fflush(g_file);
}

}  // namespace nx::link
