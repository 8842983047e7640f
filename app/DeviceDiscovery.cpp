#include "app/DeviceDiscovery.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QMetaObject>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "app/DeviceList.h"
#include "app/MainWnd.h"
#include "app/WindowParts.h"
#include "app/WindowMessages.h"
#include "app/DeviceOptionUI.h"
#include "devices/DeviceSession.h"
#include "link/DeviceLink.h"
#include "link/HidEndpoint.h"
#include "link/HidPath.h"
#include "platform/Diagnostics.h"
#include "platform/ThreadName.h"

namespace nx {

using link::LinkSide;

namespace {

constexpr char kTraceScanExit[] = "抓取设备线程设定退出";

// --- the scan thread's synchronous message ----------------------------------

struct PendingSend {
    PendingSend() : doneFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~PendingSend() {
        if (doneFd >= 0) ::close(doneFd);
    }
    PendingSend(const PendingSend&) = delete;
    PendingSend& operator=(const PendingSend&) = delete;

    void Signal() {
        done.notify_all();
        if (doneFd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(doneFd, &one, sizeof one);
        }
    }

    std::mutex mutex;
    std::condition_variable done;
    // Readable once the UI thread has handled the message, so that the scan
    // sleeps in poll on it and the stop event together.
    const int doneFd;
    bool running = false;
    bool finished = false;
    bool cancelled = false;
};

// Sleeps until the handled message or (while it is still queued) the stop
// wakes it. Without descriptors it falls back to short waits.
void WaitForSend(PendingSend& send, std::unique_lock<std::mutex>& lock, const StopEvent& stop) {
    const int stopFd = send.running ? -1 : stop.PollFd();
    if (send.doneFd < 0 || (!send.running && stopFd < 0)) {
        send.done.wait_for(lock, std::chrono::milliseconds(1));
        return;
    }
    lock.unlock();
    pollfd fds[2] = {{send.doneFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    while (::poll(fds, stopFd < 0 ? 1 : 2, -1) < 0 && errno == EINTR) {
    }
    lock.lock();
}

// Hands a message to the UI thread and waits until it has been handled, as a
// window's synchronous message does. A stop of the workers while the message
// is still queued withdraws it: the UI thread may be the one stopping us.
bool SendFromScan(CMainWnd* window, ui::UINT message, ui::WPARAM wParam, const StopEvent& stop) {
    auto send = std::make_shared<PendingSend>();
    QMetaObject::invokeMethod(
        window,
        [window, send, message, wParam] {
            {
                std::lock_guard lock(send->mutex);
                if (send->cancelled) return;
                send->running = true;
            }
            window->SendMessage(message, wParam, 0);
            {
                std::lock_guard lock(send->mutex);
                send->finished = true;
            }
            send->Signal();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(send->mutex);
    while (!send->finished) {
        if (!send->running && stop.IsSet()) {
            send->cancelled = true;
            return false;
        }
        WaitForSend(*send, lock, stop);
    }
    return true;
}

bool SameFour(const DeviceInterfaceRow& row, uint16_t vid, uint16_t pid, uint16_t mi, uint16_t col) {
    return row.vendorId == vid && row.productId == pid && row.interfaceNumber == mi && row.collection == col;
}

bool SameSix(const DeviceInterfaceRow& row, uint16_t vid, uint16_t pid, uint16_t mi, uint16_t col,
             uint16_t usagePage, uint16_t usage) {
    return SameFour(row, vid, pid, mi, col) && row.usagePage == usagePage && row.usage == usage;
}

// After a pass that must be repeated (the listing failed, or an interface of
// ours could not be opened yet), the scan tries again at the polling pace,
// this many times in a row, before it waits for the next change again: a
// device that stays unopenable (no access) costs no wakes for ever.
constexpr int kScanRetryPasses = 20;
// A notifier that keeps reporting errors is given up for the polling pace.
constexpr int kNotifierErrorLimit = 10;

enum class ScanWake { kChange, kTimeout, kNotifierFailed, kNotifierError };

// Sleeps until the back end's notifier fires, the stop event is set or
// timeoutMs passes (-1: no limit). The stop is seen by the caller's next wait
// on the event itself.
ScanWake WaitForChange(int notifier, int stopFd, int timeoutMs) {
    pollfd fds[2] = {{notifier, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        const int r = ::poll(fds, 2, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return ScanWake::kNotifierFailed;
        if (r == 0) return ScanWake::kTimeout;
        if (fds[0].revents & (POLLNVAL | POLLHUP) || fds[1].revents & (POLLNVAL | POLLERR | POLLHUP))
            return ScanWake::kNotifierFailed;
        if (fds[0].revents & POLLERR) return ScanWake::kNotifierError;
        return ScanWake::kChange;
    }
}

}  // namespace

void DeviceScanThread(const ThreadParam& param) {
    SetCurrentThreadName("nx-scan");
    CMainWnd* window = param.window;
    if (!window || !param.stop) return;
    StopEvent& stop = *param.stop;
    auto& deviceSlots = window->DeviceSlots();
    link::HidBackend& backend = link::DefaultHidBackend();
    link::HidEndpoint lister(&backend);
    bool firstPass = true;
    auto showWindowOnce = [&] {
        if (!firstPass) return;
        firstPass = false;
        window->PostMessage(Messages().instanceShow, 0, 0);
    };

    // Hot-plug events wake the scan when the back end has them; otherwise it
    // polls every kScanPeriodMs.
    const int notifier = backend.ChangeNotifierFd();
    const int stopFd = notifier >= 0 ? stop.PollFd() : -1;
    bool eventDriven = notifier >= 0 && stopFd >= 0;
    int failedPasses = 0;
    int notifierErrors = 0;

    stop.Reset();
    for (;;) {
        if (stop.Wait(1)) {
            DebugLine(kTraceScanExit);
            break;
        }
        // Before the listing: a change during this pass fires the notifier
        // again and brings another pass.
        if (eventDriven) backend.DrainChangeNotifier();
        bool repeat = false;
        const bool anyFree = std::any_of(deviceSlots.begin(), deviceSlots.end(), [](const DeviceSlot& s) { return s.IsFree(); });
        // A listing that fails (the device database busy or gone for a
        // moment) reports no arrivals on this pass; the next pass tries again,
        // so that hot-plugging keeps working for the rest of the run.
        if (anyFree && !lister.EnumerateHidPaths()) {
            repeat = true;
        } else if (anyFree) {
            bool stopped = false;
            while (const std::string* path = lister.NextHidPath()) {
                uint16_t vid = link::VendorIdFromPath(*path);
                uint16_t pid = link::ProductIdFromPath(*path);
                const uint16_t mi = link::InterfaceFromPath(*path);
                const uint16_t col = link::CollectionFromPath(*path);
                if (!FindInterfaceRow(vid, pid, mi, col)) continue;
                const bool freeSlot = std::any_of(deviceSlots.begin(), deviceSlots.end(), [&](const DeviceSlot& s) {
                    return s.IsFree() && SameFour(s.row, vid, pid, mi, col);
                });
                if (!freeSlot) continue;
                link::HidEndpoint probe(&backend);
                if (!probe.OpenEndpoint(*path, /*forRead=*/true, /*forWrite=*/false, /*overlapped=*/true,
                                        /*exclusive=*/false)) {
                    repeat = true;  // tried again on a later pass
                    continue;
                }
                vid = probe.Attributes().vendorId;
                pid = probe.Attributes().productId;
                const uint16_t usagePage = probe.Caps().usagePage;
                const uint16_t usage = probe.Caps().usage;
                probe.CloseEndpoint();
                if (!FindInterfaceRow(vid, pid, mi, col, usagePage, usage)) continue;
                for (size_t i = 0; i < deviceSlots.size(); ++i) {
                    DeviceSlot& slot = deviceSlots[i];
                    if (!slot.IsFree() || !SameSix(slot.row, vid, pid, mi, col, usagePage, usage)) continue;
                    slot.connected = 1;
                    slot.path = *path;
                    if (!SendFromScan(window, UM_DEVICE_ARRIVED, i, stop)) stopped = true;
                    break;
                }
                if (stopped) break;
            }
            lister.FreeHidPaths();
            showWindowOnce();
            if (stopped) continue;
        }
        showWindowOnce();
        // Presence: a bare open of each connected interface.
        for (size_t i = 0; i < deviceSlots.size(); ++i) {
            DeviceSlot& slot = deviceSlots[i];
            if (!slot.connected) continue;
            const int fd = backend.Open(slot.path, false, false, false);
            if (fd >= 0) {
                ::close(fd);
                continue;
            }
            slot.connected = 0;
            slot.path.clear();
            if (!SendFromScan(window, UM_DEVICE_REMOVED, i, stop)) break;
        }

        if (!eventDriven) {
            stop.Wait(kScanPeriodMs);
            continue;
        }
        failedPasses = repeat ? failedPasses + 1 : 0;
        const int timeoutMs = repeat && failedPasses <= kScanRetryPasses ? kScanPeriodMs : -1;
        switch (WaitForChange(notifier, stopFd, timeoutMs)) {
            case ScanWake::kChange:
            case ScanWake::kTimeout:
                notifierErrors = 0;
                break;
            case ScanWake::kNotifierError:
                // Events were lost (the queue overran): the drain clears the
                // error and the pass finds what changed.
                if (++notifierErrors < kNotifierErrorLimit) break;
                [[fallthrough]];
            case ScanWake::kNotifierFailed:
                eventDriven = false;
                break;
        }
    }
}

// --- arrival ----------------------------------------------------------------------

void OnDeviceArrived(CMainWnd& window, size_t a) {
    auto& deviceSlots = window.DeviceSlots();
    if (a >= deviceSlots.size()) return;
    const DeviceSlot& slot = deviceSlots[a];
    const uint16_t kind = slot.row.kind;
    DeviceList& list = DeviceList::Of(window);

    // The command interface of the same product.
    size_t c = a;
    for (size_t i = 0; i < deviceSlots.size(); ++i) {
        const DeviceInterfaceRow& r = deviceSlots[i].row;
        if (r.vendorId == slot.row.vendorId && r.productId == slot.row.productId && r.kind == kind &&
            r.secondary == kSecondaryCommand) {
            c = i;
            break;
        }
    }

    // Whether the device has an entry: its record is the command interface of
    // its cable product.
    const bool hasEntry = list.FindByRecord(deviceSlots[DeviceRowOf(c)]) >= 0;

    const DeviceModelRow* model = ModelOfKind(kind);
    if (!model) return;
    DebugLine(model->arrivalTrace);
    if (!hasEntry) CreateDeviceEntry(window, c, 0);
    AttachInterface(window, a);
    window.ShowUnlessInBackground();
}

void OnDeviceRemoved(CMainWnd& window, size_t a) {
    if (a >= window.DeviceSlots().size()) return;
    DetachInterface(window, a);
}

// --- attaching and detaching ----------------------------------------------------

namespace {

// A device present on both links: move its command channel to the link that
// stays or the one that came.
void SwitchLinks(CMainWnd& window, size_t a) {
    auto& deviceSlots = window.DeviceSlots();
    DeviceList& list = DeviceList::Of(window);
    const auto p = FindPartnerRow(a);
    int e = list.FindByRecord(deviceSlots[a]);
    if (e < 0 && p) e = list.FindByRecord(deviceSlots[*p]);
    DeviceEntry* d = list.Entry(e);
    if (!d || !p) return;
    const std::string& path = d->link->OnReceiverLink() ? deviceSlots[a].path : deviceSlots[*p].path;
    // The switch's queries wait for the device: on its own thread.
    d->session->SwitchLink(path);
}

// Whether the slot's partner is plugged and names the slot back.
bool PartnerPresent(CMainWnd& window, size_t a) {
    auto& deviceSlots = window.DeviceSlots();
    if (!deviceSlots[a].row.pairable) return false;
    const auto p = FindPartnerRow(a);
    return p && deviceSlots[*p].connected && !deviceSlots[*p].path.empty() && deviceSlots[*p].row.partnerRow == a;
}

// The notification interface's device: same vendor, product and kind, or
// for a receiver those of the device behind it.
bool NotificationOf(const DeviceEntry& d, const DeviceSlot& slot, size_t a) {
    auto same = [&d](const DeviceInterfaceRow& r) {
        return d.record.row.vendorId == r.vendorId && d.record.row.productId == r.productId &&
               d.record.row.kind == r.kind;
    };
    if (same(slot.row)) return true;
    const size_t device = DeviceRowOf(a);
    return device != a && same(Kinds().interfaces[device]);
}

// The entry whose notification interface on the slot's link is open (or, with
// open false, not open) and belongs to the device of slot a.
DeviceEntry* NotificationEntry(DeviceList& list, const DeviceSlot& slot, size_t a, LinkSide side,
                               bool open) {
    for (int e : list.Family(slot.row.kind)) {
        DeviceEntry& d = *list.Entry(e);
        if (d.link->NotificationLinkOpen(side) == open && NotificationOf(d, slot, a)) return &d;
    }
    return nullptr;
}


}  // namespace

void AttachInterface(CMainWnd& window, size_t a) {
    auto& deviceSlots = window.DeviceSlots();
    if (a >= deviceSlots.size()) return;
    const DeviceSlot& slot = deviceSlots[a];
    const uint16_t kind = slot.row.kind;
    const bool receiver = IsReceiverKind(kind);
    DeviceList& list = DeviceList::Of(window);

    if (slot.row.secondary == kSecondaryNotification) {
        const LinkSide side = receiver ? LinkSide::kReceiver : LinkSide::kCable;
        if (DeviceEntry* d = NotificationEntry(list, slot, a, side, false))
            d->link->OpenNotificationLink(slot.path, side);
        return;
    }

    if (HasReceiver(kind) && PartnerPresent(window, a)) {
        // Already present on the other link: a cable that comes takes over
        // from the receiver; a receiver that comes waits.
        if (!receiver) SwitchLinks(window, a);
        return;
    }

    const size_t lookup = DeviceRowOf(a);
    const int e = list.FindByRecord(deviceSlots[lookup]);
    DeviceEntry* d = list.Entry(e);
    if (!d || d->link->CommandLinkOpen()) return;
    if (d->link->AttachCommandLink(slot.path, receiver)) {
        d->record = deviceSlots[lookup];
        // A product with one collection (the headset) sends its
        // notifications on its command interface: read them there too.
        if (const ProductRow* product = ProductOf(slot.row); product && !product->hasNotification)
            d->link->OpenNotificationLink(slot.path, receiver ? LinkSide::kReceiver : LinkSide::kCable);
    }
    // A device behind its receiver is shown once it answers (connect timer).
    if (!receiver) ShowDeviceEntry(window, e, true, CountVisibleEntries(window) == 0);
    d->session->StartEntryTimer(link::kEntryTimerConnect, link::kConnectDelayMs);
}

void DetachInterface(CMainWnd& window, size_t a) {
    auto& deviceSlots = window.DeviceSlots();
    if (a >= deviceSlots.size()) return;
    const DeviceSlot& slot = deviceSlots[a];
    const uint16_t kind = slot.row.kind;
    const bool receiver = IsReceiverKind(kind);
    DeviceList& list = DeviceList::Of(window);

    if (slot.row.secondary == kSecondaryNotification) {
        // A receiver's notification interface belongs to the device behind
        // it, as on arrival; otherwise it would stay open on a gone receiver
        // and the receiver's next arrival would find no device to take it.
        const LinkSide side = receiver ? LinkSide::kReceiver : LinkSide::kCable;
        if (DeviceEntry* d = NotificationEntry(list, slot, a, side, true))
            d->link->CloseNotificationLink(side);
        return;
    }

    if (const DeviceModelRow* model = ModelOfKind(kind); model && *model->lossTrace) DebugLine(model->lossTrace);

    if (HasReceiver(kind) && PartnerPresent(window, a)) {
        // The cable went and the receiver stays: on to the receiver. The
        // receiver went and the cable stays: nothing changes.
        if (!receiver) SwitchLinks(window, a);
        return;
    }

    const size_t lookup = DeviceRowOf(a);
    const int e = list.FindByRecord(deviceSlots[lookup]);
    DeviceEntry* d = list.Entry(e);
    if (!d) return;
    if (const ProductRow* product = ProductOf(slot.row); product && !product->hasNotification)
        d->link->CloseNotificationLink(receiver ? LinkSide::kReceiver : LinkSide::kCable);
    d->link->DetachCommandLink();
    EntryWentOffline(window, e);
}

}  // namespace nx

// --- routes of the main window ------------------------------------------------------

namespace nx::parts {

void DeviceArrived(CMainWnd& window, WPARAM wParam, LPARAM) { OnDeviceArrived(window, size_t(wParam)); }
void DeviceRemoved(CMainWnd& window, WPARAM wParam, LPARAM) { OnDeviceRemoved(window, size_t(wParam)); }
void DeviceScanThread(const ThreadParam& param) { nx::DeviceScanThread(param); }

}  // namespace nx::parts
