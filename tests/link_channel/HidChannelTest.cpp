// The command set over a channel, against the simulated devices. What went
// over the wire is taken from the wire trace, so these tests also hold the
// trace to its format.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/HidChannel.h"
#include "link/HidTrace.h"
#include "platform/Diagnostics.h"
#include "sim/DeviceSimulator.h"

namespace nx::link {
namespace {

using sim::DeviceSimulator;
using sim::SimArea;
using sim::SimDevice;
using sim::SimFault;
using sim::SimFaultKind;
using sim::SimLink;
using Clock = std::chrono::steady_clock;

// One parsed line of the wire trace: the direction letter (W or R), the endpoint path, and the
// report bytes decoded from the hex field.
struct WireReport {
    char direction;
    std::string path;
    std::vector<uint8_t> bytes;
};

// Records the wire trace into a temporary file for the life of the object.
class WireLog {
  public:
    // mkstemp fills in the X's in place and creates the file. The descriptor is closed at once
    // because only the name is needed to point the trace at it.
    WireLog() {
        const char* dir = std::getenv("TMPDIR");
        file_ = std::string(dir ? dir : "/tmp") + "/nx-wire-XXXXXX";
        const int fd = ::mkstemp(file_.data());
        if (fd >= 0) ::close(fd);
        StartHidTrace(file_);
    }
    // Tracing stops before the file is unlinked, so nothing is still writing to it when it goes.
    ~WireLog() {
        StopHidTrace();
        ::unlink(file_.c_str());
    }
    // Rereads the whole file on each call, so it sees every report traced since construction. A
    // direction of 0 keeps every line, and any other letter keeps only the lines that carry it.
    // The millisecond field is read and then dropped.
    std::vector<WireReport> Reports(char direction = 0) const {
        std::vector<WireReport> out;
        std::ifstream in(file_);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            long long ms;
            WireReport r;
            std::string hex;
            fields >> ms >> r.direction >> r.path >> hex;
            // Decodes pairs of hex digits. The 128 digits of a trace line give one 64-byte report,
            // and a trailing odd digit would be skipped.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                r.bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
            if (!direction || r.direction == direction) out.push_back(r);
        }
        return out;
    }
    std::vector<WireReport> Written() const { return Reports('W'); }
    // Raw lines, used to check the trace's text format rather than the bytes it carries.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::ifstream in(file_);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

  private:
    std::string file_;
};

// One channel on a simulated device's cable or receiver command interface.
class ChannelTest : public ::testing::Test {
  protected:
    // The channel takes the simulator as the backend that its endpoints open through, so every
    // path it opens is a simulated device.
    ChannelTest() : simulator_(DeviceSimulator::Options{{}, false}), channel_(&simulator_) {}

    // The cable opens endpoint A and the receiver opens endpoint B. Both the open flag and the
    // link mode must be set: with the flag at 0 every exchange gives kNoAnswer, and the mode picks
    // the chunk size (56 on the cable, 24 on the receiver).
    void Attach(SimDevice device, SimLink link) {
        HidEndpoint& ep = link == SimLink::kCable ? channel_.EndpointA() : channel_.EndpointB();
        ASSERT_TRUE(ep.OpenEndpoint(simulator_.CommandPath(device, link), true, true, true, false));
        channel_.SetOpenFlag(1);
        channel_.SetLinkMode(link == SimLink::kCable ? link::LinkSide::kCable : link::LinkSide::kReceiver);
    }

    sim::SimFirmware& Firmware(SimDevice device) { return *simulator_.Firmware(device); }

