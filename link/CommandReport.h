// The 64-byte command report: the same layout for a request and its reply.
//
//   byte 0      report ID, always 4
//   bytes 1-2   checksum, little-endian: low 16 bits of the sum of bytes 3..63
//   byte 3      command code (the reply repeats it)
//   byte 4      data length of this report
//   bytes 5-6   byte offset within the addressed area, little-endian
//   byte 7      request: 0; reply: status (0xFF and 0xFE are errors)
//   bytes 8-63  data; bytes past the data length are padding and are summed as sent
//
// The device simulator builds its replies with the same declarations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace nx::link {

inline constexpr size_t kCommandReportSize = 64;
inline constexpr uint8_t kCommandReportId = 4;
inline constexpr size_t kCommandDataSize = 56;

struct CommandReportLayout {
    static constexpr size_t kReportId = 0;
    static constexpr size_t kChecksum = 1;  // 2 bytes
    static constexpr size_t kCode = 3;
    static constexpr size_t kLength = 4;
    static constexpr size_t kOffset = 5;    // 2 bytes
    static constexpr size_t kStatus = 7;
    static constexpr size_t kData = 8;
    static constexpr size_t kSummedFrom = kCode;
};
static_assert(CommandReportLayout::kData + kCommandDataSize == kCommandReportSize);
static_assert(CommandReportLayout::kChecksum + 2 == CommandReportLayout::kCode);
static_assert(CommandReportLayout::kOffset + 2 == CommandReportLayout::kStatus);

// Command codes.
enum CommandCode : uint8_t {
    CMD_BEGIN_CONFIG = 0x01,
    CMD_END_CONFIG = 0x02,
    CMD_READ_DEVICE_INFO = 0x03,
    CMD_READ_SETTINGS = 0x05,
    CMD_WRITE_SETTINGS = 0x06,
    CMD_READ_KEY_TABLE = 0x07,
    CMD_WRITE_KEY_TABLE = 0x09,
    CMD_WRITE_CUSTOM_LIGHT = 0x0B,
    CMD_LIGHT_FRAME = 0x12,
    CMD_WRITE_MACROS = 0x15,
    CMD_WRITE_RECOIL = 0x17,
    CMD_READ_STATUS = 0x1A,
    CMD_READ_LED_MAP = 0x1B,
    CMD_HOST_LIGHTING = 0x1C,
    CMD_LINK_QUERY = 0xAA,
};

// Reply status bytes that mean failure; every other value is success.
inline constexpr uint8_t kStatusErrorFF = 0xFF;
inline constexpr uint8_t kStatusErrorFE = 0xFE;
// What a receiver puts in byte 3 when its wireless device does not answer.
inline constexpr uint8_t kReceiverUnreachable = 0xAA;

// Result of a channel operation. The values are the system's result codes
// (LINK_ERR_WRITE -1, LINK_ERR_UNREACHABLE -101, LINK_ERR_STATUS_FF -102,
// LINK_ERR_STATUS_FE -103, LINK_ERR_BLOCK_INDEX -201; success 1, no answer 0),
// so traces and recordings keep reading the same. The type cannot be tested
// as a truth value: 0 is a failure and so are the negative codes; ask Ok().
enum class [[nodiscard]] LinkResult : int32_t {
    kOk = 1,
    kNoAnswer = 0,           // channel not open, or the reply read failed or timed out
    kWriteFailed = -1,       // the request was not written
    kUnreachable = -101,     // receiver link: the receiver answered 0xAA
    kStatusFF = -102,        // the device refused with status 0xFF
    kStatusFE = -103,        // the device refused with status 0xFE
    kBadBlockIndex = -201,   // a key-table block other than 0; nothing was sent
};

constexpr bool Ok(LinkResult r) { return r == LinkResult::kOk; }
constexpr int32_t Code(LinkResult r) { return int32_t(r); }

// A short English text of a result, for diagnostics and traces.
constexpr const char* LinkResultText(LinkResult r) {
    switch (r) {
        case LinkResult::kOk: return "ok";
        case LinkResult::kNoAnswer: return "no answer";
        case LinkResult::kWriteFailed: return "write failed";
        case LinkResult::kUnreachable: return "device not reachable through the receiver";
        case LinkResult::kStatusFF: return "refused by the device (status 0xFF)";
        case LinkResult::kStatusFE: return "refused by the device (status 0xFE)";
        case LinkResult::kBadBlockIndex: return "no such key-table block";
    }
    return "unknown result";
}

inline std::ostream& operator<<(std::ostream& os, LinkResult r) {
    return os << Code(r) << " (" << LinkResultText(r) << ")";
}

// The header fields of a command report.
struct CommandHeader {
    uint8_t code = 0;
    uint8_t length = 0;
    uint16_t offset = 0;
    uint8_t status = 0;
};

inline uint16_t CommandChecksum(const uint8_t* report) {
    uint32_t sum = 0;
    for (size_t i = CommandReportLayout::kSummedFrom; i < kCommandReportSize; ++i) sum += report[i];
    return uint16_t(sum);
}

// Writes the checksum; called once every other byte of the report is in place.
inline void SealCommandReport(uint8_t* report) {
    const uint16_t sum = CommandChecksum(report);
    report[CommandReportLayout::kChecksum] = uint8_t(sum & 0xFF);
    report[CommandReportLayout::kChecksum + 1] = uint8_t(sum >> 8);
}

inline uint16_t StoredChecksum(const uint8_t* report) {
    return uint16_t(report[CommandReportLayout::kChecksum] |
                    (report[CommandReportLayout::kChecksum + 1] << 8));
}

// Report ID and header bytes 3..7; data and checksum are left alone.
inline void EncodeCommandHeader(uint8_t* report, const CommandHeader& h) {
    report[CommandReportLayout::kReportId] = kCommandReportId;
    report[CommandReportLayout::kCode] = h.code;
    report[CommandReportLayout::kLength] = h.length;
    report[CommandReportLayout::kOffset] = uint8_t(h.offset & 0xFF);
    report[CommandReportLayout::kOffset + 1] = uint8_t(h.offset >> 8);
    report[CommandReportLayout::kStatus] = h.status;
}

inline CommandHeader DecodeCommandHeader(const uint8_t* report) {
    CommandHeader h;
    h.code = report[CommandReportLayout::kCode];
    h.length = report[CommandReportLayout::kLength];
    h.offset = uint16_t(report[CommandReportLayout::kOffset] |
                        (report[CommandReportLayout::kOffset + 1] << 8));
    h.status = report[CommandReportLayout::kStatus];
    return h;
}

}  // namespace nx::link
