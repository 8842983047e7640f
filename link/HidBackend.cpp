/*
 * Supplies the base-class defaults (output reports go out by plain write, no hot-plug notifier)
 * and one process-wide default back end, made as hidraw on first use unless one was set, all under
 * one mutex.
 */
#include "link/HidBackend.h"

#include <unistd.h>

#include <mutex>

#include "link/HidrawBackend.h"

namespace nx::link {
namespace {

std::mutex g_backendMutex;
std::shared_ptr<HidBackend> g_backend;

}  // namespace

bool HidBackend::SetOutputReport(int fd, const uint8_t* report, size_t length) {
    // Succeeds only when write sends the whole report; a short write or an error both count as
    // failure.
    return ::write(fd, report, length) == static_cast<ssize_t>(length);
}

int HidBackend::ChangeNotifierFd() { return -1; }

void HidBackend::DrainChangeNotifier() {}

HidBackend& DefaultHidBackend() {
    std::lock_guard lock(g_backendMutex);
    if (!g_backend) g_backend = std::make_shared<HidrawBackend>();
    return *g_backend;
}

void SetDefaultHidBackend(std::shared_ptr<HidBackend> backend) {
    std::lock_guard lock(g_backendMutex);
    g_backend = std::move(backend);
}

}  // namespace nx::link