    // Declared before channel_, so it is built first and destroyed last, outliving the channel
    // that points at it.
    DeviceSimulator simulator_;
    HidChannel channel_;
};

// The capture callback can be called from another thread than the test's, hence the mutex around
// lines.
TEST_F(ChannelTest, BeginAndEndConfigSendTheirExactBytesAndTraceThem) {
    std::vector<std::string> lines;
    std::mutex linesMutex;
    SetDiagnosticCapture([&](std::string_view l) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(l);
    });
    Attach(SimDevice::kMouse, SimLink::kCable);
    WireLog wire;
    EXPECT_EQ(channel_.BeginConfig(), LinkResult::kOk);
    EXPECT_TRUE(Firmware(SimDevice::kMouse).InConfig());
    const auto before = Clock::now();
    EXPECT_EQ(channel_.EndConfig(), LinkResult::kOk);
    // EndConfig is held to taking at least 10 ms.
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(10));
    EXPECT_FALSE(Firmware(SimDevice::kMouse).InConfig());
    SetDiagnosticCapture({});

    const auto written = wire.Written();
    ASSERT_EQ(written.size(), 2u);
    std::vector<uint8_t> begin(64, 0), end(64, 0);
    // Every expected report is 64 bytes of zeros except report id 4 at byte 0. Bytes 1 and 3 both
    // hold 0x01 for begin and 0x02 for end.
    begin[0] = 0x04, begin[1] = 0x01, begin[3] = 0x01;
    end[0] = 0x04, end[1] = 0x02, end[3] = 0x02;
    EXPECT_EQ(written[0].bytes, begin);
    EXPECT_EQ(written[1].bytes, end);
    EXPECT_EQ(written[0].path, simulator_.CommandPath(SimDevice::kMouse));
    // Each line: milliseconds, W or R, the path, the bytes in lower-case hex.
    const std::regex lineForm(R"(\d+ [WR] sim:mouse/1#vid_320f&pid_221c&mi_01&col04 [0-9a-f]{128})");
    // Four lines, a W and an R for each of the two exchanges. 128 hex digits are one 64-byte
    // report.
    const auto raw = wire.Lines();
    ASSERT_EQ(raw.size(), 4u);
    for (const auto& line : raw) EXPECT_TRUE(std::regex_match(line, lineForm)) << line;

    // Two exchanges, each: request title, two hex lines, reply title, two hex lines.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "命令");
    // A hex line shows 32 bytes in groups of four: the first four groups are separated by three
    // spaces and the rest by two. Two such lines make up the whole 64-byte request.
    EXPECT_EQ(lines[1],
              "04 01 00 01   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  "
              "00 00 00 00  00 00 00 00");
    EXPECT_EQ(lines[3], "返回");
    EXPECT_EQ(lines[6], "命令");
    // Only the start of the second request's dump is checked.
    EXPECT_EQ(lines[7].substr(0, 11), "04 02 00 02");
}

// The 34-byte info area fits one 56-byte chunk on the cable but takes 24 then 10 on the receiver.
// Each request carries the chunk length at byte 4 and its offset, low byte first, at bytes 5 and
// 6.
TEST_F(ChannelTest, ReadDeviceInfoChunksBy56OnTheCableAnd24OnTheReceiver) {
    struct Case {
        SimLink link;
        std::vector<std::pair<int, int>> chunks;  // length, offset
    };
    const Case cases[] = {
        {SimLink::kCable, {{34, 0}}},
        {SimLink::kReceiver, {{24, 0}, {10, 24}}},
    };
    for (const Case& c : cases) {
        // A fresh channel for each case keeps the fixture's channel_ and its endpoints out of it.
        // The WireLog made inside the loop starts each case with an empty trace.
        HidChannel channel(&simulator_);
        HidEndpoint& ep = c.link == SimLink::kCable ? channel.EndpointA() : channel.EndpointB();
        ASSERT_TRUE(ep.OpenEndpoint(simulator_.CommandPath(SimDevice::kKeyboard, c.link), true,
                                    true, true, false));
        channel.SetOpenFlag(1);
        channel.SetLinkMode(c.link == SimLink::kCable ? link::LinkSide::kCable : link::LinkSide::kReceiver);
        WireLog wire;
        uint8_t info[34] = {};
        ASSERT_EQ(channel.ReadDeviceInfo(info), LinkResult::kOk);
        EXPECT_EQ(std::vector<uint8_t>(info, info + 34),
                  Firmware(SimDevice::kKeyboard).Area(SimArea::kInfo));
        const auto written = wire.Written();
        ASSERT_EQ(written.size(), c.chunks.size());
        for (size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].bytes[3], CMD_READ_DEVICE_INFO);
            EXPECT_EQ(written[i].bytes[4], c.chunks[i].first);
            // For the second receiver chunk, byte 5 = 24 and byte 6 = 0 decode to offset 24.
            EXPECT_EQ(written[i].bytes[5] | written[i].bytes[6] << 8, c.chunks[i].second);
        }
    }
}

