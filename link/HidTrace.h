// The wire trace: every report written or read by any back end, one line
// each: milliseconds since the trace started, W or R, the path, the bytes in
// lower-case hexadecimal. Off until a file is given (--trace-hid FILE or
// NXRB31_TRACE_HID=FILE).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nx::link {

// Starts appending to file; an empty name stops the trace. False when the
// file cannot be opened.
bool StartHidTrace(const std::string& file);
void StopHidTrace();
bool HidTraceActive();
void TraceHidReport(char direction, const std::string& path, const uint8_t* data, size_t length);

}  // namespace nx::link
