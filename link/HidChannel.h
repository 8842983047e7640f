// One device link: the two endpoints of a device (A = cable link, B = receiver
// link), the locks that keep their users apart, and the command set that
// travels over them as 64-byte command reports (CommandReport.h).
//
// Locks nest in one order only: an operation's command or lighting lock
// first, the I/O lock inside one exchange second. Each is held for one
// exchange only, never across the chunks of a transfer, so exchanges of
// different threads may interleave between chunks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <span>

#include "link/CommandReport.h"
#include "link/DeviceLinkHost.h"
#include "link/HidEndpoint.h"

namespace nx::link {

inline constexpr uint16_t kMaxBlockSize = 512;
inline constexpr size_t kDeviceInfoSize = 34;
inline constexpr uint32_t kCableTimeoutMs = 1000;
inline constexpr uint32_t kReceiverTimeoutMs = 5000;
inline constexpr uint8_t kCableChunkSize = 56;
inline constexpr uint8_t kReceiverChunkSize = 24;
inline constexpr uint8_t kRecoilChunkSize = 56;
// The pause before CMD_END_CONFIG.
inline constexpr uint32_t kEndConfigPauseMs = 10;

class HidChannel {
  public:
    // backend null: the process's default back end.
    explicit HidChannel(HidBackend* backend = nullptr);
    ~HidChannel();
    HidChannel(const HidChannel&) = delete;
    HidChannel& operator=(const HidChannel&) = delete;

    // Set-up by the owner: the receiver link (receiver flag 1, 24-byte
    // chunks) or the cable link (flag 0, 56).
    void SetLinkMode(LinkSide side);
    // False (the old size kept) when size is above 512.
    bool SetBlockSize(uint16_t size);
    uint16_t BlockSize() const { return blockSize_.load(); }
    uint8_t ChunkSize() const { return chunkSize_.load(); }

    // Flags read by other threads without a lock.
    bool IsBusy() const { return busy_.load() != 0; }
    int32_t OpenFlag() const { return open_.load(); }
    void SetOpenFlag(int32_t open) { open_.store(open); }
    int32_t LightPause() const { return lightPause_.load(); }
    void SetLightPause(int32_t pause) { lightPause_.store(pause); }
    // In a command channel: the exchanges use endpoint B. In a notification
    // channel: endpoint B is open.
    int32_t ReceiverFlag() const { return receiverMode_.load(); }
    void SetReceiverFlag(int32_t flag) { receiverMode_.store(flag); }

    HidEndpoint& EndpointA() { return endpointA_; }
    HidEndpoint& EndpointB() { return endpointB_; }
    std::recursive_mutex& IoLock() { return ioLock_; }
    std::recursive_mutex& EndpointBLock() { return endpointBLock_; }
    std::recursive_mutex& CommandLock() { return commandLock_; }
    std::recursive_mutex& LightingLock() { return lightingLock_; }

    // The full exchange: write the request, read up to two replies into
    // reply. A request shorter than 64 bytes is padded with zero, a longer one
    // cut. kOk, kNoAnswer, kWriteFailed or kUnreachable; replyBytes receives
    // the byte count read.
    LinkResult Exchange(std::span<const uint8_t> request, std::span<uint8_t> reply,
                        uint32_t* replyBytes);
    // The reduced exchange of the live light frame: endpoint A, no busy flag,
    // no trace, no check of the echoed code.
    LinkResult ShortExchange(std::span<const uint8_t> request, std::span<uint8_t> reply,
                             uint32_t* replyBytes);

    // The command set. Each buffer carries its length: a read fills the whole
    // destination (the key table and the LED map take the block size, and a
    // destination shorter than that is refused with kNoAnswer before anything
    // is sent); a write sends the whole source.
    LinkResult BeginConfig();
    LinkResult EndConfig();
    LinkResult ReadDeviceInfo(std::span<uint8_t, kDeviceInfoSize> out);
    LinkResult ReadSettingsBlock(std::span<uint8_t> dest, uint16_t offset);
    LinkResult WriteSettingsBlock(std::span<const uint8_t> src, uint16_t offset);
    LinkResult ReadKeyTable(std::span<uint8_t> dest);
    // Sends the block size's bytes of src; block must be 0.
    LinkResult WriteKeyTable(std::span<const uint8_t> src, int block);
    LinkResult WriteCustomLightSlot(std::span<const uint8_t> src, int slot, int slotSize);
    LinkResult WriteLightFrame(std::span<const uint8_t> src);
    LinkResult WriteMacroArea(std::span<const uint8_t> src);
    LinkResult WriteRecoilArea(std::span<const uint8_t> src);
    // At most 56 bytes: a longer destination gets its first 56.
    LinkResult ReadStatusBlock(std::span<uint8_t> dest, uint16_t offset);
    // Reads the block size / 3 bytes.
    LinkResult ReadLedMap(std::span<uint8_t> dest);
    LinkResult HostLightingOn();
    // True on the cable link without sending anything; on the receiver link
    // true only when the wireless device answered.
    [[nodiscard]] bool QueryLink();
    // The thread of the last light frame's exchange (the streaming thread;
    // never the UI thread, which must not wait on USB).
    std::thread::id LastLightFrameThread() const { return lightFrameThread_.load(); }

  private:
    enum class Lock { kNone, kCommand, kLighting };
    enum class ExchangeKind { kFull, kShortLight };

    LinkResult SingleCommand(uint8_t code, std::span<uint8_t, kCommandReportSize> reply,
                             uint8_t length = 0, uint16_t offset = 0);
    // Chunked read (dest) or write (src) of total bytes starting at baseOffset;
    // the caller has made sure the buffer holds total bytes.
    LinkResult Transfer(uint8_t code, const uint8_t* src, uint8_t* dest, size_t total,
                        uint32_t baseOffset, uint8_t step, Lock lock,
                        ExchangeKind kind = ExchangeKind::kFull);
    std::recursive_mutex* LockFor(Lock lock);
    HidEndpoint& ActiveEndpoint(uint32_t* timeoutMs);
    // Reads away the replies already queued on the endpoint, without waiting.
    static void DiscardQueuedReplies(HidEndpoint& ep);

    std::atomic<uint16_t> blockSize_{kMaxBlockSize};
    std::atomic<uint8_t> busy_{0};
    std::atomic<int32_t> open_{0};
    std::atomic<int32_t> lightPause_{0};
    HidEndpoint endpointA_;
    HidEndpoint endpointB_;
    std::recursive_mutex ioLock_;
    std::recursive_mutex endpointBLock_;
    std::recursive_mutex commandLock_;
    std::recursive_mutex lightingLock_;
    std::atomic<int32_t> receiverMode_{0};
    std::atomic<uint8_t> chunkSize_{kReceiverChunkSize};
    std::atomic<std::thread::id> lightFrameThread_{};
};

// The debug trace of one report: the two hex lines of bytes 0-31 and 32-63.
void FormatReportTraceLines(const uint8_t* report64, char (&first)[128], char (&second)[128]);

}  // namespace nx::link
