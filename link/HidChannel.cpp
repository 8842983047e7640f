/*
 * Carries the command set over the active endpoint as 64-byte command reports. Each request is
 * padded or cut to 64 bytes. Under the I/O lock it is written after stale replies are read away,
 * and the reply is matched on its echoed code. Multi-report reads and writes go through Transfer,
 * which takes the operation's command or lighting lock for one chunk at a time. Light frames take
 * a reduced exchange and are dropped while a full exchange has busy_ set. Link mode, chunk size,
 * block size and the open flag are atomics read without a lock.
 */
#include "link/HidChannel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/Diagnostics.h"

namespace nx::link {
namespace {

using L = CommandReportLayout;

// Titles written above a report's hex dump in the debug trace.
constexpr const char* kTraceRequest = "命令";
constexpr const char* kTraceReply = "返回";
constexpr const char* kTraceStaleReply = "discarded late reply";
constexpr const char* kTraceFrameDropped = "放弃灯光数据";

// Formats 32 bytes as eight groups of four; the first four groups are set apart by three spaces,
// the rest by two, which gives 64 hex digits plus 41 spaces, 105 characters, well inside the
// 128-byte line.
constexpr const char* kHexLineFormat =
    "%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x  "
    "%02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x";

// Reads exactly 32 bytes from b, so the caller must hold at least that many.
void FormatHexLine(const uint8_t* b, char (&line)[128]) {
    std::snprintf(line, sizeof line, kHexLineFormat, b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                  b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15], b[16], b[17], b[18],
                  b[19], b[20], b[21], b[22], b[23], b[24], b[25], b[26], b[27], b[28], b[29],
                  b[30], b[31]);
}

// Returns before any formatting when diagnostics are off, so a trace costs nothing in normal runs.
void TraceReport(const char* title, const uint8_t* report64) {
    if (!DiagnosticsEnabled()) return;
    char first[128], second[128];
    FormatReportTraceLines(report64, first, second);
    DebugLine(title);
    DebugLine(first);
    DebugLine(second);
}

// A request shorter than 64 bytes is padded with zero, a longer one cut.
void CopyPadded(uint8_t (&out)[kCommandReportSize], std::span<const uint8_t> request) {
    // Example: a 10-byte request copies 10 bytes and zeroes the other 54; an empty request skips
    // memcpy and zeroes all 64.
    const size_t n = std::min(request.size(), kCommandReportSize);
    if (n) std::memcpy(out, request.data(), n);
    if (n < kCommandReportSize) std::memset(out + n, 0, kCommandReportSize - n);
}

// Only the two error values of the status byte map to failures; any other value, including ones
// not listed, is taken as success.
LinkResult StatusResult(const uint8_t* reply) {
    switch (reply[L::kStatus]) {
        case kStatusErrorFF: return LinkResult::kStatusFF;
        case kStatusErrorFE: return LinkResult::kStatusFE;
        default: return LinkResult::kOk;
    }
}

}  // namespace

// Reads 64 bytes: bytes 0-31 go to the first line, 32-63 to the second.
void FormatReportTraceLines(const uint8_t* report64, char (&first)[128], char (&second)[128]) {
    FormatHexLine(report64, first);
    FormatHexLine(report64 + 32, second);
}

// Both endpoints share one back end; a null one is replaced by the default inside HidEndpoint.
HidChannel::HidChannel(HidBackend* backend) : endpointA_(backend), endpointB_(backend) {}

// The open flag is cleared first so that an exchange started after this point returns kNoAnswer
// instead of reaching an endpoint being closed; CloseEndpoint then releases any read still
// waiting.
HidChannel::~HidChannel() {
    open_.store(0);
    endpointA_.CloseEndpoint();
    endpointB_.CloseEndpoint();
}

