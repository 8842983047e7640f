// A link host for device tests without a window: it keeps the entry timers
// the device starts and the messages it sends to the main window.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "link/DeviceLinkHost.h"

namespace nx::test {

class RecordingLinkHost : public link::DeviceLinkHost {
  public:
    void StartEntryTimer(int id, uint32_t ms) override {
        std::lock_guard lock(mutex);
        timers.emplace_back(id, ms);
    }
    void SendMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
        std::lock_guard lock(mutex);
        messages.emplace_back(message, wParam);
    }
    std::mutex mutex;
    std::vector<std::pair<int, uint32_t>> timers;
    std::vector<std::pair<uint32_t, uintptr_t>> messages;
};

}  // namespace nx::test
