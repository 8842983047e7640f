/*
 * Wraps one opened HID top-level collection behind a back-end descriptor. OpenEndpoint opens the
 * path, Gather parses the report descriptor and keeps the chosen collection, and the read and
 * write calls move whole reports within time-outs. Every call that uses the descriptor brackets it
 * with BeginIo and EndIo, which count calls in flight under ioMutex_. CloseLocked writes that
 * count to a semaphore eventfd, so each waiting poll wakes and takes one unit, then waits on
 * ioDone_ for the count to reach zero before closing. Input reports are filtered to the
 * collection's report IDs and decoded through data lists built at open time.
 */
#include "link/HidEndpoint.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "link/HidPath.h"
#include "link/HidTrace.h"
#include "platform/Diagnostics.h"

namespace nx::link {
namespace {

// Room for a 4096-byte report plus the ID byte put in front of it.
constexpr size_t kMaxRawReport = 4096 + 1;

using Clock = std::chrono::steady_clock;

// Milliseconds left before the deadline, as poll(2) wants them.
int RemainingMs(uint32_t timeoutMs, Clock::time_point deadline) {
    // kInfinite becomes -1, which makes poll wait without limit; a passed deadline becomes 0,
    // which makes poll return at once.
    if (timeoutMs == kInfinite) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// One entry per button cap, and one per usage of each value cap's range; a value cap over usages
// 0x30 to 0x32 gives three entries.
void BuildDataList(const HidCollectionInfo& info, HidReportType type, HidReportSide& side) {
    const int t = static_cast<int>(type);
    side.buttonCaps = info.buttonCaps[t];
    side.valueCaps = info.valueCaps[t];
    side.dataList.clear();
    for (const HidButtonCap& cap : side.buttonCaps) {
        HidData d;
        d.isButton = true;
        d.usagePage = cap.usagePage;
        d.reportId = cap.reportId;
        d.usageMin = cap.usageMin;
        d.usageMax = cap.usageMax;
        d.maxUsageListLength = info.MaxUsageListLength(type, cap.usagePage);
        d.usageList.assign(d.maxUsageListLength, 0);
        side.dataList.push_back(std::move(d));
    }
    for (const HidValueCap& cap : side.valueCaps) {
        for (uint32_t u = cap.usageMin; u <= cap.usageMax; ++u) {
            HidData d;
            d.usagePage = cap.usagePage;
            d.reportId = cap.reportId;
            d.usage = uint16_t(u);
            side.dataList.push_back(std::move(d));
        }
    }
}

}  // namespace

// The eventfd is non-blocking and in semaphore mode: each read takes one unit, so a count of n
// releases exactly n waiters.
HidEndpoint::HidEndpoint(HidBackend* backend)
    : backend_(backend ? backend : &DefaultHidBackend()),
      abortFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE)) {}

HidEndpoint::~HidEndpoint() {
    CloseEndpoint();
    FreeHidPaths();
    if (abortFd_ >= 0) ::close(abortFd_);
}

// The old list is dropped first; on failure paths_ stays empty and NextHidPath returns nullptr at
// once.
bool HidEndpoint::EnumerateHidPaths() {
    FreeHidPaths();
    auto list = std::make_unique<std::vector<std::string>>();
    list->reserve(8);
    if (!backend_->Enumerate(*list)) return false;
    paths_ = std::move(list);
    cursor_ = 0;
    return true;
}

// Each call hands out the next path and moves the cursor on; the pointer stays valid until the
// list is freed or enumerated again.
const std::string* HidEndpoint::NextHidPath() {
    if (!paths_ || cursor_ >= paths_->size()) return nullptr;
    return &(*paths_)[cursor_++];
}

void HidEndpoint::FreeHidPaths() {
    paths_.reset();
    cursor_ = 0;
}

void HidEndpoint::ReleaseGathered() {
    for (HidReportSide& side : sides_) side = HidReportSide();
    collection_ = HidCollectionInfo();
    attributes_ = HidAttributes();
    interfaceHasReportIds_ = false;
}

