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

constexpr const char* kTraceRequest = "命令";
constexpr const char* kTraceReply = "返回";
constexpr const char* kTraceFrameDropped = "放弃灯光数据";

constexpr const char* kHexLineFormat =
    "%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x  "
    "%02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x";

void FormatHexLine(const uint8_t* b, char (&line)[128]) {
    std::snprintf(line, sizeof line, kHexLineFormat, b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                  b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15], b[16], b[17], b[18],
                  b[19], b[20], b[21], b[22], b[23], b[24], b[25], b[26], b[27], b[28], b[29],
                  b[30], b[31]);
}

void TraceReport(const char* title, const uint8_t* report64) {
    if (!DiagnosticsEnabled()) return;
    char first[128], second[128];
    FormatReportTraceLines(report64, first, second);
    DebugLine(title);
    DebugLine(first);
    DebugLine(second);
}

// A request shorter than 64 bytes is padded with zero, a longer one cut.
void CopyPadded(uint8_t (&out)[kCommandReportSize], const uint8_t* request, size_t length) {
    const size_t n = std::min(length, kCommandReportSize);
    if (n) std::memcpy(out, request, n);
    if (n < kCommandReportSize) std::memset(out + n, 0, kCommandReportSize - n);
}

int32_t StatusResult(const uint8_t* reply) {
    switch (reply[L::kStatus]) {
        case kStatusErrorFF: return LINK_ERR_STATUS_FF;
        case kStatusErrorFE: return LINK_ERR_STATUS_FE;
        default: return LINK_OK;
    }
}

}  // namespace

void FormatReportTraceLines(const uint8_t* report64, char (&first)[128], char (&second)[128]) {
    FormatHexLine(report64, first);
    FormatHexLine(report64 + 32, second);
}

HidChannel::HidChannel(HidBackend* backend) : endpointA_(backend), endpointB_(backend) {}

HidChannel::~HidChannel() {
    open_.store(0);
    endpointA_.CloseEndpoint();
    endpointB_.CloseEndpoint();
}

void HidChannel::SetLinkMode(int mode) {
    if (mode == 2) {
        receiverMode_.store(1);
        chunkSize_.store(kReceiverChunkSize);
    } else {
        receiverMode_.store(0);
        chunkSize_.store(kCableChunkSize);
    }
}

bool HidChannel::SetBlockSize(uint16_t size) {
    if (size > kMaxBlockSize) return false;
    blockSize_.store(size);
    return true;
}

HidEndpoint& HidChannel::ActiveEndpoint(uint32_t* timeoutMs) {
    if (receiverMode_.load()) {
        *timeoutMs = kReceiverTimeoutMs;
        return endpointB_;
    }
    *timeoutMs = kCableTimeoutMs;
    return endpointA_;
}

int32_t HidChannel::Exchange(const uint8_t* request, size_t requestLength, uint8_t* reply,
                             size_t replyLength, uint32_t* replyBytes) {
    busy_.store(1);
    uint32_t got = 0;
    if (replyBytes) *replyBytes = 0;
    int32_t result = LINK_NO_ANSWER;
    if (open_.load() == 0) {
        busy_.store(0);
        return result;
    }
    uint8_t buffer[kCommandReportSize];
    CopyPadded(buffer, request, requestLength);
    TraceReport(kTraceRequest, buffer);

    bool written;
    {
        std::lock_guard lock(ioLock_);
        uint32_t timeoutMs;
        HidEndpoint& ep = ActiveEndpoint(&timeoutMs);
        uint32_t bytes = 0;
        written = ep.WriteReport(buffer, kCommandReportSize, &bytes, timeoutMs);
    }
    if (!written) {
        busy_.store(0);
        return LINK_ERR_WRITE;
    }
    {
        std::lock_guard lock(ioLock_);
        for (int reads = 0; reads < 2; ++reads) {
            uint32_t timeoutMs;
            HidEndpoint& ep = ActiveEndpoint(&timeoutMs);  // the flag is looked at again
            got = 0;
            const bool ok = ep.ReadReport(reply, replyLength, &got, timeoutMs);
            result = ok ? LINK_OK : LINK_NO_ANSWER;
            if (!ok || replyLength <= L::kCode) continue;
            if (reply[L::kCode] == buffer[L::kCode]) break;
            if (receiverMode_.load() && reply[L::kCode] == kReceiverUnreachable) {
                result = LINK_ERR_UNREACHABLE;
                break;
            }
        }
    }
    if (replyBytes) *replyBytes = got;
    if (DiagnosticsEnabled()) {
        uint8_t shown[kCommandReportSize];
        CopyPadded(shown, reply, replyLength);
        TraceReport(kTraceReply, shown);
    }
    busy_.store(0);
    return result;
}