// The 100 bytes go as a 56-byte chunk at offset 0 and a 44-byte chunk at offset 56. The 12 bytes
// after the second chunk's data are not zeroed but keep what the first report held there, and the
// checksum counts them.
TEST_F(ChannelTest, MacroAreaKeepsThePreviousChunkInThePaddingAndSumsIt) {
    Attach(SimDevice::kMouse, SimLink::kCable);
    std::vector<uint8_t> area(100);
    for (size_t i = 0; i < area.size(); ++i) area[i] = uint8_t(i + 1);
    WireLog wire;
    ASSERT_EQ(channel_.WriteMacroArea(area), LinkResult::kOk);

    const auto written = wire.Written();
    ASSERT_EQ(written.size(), 2u);
    const auto& first = written[0].bytes;
    const auto& second = written[1].bytes;
    EXPECT_EQ(first[4], 56);
    EXPECT_EQ(first[5], 0);
    EXPECT_EQ(second[4], 44);
    EXPECT_EQ(second[5], 56);
    // Bytes 52..63 of the second report repeat those of the first.
    EXPECT_TRUE(std::equal(second.begin() + 52, second.end(), first.begin() + 52));
    // The checksum is checked two ways: against the helper, and against an independent sum of
    // bytes 3 through 63 cut to 16 bits. Both include the carried-over padding.
    EXPECT_EQ(StoredChecksum(second.data()), CommandChecksum(second.data()));
    uint32_t sum = 0;
    for (size_t i = 3; i < 64; ++i) sum += second[i];
    EXPECT_EQ(StoredChecksum(second.data()), uint16_t(sum));

    std::vector<uint8_t> stored(100);
    // Reading the firmware's macro area back shows that both chunks landed at their offsets.
    Firmware(SimDevice::kMouse).ReadArea(SimArea::kMacros, 0, stored.data(), stored.size());
    EXPECT_EQ(stored, area);
}

// Unlike device info, the recoil area keeps 56-byte chunks on the receiver: 120 = 56 + 56 + 8, and
// the last chunk sits at offset 112.
TEST_F(ChannelTest, RecoilAreaGoesIn56ByteChunksOnTheReceiverToo) {
    Attach(SimDevice::kMouse, SimLink::kReceiver);
    std::vector<uint8_t> area(120, 0x5A);
    WireLog wire;
    ASSERT_EQ(channel_.WriteRecoilArea(area), LinkResult::kOk);
    const auto written = wire.Written();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].bytes[4], 56);
    EXPECT_EQ(written[1].bytes[4], 56);
    EXPECT_EQ(written[2].bytes[4], 8);
    EXPECT_EQ(written[2].bytes[5], 112);
    EXPECT_EQ(written[0].path, simulator_.CommandPath(SimDevice::kMouse, SimLink::kReceiver));
}

// 150 bytes would need three chunks, but once a chunk is answered with status FE the transfer
// stops, so only two reports go out.
TEST_F(ChannelTest, ErrorStatusEndsATransferAfterThatChunk) {
    Attach(SimDevice::kMouse, SimLink::kCable);
    simulator_.InjectFault(SimDevice::kMouse, SimLink::kCable,
                           {SimFaultKind::kStatusFE, CMD_WRITE_MACROS, 1, 1, 0});
    std::vector<uint8_t> area(150, 1);
    WireLog wire;
    EXPECT_EQ(channel_.WriteMacroArea(area), LinkResult::kStatusFE);
    EXPECT_EQ(wire.Written().size(), 2u);

    simulator_.InjectFault(SimDevice::kMouse, SimLink::kCable, {SimFaultKind::kStatusFF});
    EXPECT_EQ(channel_.BeginConfig(), LinkResult::kStatusFF);
    // The firmware itself refuses access beyond an area.
    uint8_t block[80];
    // 71 bytes at offset 640 (128 × 5) lie beyond the settings area, so the simulated firmware
    // answers FE.
    EXPECT_EQ(channel_.ReadSettingsBlock(std::span(block, 71), 128 * 5), LinkResult::kStatusFE);
}