// Must be called with lock holding ioMutex_; the wait on ioDone_ releases it while in-flight calls
// finish.
void HidEndpoint::CloseLocked(std::unique_lock<std::mutex>& lock) {
    const int fd = fd_.load();
    if (fd < 0) return;
    if (inFlight_ > 0) {
        // Release every waiting call, then wait until none uses the
        // descriptor; no call may start in between (a waiter that polls the
        // release descriptor itself would start again and hold the close).
        closing_ = true;
        // One unit per call in flight, so each waiting poll in WaitAbortOr wakes and consumes its
        // own unit.
        const uint64_t n = uint64_t(inFlight_);
        [[maybe_unused]] ssize_t w = ::write(abortFd_, &n, sizeof n);
        ioDone_.wait(lock, [this] { return inFlight_ == 0; });
        closing_ = false;
    }
    uint64_t drain;
    // Units left over by calls that finished without polling are read away until EAGAIN, so the
    // next open does not start with a pending release.
    while (::read(abortFd_, &drain, sizeof drain) > 0) {
    }
    fd_.store(-1);
    ::close(fd);
}

void HidEndpoint::CloseEndpoint() {
    std::unique_lock lock(ioMutex_);
    CloseLocked(lock);
    ReleaseGathered();
}

bool HidEndpoint::OpenEndpoint(const std::string& path, bool forRead, bool forWrite,
                               bool overlapped, bool exclusive) {
    std::unique_lock lock(ioMutex_);
    CloseLocked(lock);
    ReleaseGathered();
    forRead_ = forRead;
    forWrite_ = forWrite;
    overlapped_ = overlapped;
    exclusive_ = exclusive;
    // A path that is too long clears path_ and fails without calling the back end.
    if (path.size() > kMaxHidPathLength) {
        path_.clear();
        return false;
    }
    path_ = path;
    interfaceNumber_ = InterfaceFromPath(path_);
    collectionNumber_ = CollectionFromPath(path_);

    // The descriptor is published in fd_ only after Gather succeeds, so BeginIo never hands out a
    // descriptor whose collection is not yet described.
    const int fd = backend_->Open(path_, forRead, forWrite, exclusive);
    if (fd < 0) return false;
    if (!Gather(fd)) {
        ::close(fd);
        ReleaseGathered();
        return false;
    }
    fd_.store(fd);
    return true;
}

bool HidEndpoint::Gather(int fd) {
    HidInterfaceDescription description;
    if (!backend_->Describe(fd, path_, description)) return false;
    TraceHidInterface(path_, description);
    const auto parsed = ParseReportDescriptor(description.reportDescriptor.data(),
                                              description.reportDescriptor.size());
    if (!parsed) return false;
    // Collection 0 names the only top-level collection of its interface.
    size_t index;
    // Collection 0 is accepted only when the descriptor has exactly one top-level collection; any
    // other number is 1-based, so collection 2 takes index 1.
    if (collectionNumber_ == 0) {
        if (parsed->collections.size() != 1) return false;
        index = 0;
    } else {
        index = collectionNumber_ - 1;
        if (index >= parsed->collections.size()) return false;
    }
    attributes_ = description.attributes;
    collection_ = parsed->collections[index];
    interfaceHasReportIds_ = parsed->usesReportIds;
    const uint16_t lengths[kHidReportTypeCount] = {collection_.caps.inputReportByteLength,
                                                   collection_.caps.outputReportByteLength,
                                                   collection_.caps.featureReportByteLength};
    for (int t = 0; t < kHidReportTypeCount; ++t) {
        // Each report type gets a zeroed buffer of its byte length and its data list.
        sides_[t].reportBuffer.assign(lengths[t], 0);
        BuildDataList(collection_, static_cast<HidReportType>(t), sides_[t]);
    }
    return true;
}

namespace {

// A default thread id matches no running thread, so nothing is counted until ForbidDeviceIoOn
// names one.
std::atomic<std::thread::id> g_forbiddenIoThread{};
std::atomic<uint64_t> g_forbiddenIoCount{0};

}  // namespace

void ForbidDeviceIoOn(std::thread::id thread) { g_forbiddenIoThread.store(thread); }

