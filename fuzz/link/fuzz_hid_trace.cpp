// Feeds arbitrary text to the wire-trace reader, checks that every line it
// accepts reads back the same once written out again, and plays what it read
// back through the replay back end (listing, describing, opening each path).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/HidReplayBackend.h"
#include "link/HidTrace.h"

using namespace nx::link;

namespace {

// Writes each byte as two lowercase hex digits, high nibble first, so {0x3f, 0x0a} gives "3f0a"
// and an empty vector gives an empty string.
std::string Hex(const std::vector<uint8_t>& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

// A 16-bit id as four hex digits, high byte first: 0x320F gives "320f".
std::string Id(uint16_t v) { return Hex({uint8_t(v >> 8), uint8_t(v)}); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t skipped = 0;
    const std::vector<HidTraceLine> lines = ParseHidTrace(text, &skipped);
    bool anyInterface = false;
    for (const HidTraceLine& line : lines) {
        // Line numbers count from 1, and size bytes can hold at most size + 1 lines, so any number
        // outside 1..size+1 traps.
        if (line.lineNumber == 0 || line.lineNumber > size + 1) __builtin_trap();
        // Interface lines ('I') carry a descriptor and other lines a report, and each kind has its
        // own byte limit.
        const size_t limit = line.kind == 'I' ? kMaxTracedDescriptor : kMaxTracedReport;
        if (line.bytes.size() > limit || line.path.empty()) __builtin_trap();
        // Rebuilds the line as text: the time, kind and path, then the three ids for an interface
        // line, then the bytes in hex, each part separated by one space.
        std::string again = std::to_string(line.ms) + ' ' + line.kind + ' ' + line.path + ' ';
        if (line.kind == 'I') {
            anyInterface = true;
            again += Id(line.attributes.vendorId) + ' ' + Id(line.attributes.productId) + ' ' +
                     Id(line.attributes.versionNumber) + ' ';
        }
        again += Hex(line.bytes);
        HidTraceLine back;
        // The rebuilt text must parse again and give back every field unchanged; any difference
        // traps.
        if (!ParseHidTraceLine(again, back)) __builtin_trap();
        if (back.ms != line.ms || back.kind != line.kind || back.path != line.path ||
            back.bytes != line.bytes || back.attributes.vendorId != line.attributes.vendorId ||
            back.attributes.productId != line.attributes.productId ||
            back.attributes.versionNumber != line.attributes.versionNumber)
            __builtin_trap();
    }
    // Replay runs only when at least one interface line was read.
    if (!anyInterface) return 0;

    HidReplayBackend replay(lines);
    std::vector<std::string> paths;
    replay.Enumerate(paths);
    for (const std::string& path : paths) {
        HidInterfaceDescription d;
        if (!replay.Describe(-1, path, d)) __builtin_trap();  // every listed path is described
        // A path that fails to open is skipped; an opened one gets a two-byte write and is closed
        // again.
        const int fd = replay.Open(path, true, true, false);
        if (fd < 0) continue;
        const uint8_t probe[] = {0x04, 0x01};
        [[maybe_unused]] ssize_t n = ::write(fd, probe, sizeof probe);
        ::close(fd);
    }
    return 0;
}
