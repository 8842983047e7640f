/*
 * Records HID traffic to a text trace and reads such traces back. StartHidTrace opens the file
 * under g_mutex and raises g_active; the trace functions check that flag without locking, build
 * their hex fields, and WriteLine prefixes milliseconds since the start, a kind letter and the
 * path. Report lines carry the report bytes; 'I' lines carry vendor, product and version IDs as
 * four hex digits each, then the report descriptor. ParseHidTrace splits text into lines, and
 * ParseHidTraceLine checks each one against that layout.
 */
#include "link/HidTrace.h"

#include "link/HidPath.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace nx::link {
namespace {

// Read without the mutex on each trace call, so the idle path costs one atomic load; g_file and
// g_start are touched only under g_mutex.
std::atomic<bool> g_active{false};
std::mutex g_mutex;
FILE* g_file = nullptr;
std::chrono::steady_clock::time_point g_start;

void AppendHex(std::string& out, const uint8_t* data, size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.reserve(out.size() + length * 2);
    for (size_t i = 0; i < length; ++i) {
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
    }
}

// One line: milliseconds, the letter, the path, the rest.
void WriteLine(char kind, const std::string& path, const std::string& fields) {
    std::string line;
    line.reserve(path.size() + fields.size() + 32);
    // The file is checked again under the lock, because a stop may close it after the caller saw
    // g_active set.
    std::lock_guard lock(g_mutex);
    if (!g_file) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - g_start)
                        .count();
    line += std::to_string(ms);
    line += ' ';
    line += kind;
    line += ' ';
    line += path;
    line += ' ';
    line += fields;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), g_file);
    // Flushed per line, so every written line reaches the file without waiting for the close.
    std::fflush(g_file);
}

}  // namespace

// Closes any open trace first; an empty name just stops tracing and succeeds, and a failed open
// leaves tracing off and returns false. The file is opened for appending, so earlier content is
// kept.
bool StartHidTrace(const std::string& file) {
    std::lock_guard lock(g_mutex);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    g_active.store(false);
    if (file.empty()) return true;
    g_file = std::fopen(file.c_str(), "ae");
    if (!g_file) return false;
    // Timestamps in the trace count from this moment.
    g_start = std::chrono::steady_clock::now();
    g_active.store(true);
    return true;
}

void StopHidTrace() { StartHidTrace(std::string()); }

bool HidTraceActive() { return g_active.load(std::memory_order_relaxed); }

void TraceHidReport(char direction, const std::string& path, const uint8_t* data, size_t length) {
    if (!g_active.load(std::memory_order_relaxed)) return;
    std::string fields;
    AppendHex(fields, data, length);
    WriteLine(direction, path, fields);
}

void TraceHidInterface(const std::string& path, const HidInterfaceDescription& description) {
    if (!g_active.load(std::memory_order_relaxed)) return;
    const HidAttributes& a = description.attributes;
    std::string fields;
    for (uint16_t id : {a.vendorId, a.productId, a.versionNumber}) {
        // High byte first, e.g. an ID of 0x1234 is written as 1234.
        const uint8_t be[2] = {uint8_t(id >> 8), uint8_t(id)};
        AppendHex(fields, be, 2);
        fields += ' ';
    }
    AppendHex(fields, description.reportDescriptor.data(), description.reportDescriptor.size());
    WriteLine('I', path, fields);
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next field of a line separated by blanks; empty at the end.
std::string_view NextField(std::string_view& rest) {
    // Skips leading blanks, takes the run of non-blanks and leaves rest just after it, so repeated
    // calls walk a line; a field can never contain a blank.
    size_t i = 0;
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    size_t j = i;
    while (j < rest.size() && !IsBlank(rest[j])) ++j;
    const std::string_view field = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return field;
}

bool ParseHexBytes(std::string_view hex, size_t maxBytes, std::vector<uint8_t>& out) {
    // Needs an even number of digits and at most maxBytes bytes; an empty string gives no bytes
    // and succeeds.
    if (hex.size() % 2 != 0 || hex.size() / 2 > maxBytes) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(uint8_t(hi << 4 | lo));
    }
    return true;
}

bool ParseId(std::string_view hex, uint16_t& out) {
    std::vector<uint8_t> bytes;
    // Exactly four digits, read high byte first, the inverse of TraceHidInterface's encoding.
    if (hex.size() != 4 || !ParseHexBytes(hex, 2, bytes)) return false;
    out = uint16_t(bytes[0] << 8 | bytes[1]);
    return true;
}

}  // namespace

// Writes out only when the whole line is valid, keeping the lineNumber already stored in out; on
// failure out is unchanged.
bool ParseHidTraceLine(std::string_view text, HidTraceLine& out) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::string_view rest = text;
    const std::string_view ms = NextField(rest);
    // At most 19 digits, so the value cannot overflow uint64_t.
    if (ms.empty() || ms.size() > 19) return false;
    uint64_t value = 0;
    for (char c : ms) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    const std::string_view kind = NextField(rest);
    if (kind.size() != 1 || (kind[0] != 'W' && kind[0] != 'R' && kind[0] != 'I')) return false;
    const std::string_view path = NextField(rest);
    if (path.empty()) return false;
    HidTraceLine line;
    line.ms = value;
    line.kind = kind[0];
    line.path = std::string(path);
    if (line.kind == 'I') {
        HidAttributes& a = line.attributes;
        if (!ParseId(NextField(rest), a.vendorId) || !ParseId(NextField(rest), a.productId) ||
            !ParseId(NextField(rest), a.versionNumber))
            return false;
        if (!ParseHexBytes(NextField(rest), kMaxTracedDescriptor, line.bytes) || line.bytes.empty())
            return false;
    } else {
        // A report of no bytes leaves its field empty.
        if (!ParseHexBytes(NextField(rest), kMaxTracedReport, line.bytes)) return false;
    }
    // Anything after the expected fields rejects the line.
    if (!NextField(rest).empty()) return false;
    line.lineNumber = out.lineNumber;
    out = std::move(line);
    return true;
}

// Lines are numbered from 1, blank ones included; blank lines are skipped without counting as bad,
// and skipped, when given, receives the number of lines that failed to parse.
std::vector<HidTraceLine> ParseHidTrace(std::string_view text, size_t* skipped) {
    std::vector<HidTraceLine> lines;
    size_t bad = 0, number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view one = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (one.empty() || one == "\r") continue;
        HidTraceLine line;
        line.lineNumber = number;
        if (ParseHidTraceLine(one, line))
            lines.push_back(std::move(line));
        else
            ++bad;
    }
    if (skipped) *skipped = bad;
    return lines;
}

}  // namespace nx::link