int32_t HidChannel::ShortExchange(const uint8_t* request, size_t requestLength, uint8_t* reply,
                                  size_t replyLength, uint32_t* replyBytes) {
    if (replyBytes) *replyBytes = 0;
    if (open_.load() == 0) return LINK_NO_ANSWER;
    uint8_t buffer[kCommandReportSize];
    CopyPadded(buffer, request, requestLength);
    {
        std::lock_guard lock(ioLock_);
        uint32_t bytes = 0;
        if (!endpointA_.WriteReport(buffer, kCommandReportSize, &bytes, kCableTimeoutMs))
            return LINK_ERR_WRITE;
    }
    std::lock_guard lock(ioLock_);
    return endpointA_.ReadReport(reply, replyLength, replyBytes, kCableTimeoutMs) ? LINK_OK
                                                                                  : LINK_NO_ANSWER;
}

std::recursive_mutex* HidChannel::LockFor(Lock lock) {
    switch (lock) {
        case Lock::kCommand: return &commandLock_;
        case Lock::kLighting: return &lightingLock_;
        case Lock::kNone: break;
    }
    return nullptr;
}

int32_t HidChannel::SingleCommand(uint8_t code, uint8_t* reply, uint8_t length, uint16_t offset) {
    uint8_t request[kCommandReportSize] = {};
    EncodeCommandHeader(request, {code, length, offset, 0});
    SealCommandReport(request);
    int32_t result;
    {
        std::lock_guard lock(commandLock_);
        uint32_t got;
        result = Exchange(request, kCommandReportSize, reply, kCommandReportSize, &got);
    }
    if (result != LINK_OK) return result;
    return StatusResult(reply);
}

int32_t HidChannel::BeginConfig() {
    uint8_t reply[kCommandReportSize] = {};
    return SingleCommand(CMD_BEGIN_CONFIG, reply);
}

int32_t HidChannel::EndConfig() {
    std::this_thread::sleep_for(std::chrono::milliseconds(kEndConfigPauseMs));
    uint8_t reply[kCommandReportSize] = {};
    return SingleCommand(CMD_END_CONFIG, reply);
}

int32_t HidChannel::HostLightingOn() {
    uint8_t reply[kCommandReportSize] = {};
    return SingleCommand(CMD_HOST_LIGHTING, reply);
}

int32_t HidChannel::ReadStatusBlock(uint8_t* dest, size_t length, uint16_t offset) {
    // One report carries at most 56 data bytes.
    length = std::min(length, kCommandDataSize);
    uint8_t reply[kCommandReportSize] = {};
    const int32_t result = SingleCommand(CMD_READ_STATUS, reply, uint8_t(length), offset);
    if (result == LINK_OK && length) std::memcpy(dest, reply + L::kData, length);
    return result;
}

bool HidChannel::QueryLink() {
    if (receiverMode_.load() == 0) return true;
    uint8_t reply[kCommandReportSize] = {};
    uint8_t request[kCommandReportSize] = {};
    EncodeCommandHeader(request, {CMD_LINK_QUERY, 0, 0, 0});
    SealCommandReport(request);
    int32_t result;
    {
        std::lock_guard lock(commandLock_);
        uint32_t got;
        result = Exchange(request, kCommandReportSize, reply, kCommandReportSize, &got);
    }
    return result == LINK_OK && StatusResult(reply) == LINK_OK && reply[L::kData] == 0xFF;
}

