// Trace lines as the replay reads them: the writer's own lines come back
// unchanged, lines of any other form are skipped.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "link/HidTrace.h"

namespace nx::link {
namespace {

TEST(HidTraceLines, WhatTheTraceWritesReadsBack) {
    char name[] = "/tmp/nx-trace-XXXXXX";
    // mkstemp swaps the six X's for a unique suffix and creates the file; the descriptor is closed
    // at once because StartHidTrace is given the file by name.
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_TRUE(StartHidTrace(name));
    HidInterfaceDescription d;
    d.attributes.vendorId = 0x320F;
    d.attributes.productId = 0x221C;
    d.attributes.versionNumber = 0x0107;
    d.reportDescriptor = {0x06, 0x1C, 0xFF, 0xA1, 0x01, 0xC0};
    const std::string path = "/dev/hidraw3#vid_320f&pid_221c&mi_01&col04";
    const uint8_t report[] = {0x04, 0x01, 0x00, 0xAB};
    TraceHidInterface(path, d);
    TraceHidReport('W', path, report, sizeof report);
    // Only the first 2 of the 4 bytes are traced here, so the R line read back must hold just
    // {0x04, 0x01}.
    TraceHidReport('R', path, report, 2);
    StopHidTrace();

    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    ::unlink(name);
    // Starts at 99 rather than 0 so the check below proves ParseHidTrace wrote the count instead
    // of leaving it as it was.
    size_t skipped = 99;
    const auto lines = ParseHidTrace(text.str(), &skipped);
    EXPECT_EQ(skipped, 0u);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].kind, 'I');
    EXPECT_EQ(lines[0].path, path);
    EXPECT_EQ(lines[0].attributes.vendorId, 0x320F);
    EXPECT_EQ(lines[0].attributes.productId, 0x221C);
    EXPECT_EQ(lines[0].attributes.versionNumber, 0x0107);
    EXPECT_EQ(lines[0].bytes, d.reportDescriptor);
    EXPECT_EQ(lines[1].kind, 'W');
    EXPECT_EQ(lines[1].bytes, std::vector<uint8_t>(report, report + 4));
    EXPECT_EQ(lines[1].lineNumber, 2u);
    EXPECT_EQ(lines[2].kind, 'R');
    EXPECT_EQ(lines[2].bytes, std::vector<uint8_t>(report, report + 2));
    // The interface line keeps the form the documentation gives.
    EXPECT_NE(text.str().find(" I " + path + " 320f 221c 0107 061cffa101c0\n"), std::string::npos);
}

TEST(HidTraceLines, LinesOfAnotherFormAreSkipped) {
    struct Case {
        const char* line;
        bool read;
    };
    // Twice (kMaxTracedReport + 1) hex digits encode one byte more than the largest report the
    // trace takes, so a line carrying them must be refused.
    const std::string longHex(2 * (kMaxTracedReport + 1), 'a');
    const std::string tooLong = "1 W p " + longHex;
    const Case cases[] = {
        {"1532 W sim:mouse/1#vid_320f&pid_221c&mi_01&col04 0401000100", true},
        {"1533 R p 0401\r", true},        // written on another system
        {"7 W p ", true},                 // a report of no bytes
        {"7 I p 320f 221c 0107 a101c0", true},
        {"7 I p 320F 221C 0107 A1C0", true},  // upper case
        {"", false},
        {"W p 04", false},                // no time
        {"-1 W p 04", false},
        {"12x W p 04", false},
        {"99999999999999999999 W p 04", false},  // time beyond 64 bits
        {"1 X p 04", false},
        {"1 WR p 04", false},
        {"1 W", false},
        {"1 W p 0", false},               // odd number of digits
        {"1 W p 0g", false},
        {"1 W p 04 05", false},           // a field too many
        {"1 I p 320f 221c 0107", false},  // no descriptor
        {"1 I p 320f 221c 0107 ", false},
        {"1 I p 320f 221 0107 a1", false},
        {"1 I p 320f 221c 01070 a1", false},
        {tooLong.c_str(), false},
        {"\x01\xff\x00 W", false},
    };
    // Each case goes through ParseHidTraceLine alone, and the line's text is printed when the
    // result differs.
    for (const auto& c : cases) {
        HidTraceLine line;
        EXPECT_EQ(ParseHidTraceLine(c.line, line), c.read) << c.line;
    }

    size_t skipped = 0;
    // Of the six lines, "garbage" and the Q line count as skipped but the empty third line does
    // not; the CRLF line still reads, as does the last line without a newline.
    const auto lines = ParseHidTrace("1 W p 01\ngarbage\n\n2 R p 02\r\n3 Q p 03\n4 R p 04", &skipped);
    EXPECT_EQ(skipped, 2u);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].lineNumber, 1u);
    EXPECT_EQ(lines[1].lineNumber, 4u);
    EXPECT_EQ(lines[2].lineNumber, 6u);
    EXPECT_EQ(lines[2].bytes, std::vector<uint8_t>{4});
}

}  // namespace
}  // namespace nx::link