// The receiver side switches exchanges to endpoint B with its 5000 ms time-out and 24-byte chunks;
// any other side uses endpoint A, 1000 ms and 56-byte chunks.
void HidChannel::SetLinkMode(LinkSide side) {
    if (side == LinkSide::kReceiver) {
        receiverMode_.store(1);
        chunkSize_.store(kReceiverChunkSize);
    } else {
        receiverMode_.store(0);
        chunkSize_.store(kCableChunkSize);
    }
}

bool HidChannel::SetBlockSize(uint16_t size) {
    // 512 is accepted; 513 and above leave the current size unchanged.
    if (size > kMaxBlockSize) return false;
    blockSize_.store(size);
    return true;
}

// The endpoint and its time-out are chosen together from the receiver flag, so they always match
// each other.
HidEndpoint& HidChannel::ActiveEndpoint(uint32_t* timeoutMs) {
    if (receiverMode_.load()) {
        *timeoutMs = kReceiverTimeoutMs;
        return endpointB_;
    }
    *timeoutMs = kCableTimeoutMs;
    return endpointA_;
}

void HidChannel::DiscardQueuedReplies(HidEndpoint& ep) {
    // Bounded: a device that floods the interface cannot hold the exchange.
    constexpr int kMostDiscarded = 16;
    uint8_t stale[kCommandReportSize];
    uint32_t got = 0;
    // A time-out of 0 makes ReadReport give up at once when nothing is queued, so the loop stops
    // at the first empty read or after 16 reports.
    for (int i = 0; i < kMostDiscarded && ep.ReadReport(stale, sizeof stale, &got, 0); ++i) {
        if (DiagnosticsEnabled()) TraceReport(kTraceStaleReply, stale);
    }
}

// Every return path clears busy_ again, so busy_ is set exactly while an exchange is running.
LinkResult HidChannel::Exchange(std::span<const uint8_t> request, std::span<uint8_t> reply,
                                uint32_t* replyBytes) {
    busy_.store(1);
    uint32_t got = 0;
    // The byte count is zeroed first so that every early return reports 0 bytes.
    if (replyBytes) *replyBytes = 0;
    LinkResult result = LinkResult::kNoAnswer;
    // With the open flag at 0 nothing touches the device and the result stays kNoAnswer.
    if (open_.load() == 0) {
        busy_.store(0);
        return result;
    }
    uint8_t buffer[kCommandReportSize];
    CopyPadded(buffer, request);
    TraceReport(kTraceRequest, buffer);

    // The request and its replies under one hold of the I/O lock: the light
    // frames go out on the streaming thread, and an exchange of theirs
    // between this request and its reply would take the reply.
    {
        std::lock_guard lock(ioLock_);
        uint32_t timeoutMs;
        HidEndpoint& ep = ActiveEndpoint(&timeoutMs);
        // A reply that came after its exchange had given up still waits in
        // the queue; it carries the same code as a later request of its kind
        // and would be taken for that one's reply.
        DiscardQueuedReplies(ep);
        uint32_t bytes = 0;
        // A failed write ends the exchange with kWriteFailed and no read is tried.
        if (!ep.WriteReport(buffer, kCommandReportSize, &bytes, timeoutMs)) {
            busy_.store(0);
            return LinkResult::kWriteFailed;
        }
        // At most two reads. A reply with another code gets one more read. A timed-out read also
        // uses up one of the two tries. After the second read the last result stands: kOk with
        // whatever reply came, or kNoAnswer.
        for (int reads = 0; reads < 2; ++reads) {
            uint32_t timeoutMs;
            HidEndpoint& ep = ActiveEndpoint(&timeoutMs);  // the flag is looked at again
            got = 0;
            const bool ok = ep.ReadReport(reply.data(), reply.size(), &got, timeoutMs);
            result = ok ? LinkResult::kOk : LinkResult::kNoAnswer;
            // A reply too short to hold the code byte cannot be matched, so it only uses up a try.
            if (!ok || reply.size() <= L::kCode) continue;
            if (reply[L::kCode] == buffer[L::kCode]) break;
            // The unreachable code is honoured only on the receiver link; on the cable link it is
            // just another mismatching reply.
            if (receiverMode_.load() && reply[L::kCode] == kReceiverUnreachable) {
                result = LinkResult::kUnreachable;
                break;
            }
        }
    }
    // got holds the byte count of the last read only.
    if (replyBytes) *replyBytes = got;
    if (DiagnosticsEnabled()) {
        uint8_t shown[kCommandReportSize];
        // The reply is copied into a padded 64-byte buffer so that a shorter reply buffer can
        // still be traced as two full lines.
        CopyPadded(shown, reply);
        TraceReport(kTraceReply, shown);
    }
    busy_.store(0);
    return result;
}

