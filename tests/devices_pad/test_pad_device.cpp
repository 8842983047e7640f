// The mouse pad model on the simulated pad: its settings record read from
// the current profile's place and written to profile p's, the phone state
// from its power status, its light frames, and what lost or refused replies
// do to a read.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <chrono>
#include <vector>

#include "devices/NadrelMousePadDevice.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/RecordingLinkHost.h"

namespace nx::devices {
namespace {

using sim::SimArea;
using sim::SimDevice;
using sim::SimFaultKind;
using sim::SimLink;

using Host = test::RecordingLinkHost;

class Page : public DevicePage {
  public:
    void ShowPowerStatus(const uint8_t* status, size_t length) override { power.assign(status, status + length); }
    std::vector<uint8_t> power;
};

class PadOnSimulator : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/nx-pad-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        pad = std::make_unique<CNadrelMousePadDevice>();
        pad->SetDataRoot(root_);
        pad->SetLedCount(15);
        pad->SetDeviceRow(2);
        pad->SetProfileName("Profile1");
        pad->SetFolderName("MousePad");
        pad->SetDefaultLightIndex(2);
        pad->SetConfigName("zorat_light");
        pad->SetPage(&page);
        pad->SetLinkHost(&host);
        link = std::make_unique<link::DeviceLink>(3, *pad, &host, &simulator);
        pad->SetDeviceLink(link.get());
        ASSERT_TRUE(link->AttachCommandLink(simulator.CommandPath(SimDevice::kPad), false));
    }
    void TearDown() override {
        pad.reset();
        link.reset();
        SetProgramDataDirOverride("");
        std::filesystem::remove_all(root_);
    }

    sim::SimFirmware& Firmware() { return *simulator.Firmware(SimDevice::kPad); }
    // A record at offset whose bytes all differ from the other records'.
    void PutRecord(size_t offset, uint8_t code, uint8_t speed, uint8_t fill) {
        std::vector<uint8_t> bytes(27);
        std::iota(bytes.begin(), bytes.end(), fill);
        bytes[1] = code;
        bytes[3] = speed;
        ASSERT_TRUE(Firmware().WriteArea(SimArea::kSettings, offset, bytes.data(), bytes.size()));
    }

    sim::DeviceSimulator simulator{sim::DeviceSimulator::Options{{SimDevice::kPad}, false}};
    Host host;
    Page page;
    std::unique_ptr<link::DeviceLink> link;  // outlives the pad, whose threads it runs
    std::unique_ptr<CNadrelMousePadDevice> pad;
    std::string root_;
};

TEST_F(PadOnSimulator, ReadsTheRecordOfTheCurrentProfile) {
    struct Case {
        uint8_t profile;
        size_t offset;  // 25 x profile
        uint8_t code, speedByte;
        uint8_t mode, speed;  // in the head
    };
    const Case cases[] = {
        {0, 0, 3, 4, 3, 0},
        {2, 50, 7, 1, 7, 3},
        {3, 75, 8, 0, 8, 4},
        {1, 25, 42, 2, 42, 2},  // a code the list does not have stays as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.profile));
        PutRecord(c.offset, c.code, c.speedByte, uint8_t(0x40 + c.profile * 0x20));
        Firmware().SwitchProfile(c.profile);
        host.messages.clear();
        ASSERT_EQ(pad->ReadDeviceSettings(), DeviceResult::kOk);
        const LightingHead head = pad->GetSettingsHead();
        EXPECT_EQ(head[0], c.profile);
        EXPECT_EQ(head[1], c.mode);
        EXPECT_EQ(head[2], uint8_t(0x40 + c.profile * 0x20 + 2));
        EXPECT_EQ(head[3], c.speed);
        EXPECT_EQ(head[20], uint8_t(0x40 + c.profile * 0x20 + 20));
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages.front(), (std::pair<uint32_t, uintptr_t>{kSettingsReadMessage, c.profile}));
    }
}

