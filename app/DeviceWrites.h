// The UI thread's way to the device writers (devices/DeviceJobs.h): the
// handlers prepare what is to be sent, queue it here and go on; the result
// comes back on the UI thread, where a failure shows on the status line once
// per job that failed. Nothing here waits for USB.
#pragma once

#include <functional>
#include <string>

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

// A key table and macro write (panels/KeyAssignmentWrite.h) queued under
// kKeyTableKey; nothing when the job has nothing to send. Once sent, on the
// UI thread, a failure is told in a message box: macros that do not fit
// with about how many events are too many, any other failure with the
// general text.
void QueueKeyWrite(CMainWnd& window, devices::CNadrelUSBDevice& device, panels::KeyWriteJob job);

// The device went away: its jobs not started yet are dropped and nothing
// more is reported for it.
void DeviceGone(devices::CNadrelUSBDevice& device);

}  // namespace nx::writes