// Always endpoint A with the cable time-out, whatever the receiver flag says, and replyBytes is
// handed straight to the read.
LinkResult HidChannel::ShortExchange(std::span<const uint8_t> request, std::span<uint8_t> reply,
                                     uint32_t* replyBytes) {
    if (replyBytes) *replyBytes = 0;
    if (open_.load() == 0) return LinkResult::kNoAnswer;
    uint8_t buffer[kCommandReportSize];
    CopyPadded(buffer, request);
    // The I/O lock is held until the function returns, covering the discard, the write and the
    // read.
    std::lock_guard lock(ioLock_);
    // A frame's reply that came after its exchange had given up still waits
    // in the queue and would pass for this frame's reply (whose code is not
    // checked), so a frame the device never answered would count as taken.
    DiscardQueuedReplies(endpointA_);
    uint32_t bytes = 0;
    if (!endpointA_.WriteReport(buffer, kCommandReportSize, &bytes, kCableTimeoutMs))
        return LinkResult::kWriteFailed;
    return endpointA_.ReadReport(reply.data(), reply.size(), replyBytes, kCableTimeoutMs)
               ? LinkResult::kOk
               : LinkResult::kNoAnswer;
}

// kNone yields nullptr, which Transfer takes as "exchange without an operation lock".
std::recursive_mutex* HidChannel::LockFor(Lock lock) {
    switch (lock) {
        case Lock::kCommand: return &commandLock_;
        case Lock::kLighting: return &lightingLock_;
        case Lock::kNone: break;
    }
    return nullptr;
}

// The header is encoded and sealed before the lock is taken; commandLock_ covers only the
// exchange. The reply's status byte is looked at only after a successful exchange.
LinkResult HidChannel::SingleCommand(uint8_t code, std::span<uint8_t, kCommandReportSize> reply,
                                     uint8_t length, uint16_t offset) {
    uint8_t request[kCommandReportSize] = {};
    EncodeCommandHeader(request, {code, length, offset, 0});
    SealCommandReport(request);
    LinkResult result;
    {
        std::lock_guard lock(commandLock_);
        uint32_t got;
        result = Exchange(request, reply, &got);
    }
    if (!Ok(result)) return result;
    return StatusResult(reply.data());
}

LinkResult HidChannel::BeginConfig() {
    uint8_t reply[kCommandReportSize] = {};
    return SingleCommand(CMD_BEGIN_CONFIG, reply);
}

LinkResult HidChannel::EndConfig() {
    // The pause comes before the command lock is taken, so other threads are not held up during
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(kEndConfigPauseMs));
    uint8_t reply[kCommandReportSize] = {};
    return SingleCommand(CMD_END_CONFIG, reply);
}

LinkResult HidChannel::HostLightingOn() {
    uint8_t reply[kCommandReportSize] = {};
    return SingleCommand(CMD_HOST_LIGHTING, reply);
}

LinkResult HidChannel::ReadStatusBlock(std::span<uint8_t> dest, uint16_t offset) {
    // One report carries at most 56 data bytes.
    const size_t length = std::min(dest.size(), kCommandDataSize);
    uint8_t reply[kCommandReportSize] = {};
    const LinkResult result = SingleCommand(CMD_READ_STATUS, reply, uint8_t(length), offset);
    if (Ok(result) && length) std::memcpy(dest.data(), reply + L::kData, length);
    return result;
}