// With the wireless device off, the first reply through the receiver already gives kUnreachable.
// The exchange returns at once instead of reading again, which the single R line in the trace
// shows.
TEST_F(ChannelTest, UnreachableDeviceBehindReceiverGivesMinus101WithoutASecondRead) {
    Attach(SimDevice::kKeyboard, SimLink::kReceiver);
    simulator_.SetWirelessOn(SimDevice::kKeyboard, false);
    WireLog wire;
    const auto before = Clock::now();
    EXPECT_EQ(channel_.BeginConfig(), LinkResult::kUnreachable);
    // A second read would have waited out the 5000 ms time-out.
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(2500));
    EXPECT_EQ(wire.Reports('R').size(), 1u);
    // QueryLink reports the same state and turns true again once wireless is back on, after which
    // commands succeed.
    EXPECT_FALSE(channel_.QueryLink());

    simulator_.SetWirelessOn(SimDevice::kKeyboard, true);
    EXPECT_TRUE(channel_.QueryLink());
    EXPECT_EQ(channel_.BeginConfig(), LinkResult::kOk);
}

// On the cable, QueryLink answers true without any exchange, as the empty trace shows.
TEST_F(ChannelTest, QueryLinkOnTheCableSendsNothing) {
    Attach(SimDevice::kMouse, SimLink::kCable);
    WireLog wire;
    EXPECT_TRUE(channel_.QueryLink());
    EXPECT_TRUE(wire.Reports().empty());
}

// The block size is capped at 512: 513 is refused and the size stays 512. The LED map takes a
// third of the block size and the key table all of it, so block size 30 asks for a 10-byte LED map
// in a single request.
TEST_F(ChannelTest, BlockSizeBoundsTheKeyTableAndTheLedMap) {
    Attach(SimDevice::kKeyboard, SimLink::kCable);
    EXPECT_FALSE(channel_.SetBlockSize(513));
    EXPECT_EQ(channel_.BlockSize(), 512);

    ASSERT_TRUE(channel_.SetBlockSize(30));
    WireLog wire;
    uint8_t map[512] = {};
    ASSERT_EQ(channel_.ReadLedMap(map), LinkResult::kOk);
    auto written = wire.Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].bytes[4], 10);
    const auto ledMap = Firmware(SimDevice::kKeyboard).Area(SimArea::kLedMap);
    EXPECT_EQ(std::vector<uint8_t>(map, map + 10), std::vector<uint8_t>(ledMap.begin(), ledMap.begin() + 10));

    // The whole key table of 170 slots, then written back changed.
    ASSERT_TRUE(channel_.SetBlockSize(510));
    uint8_t keys[512] = {};
    // A block size of 510 reads the 170 three-byte slots in one call.
    ASSERT_EQ(channel_.ReadKeyTable(keys), LinkResult::kOk);
    EXPECT_EQ(std::vector<uint8_t>(keys, keys + 510),
              Firmware(SimDevice::kKeyboard).Area(SimArea::kKeyTable));
    keys[0] = 0x70;
    ASSERT_EQ(channel_.WriteKeyTable(keys, 0), LinkResult::kOk);
    EXPECT_EQ(Firmware(SimDevice::kKeyboard).Area(SimArea::kKeyTable)[0], 0x70);
}

// Every case here is settled before any report is written. An empty macro area succeeds with
// nothing to send, and the others are refused.
TEST_F(ChannelTest, RefusedOrEmptyTransfersSendNothing) {
    Attach(SimDevice::kKeyboard, SimLink::kCable);
    WireLog wire;
    uint8_t keys[512] = {};
    EXPECT_EQ(channel_.WriteKeyTable(keys, 1), LinkResult::kBadBlockIndex);
    EXPECT_EQ(channel_.WriteMacroArea(std::span(keys, 0)), LinkResult::kOk);
    // The key table and the LED map take the block size's bytes: a buffer
    // shorter than that is refused before the device could overrun it.
    ASSERT_TRUE(channel_.SetBlockSize(300));
    // Block size 300 needs 300 key-table bytes and 100 LED-map bytes, so buffers of 299 and 99 are
    // each one byte short.
    EXPECT_EQ(channel_.ReadKeyTable(std::span(keys, 299)), LinkResult::kNoAnswer);
    EXPECT_EQ(channel_.WriteKeyTable(std::span(keys, 299), 0), LinkResult::kNoAnswer);
    EXPECT_EQ(channel_.ReadLedMap(std::span(keys, 99)), LinkResult::kNoAnswer);
    channel_.SetOpenFlag(0);
    // With the open flag at 0, exchanges give kNoAnswer. QueryLink still answers true in cable
    // mode and false in receiver mode, in both cases without sending.
    EXPECT_EQ(channel_.BeginConfig(), LinkResult::kNoAnswer);
    EXPECT_EQ(channel_.WriteMacroArea(std::span(keys, 10)), LinkResult::kNoAnswer);
    EXPECT_TRUE(channel_.QueryLink());  // cable mode
    channel_.SetLinkMode(link::LinkSide::kReceiver);
    EXPECT_FALSE(channel_.QueryLink());
    EXPECT_TRUE(wire.Reports().empty());
}