uint64_t ForbiddenDeviceIoCount() { return g_forbiddenIoCount.load(); }

int HidEndpoint::BeginIo() {
    if (std::this_thread::get_id() == g_forbiddenIoThread.load()) {
        // fetch_add returns the count before the increment, so only the first 20 offending calls
        // are logged while all are counted.
        if (g_forbiddenIoCount.fetch_add(1) < 20) DebugLine("device I/O on the UI thread: " + path_);
    }
    std::lock_guard lock(ioMutex_);
    const int fd = fd_.load();
    // A closed endpoint or one being closed refuses new calls; the caller sees -1.
    if (fd < 0 || closing_) return -1;
    ++inFlight_;
    return fd;
}

void HidEndpoint::EndIo() {
    std::lock_guard lock(ioMutex_);
    // The last call to leave wakes CloseLocked waiting for the count to reach zero.
    if (--inFlight_ == 0) ioDone_.notify_all();
}

// Waits for the descriptor or the abort event; the abort event wins.
bool HidEndpoint::WaitAbortOr(int fd, short events, int timeoutMs, bool* aborted) {
    pollfd fds[2] = {{abortFd_, POLLIN, 0}, {fd, events, 0}};
    *aborted = false;
    for (;;) {
        const int r = ::poll(fds, 2, timeoutMs);
        // A signal interrupting poll restarts it with the same time-out.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        // The abort unit is read here so that each released waiter consumes exactly one.
        if (fds[0].revents & POLLIN) {
            uint64_t one;
            [[maybe_unused]] ssize_t n = ::read(abortFd_, &one, sizeof one);
            *aborted = true;
            return false;
        }
        // Any event on the descriptor, an error or hang-up included, counts as ready; the
        // following read or write then reports the failure.
        return fds[1].revents != 0;
    }
}

bool HidEndpoint::WriteReport(const uint8_t* buffer, size_t length, uint32_t* bytes,
                              uint32_t timeoutMs) {
    writePending_.store(true);
    if (bytes) *bytes = 0;
    bool ok = false;
    const int fd = BeginIo();
    if (fd >= 0) {
        // For kInfinite the deadline is unused, since RemainingMs returns -1 without looking at
        // it.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs == kInfinite ? 0 : timeoutMs);
        for (;;) {
            const ssize_t n = ::write(fd, buffer, length);
            if (n >= 0) {
                ok = size_t(n) == length;
                if (ok && bytes) *bytes = uint32_t(n);
                if (ok) TraceHidReport('W', path_, buffer, length);
                break;
            }
            // Only EAGAIN and EINTR lead to a wait for writability; any other error ends the write
            // as failed.
            if (errno != EAGAIN && errno != EINTR) break;
            bool aborted;
            // Time-out, poll error and abort all end the write as failed.
            if (!WaitAbortOr(fd, POLLOUT, RemainingMs(timeoutMs, deadline), &aborted)) break;
        }
        EndIo();
    }
    writePending_.store(false);
    return ok;
}

HidEndpoint::ReadOutcome HidEndpoint::ReadQueued(int fd, uint8_t* buffer, size_t length,
                                                 uint32_t* bytes) {
    uint8_t raw[kMaxRawReport];
    for (;;) {
        // hidraw delivers the reports of an interface without numbered
        // reports bare; the program's reports always start with their ID, so
        // ID 0 is put in front.
        const size_t prefix = interfaceHasReportIds_ ? 0 : 1;
        raw[0] = 0;
        const ssize_t n = ::read(fd, raw + prefix, sizeof raw - prefix);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return ReadOutcome::kNothing;
        if (n <= 0) return ReadOutcome::kFailed;  // device gone (hidraw: EIO; simulator: peer closed)
        const size_t got = size_t(n) + prefix;
        // Reports of the interface's other collections are not ours.
        if (!collection_.OwnsReportId(raw[0])) continue;
        const size_t expected = collection_.caps.inputReportByteLength;
        // A report longer than buffer is cut to length bytes.
        size_t delivered = std::min(got, length);
        std::memcpy(buffer, raw, delivered);
        // A short report is completed with zeros to the collection's
        // input report length, as the HID class driver hands it over.
        if (delivered < expected && expected <= length) {
            std::memset(buffer + delivered, 0, expected - delivered);
            delivered = expected;
        }
        TraceHidReport('R', path_, buffer, delivered);
        if (bytes) *bytes = uint32_t(delivered);
        return ReadOutcome::kReport;
    }
}