bool HidChannel::QueryLink() {
    // On the cable link nothing is sent at all.
    if (receiverMode_.load() == 0) return true;
    uint8_t reply[kCommandReportSize] = {};
    uint8_t request[kCommandReportSize] = {};
    EncodeCommandHeader(request, {CMD_LINK_QUERY, 0, 0, 0});
    SealCommandReport(request);
    LinkResult result;
    {
        std::lock_guard lock(commandLock_);
        uint32_t got;
        result = Exchange(request, reply, &got);
    }
    // Needs all three: a successful exchange, a non-error status byte and 0xFF as the first data
    // byte.
    return Ok(result) && Ok(StatusResult(reply)) && reply[L::kData] == 0xFF;
}

LinkResult HidChannel::Transfer(uint8_t code, const uint8_t* src, uint8_t* dest, size_t total,
                                uint32_t baseOffset, uint8_t step, Lock lock, ExchangeKind kind) {
    // One request buffer for the whole transfer: the padding of a short last
    // chunk still holds bytes of the chunk before it, and is summed as sent.
    uint8_t request[kCommandReportSize] = {};
    uint8_t reply[kCommandReportSize];
    request[L::kReportId] = kCommandReportId;
    request[L::kCode] = code;
    request[L::kStatus] = 0;
    // The header is filled before this check, but an empty transfer returns kOk without sending
    // anything, even when step is 0.
    if (total == 0) return LinkResult::kOk;
    // A chunk never carries more than one report's data.
    if (step == 0 || step > kCommandDataSize) return LinkResult::kNoAnswer;
    std::recursive_mutex* mutex = LockFor(lock);
    // Example: total 130 with step 56 sends chunks of 56, 56 and 18 bytes at offsets base, base +
    // 56 and base + 112.
    for (size_t position = 0; position < total; position += step) {
        const size_t chunk = std::min<size_t>(step, total - position);
        // The offset goes out as 16 bits, low byte first; a sum above 65535 keeps only its low 16
        // bits.
        const uint16_t offset = uint16_t(baseOffset + position);
        request[L::kLength] = uint8_t(chunk);
        request[L::kOffset] = uint8_t(offset & 0xFF);
        request[L::kOffset + 1] = uint8_t(offset >> 8);
        // For reads src is null, so the data area stays zero.
        if (src) std::memcpy(request + L::kData, src + position, chunk);
        SealCommandReport(request);

        LinkResult result;
        uint32_t got = 0;
        std::memset(reply, 0, sizeof reply);
        if (kind == ExchangeKind::kShortLight) {
            // Only this chunk is skipped; later chunks of the same frame may still go out once the
            // full exchange ends.
            if (busy_.load()) {
                // A full exchange runs: the frame is dropped, not queued.
                DebugLine(kTraceFrameDropped);
                continue;
            }
            // On the receiver link every light chunk is skipped and the transfer still ends with
            // kOk.
            if (receiverMode_.load()) continue;
            std::lock_guard guard(*mutex);
            result = ShortExchange(request, reply, &got);
        } else if (mutex) {
            std::lock_guard guard(*mutex);
            result = Exchange(request, reply, &got);
        } else {
            result = Exchange(request, reply, &got);
        }
        // The first failing chunk ends the transfer; chunks already sent stay sent, and bytes
        // already copied to dest stay there.
        if (!Ok(result)) return result;
        const LinkResult status = StatusResult(reply);
        if (!Ok(status)) return status;
        // Only the chunk's own bytes are copied out of the reply's data area.
        if (dest) std::memcpy(dest + position, reply + L::kData, chunk);
    }
    return LinkResult::kOk;
}

