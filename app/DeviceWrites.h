// The UI thread's way to the device writers (devices/DeviceJobs.h): the
// handlers prepare what is to be sent, queue it here and go on; the result
// comes back on the UI thread, where a failure shows on the status line once
// per job that failed. Nothing here waits for USB.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/DeviceJobs.h"
#include "panels/KeyAssignmentWrite.h"

namespace nx {
class CMainWnd;
}
namespace nx::devices {
class CNadrelUSBDevice;
}

namespace nx::writes {

// Keys of the jobs a newer one replaces while they wait (whole blocks).
inline const std::string& kSettingsKey = devices::kSettingsJob;
inline const std::string& kCustomTableKey = devices::kCustomTableJob;
inline const std::string& kKeyTableKey = devices::kKeyTableJob;
inline const std::string& kRecoilKey = devices::kRecoilJob;

enum class Failure {
    kShow,                     // every failure on the status line
    kShowUnlessNotSupported,   // a kind without the operation says nothing
    kTraceOnly,                // the debug trace only (background writes)
};

// Hands a call to the window's (UI) thread without waiting; dropped when the
// window is gone.
devices::DeviceJobs::Poster WindowPoster(CMainWnd& window);

// Queues send on device's writer. Once it ran, on the UI thread: a failure
// shown as failure says, then after(result) (may be empty). Nothing is
// reported for a job a newer one replaced or the device's removal dropped.
void Queue(CMainWnd& window, devices::CNadrelUSBDevice& device, const std::string& key,
           devices::DeviceJobs::Send send, Failure failure,
           std::function<void(devices::DeviceResult)> after = {});

// The settings the device keeps, encoded now from its profile (profile 0,
// the flags and the window's screen size as the mouse's block carries them)
// and queued under kSettingsKey.
void QueueSettings(CMainWnd& window, devices::CNadrelUSBDevice& device, Failure failure,
                   std::function<void(devices::DeviceResult)> after = {});

// Key-table writes come in bursts while the function list is browsed: they
// are posted settled over this time (devices/DeviceJobs.h).
inline constexpr uint32_t kKeyWriteSettleMs = 300;

// A key table and macro write (panels/KeyAssignmentWrite.h) queued settled
// under kKeyTableKey; nothing when the job has nothing to send. Once sent, on the
// UI thread, a failure is told in a message box that names what the device
// did not take: macros that do not fit with about how many events are too
// many, other macro failures, or the key table.
//
// before: for a key the user assigned, the device's key list as it was
// before the change. When the device does not take such a write and no
// newer key write is on its way, the key list and the profile go back to
// what the device holds (the list of the last key write it took, else the
// list before the first change), and then restored runs (may be empty).
// Nothing goes back while a profile's key table is among the writes on
// their way: its list is the profile's own.
void QueueKeyWrite(CMainWnd& window, devices::CNadrelUSBDevice& device, panels::KeyWriteJob job,
                   std::optional<std::vector<KeyAssignment>> before = std::nullopt,
                   std::function<void()> restored = {});

// The key-table writes of one device from the first queued while none was
// on its way to the report of the newest (DeviceEntry::keyWrites).
struct KeyWriteRun {
    // What the device holds as far as known: the list before the first
    // change, then the list of each write it took.
    std::optional<std::vector<KeyAssignment>> held;
    // Every write of the run was a key the user assigned.
    bool assignments = true;
    // The newest write queued; null when none is on its way.
    const devices::KeyWriteOutcome* newest = nullptr;
};

// The device went away: its jobs not started yet are dropped and nothing
// more is reported for it.
void DeviceGone(devices::CNadrelUSBDevice& device);

}  // namespace nx::writes
