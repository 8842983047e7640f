// A wire trace played back as a device: the simulated mouse's connection and
// a settings write are recorded, then replayed by a fresh mouse object on the
// replay back end; a write that differs from the trace fails.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>

#include "devices/NadrelMouseDevice.h"
#include "link/CommandReport.h"
#include "link/HidEndpoint.h"
#include "link/HidReplayBackend.h"
#include "link/HidTrace.h"
#include "platform/Diagnostics.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "sim/SimDescriptors.h"

namespace nx::devices {
namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) s += {digits[b >> 4], digits[b & 15]};
    return s;
}

// Trace lines from their text, numbered from 1 in the order given; a line
// that does not parse is left out (the callers check the count).
std::vector<link::HidTraceLine> TraceOf(const std::vector<std::string>& texts) {
    std::vector<link::HidTraceLine> trace;
    for (const std::string& text : texts) {
        link::HidTraceLine line;
        if (!link::ParseHidTraceLine(text, line)) continue;
        line.lineNumber = trace.size() + 1;
        trace.push_back(line);
    }
    return trace;
}

using sim::SimDevice;

class Host : public link::DeviceLinkHost {
  public:
    void StartEntryTimer(int, uint32_t) override {}
    void SendMainWindowMessage(uint32_t, uintptr_t, intptr_t) override {}
};

// Success whether an operation answers 1 or a result type whose success is 1.
template <class R>
bool Succeeded(R result) {
    return static_cast<int>(result) == 1;
}

std::string TempName(const char* pattern) {
    std::string name = std::string("/tmp/") + pattern + "-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) ::close(fd);
    return name;
}

