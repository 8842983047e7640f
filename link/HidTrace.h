// The wire trace: every report written or read by any back end, one line
// each: milliseconds since the trace started, W or R, the path, the bytes in
// lower-case hexadecimal. Each opened interface adds one I line with what the
// back end told of it (vendor, product, version, report descriptor), so that
// a trace can be played back as a device (HidReplayBackend). Off until a file
// is given (--trace-hid FILE or NXRB31_TRACE_HID=FILE).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/HidBackend.h"

namespace nx::link {

// Starts appending to file; an empty name stops the trace. False when the
// file cannot be opened.
bool StartHidTrace(const std::string& file);
void StopHidTrace();
bool HidTraceActive();
void TraceHidReport(char direction, const std::string& path, const uint8_t* data, size_t length);
// "<ms> I <path> <vendor> <product> <version> <descriptor>", the ids as
// four lower-case hex digits each.
void TraceHidInterface(const std::string& path, const HidInterfaceDescription& description);

// One line of a trace file.
struct HidTraceLine {
    size_t lineNumber = 0;  // from 1
    uint64_t ms = 0;
    char kind = 0;  // 'W', 'R' or 'I'
    std::string path;
    std::vector<uint8_t> bytes;  // the report, or the report descriptor of an I line
    HidAttributes attributes;    // I lines
};

// Longest report and descriptor a trace line may carry.
inline constexpr size_t kMaxTracedReport = 4096 + 1;
inline constexpr size_t kMaxTracedDescriptor = 4096;

// Reads one line (without its line end; a trailing '\r' is allowed). False
// for a line of another form, which readers skip.
bool ParseHidTraceLine(std::string_view text, HidTraceLine& out);
// Every well-formed line of a whole trace, in order; skipped counts the
// others (empty lines are not counted).
std::vector<HidTraceLine> ParseHidTrace(std::string_view text, size_t* skipped = nullptr);

}  // namespace nx::link
