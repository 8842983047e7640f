// One opened HID interface collection: whole-report writes and reads with a
// time-out, release of a blocked call from another thread, and decoding of
// input reports into usage lists.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/HidBackend.h"
#include "link/HidReportDescriptor.h"

namespace nx::link {

inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

// One entry of a data list.
struct HidData {
    bool isButton = false;
    uint16_t usagePage = 0;
    uint32_t status = kHidpStatusSuccess;
    uint32_t reportId = 0;
    bool isSet = false;
    // Button entry.
    uint32_t usageMin = 0;
    uint32_t usageMax = 0;
    uint32_t maxUsageListLength = 0;
    std::vector<uint16_t> usageList;
    // Value entry.
    uint16_t usage = 0;
    uint32_t value = 0;
    int32_t scaledValue = 0;
};

// What an endpoint gathers at open for one report type.
struct HidReportSide {
    std::vector<uint8_t> reportBuffer;
    std::vector<HidData> dataList;
    std::vector<HidButtonCap> buttonCaps;
    std::vector<HidValueCap> valueCaps;
};

// A check that one thread (the UI thread) never reads, writes or waits on a
// device: every exchange an endpoint begins on that thread is counted and
// traced. Off until a thread is named; the default id names none.
void ForbidDeviceIoOn(std::thread::id thread);
// Exchanges begun on the forbidden thread since the process started.
uint64_t ForbiddenDeviceIoCount();

class HidEndpoint {
  public:
    // backend null: the process's default back end.
    explicit HidEndpoint(HidBackend* backend = nullptr);
    ~HidEndpoint();
    HidEndpoint(const HidEndpoint&) = delete;
    HidEndpoint& operator=(const HidEndpoint&) = delete;

    // Path list.
    bool EnumerateHidPaths();
    const std::string* NextHidPath();
    void FreeHidPaths();
    size_t HidPathCount() const { return paths_ ? paths_->size() : 0; }

    bool OpenEndpoint(const std::string& path, bool forRead, bool forWrite, bool overlapped,
                      bool exclusive);
    void CloseEndpoint();

    bool WriteReport(const uint8_t* buffer, size_t length, uint32_t* bytes, uint32_t timeoutMs);
    bool ReadReport(uint8_t* buffer, size_t length, uint32_t* bytes, uint32_t timeoutMs);
    // An output report over the control pipe (the headset's lighting reports).
    bool SetOutputReport(const uint8_t* report, size_t length);

    bool UnpackInputReport(const uint8_t* report, size_t length);

    // For a thread that sleeps in one poll on several descriptors (a device's
    // I/O thread). BeginWait gives the descriptor to poll for input, or -1
    // while the endpoint is closed or being closed, and in *releaseFd a
    // descriptor that polls readable once a close wants the endpoint back:
    // the waiter must then call EndWait without taking any lock. Until
    // EndWait the descriptor stays open and ReadPending() is true. A
    // successful BeginWait is always paired with one EndWait.
    int BeginWait(int* releaseFd);
    void EndWait();
    // Takes one queued input report of this collection without waiting
    // (reports of the interface's other collections are dropped on the way),
    // completed as ReadReport completes it.
    enum class ReadOutcome { kReport, kNothing, kFailed };
    ReadOutcome TryReadReport(uint8_t* buffer, size_t length, uint32_t* bytes);

    bool IsOpen() const { return fd_.load() >= 0; }
    const std::string& Path() const { return path_; }
    const HidAttributes& Attributes() const { return attributes_; }
    const HidCaps& Caps() const { return collection_.caps; }
    const HidCollectionInfo& Collection() const { return collection_; }
    uint32_t InterfaceNumber() const { return interfaceNumber_; }
    uint32_t CollectionNumber() const { return collectionNumber_; }
    HidReportSide& Side(HidReportType type) { return sides_[static_cast<int>(type)]; }
    std::vector<HidData>& InputData() { return Side(HidReportType::kInput).dataList; }
    uint8_t* InputReportBuffer() { return Side(HidReportType::kInput).reportBuffer.data(); }
    bool ReadPending() const { return readPending_.load(); }
    bool WritePending() const { return writePending_.load(); }
    bool OpenedForRead() const { return forRead_; }
    bool OpenedForWrite() const { return forWrite_; }

  private:
    bool Gather(int fd);
    void ReleaseGathered();
    void CloseLocked(std::unique_lock<std::mutex>& lock);
    int BeginIo();
    void EndIo();
    bool WaitAbortOr(int fd, short events, int timeoutMs, bool* aborted);
    // One read of what is queued on fd (in flight).
    ReadOutcome ReadQueued(int fd, uint8_t* buffer, size_t length, uint32_t* bytes);

    HidBackend* backend_;
    std::unique_ptr<std::vector<std::string>> paths_;
    size_t cursor_ = 0;

    bool forRead_ = false, forWrite_ = false, overlapped_ = false, exclusive_ = false;
    std::atomic<int> fd_{-1};
    std::string path_;
    HidAttributes attributes_;
    HidCollectionInfo collection_;
    bool interfaceHasReportIds_ = false;
    HidReportSide sides_[kHidReportTypeCount];
    uint32_t interfaceNumber_ = 0;
    uint32_t collectionNumber_ = 0;

    // Releases one waiting read or write (semaphore eventfd).
    int abortFd_ = -1;
    std::atomic<bool> readPending_{false};
    std::atomic<bool> writePending_{false};

    // The descriptor may only be closed once no call uses it any more.
    std::mutex ioMutex_;
    std::condition_variable ioDone_;
    int inFlight_ = 0;
    // A close waits for the calls in flight: no new one may start meanwhile.
    bool closing_ = false;
};

}  // namespace nx::link
