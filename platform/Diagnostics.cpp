#include "platform/Diagnostics.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace nx {
namespace {

std::atomic<bool> g_enabled{false};
std::mutex g_mutex;
FILE* g_out = nullptr;
bool g_ownsOut = false;
std::function<void(std::string_view)> g_capture;

void UpdateEnabled() { g_enabled.store(g_out != nullptr || static_cast<bool>(g_capture)); }

}  // namespace

bool DiagnosticsEnabled() { return g_enabled.load(std::memory_order_relaxed); }

void DebugLine(std::string_view line) {
    if (!DiagnosticsEnabled()) return;
    std::lock_guard lock(g_mutex);
    if (g_out) {
        std::fwrite(line.data(), 1, line.size(), g_out);
        std::fputc('\n', g_out);
        std::fflush(g_out);
    }
    if (g_capture) g_capture(line);
}

bool SetDiagnosticTarget(const std::string& target) {
    std::lock_guard lock(g_mutex);
    if (g_ownsOut && g_out) std::fclose(g_out);
    g_out = nullptr;
    g_ownsOut = false;
    bool ok = true;
    if (target == "1" || target == "stderr") {
        g_out = stderr;
    } else if (!target.empty()) {
        g_out = std::fopen(target.c_str(), "ae");
        g_ownsOut = g_out != nullptr;
        ok = g_out != nullptr;
    }
    UpdateEnabled();
    return ok;
}

void ConfigureDiagnosticsFromEnvironment() {
    const char* env = std::getenv("NXRB31_DEBUG");
    SetDiagnosticTarget(env ? env : "");
}

void SetDiagnosticCapture(std::function<void(std::string_view)> capture) {
    std::lock_guard lock(g_mutex);
    g_capture = std::move(capture);
    UpdateEnabled();
}

}  // namespace nx