// BeginConfig's reply is held back 300 ms so that the channel stays busy. A light frame written
// meanwhile is dropped yet reported as kOk.
TEST_F(ChannelTest, LightFramesAreDroppedWhileAFullExchangeRuns) {
    Attach(SimDevice::kKeyboard, SimLink::kCable);
    std::vector<std::string> lines;
    std::mutex linesMutex;
    SetDiagnosticCapture([&](std::string_view l) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(l);
    });
    simulator_.InjectFault(SimDevice::kKeyboard, SimLink::kCable,
                           {SimFaultKind::kLateReply, CMD_BEGIN_CONFIG, 0, 1, 300});
    // The IsBusy spin below makes the frame go out only while the exchange is under way.
    std::thread settings([&] { EXPECT_EQ(channel_.BeginConfig(), LinkResult::kOk); });
    while (!channel_.IsBusy()) std::this_thread::yield();
    std::vector<uint8_t> frame(510, 0x80);
    EXPECT_EQ(channel_.WriteLightFrame(frame), LinkResult::kOk);
    settings.join();
    SetDiagnosticCapture({});
    EXPECT_EQ(Firmware(SimDevice::kKeyboard).CommandCount(CMD_LIGHT_FRAME), 0u);
    // One drop line per chunk: the 510-byte frame makes 10 chunks.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "放弃灯光数据"), 10);

    // Once the channel is free the frame goes out: 9 chunks of 56 and one of 6.
    EXPECT_EQ(channel_.WriteLightFrame(frame), LinkResult::kOk);
    // The ten chunk commands make up one frame, equal to the one sent.
    EXPECT_EQ(Firmware(SimDevice::kKeyboard).CommandCount(CMD_LIGHT_FRAME), 10u);
    EXPECT_EQ(Firmware(SimDevice::kKeyboard).LightFrameCount(), 1u);
    EXPECT_EQ(Firmware(SimDevice::kKeyboard).LastLightFrame(), frame);
}

// On the receiver link the frame is reported as kOk but never reaches the firmware.
TEST_F(ChannelTest, LightFramesAreNotSentOnTheReceiverLink) {
    Attach(SimDevice::kKeyboard, SimLink::kReceiver);
    std::vector<uint8_t> frame(510, 1);
    EXPECT_EQ(channel_.WriteLightFrame(frame), LinkResult::kOk);
    EXPECT_EQ(Firmware(SimDevice::kKeyboard).CommandCount(CMD_LIGHT_FRAME), 0u);
}

// The lost write never reaches the firmware, so two reads each wait out 1000 ms before kNoAnswer.
// EndConfig then succeeds, so only the one write was lost.
TEST_F(ChannelTest, MissingRepliesAndLostWritesGiveNoAnswer) {
    Attach(SimDevice::kPad, SimLink::kCable);
    simulator_.InjectFault(SimDevice::kPad, SimLink::kCable, {SimFaultKind::kLostWrite});
    const auto before = Clock::now();
    EXPECT_EQ(channel_.BeginConfig(), LinkResult::kNoAnswer);
    // Two reads, each waiting out its 1000 ms.
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(1900));
    EXPECT_EQ(Firmware(SimDevice::kPad).CommandCount(CMD_BEGIN_CONFIG), 0u);
    EXPECT_EQ(channel_.EndConfig(), LinkResult::kOk);
}

// The 1200 ms delay outlasts the first 1000 ms read but not the second, so BeginConfig succeeds.
// The status read that follows must get its own reply, whose byte 0 is 80.
TEST_F(ChannelTest, ALateReplyIsSkippedByTheNextExchange) {
    Attach(SimDevice::kMouse, SimLink::kCable);
    simulator_.InjectFault(SimDevice::kMouse, SimLink::kCable,
                           {SimFaultKind::kLateReply, CMD_BEGIN_CONFIG, 0, 1, 1200});
    EXPECT_EQ(channel_.BeginConfig(), LinkResult::kOk);  // the first read times out, the second gets it
    uint8_t status[6] = {};
    EXPECT_EQ(channel_.ReadStatusBlock(status, 0), LinkResult::kOk);
    EXPECT_EQ(status[0], 80);
}

