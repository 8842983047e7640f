/*
 * Routes device writes from the UI thread to each device's job queue and brings their results
 * back. WindowPoster gives a device's DeviceJobs a way to post results onto the window's thread.
 * QueueWrite wraps each result in a report that follows the Failure mode. QueueKeyWrite adds a
 * per-device KeyWriteRun, kept in the window's device list, so that a failed burst of key-table
 * writes can put the key list back to what the device last took. Reports are dropped once the
 * window is gone, and DeviceGone cancels the jobs a removed device has not started.
 */
#include "app/DeviceWrites.h"

#include <QMetaObject>
#include <QPointer>
#include <QSize>
#include <algorithm>

#include "app/DeviceList.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/PointerSettings.h"
#include "devices/NadrelUSBDevice.h"
#include "platform/Diagnostics.h"

namespace nx::writes {

namespace {

// Tells the user which part of a key write the device refused. A successful write shows nothing.
void ReportKeyWrite(CMainWnd& window, const panels::KeyWriteOutcome& outcome) {
    if (outcome.Written()) return;
    // Macros too large for the device get their own notice, with the count of excess events put in
    // for %d. The text is translated here, so the box is told not to translate it again.
    if (outcome.macros == devices::DeviceResult::kDoesNotFit && outcome.tooMany > 0) {
        QString text = TranslateTextId(QStringLiteral("message_text_16"));
        text.replace(QStringLiteral("%d"), QString::number(outcome.tooMany));
        ShowMessageBox(&window, QString(), text, window.DisplayScale(), false, kMessageNotice);
        return;
    }
    // The macros go first: when they failed the key table was never sent.
    const bool macros = !devices::Ok(outcome.macros) && outcome.macros != devices::DeviceResult::kNotSupported;
    // A kNotSupported macro result counts as no macro failure, so the key-table text is shown.
    const QString id = macros ? QStringLiteral("message_text_7") : QStringLiteral("message_key_table_failed_text");
    ShowMessageBox(&window, QString(), id, window.DisplayScale(), true, kMessageNotice);
}

// Finds the device's entry in the window's list and makes its KeyWriteRun on first use, so every
// key write of one device shares the same run. Returns null when the device has no entry, and
// QueueKeyWrite then skips all run bookkeeping.
std::shared_ptr<KeyWriteRun> RunOf(CMainWnd& window, const devices::CNadrelUSBDevice& device) {
    for (DeviceEntry& d : DeviceList::Of(window).Entries()) {
        if (d.device != &device) continue;
        if (!d.keyWrites) d.keyWrites = std::make_shared<KeyWriteRun>();
        return d.keyWrites;
    }
    return nullptr;
}

}  // namespace

// The QPointer turns into null when the window is destroyed, so a result that arrives later is
// dropped instead of being called on a dead window.
devices::DeviceJobs::Poster WindowPoster(CMainWnd& window) {
    QPointer<CMainWnd> target(&window);
    return [target](std::function<void()> call) {
        if (CMainWnd* window = target.data())
            QMetaObject::invokeMethod(window, std::move(call), Qt::QueuedConnection);
    };
}

namespace {

// Queues as Queue does; settleMs above 0 posts the write settled
// (devices/DeviceJobs.h).
void QueueWrite(CMainWnd& window, devices::CNadrelUSBDevice& device, const std::string& key,
                devices::DeviceJobs::Send send, Failure failure, std::function<void(devices::DeviceResult)> after,
                uint32_t settleMs) {
    // The poster is set only on the first write to a device; later writes reuse it.
    devices::DeviceJobs& jobs = device.Jobs();
    if (!jobs.HasPoster()) jobs.SetPoster(WindowPoster(window));
    QPointer<CMainWnd> guard(&window);
    // The guard check runs first, so neither the failure display nor after runs once the window
    // has gone. After still runs on a failure, with the failing result.
    auto report = [guard, failure, after = std::move(after)](devices::DeviceResult result) {
        if (!guard) return;
        if (!devices::Ok(result)) {
            const bool quiet = failure == Failure::kTraceOnly ||
                               (failure == Failure::kShowUnlessNotSupported &&
                                result == devices::DeviceResult::kNotSupported);
            if (quiet)
                DebugLine(std::string("device write: ") + devices::DeviceResultText(result));
            else
                pointer::ShowWriteFailure(*guard, result);
        }
        if (after) after(result);
    };
    // A positive settle time posts the job through PostSettled; zero posts it at once. Either way
    // the same key replaces a job still waiting under it.
    const bool queued = settleMs > 0 ? jobs.PostSettled(key, settleMs, std::move(send), std::move(report))
                                     : jobs.Post(key, std::move(send), std::move(report));
    if (!queued) DebugLine("device write not queued: the device's writer has stopped");
}

}  // namespace

void Queue(CMainWnd& window, devices::CNadrelUSBDevice& device, const std::string& key,
           devices::DeviceJobs::Send send, Failure failure, std::function<void(devices::DeviceResult)> after) {
    QueueWrite(window, device, key, std::move(send), failure, std::move(after), 0);
}

void QueueSettings(CMainWnd& window, devices::CNadrelUSBDevice& device, Failure failure,
                   std::function<void(devices::DeviceResult)> after) {
    // The screen size is clamped to 0..65535 because the settings block carries it as 16-bit
    // values. A width of 70000, for example, goes out as 65535.
    const QSize screen = window.ScreenSize();
    devices::DeviceJobs::Send send =
        device.PrepareDeviceSettings(0, 0, 1, uint16_t(std::clamp(screen.width(), 0, 0xFFFF)),
                                     uint16_t(std::clamp(screen.height(), 0, 0xFFFF)));
    Queue(window, device, kSettingsKey, std::move(send), failure, std::move(after));
}

void QueueKeyWrite(CMainWnd& window, devices::CNadrelUSBDevice& device, panels::KeyWriteJob job,
                   std::optional<std::vector<KeyAssignment>> before, std::function<void()> restored) {
    // A job with no send has nothing to write, so no run state changes either.
    if (!job.send) return;
    std::shared_ptr<KeyWriteRun> run = RunOf(window, device);
    if (run) {
        // A run whose reports the device's removal dropped is over.
        if (run->newest && device.Jobs().Idle()) *run = KeyWriteRun{};
        // One write without a before list stops the whole run from restoring, because its list did
        // not come from a user assignment.
        if (!before) run->assignments = false;
        // Only the first write of a run stores before as held. Later writes keep the earliest
        // known state.
        if (!run->newest) run->held = std::move(before);
        // The outcome's address marks the newest write; reports compare against it to tell whether
        // they are the last one queued.
        run->newest = job.outcome.get();
    }
    // What this write sends: the model's list as it stands now.
    std::vector<KeyAssignment> sent = panels::DeviceKeyList(device);
    // The outcome says more than the send's result: the box tells it, not
    // the status line.
    auto report = [&window, &device, run, outcome = job.outcome, sent = std::move(sent),
                   restored = std::move(restored)](devices::DeviceResult) {
        // Example: writes A then B are queued, and held starts as the list before A. If A is
        // taken, held becomes A's sent list. If B then fails, the list goes back to A's.
        const bool newest = run && run->newest == outcome.get();
        if (run && outcome->Written()) run->held = sent;
        // A newer write on its way settles what the device holds.
        if (newest && !outcome->Written() && outcome->stored && run->assignments && run->held) {
            panels::SetDeviceKeyList(device, *run->held);
            device.SaveProfile();
            device.RefreshPanels();
            if (restored) restored();
        }
        // The newest report ends the run. Earlier reports leave it open for the writes still to
        // come.
        if (newest) *run = KeyWriteRun{};
        ReportKeyWrite(window, *outcome);
    };
    QueueWrite(window, device, kKeyTableKey, std::move(job.send), Failure::kTraceOnly, std::move(report),
               kKeyWriteSettleMs);
}

// Drops the jobs not yet started; their reports never arrive.
void DeviceGone(devices::CNadrelUSBDevice& device) { device.Jobs().Cancel(); }

}  // namespace nx::writes