LinkResult HidChannel::ReadDeviceInfo(std::span<uint8_t, kDeviceInfoSize> out) {
    // The read goes into a local buffer so that out is left untouched on failure; 34 bytes take
    // one exchange at 56-byte chunks and two (24 + 10) at 24.
    uint8_t info[kDeviceInfoSize] = {};
    const LinkResult result = Transfer(CMD_READ_DEVICE_INFO, nullptr, info, kDeviceInfoSize, 0,
                                       chunkSize_.load(), Lock::kCommand);
    if (Ok(result)) std::memcpy(out.data(), info, kDeviceInfoSize);
    return result;
}

LinkResult HidChannel::ReadSettingsBlock(std::span<uint8_t> dest, uint16_t offset) {
    return Transfer(CMD_READ_SETTINGS, nullptr, dest.data(), dest.size(), offset,
                    chunkSize_.load(), Lock::kCommand);
}

LinkResult HidChannel::WriteSettingsBlock(std::span<const uint8_t> src, uint16_t offset) {
    return Transfer(CMD_WRITE_SETTINGS, src.data(), nullptr, src.size(), offset, chunkSize_.load(),
                    Lock::kCommand);
}

LinkResult HidChannel::ReadKeyTable(std::span<uint8_t> dest) {
    // The device sends the block size's bytes; a shorter buffer cannot take them.
    const uint16_t total = blockSize_.load();
    if (dest.size() < total) return LinkResult::kNoAnswer;
    return Transfer(CMD_READ_KEY_TABLE, nullptr, dest.data(), total, 0, chunkSize_.load(),
                    Lock::kCommand);
}

LinkResult HidChannel::WriteKeyTable(std::span<const uint8_t> src, int block) {
    // The block index is checked before the length, so a wrong index gives kBadBlockIndex even
    // when src is too short.
    if (block != 0) return LinkResult::kBadBlockIndex;
    const uint16_t total = blockSize_.load();
    if (src.size() < total) return LinkResult::kNoAnswer;
    return Transfer(CMD_WRITE_KEY_TABLE, src.data(), nullptr, total, 0, chunkSize_.load(),
                    Lock::kCommand);
}

LinkResult HidChannel::WriteCustomLightSlot(std::span<const uint8_t> src, int slot, int slotSize) {
    // The start offset is slot times slotSize, computed in int; slot 2 of 100-byte slots starts at
    // 200.
    return Transfer(CMD_WRITE_CUSTOM_LIGHT, src.data(), nullptr, src.size(),
                    uint32_t(slot * slotSize), chunkSize_.load(), Lock::kLighting);
}

LinkResult HidChannel::WriteLightFrame(std::span<const uint8_t> src) {
    // The thread is recorded before the transfer, so it is set even when every chunk is dropped.
    lightFrameThread_.store(std::this_thread::get_id());
    return Transfer(CMD_LIGHT_FRAME, src.data(), nullptr, src.size(), 0, chunkSize_.load(),
                    Lock::kLighting, ExchangeKind::kShortLight);
}

LinkResult HidChannel::WriteMacroArea(std::span<const uint8_t> src) {
    return Transfer(CMD_WRITE_MACROS, src.data(), nullptr, src.size(), 0, chunkSize_.load(),
                    Lock::kCommand);
}

LinkResult HidChannel::WriteRecoilArea(std::span<const uint8_t> src) {
    // Always 56-byte chunks whatever the link mode, and no operation lock: only the I/O lock
    // inside each exchange keeps other threads out.
    return Transfer(CMD_WRITE_RECOIL, src.data(), nullptr, src.size(), 0, kRecoilChunkSize,
                    Lock::kNone);
}

LinkResult HidChannel::ReadLedMap(std::span<uint8_t> dest) {
    // Integer division: a 512-byte block gives 170 bytes.
    const size_t total = blockSize_.load() / 3;
    if (dest.size() < total) return LinkResult::kNoAnswer;
    return Transfer(CMD_READ_LED_MAP, nullptr, dest.data(), total, 0, chunkSize_.load(),
                    Lock::kCommand);
}

}  // namespace nx::link