std::vector<std::string> FileLines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Diagnostic lines while it lives.
class SinkCapture {
  public:
    SinkCapture() {
        SetDiagnosticCapture([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~SinkCapture() { SetDiagnosticCapture({}); }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// One mouse object on a back end, in a data folder of its own, set up as the
// program sets up the simulated mouse.
class Mouse {
  public:
    Mouse(link::HidBackend& backend, const std::string& commandPath) {
        char pattern[] = "/tmp/nx-replay-mouse-XXXXXX";
        root_ = ::mkdtemp(pattern) ? pattern : "";
        device = std::make_unique<CNadrelMouseDevice>();
        device->SetDataRoot(root_);
        device->SetKeyCount(11);
        device->SetLedCount(15);
        device->SetDeviceRow(1);
        device->SetProfileName("Profile1");
        device->SetFolderName("mouse");
        device->SetDefaultLightIndex(1);
        device->SetConfigName("zorat_light");
        device->SetLinkHost(&host_);
        // The commands only: light frames stream on their own thread at
        // their own moments, which a recording cannot fix in order.
        device->SetHostLighting(0);
        link = std::make_unique<link::DeviceLink>(2, *device, &host_, &backend);
        device->SetDeviceLink(link.get());
        attached = link->AttachCommandLink(commandPath, false);
    }
    ~Mouse() {
        device.reset();
        link.reset();
        std::filesystem::remove_all(root_);
    }

    // The settings write of the recording; width picks another write.
    bool WriteSettings(uint16_t width = 1920) {
        device->Profile().SetDpiStages({DpiStage{1, 0, 8, 8, 255, 0, 0}, DpiStage{1, 1, 15, 30, 0, 255, 0}});
        device->SelectDpiStage(1);
        return Succeeded(device->WriteDeviceSettings(1, 0, 1, width, 1080));
    }

    bool attached = false;
    std::unique_ptr<link::DeviceLink> link;  // outlives the device, whose threads it runs
    std::unique_ptr<CNadrelMouseDevice> device;

  private:
    Host host_;
    std::string root_;
};

class ReplayOfTheMouse : public ::testing::Test {
  protected:
    // Records the connection and one settings write on the simulated mouse
    // once for all tests of the suite.
    static void SetUpTestSuite() {
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        trace_ = TempName("nx-replay-trace");
        sim::DeviceSimulator simulator{sim::DeviceSimulator::Options{{SimDevice::kMouse}, false}};
        commandPath_ = simulator.CommandPath(SimDevice::kMouse);
        ASSERT_TRUE(link::StartHidTrace(trace_));
        {
            Mouse mouse(simulator, commandPath_);
            ASSERT_TRUE(mouse.attached);
            mouse.device->OnDeviceConnected();
            recordedInfo_ = mouse.device->GetDeviceInfo().raw;
            recordedWrite_ = mouse.WriteSettings();
        }
        link::StopHidTrace();
    }
    static void TearDownTestSuite() {
        ::unlink(trace_.c_str());
        SetProgramDataDirOverride("");
    }

    std::unique_ptr<link::HidReplayBackend> Replay() {
        std::string error;
        auto replay = link::HidReplayBackend::FromFile(trace_, error);
        EXPECT_TRUE(replay) << error;
        return replay;
    }

    static std::string trace_;
    static std::string commandPath_;
    static decltype(MouseDeviceInfo::raw) recordedInfo_;
    static bool recordedWrite_;
};

std::string ReplayOfTheMouse::trace_;
std::string ReplayOfTheMouse::commandPath_;
decltype(MouseDeviceInfo::raw) ReplayOfTheMouse::recordedInfo_;
bool ReplayOfTheMouse::recordedWrite_ = false;

TEST_F(ReplayOfTheMouse, TheRecordingDescribesTheInterfaceAndHoldsTheExchanges) {
    ASSERT_TRUE(recordedWrite_);
    const auto lines = FileLines(trace_);
    ASSERT_FALSE(lines.empty());
    size_t interfaces = 0, writes = 0, reads = 0;
    for (const auto& text : lines) {
        link::HidTraceLine line;
        ASSERT_TRUE(link::ParseHidTraceLine(text, line)) << text;
        EXPECT_EQ(line.path, commandPath_);
        interfaces += line.kind == 'I';
        writes += line.kind == 'W';
        reads += line.kind == 'R';
        if (line.kind == 'I') {
            EXPECT_EQ(line.attributes.vendorId, 0x320F);
            EXPECT_EQ(line.bytes, sim::VendorInterfaceDescriptor());
        }
    }
    EXPECT_EQ(interfaces, 1u);
    EXPECT_GT(writes, 3u);
    EXPECT_EQ(reads, writes);  // every command has its reply
}

TEST_F(ReplayOfTheMouse, AFreshMouseDoingTheSameSucceedsAndReadsTheSameInformation) {
    auto replay = Replay();
    ASSERT_TRUE(replay);
    std::vector<std::string> paths;
    ASSERT_TRUE(replay->Enumerate(paths));
    EXPECT_EQ(paths, std::vector<std::string>{commandPath_});

    SinkCapture sink;
    {
        Mouse mouse(*replay, commandPath_);
        ASSERT_TRUE(mouse.attached);
        mouse.device->OnDeviceConnected();
        EXPECT_EQ(mouse.device->GetDeviceInfo().raw, recordedInfo_);
        EXPECT_EQ(mouse.device->GetDeviceInfo().keySlots, 11);
        EXPECT_TRUE(mouse.WriteSettings());
    }
    EXPECT_FALSE(replay->Failed());
    EXPECT_EQ(replay->WritesLeft(), 0u);
    EXPECT_EQ(replay->ReadsLeft(), 0u);
    for (const auto& line : sink.Lines()) EXPECT_EQ(line.find("HID replay"), std::string::npos) << line;
}

TEST_F(ReplayOfTheMouse, AChangedWriteFailsAndTheSinkNamesTheRecordedLine) {
    auto replay = Replay();
    ASSERT_TRUE(replay);
    SinkCapture sink;
    {
        Mouse mouse(*replay, commandPath_);
        ASSERT_TRUE(mouse.attached);
        mouse.device->OnDeviceConnected();
        EXPECT_EQ(mouse.device->GetDeviceInfo().raw, recordedInfo_);
        EXPECT_FALSE(mouse.WriteSettings(1280));
    }
    EXPECT_TRUE(replay->Failed());
    EXPECT_GT(replay->WritesLeft(), 0u);

    // "HID replay: line N: recorded W <path> <hex>, written W <path> <hex>",
    // N being a W line of the trace.
    const std::regex form(R"(HID replay: line (\d+): recorded W (\S+) [0-9a-f.]+, written W (\S+) [0-9a-f.]+)");
    const auto lines = FileLines(trace_);
    size_t mismatches = 0;
    for (const auto& line : sink.Lines()) {
        std::smatch m;
        if (!std::regex_match(line, m, form)) continue;
        ++mismatches;
        const size_t number = std::stoul(m[1]);
        ASSERT_GE(number, 1u);
        ASSERT_LE(number, lines.size());
        EXPECT_NE(lines[number - 1].find(" W " + commandPath_ + " "), std::string::npos);
        EXPECT_EQ(m[2], commandPath_);
        EXPECT_EQ(m[3], commandPath_);
    }
    EXPECT_EQ(mismatches, 1u);

    // The device is gone: nothing is listed or opens any more.
    std::vector<std::string> paths;
    EXPECT_TRUE(replay->Enumerate(paths));
    EXPECT_TRUE(paths.empty());
    link::HidEndpoint endpoint(replay.get());
    EXPECT_FALSE(endpoint.OpenEndpoint(commandPath_, true, true, true, false));
}

TEST_F(ReplayOfTheMouse, OnlyPathsOfTheTraceOpen) {
    auto replay = Replay();
    ASSERT_TRUE(replay);
    link::HidEndpoint endpoint(replay.get());
    EXPECT_FALSE(endpoint.OpenEndpoint("sim:mouse/0#vid_320f&pid_221c&mi_00", true, true, true, false));
    EXPECT_FALSE(endpoint.OpenEndpoint("sim:keyboard/1#vid_320f&pid_2212&mi_01&col04", true, true, true, false));
    EXPECT_TRUE(endpoint.OpenEndpoint(commandPath_, true, true, true, false));
    EXPECT_EQ(endpoint.Attributes().vendorId, 0x320F);
    EXPECT_EQ(endpoint.Caps().outputReportByteLength, 64);
}

// Reads wait for the writes recorded before them; a notification recorded
// before any write comes at once. The interface numbers no reports, so the
// recorded reads carry the endpoint's 0 in front, which the device does not send.
TEST(HidReplay, ReadsComeAfterTheWritesRecordedBeforeThem) {
    const std::vector<uint8_t>& descriptor = sim::BootMouseDescriptor();
    const auto parsed = link::ParseReportDescriptor(descriptor.data(), descriptor.size());
    ASSERT_TRUE(parsed);
    ASSERT_FALSE(parsed->usesReportIds);
    const size_t length = parsed->collections[0].caps.inputReportByteLength;
    ASSERT_GE(length, 3u);
    auto report = [&](uint8_t fill) {
        std::vector<uint8_t> r(length, fill);
        r[0] = 0;
        return r;
    };
    const std::string path = "/dev/hidraw7#vid_1234&pid_5678&mi_00";
    const std::vector<uint8_t> request = {0x00, 0x01, 0x02};
    const std::vector<link::HidTraceLine> trace =
        TraceOf({"5 I " + path + " 1234 5678 0100 " + Hex(descriptor), "6 R " + path + " " + Hex(report(0x11)),
                 "7 W " + path + " " + Hex(request), "8 R " + path + " " + Hex(report(0x22))});
    ASSERT_EQ(trace.size(), 4u);
    link::HidReplayBackend replay(trace);
    link::HidEndpoint endpoint(&replay);
    ASSERT_TRUE(endpoint.OpenEndpoint(path, true, true, true, false));
    EXPECT_EQ(endpoint.Attributes().productId, 0x5678);
    EXPECT_EQ(endpoint.Attributes().versionNumber, 0x0100);

    std::vector<uint8_t> buffer(length);
    uint32_t got = 0;
    ASSERT_TRUE(endpoint.ReadReport(buffer.data(), buffer.size(), &got, 1000));
    EXPECT_EQ(buffer, report(0x11));
    EXPECT_FALSE(endpoint.ReadReport(buffer.data(), buffer.size(), &got, 100));  // not asked yet
    ASSERT_TRUE(endpoint.WriteReport(request.data(), request.size(), &got, 1000));
    ASSERT_TRUE(endpoint.ReadReport(buffer.data(), buffer.size(), &got, 1000));
    EXPECT_EQ(got, length);
    EXPECT_EQ(buffer, report(0x22));
    EXPECT_EQ(replay.WritesLeft(), 0u);
    EXPECT_EQ(replay.ReadsLeft(), 0u);

    // One write more than recorded: the device goes, the waiting read ends.
    SinkCapture sink;
    EXPECT_TRUE(endpoint.WriteReport(request.data(), request.size(), &got, 1000));
    EXPECT_FALSE(endpoint.ReadReport(buffer.data(), buffer.size(), &got, 5000));
    EXPECT_TRUE(replay.Failed());
    EXPECT_FALSE(endpoint.WriteReport(request.data(), request.size(), &got, 1000));
    const auto lines = sink.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "HID replay: write on " + path + " after the last recorded write (line 3): 000102");
}

// Light frames depend on time: how many go out, and where among the
// commands, differs from run to run. The commands must come in the recorded
// order; frames are checked for their form only and answered as recorded
// (the last reply again when more come), wherever they fall.
TEST(HidReplay, LightFramesAreAnsweredWhereverTheyComeAndCommandsKeepTheirOrder) {
    const std::vector<uint8_t>& descriptor = sim::VendorInterfaceDescriptor();
    auto report = [](uint8_t code, uint8_t fill) {
        std::vector<uint8_t> r(link::kCommandReportSize, fill);
        r[0] = link::kCommandReportId;
        r[link::CommandReportLayout::kCode] = code;
        return r;
    };
    const std::string path = "/dev/hidraw7#vid_320f&pid_221c&mi_01&col04";
    const auto frame = report(link::CMD_LIGHT_FRAME, 0x33), frameReply = report(link::CMD_LIGHT_FRAME, 0x44);
    const auto status = report(link::CMD_READ_STATUS, 0), statusReply = report(link::CMD_READ_STATUS, 0x55);
    const auto settings = report(link::CMD_READ_SETTINGS, 0), settingsReply = report(link::CMD_READ_SETTINGS, 0x66);
    const std::vector<link::HidTraceLine> trace = TraceOf(
        {"1 I " + path + " 320f 221c 0107 " + Hex(descriptor), "2 W " + path + " " + Hex(frame),
         "3 R " + path + " " + Hex(frameReply), "4 W " + path + " " + Hex(status), "5 R " + path + " " + Hex(statusReply),
         "6 W " + path + " " + Hex(frame), "7 R " + path + " " + Hex(frameReply), "8 W " + path + " " + Hex(settings),
         "9 R " + path + " " + Hex(settingsReply)});
    ASSERT_EQ(trace.size(), 9u);
    link::HidReplayBackend replay(trace);
    link::HidEndpoint endpoint(&replay);
    ASSERT_TRUE(endpoint.OpenEndpoint(path, true, true, true, false));
    std::vector<uint8_t> buffer(link::kCommandReportSize);
    uint32_t got = 0;
    auto exchange = [&](const std::vector<uint8_t>& request, const std::vector<uint8_t>& reply) {
        ASSERT_TRUE(endpoint.WriteReport(request.data(), request.size(), &got, 1000));
        ASSERT_TRUE(endpoint.ReadReport(buffer.data(), buffer.size(), &got, 1000));
        EXPECT_EQ(buffer, reply);
    };
    // The status query first, then four frames where two were recorded.
    exchange(status, statusReply);
    for (int i = 0; i < 4; ++i) exchange(frame, frameReply);
    exchange(settings, settingsReply);
    EXPECT_FALSE(replay.Failed());
    EXPECT_EQ(replay.WritesLeft(), 0u);

    // A command out of its order still ends the replay, at its recorded line.
    link::HidReplayBackend again(trace);
    link::HidEndpoint second(&again);
    ASSERT_TRUE(second.OpenEndpoint(path, true, true, true, false));
    SinkCapture sink;
    ASSERT_TRUE(second.WriteReport(settings.data(), settings.size(), &got, 1000));
    EXPECT_FALSE(second.ReadReport(buffer.data(), buffer.size(), &got, 2000));
    EXPECT_TRUE(again.Failed());
    const auto lines = sink.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("HID replay: line 4:", 0), 0u) << lines[0];
}

TEST(HidReplay, AFileWithoutInterfacesIsRefused) {
    const std::string name = TempName("nx-replay-old");
    {
        std::ofstream out(name);
        out << "1532 W sim:mouse/1#vid_320f&pid_221c&mi_01&col04 0401\n";
    }
    std::string error;
    EXPECT_FALSE(link::HidReplayBackend::FromFile(name, error));
    EXPECT_NE(error.find("no interface"), std::string::npos);
    ::unlink(name.c_str());
    EXPECT_FALSE(link::HidReplayBackend::FromFile(name, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace nx::devices