TEST_F(PadOnSimulator, AFailedReadKeepsTheHeadAndEndsNoSynchronisationSilently) {
    PutRecord(0, 4, 2, 0x10);
    Firmware().SwitchProfile(0);
    ASSERT_EQ(pad->ReadDeviceSettings(), DeviceResult::kOk);
    const LightingHead before = pad->GetSettingsHead();
    PutRecord(0, 8, 0, 0x60);
    Firmware().SwitchProfile(0);
    struct Fault {
        SimFaultKind kind;
        uint32_t skip;  // 0: the profile number's read, 1: the record's
        DeviceResult expected;
        uint32_t delayMs = 0;
    };
    const Fault faults[] = {
        {SimFaultKind::kStatusFF, 0, DeviceResult::kRefusedFF},
        {SimFaultKind::kStatusFE, 1, DeviceResult::kRefusedFE},
        {SimFaultKind::kLostWrite, 0, DeviceResult::kNoAnswer},
        {SimFaultKind::kNoReply, 1, DeviceResult::kNoAnswer},
        {SimFaultKind::kLateReply, 1, DeviceResult::kNoAnswer, 2300},  // later than the cable's reads
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(int(f.kind));
        link->CommandChannel().SetLightPause(1);
        simulator.InjectFault(SimDevice::kPad, SimLink::kCable, {f.kind, 0x05, f.skip, 1, f.delayMs});
        EXPECT_EQ(pad->ReadDeviceSettings(), f.expected);
        EXPECT_EQ(pad->GetSettingsHead(), before);
        // The read still ends the synchronisation, as every read does.
        EXPECT_EQ(link->CommandChannel().LightPause(), 0);
        EXPECT_FALSE(Firmware().InConfig());
    }
    // The late reply is taken by the next exchange of another command (the
    // channel tells replies apart by their command code); then reads are
    // answered right again.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_EQ(pad->WriteDeviceSettings(3), DeviceResult::kOk);
    ASSERT_EQ(pad->ReadDeviceSettings(), DeviceResult::kOk);
    EXPECT_EQ(pad->GetSettingsHead()[1], 8);
    // With the cable gone nothing is read and the head stays.
    link->DetachCommandLink();
    EXPECT_EQ(pad->ReadDeviceSettings(), DeviceResult::kNoDevice);
    EXPECT_EQ(pad->GetSettingsHead()[1], 8);
    EXPECT_EQ(pad->WriteDeviceSettings(0), DeviceResult::kNoDevice);
}

TEST_F(PadOnSimulator, WritesTheHeadAtSixtyFourTimesTheProfile) {
    LightSetting light = pad->Profile().GetLightInfo();
    light.effect = 4;
    light.speed = 0;
    light.brightness = 2;
    pad->Profile().SetLightInfo(light);
    ASSERT_EQ(pad->ApplyLightSettings(), DeviceResult::kOk);
    ASSERT_EQ(pad->WriteDeviceSettings(2), DeviceResult::kOk);
    std::vector<uint8_t> record(21);
    ASSERT_TRUE(Firmware().ReadArea(SimArea::kSettings, 128, record.data(), record.size()));
    EXPECT_EQ(record[1], 4);
    EXPECT_EQ(record[2], 2);
    EXPECT_EQ(record[3], 4);  // 4 - speed 0
    EXPECT_EQ(pad->GetSettingsHead()[3], 0);
    EXPECT_FALSE(Firmware().InConfig());
}

TEST(PadSettingsHead, WritingPutsCodesAndDeviceSpeedsAndKeepsTheHead) {
    // A list in which mode 3 has code 5.
    const LightingModeCodes codes({0, 1, 2, 5, 4, 6, 7, 8, 9}, kPadModeCount);
    LightingHead head{};
    head[1] = 3;
    head[3] = 1;
    LightingHead block = EncodeLightingHead(head, codes);
    EXPECT_EQ(block[1], 5);
    EXPECT_EQ(block[3], 3);
    EXPECT_EQ(head[1], 3);
    head[1] = 9;  // past the built-in modes: the code of mode 0
    EXPECT_EQ(EncodeLightingHead(head, codes)[1], 0);
    head[1] = 5;  // the custom effect keeps its own code
    EXPECT_EQ(EncodeLightingHead(head, codes)[1], 6);
}