int32_t HidChannel::Transfer(uint8_t code, const uint8_t* src, uint8_t* dest, size_t total,
                             uint32_t baseOffset, uint8_t step, Lock lock, ExchangeKind kind) {
    // One request buffer for the whole transfer: the padding of a short last
    // chunk still holds bytes of the chunk before it, and is summed as sent.
    uint8_t request[kCommandReportSize] = {};
    uint8_t reply[kCommandReportSize];
    request[L::kReportId] = kCommandReportId;
    request[L::kCode] = code;
    request[L::kStatus] = 0;
    if (total == 0) return LINK_OK;
    if (step == 0) return LINK_NO_ANSWER;
    std::recursive_mutex* mutex = LockFor(lock);
    for (size_t position = 0; position < total; position += step) {
        const size_t chunk = std::min<size_t>(step, total - position);
        const uint16_t offset = uint16_t(baseOffset + position);
        request[L::kLength] = uint8_t(chunk);
        request[L::kOffset] = uint8_t(offset & 0xFF);
        request[L::kOffset + 1] = uint8_t(offset >> 8);
        if (src) std::memcpy(request + L::kData, src + position, chunk);
        SealCommandReport(request);

        int32_t result;
        uint32_t got = 0;
        std::memset(reply, 0, sizeof reply);
        if (kind == ExchangeKind::kShortLight) {
            if (busy_.load()) {
                // A full exchange runs: the frame is dropped, not queued.
                DebugLine(kTraceFrameDropped);
                continue;
            }
            if (receiverMode_.load()) continue;
            std::lock_guard guard(*mutex);
            result = ShortExchange(request, kCommandReportSize, reply, sizeof reply, &got);
        } else if (mutex) {
            std::lock_guard guard(*mutex);
            result = Exchange(request, kCommandReportSize, reply, sizeof reply, &got);
        } else {
            result = Exchange(request, kCommandReportSize, reply, sizeof reply, &got);
        }
        if (result != LINK_OK) return result;
        const int32_t status = StatusResult(reply);
        if (status != LINK_OK) return status;
        if (dest) std::memcpy(dest + position, reply + L::kData, chunk);
    }
    return LINK_OK;
}

int32_t HidChannel::ReadDeviceInfo(uint8_t* out34) {
    uint8_t info[kDeviceInfoSize] = {};
    const int32_t result = Transfer(CMD_READ_DEVICE_INFO, nullptr, info, kDeviceInfoSize, 0,
                                    chunkSize_.load(), Lock::kCommand);
    if (result == LINK_OK) std::memcpy(out34, info, kDeviceInfoSize);
    return result;
}

int32_t HidChannel::ReadSettingsBlock(uint8_t* dest, size_t length, uint16_t offset) {
    return Transfer(CMD_READ_SETTINGS, nullptr, dest, length, offset, chunkSize_.load(),
                    Lock::kCommand);
}

int32_t HidChannel::WriteSettingsBlock(const uint8_t* src, size_t length, uint16_t offset) {
    return Transfer(CMD_WRITE_SETTINGS, src, nullptr, length, offset, chunkSize_.load(),
                    Lock::kCommand);
}

int32_t HidChannel::ReadKeyTable(uint8_t* dest) {
    return Transfer(CMD_READ_KEY_TABLE, nullptr, dest, blockSize_.load(), 0, chunkSize_.load(),
                    Lock::kCommand);
}

int32_t HidChannel::WriteKeyTable(const uint8_t* src, int block) {
    if (block != 0) return LINK_ERR_BLOCK_INDEX;
    return Transfer(CMD_WRITE_KEY_TABLE, src, nullptr, blockSize_.load(), 0, chunkSize_.load(),
                    Lock::kCommand);
}

int32_t HidChannel::WriteCustomLightSlot(const uint8_t* src, size_t length, int slot,
                                         int slotSize) {
    return Transfer(CMD_WRITE_CUSTOM_LIGHT, src, nullptr, length, uint32_t(slot * slotSize),
                    chunkSize_.load(), Lock::kLighting);
}

int32_t HidChannel::WriteLightFrame(const uint8_t* src, size_t length) {
    return Transfer(CMD_LIGHT_FRAME, src, nullptr, length, 0, chunkSize_.load(), Lock::kLighting,
                    ExchangeKind::kShortLight);
}

int32_t HidChannel::WriteMacroArea(const uint8_t* src, size_t length) {
    return Transfer(CMD_WRITE_MACROS, src, nullptr, length, 0, chunkSize_.load(), Lock::kCommand);
}

int32_t HidChannel::WriteRecoilArea(const uint8_t* src, size_t length) {
    return Transfer(CMD_WRITE_RECOIL, src, nullptr, length, 0, kRecoilChunkSize, Lock::kNone);
}

int32_t HidChannel::ReadLedMap(uint8_t* dest) {
    return Transfer(CMD_READ_LED_MAP, nullptr, dest, blockSize_.load() / 3, 0, chunkSize_.load(),
                    Lock::kCommand);
}

}  // namespace nx::link
