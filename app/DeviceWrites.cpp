#include "app/DeviceWrites.h"

#include <QMetaObject>
#include <QPointer>
#include <QSize>
#include <algorithm>

#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/PointerSettings.h"
#include "devices/NadrelUSBDevice.h"
#include "platform/Diagnostics.h"

namespace nx::writes {

namespace {

void ReportKeyWrite(CMainWnd& window, const panels::KeyWriteOutcome& outcome) {
    if (outcome.Written()) return;
    if (outcome.macros == devices::DeviceResult::kDoesNotFit && outcome.tooMany > 0) {
        QString text = TranslateTextId(QStringLiteral("message_text_16"));
        text.replace(QStringLiteral("%d"), QString::number(outcome.tooMany));
        ShowMessageBox(&window, QString(), text, window.DisplayScale(), false, kMessageNotice);
        return;
    }
    ShowMessageBox(&window, QString(), QStringLiteral("message_text_7"), window.DisplayScale(), true, kMessageNotice);
}

}  // namespace

devices::DeviceJobs::Poster WindowPoster(CMainWnd& window) {
    QPointer<CMainWnd> target(&window);
    return [target](std::function<void()> call) {
        if (CMainWnd* window = target.data())
            QMetaObject::invokeMethod(window, std::move(call), Qt::QueuedConnection);
    };
}

void Queue(CMainWnd& window, devices::CNadrelUSBDevice& device, const std::string& key,
           devices::DeviceJobs::Send send, Failure failure, std::function<void(devices::DeviceResult)> after) {
    devices::DeviceJobs& jobs = device.Jobs();
    if (!jobs.HasPoster()) jobs.SetPoster(WindowPoster(window));
    QPointer<CMainWnd> guard(&window);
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
    if (!jobs.Post(key, std::move(send), std::move(report)))
        DebugLine("device write not queued: the device's writer has stopped");
}

void QueueSettings(CMainWnd& window, devices::CNadrelUSBDevice& device, Failure failure,
                   std::function<void(devices::DeviceResult)> after) {
    const QSize screen = window.ScreenSize();
    devices::DeviceJobs::Send send =
        device.PrepareDeviceSettings(0, 0, 1, uint16_t(std::clamp(screen.width(), 0, 0xFFFF)),
                                     uint16_t(std::clamp(screen.height(), 0, 0xFFFF)));
    Queue(window, device, kSettingsKey, std::move(send), failure, std::move(after));
}

void QueueKeyWrite(CMainWnd& window, devices::CNadrelUSBDevice& device, panels::KeyWriteJob job) {
    if (!job.send) return;
    // The outcome says more than the send's result: the box tells it, not
    // the status line.
    Queue(window, device, kKeyTableKey, std::move(job.send), Failure::kTraceOnly,
          [&window, outcome = job.outcome](devices::DeviceResult) { ReportKeyWrite(window, *outcome); });
}

void DeviceGone(devices::CNadrelUSBDevice& device) { device.Jobs().Cancel(); }

}  // namespace nx::writes