TEST_F(PadOnSimulator, ThePowerStatusShowsThePhoneLyingOnThePad) {
    // 1 iPhone, 2 Samsung, 3 another phone, anything else none.
    for (uint8_t phone : {0, 1, 2, 3, 9}) {
        SCOPED_TRACE(int(phone));
        Firmware().SetPhoneType(phone);
        page.power.clear();
        pad->QueryPowerStatus();
        ASSERT_EQ(page.power.size(), 6u);
        EXPECT_EQ(page.power[5], phone);
        EXPECT_EQ(page.power[3], 0);  // the cable
    }
    // A read of the settings (the pad's 0x0401) shows it again.
    Firmware().SetPhoneType(2);
    page.power.clear();
    ASSERT_EQ(pad->ReadDeviceSettings(), DeviceResult::kOk);
    ASSERT_EQ(page.power.size(), 6u);
    EXPECT_EQ(page.power[5], 2);
    // A refused status read leaves the indicator as it was.
    page.power.clear();
    simulator.InjectFault(SimDevice::kPad, SimLink::kCable, {SimFaultKind::kStatusFF, 0x1A, 0, 1, 0});
    pad->QueryPowerStatus();
    EXPECT_TRUE(page.power.empty());
}

TEST_F(PadOnSimulator, StreamsFramesOfItsFifteenLeds) {
    LightSetting light = pad->Profile().GetLightInfo();
    light.effect = kPadStatic;
    light.brightness = 4;
    light.red = 255;
    light.green = 0;
    light.blue = 128;
    pad->Profile().SetLightInfo(light);
    ASSERT_EQ(pad->ApplyLightSettings(), DeviceResult::kOk);
    ASSERT_EQ(pad->StreamFrame(1000), CNadrelUSBDevice::kCableFrameMs);
    const uint32_t next = pad->StreamFrame(1000 + 28);
    EXPECT_EQ(next, CNadrelUSBDevice::kCableFrameMs);
    const std::vector<uint8_t> frame = Firmware().LastLightFrame();
    ASSERT_GE(frame.size(), 45u);
    for (size_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame[3 * i], 254);      // 255 x 255 / 256
        EXPECT_EQ(frame[3 * i + 1], 0);
        EXPECT_EQ(frame[3 * i + 2], 127);  // 128 x 255 / 256
    }
}

TEST_F(PadOnSimulator, ASynchronisedPadStreamsTheSharedEffectUntilItIsRead) {
    LightingSync sync;
    SyncSettings settings;
    settings.effect = kSyncStatic;
    settings.brightness = 4;
    settings.speed = 4;
    settings.colour = {0, 200, 0};
    sync.SetSettings(settings);
    pad->SetLightingSync(&sync);
    LightSetting light = pad->Profile().GetLightInfo();
    light.effect = kPadStatic;
    light.brightness = 4;
    light.red = 255;
    light.green = 0;
    light.blue = 0;
    pad->Profile().SetLightInfo(light);
    ASSERT_EQ(pad->ApplyLightSettings(), DeviceResult::kOk);

    pad->SetSynchronised(true);
    EXPECT_TRUE(pad->IsSynchronised());
    pad->StreamFrame(5000);
    pad->StreamFrame(5014);  // the shared effect's first frame
    std::vector<uint8_t> frame = Firmware().LastLightFrame();
    ASSERT_GE(frame.size(), 45u);
    for (size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(frame[3 * i], 0) << i;
        EXPECT_EQ(frame[3 * i + 1], 199) << i;  // 200 x 255 / 256
    }
    // The pad's own read ends it: its own effect comes back.
    PutRecord(0, kPadStatic, 0, 0x10);
    Firmware().SwitchProfile(0);
    ASSERT_EQ(pad->ReadDeviceSettings(), DeviceResult::kOk);
    EXPECT_FALSE(pad->IsSynchronised());
    pad->StreamFrame(5100);
    pad->StreamFrame(5107);  // speed 4 renders every 7 passes
    frame = Firmware().LastLightFrame();
    EXPECT_EQ(frame[0], 254);
    EXPECT_EQ(frame[1], 0);
}

}  // namespace
}  // namespace nx::devices
