// The result of a device operation, one convention for every device kind.
//
// kOk is success. An operation a kind does not have answers kNotSupported,
// so that "nothing happened" is never read as success. The link failures
// keep the channel's codes (a failed exchange inside an operation reaches the
// caller as it was); the others are the device layer's own.
#pragma once

#include <cstdint>
#include <ostream>

#include "link/CommandReport.h"

namespace nx::devices {

enum class [[nodiscard]] DeviceResult : int32_t {
    kOk = 1,
    // A command of the operation failed on the link (the channel's codes).
    kNoAnswer = int32_t(link::LinkResult::kNoAnswer),
    kWriteFailed = int32_t(link::LinkResult::kWriteFailed),
    kUnreachable = int32_t(link::LinkResult::kUnreachable),
    kRefusedFF = int32_t(link::LinkResult::kStatusFF),
    kRefusedFE = int32_t(link::LinkResult::kStatusFE),
    kBadBlockIndex = int32_t(link::LinkResult::kBadBlockIndex),
    // The device layer's own.
    kNotSupported = -300,  // this kind has no such operation
    kNoDevice = -301,      // no command channel, or it is closed
    kOffline = -302,       // receiver link: the wireless device does not answer
    kDoesNotFit = -303,    // the data is larger than the device's area
    kBadDeviceInfo = -304, // the device information names a table the program cannot hold
};

constexpr bool Ok(DeviceResult r) { return r == DeviceResult::kOk; }
constexpr int32_t Code(DeviceResult r) { return int32_t(r); }

constexpr DeviceResult FromLink(link::LinkResult r) { return DeviceResult(int32_t(r)); }

// True for the results that carry a failed exchange of the link.
constexpr bool IsLinkFailure(DeviceResult r) {
    switch (r) {
        case DeviceResult::kNoAnswer:
        case DeviceResult::kWriteFailed:
        case DeviceResult::kUnreachable:
        case DeviceResult::kRefusedFF:
        case DeviceResult::kRefusedFE:
        case DeviceResult::kBadBlockIndex: return true;
        default: return false;
    }
}

// The language text id of the message that tells the user about a result.
constexpr const char* DeviceResultTextId(DeviceResult r) {
    switch (r) {
        case DeviceResult::kOk: return "device_result_ok_text";
        case DeviceResult::kNoAnswer: return "device_result_no_answer_text";
        case DeviceResult::kWriteFailed: return "device_result_write_failed_text";
        case DeviceResult::kUnreachable:
        case DeviceResult::kOffline: return "device_result_offline_text";
        case DeviceResult::kRefusedFF:
        case DeviceResult::kRefusedFE: return "device_result_refused_text";
        case DeviceResult::kBadBlockIndex:
        case DeviceResult::kBadDeviceInfo: return "device_result_failed_text";
        case DeviceResult::kNotSupported: return "device_result_not_supported_text";
        case DeviceResult::kNoDevice: return "device_result_no_device_text";
        case DeviceResult::kDoesNotFit: return "device_result_does_not_fit_text";
    }
    return "device_result_failed_text";
}

// The English text of that message (shown while a language has none).
constexpr const char* DeviceResultText(DeviceResult r) {
    switch (r) {
        case DeviceResult::kOk: return "Saved to the device";
        case DeviceResult::kNoAnswer: return "The device did not answer; the change was not saved to it";
        case DeviceResult::kWriteFailed: return "The device could not be written to";
        case DeviceResult::kUnreachable:
        case DeviceResult::kOffline: return "The wireless device is off or out of range; the change was not saved to it";
        case DeviceResult::kRefusedFF:
        case DeviceResult::kRefusedFE: return "The device refused the change";
        case DeviceResult::kBadBlockIndex:
        case DeviceResult::kBadDeviceInfo: return "The device could not be read";
        case DeviceResult::kNotSupported: return "This device does not support that";
        case DeviceResult::kNoDevice: return "The device is not connected";
        case DeviceResult::kDoesNotFit: return "Too much data for the device's memory";
    }
    return "The device operation failed";
}

inline std::ostream& operator<<(std::ostream& os, DeviceResult r) {
    return os << Code(r) << " (" << DeviceResultText(r) << ")";
}

}  // namespace nx::devices