// Different blocks at offsets 0 and 50 tell the replies apart. The 2300 ms delay outlasts both
// 1000 ms reads of the first exchange, so it fails. After 500 ms more the stale reply is queued,
// and the second read must skip it and return the offset-50 block.
TEST_F(ChannelTest, AReplyLateBeyondBothReadsIsNotTakenForTheNextReadsReply) {
    Attach(SimDevice::kKeyboard, SimLink::kCable);
    uint8_t first[27], second[27];
    for (size_t i = 0; i < sizeof first; ++i) {
        first[i] = uint8_t(0x10 + i);
        second[i] = uint8_t(0x80 + i);
    }
    ASSERT_EQ(channel_.WriteSettingsBlock(first, 0), LinkResult::kOk);
    ASSERT_EQ(channel_.WriteSettingsBlock(second, 50), LinkResult::kOk);
    simulator_.InjectFault(SimDevice::kKeyboard, SimLink::kCable,
                           {SimFaultKind::kLateReply, CMD_READ_SETTINGS, 0, 1, 2300});
    uint8_t back[27] = {};
    EXPECT_EQ(channel_.ReadSettingsBlock(back, 0), LinkResult::kNoAnswer);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the late reply is queued now
    ASSERT_EQ(channel_.ReadSettingsBlock(back, 50), LinkResult::kOk);
    EXPECT_EQ(0, std::memcmp(back, second, sizeof second)) << "the late reply of the first read was taken";
}

// The 1300 ms reply outlasts the frame exchange, which gives kNoAnswer. A frame that then gets no
// reply must still fail rather than take the queued one, and only the third frame succeeds.
TEST_F(ChannelTest, ALateFrameReplyIsNotTakenForTheNextFramesReply) {
    Attach(SimDevice::kMouse, SimLink::kCable);
    const std::vector<uint8_t> frame(30, 0x55);  // one chunk
    simulator_.InjectFault(SimDevice::kMouse, SimLink::kCable,
                           {SimFaultKind::kLateReply, CMD_LIGHT_FRAME, 0, 1, 1300});
    EXPECT_EQ(channel_.WriteLightFrame(frame), LinkResult::kNoAnswer);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the late reply is queued now
    // The next frame is carried out but never answered: not taken.
    simulator_.InjectFault(SimDevice::kMouse, SimLink::kCable, {SimFaultKind::kNoReply, CMD_LIGHT_FRAME});
    EXPECT_EQ(channel_.WriteLightFrame(frame), LinkResult::kNoAnswer);
    EXPECT_EQ(channel_.WriteLightFrame(frame), LinkResult::kOk);
}

// The settings block at 25 × 2 = 50 reads back unchanged. Custom light slot 2 with slot size 512
// starts at 1024, so its 510 bytes fill 1024 to 1533 and byte 1023 stays 0.
TEST_F(ChannelTest, SettingsAndCustomLightsLandAtTheirOffsets) {
    Attach(SimDevice::kKeyboard, SimLink::kCable);
    uint8_t block[27];
    for (size_t i = 0; i < sizeof block; ++i) block[i] = uint8_t(0xA0 + i);
    ASSERT_EQ(channel_.WriteSettingsBlock(block, 25 * 2), LinkResult::kOk);
    uint8_t back[27] = {};
    ASSERT_EQ(channel_.ReadSettingsBlock(back, 25 * 2), LinkResult::kOk);
    EXPECT_EQ(0, std::memcmp(back, block, sizeof block));

    std::vector<uint8_t> colours(510, 0x33);
    ASSERT_EQ(channel_.WriteCustomLightSlot(colours, 2, 512), LinkResult::kOk);
    const auto area = Firmware(SimDevice::kKeyboard).Area(SimArea::kCustomLight);
    EXPECT_EQ(area[1024], 0x33);
    EXPECT_EQ(area[1024 + 509], 0x33);
    EXPECT_EQ(area[1023], 0);

    EXPECT_EQ(channel_.HostLightingOn(), LinkResult::kOk);
    EXPECT_TRUE(Firmware(SimDevice::kKeyboard).HostLighting());
}

}  // namespace
}  // namespace nx::link