bool HidEndpoint::ReadReport(uint8_t* buffer, size_t length, uint32_t* bytes, uint32_t timeoutMs) {
    readPending_.store(true);
    if (bytes) *bytes = 0;
    bool ok = false;
    const int fd = BeginIo();
    if (fd >= 0) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs == kInfinite ? 0 : timeoutMs);
        for (;;) {
            bool aborted;
            if (!WaitAbortOr(fd, POLLIN, RemainingMs(timeoutMs, deadline), &aborted)) break;
            const ReadOutcome outcome = ReadQueued(fd, buffer, length, bytes);
            // Nothing queued after a wake-up leads to another wait until the deadline.
            if (outcome == ReadOutcome::kNothing) continue;
            ok = outcome == ReadOutcome::kReport;
            break;
        }
        EndIo();
    }
    readPending_.store(false);
    return ok;
}

HidEndpoint::ReadOutcome HidEndpoint::TryReadReport(uint8_t* buffer, size_t length, uint32_t* bytes) {
    if (bytes) *bytes = 0;
    const int fd = BeginIo();
    // A closed endpoint reports kFailed, not kNothing.
    if (fd < 0) return ReadOutcome::kFailed;
    const ReadOutcome outcome = ReadQueued(fd, buffer, length, bytes);
    EndIo();
    return outcome;
}

// Leaves a call counted in flight and readPending_ set until EndWait, so the caller must pair the
// two; a close meanwhile signals the returned release descriptor.
int HidEndpoint::BeginWait(int* releaseFd) {
    const int fd = BeginIo();
    if (fd < 0) return -1;
    readPending_.store(true);
    *releaseFd = abortFd_;
    return fd;
}

void HidEndpoint::EndWait() {
    readPending_.store(false);
    EndIo();
}

bool HidEndpoint::SetOutputReport(const uint8_t* report, size_t length) {
    const int fd = BeginIo();
    if (fd < 0) return false;
    const bool ok = backend_->SetOutputReport(fd, report, length);
    if (ok) TraceHidReport('W', path_, report, length);
    EndIo();
    return ok;
}

bool HidEndpoint::UnpackInputReport(const uint8_t* report, size_t length) {
    if (!report || length == 0) return false;
    const uint8_t id = report[0];
    // Only data entries of the report's ID are updated; the others keep their earlier values.
    for (HidData& d : InputData()) {
        if (d.reportId != id) continue;
        if (d.isButton) {
            uint32_t count = d.maxUsageListLength;
            d.status = collection_.GetUsages(HidReportType::kInput, d.usagePage, d.usageList.data(),
                                             &count, report, length);
            // The count is capped at the list size before filtering.
            if (count > d.maxUsageListLength) count = d.maxUsageListLength;
            uint32_t kept = 0;
            for (uint32_t i = 0; i < count; ++i) {
                const uint16_t u = d.usageList[i];
                // Usages outside the cap's range are dropped and the kept ones moved to the front
                // of the list.
                if (u >= d.usageMin && u <= d.usageMax) d.usageList[kept++] = u;
            }
            // The list is ended with a zero when there is room after the kept usages.
            if (kept < d.maxUsageListLength) d.usageList[kept] = 0;
        } else {
            d.status = collection_.GetUsageValue(HidReportType::kInput, d.usagePage, d.usage,
                                                 &d.value, report, length);
            // A failing value read returns false at once; entries already handled stay updated.
            if (d.status != kHidpStatusSuccess) return false;
            d.status = collection_.GetScaledUsageValue(HidReportType::kInput, d.usagePage, d.usage,
                                                       &d.scaledValue, report, length);
        }
        d.isSet = true;
    }
    return true;
}

}  // namespace nx::link
