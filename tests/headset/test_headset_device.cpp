// The headset model on the simulated headset and the simulated audio chip:
// its settings record, power status, light reports on the wire, effects,
// audio start-up through the device, and failures that never pass for
// success nor leave the headset in configuration mode.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "devices/headset/HeadsetLightReports.h"
#include "devices/headset/NadrelVI6533Device.h"
#include "devices/LightFrame.h"
#include "devices/LightTables.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/RecordingLinkHost.h"

namespace nx::audio {
namespace {

using devices::DeviceResult;
using protocol::LightingSettingsLayout;
using sim::SimArea;
using sim::SimDevice;
using sim::SimLink;

using Host = test::RecordingLinkHost;

class Page : public devices::DevicePage {
  public:
    void RefreshPanels() override { ++refreshes; }
    void PostRefreshPanels() override {}
    void SetDpiRanges(int, int) override {}
    void ShowPowerStatus(const uint8_t* status, size_t length) override { power.assign(status, status + length); }
    std::atomic<int> refreshes{0};
    std::vector<uint8_t> power;
};

class HeadsetOnSimulator : public ::testing::Test {
  protected:
    // mkdtemp replaces the X's in pattern in place, giving each test its own data root. The
    // program data directory points at the source tree, and the headset is set up before link 7 is
    // built around it. The link is then handed back to the headset and attached to the simulator's
    // headset command path.
    void SetUp() override {
        char pattern[] = "/tmp/nx-headset-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        headset = std::make_unique<CNadrelVI6533Device>(&library);
        headset->SetDataRoot(root_);
        headset->SetLedCount(13);
        headset->SetDeviceRow(3);
        headset->SetProfileName("Profile1");
        headset->SetFolderName("HD");
        headset->SetDefaultLightIndex(3);
        headset->SetConfigName("zorat_light");
        headset->SetPage(&page);
        headset->SetLinkHost(&host);
        link = std::make_unique<link::DeviceLink>(7, *headset, &host, &simulator);
        headset->SetDeviceLink(link.get());
        ASSERT_TRUE(link->AttachCommandLink(simulator.CommandPath(SimDevice::kHeadset), false));
    }
    // The override is reset to "" and the temporary root is removed, so no test sees another's
    // data.
    void TearDown() override {
        headset.reset();
        link.reset();
        SetProgramDataDirOverride("");
        std::filesystem::remove_all(root_);
    }
    sim::SimFirmware& Firmware() { return *simulator.Firmware(SimDevice::kHeadset); }
    // Memory reads straight from the simulated settings area and fails the test if the area cannot
    // be read.
    std::vector<uint8_t> Memory(size_t offset, size_t length) {
        std::vector<uint8_t> bytes(length);
        EXPECT_TRUE(Firmware().ReadArea(SimArea::kSettings, offset, bytes.data(), length));
        return bytes;
    }

    std::string root_;
    sim::DeviceSimulator simulator{sim::DeviceSimulator::Options{{SimDevice::kHeadset}, false}};
    AudioConfLibrary library;
    Host host;
    Page page;
    std::unique_ptr<CNadrelVI6533Device> headset;
    std::unique_ptr<link::DeviceLink> link;
};

// Speed 1 is stored as 3, since the device keeps 4 minus the speed. Profile index 2 lands at byte
// 128 of the settings area.
TEST_F(HeadsetOnSimulator, WriteUsesTheWriteStrideAndTheDeviceSpeed) {
    // The profile load result is deliberately discarded here; only the profile's light settings
    // matter below.
    static_cast<void>(headset->LoadProfile());
    headset->SetLightInfo(0, 0, 0, 0);
    // Mode 7 (marquee), brightness 3, speed 1, MultiColor, colour 10 20 30.
    LightSetting light{};
    light.effect = 7;
    light.brightness = 3;
    light.speed = 1;
    light.multiColor = 1;
    light.red = 10;
    light.green = 20;
    light.blue = 30;
    headset->Profile().SetLightInfo(light);
    ASSERT_EQ(headset->ApplyLightSettings(), DeviceResult::kOk);
    const HeadsetHead before = headset->GetSettingsHead();
    // Writing converts to the device's form without changing the in-memory head, and the write
    // leaves configuration mode on success as well.
    ASSERT_EQ(headset->WriteDeviceSettings(2), DeviceResult::kOk);
    const auto bytes = Memory(128, 21);
    EXPECT_EQ(bytes[1], 7);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 3) << "4 - speed";
    EXPECT_EQ(bytes[5], 1);
    EXPECT_EQ(bytes[6], 10);
    EXPECT_EQ(bytes[7], 20);
    EXPECT_EQ(bytes[8], 30);
    EXPECT_EQ(headset->GetSettingsHead(), before) << "the head itself is not changed";
    EXPECT_FALSE(Firmware().InConfig());
}

TEST_F(HeadsetOnSimulator, ReadUsesTheReadStrideAndReportsTheProfile) {
    // Profile 2's record as the program reads it: 27 bytes at 50.
    uint8_t profile = 2;
    // Byte 0 of the settings area holds the current profile, and the read picks its record from
    // it. Here profile 2's record sits at 50.
    ASSERT_TRUE(Firmware().WriteArea(SimArea::kSettings, 0, &profile, 1));
    std::vector<uint8_t> record(27, 0);
    record[1] = 6;   // reactive
    record[2] = 2;
    record[3] = 0;   // device speed 0 = speed 4
    record[5] = 1;
    record[6] = 200;
    record[20] = 0x5A;
    ASSERT_TRUE(Firmware().WriteArea(SimArea::kSettings, 50, record.data(), record.size()));
    ASSERT_EQ(headset->ReadDeviceSettings(), DeviceResult::kOk);
    const HeadsetHead head = headset->GetSettingsHead();
    EXPECT_EQ(head[0], 2);
    EXPECT_EQ(head[1], 6);
    // Device speed 0 reads back as speed 4, the inverse of the 4-minus-speed stored on write.
    EXPECT_EQ(head[3], 4);
    EXPECT_EQ(head[6], 200);
    EXPECT_EQ(head[20], 0x5A) << "the rest kept as read";
    ASSERT_FALSE(host.messages.empty());
    // After a good read, the last window message carries the profile number that was read.
    EXPECT_EQ(host.messages.back(), (std::pair<uint32_t, uintptr_t>{kHeadsetProfileMessage, 2}));
}

TEST_F(HeadsetOnSimulator, FailuresAreReportedAndNeverLeaveConfigurationMode) {
    struct Case {
        const char* what;
        uint8_t code;
        sim::SimFaultKind fault;
        DeviceResult expected;
    } cases[] = {
        {"settings write refused 0xFF", link::CMD_WRITE_SETTINGS, sim::SimFaultKind::kStatusFF,
         DeviceResult::kRefusedFF},
        {"settings write refused 0xFE", link::CMD_WRITE_SETTINGS, sim::SimFaultKind::kStatusFE,
         DeviceResult::kRefusedFE},
        {"begin refused", link::CMD_BEGIN_CONFIG, sim::SimFaultKind::kStatusFF, DeviceResult::kRefusedFF},
    };
    // Each case injects one refusal and checks that it maps to the matching DeviceResult.
    // End-config must be sent exactly once per write, even when begin-config itself was refused.
    // The faults are cleared so the next case starts clean.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t ends = Firmware().CommandCount(link::CMD_END_CONFIG);
        simulator.InjectFault(SimDevice::kHeadset, SimLink::kCable, {c.fault, c.code, 0, 1, 0});
        EXPECT_EQ(headset->WriteDeviceSettings(0), c.expected);
        EXPECT_FALSE(Firmware().InConfig());
        EXPECT_EQ(Firmware().CommandCount(link::CMD_END_CONFIG), ends + 1);
        simulator.ClearFaults(SimDevice::kHeadset, SimLink::kCable);
    }
}

TEST_F(HeadsetOnSimulator, AFailedReadKeepsTheHeadAndSendsNoProfileMessage) {
    ASSERT_EQ(headset->ReadDeviceSettings(), DeviceResult::kOk);
    const HeadsetHead before = headset->GetSettingsHead();
    const size_t messages = host.messages.size();
    // skip lets that many settings reads through before the refusal, so 0 refuses the profile byte
    // and 1 refuses the record. In both cases the head and the message count stay as they were.
    for (uint32_t skip : {0u, 1u}) {  // the profile byte, then the record
        SCOPED_TRACE(skip);
        simulator.InjectFault(SimDevice::kHeadset, SimLink::kCable,
                              {sim::SimFaultKind::kStatusFF, link::CMD_READ_SETTINGS, skip, 1, 0});
        EXPECT_EQ(headset->ReadDeviceSettings(), DeviceResult::kRefusedFF);
        EXPECT_EQ(headset->GetSettingsHead(), before);
        EXPECT_EQ(host.messages.size(), messages);
        simulator.ClearFaults(SimDevice::kHeadset, SimLink::kCable);
    }
}

TEST_F(HeadsetOnSimulator, WithoutAChannelNothingSucceeds) {
    // With the command link detached, read and write both return kNoDevice, and a power query
    // shows nothing on the page.
    link->DetachCommandLink();
    EXPECT_EQ(headset->ReadDeviceSettings(), DeviceResult::kNoDevice);
    EXPECT_EQ(headset->WriteDeviceSettings(0), DeviceResult::kNoDevice);
    headset->QueryPowerStatus();
    EXPECT_TRUE(page.power.empty());
}

TEST_F(HeadsetOnSimulator, PowerStatusGoesToThePageAndTheWindow) {
    // The page gets a six-byte status. Byte 3 is 0 for the cable link, and byte 4 is also sent to
    // the window as the power message's value.
    headset->QueryPowerStatus();
    ASSERT_EQ(page.power.size(), 6u);
    EXPECT_EQ(page.power[3], 0) << "cable link";
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().first, kHeadsetPowerMessage);
    EXPECT_EQ(host.messages.back().second, page.power[4]);
}

TEST_F(HeadsetOnSimulator, WhiteAtFullIntensityArrivesAsF7OnEveryLed) {
    // Host lighting is turned on and all 13 LEDs are set to white with full alpha.
    headset->SetHostLighting(1);
    for (int i = 0; i < 13; ++i) headset->SetLedColor(i, {255, 255, 255, 255});
    const uint64_t frames = Firmware().LightFrameCount();
    EXPECT_EQ(headset->SendLightFrame(), devices::LightFrameSender::Outcome::kSent);
    // The simulated headset takes the reports on its own thread.
    for (int i = 0; i < 1000 && Firmware().LightFrameCount() == frames; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Firmware().LightFrameCount(), frames + 1) << "the twelfth report latches the frame";
    const auto frame = Firmware().LastLightFrame();
    ASSERT_GE(frame.size(), 39u);
    // The 39 bytes are 13 LEDs times three colours. They travel as reports, never as a light-frame
    // command.
    for (size_t i = 0; i < 39; ++i) EXPECT_EQ(frame[i], 0xF7) << i;
    EXPECT_EQ(Firmware().CommandCount(link::CMD_LIGHT_FRAME), 0u) << "no light-frame command";
}

// With the simulator's USB timing the sender waits for each report's bus
// frame, as on hidraw: a frame of twelve reports takes at least eleven whole
// 1 ms frames, and a command sent meanwhile gets a frame of its own.
TEST_F(HeadsetOnSimulator, WithUsbTimingAFrameTakesTwelveBusFramesAndCommandsStillPass) {
    using namespace std::chrono_literals;
    // USB timing makes each report wait for its own 1 ms bus frame.
    simulator.SetUsbTiming(true);
    headset->SetHostLighting(1);
    for (int i = 0; i < 13; ++i) headset->SetLedColor(i, {10, 20, 30, 255});
    const uint64_t frames = Firmware().LightFrameCount();
    link::LinkResult during = link::LinkResult::kNoAnswer;
    const auto t0 = std::chrono::steady_clock::now();
    // The thread sends a status read 3 ms into the frame, which must still succeed. during is read
    // only after join, which orders the thread's write before the check.
    std::thread command([&] {
        std::this_thread::sleep_for(3ms);
        uint8_t status[6];
        during = link->CommandChannel().ReadStatusBlock(status, 0);
    });
    EXPECT_EQ(headset->SendLightFrame(), devices::LightFrameSender::Outcome::kSent);
    const auto took = std::chrono::steady_clock::now() - t0;
    command.join();
    EXPECT_GE(took, 11ms);
    EXPECT_EQ(during, link::LinkResult::kOk);
    for (int i = 0; i < 1000 && Firmware().LightFrameCount() == frames; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(Firmware().LightFrameCount(), frames + 1);

    // Unplugged: the reports fail at once instead of waiting for the bus.
    simulator.SetPlugged(SimDevice::kHeadset, SimLink::kCable, false);
    // Once the headset is unplugged, SendLightFrame returns kFailed.
    EXPECT_EQ(headset->SendLightFrame(), devices::LightFrameSender::Outcome::kFailed);
}

TEST(HeadsetLightReports, OrderRegistersAndTheByteASixLedReportKeeps) {
    devices::LedWord leds[13];
    // Each LED gets distinct bytes per colour (i+1, 0x40+i, 0x80+i), so every report byte can be
    // traced to one LED and one colour.
    for (int i = 0; i < 13; ++i) leds[i] = {uint8_t(i + 1), uint8_t(0x40 + i), uint8_t(0x80 + i), 0};
    // A = 0 everywhere but the words pass through Scale: give full alpha.
    for (auto& w : leds) w.a = 255;
    uint8_t frame[devices::kLightFrameBufferSize];
    const size_t length = devices::BuildLightFrame(leds, 13, frame);
    const auto reports = BuildHeadsetLightReports(std::span<const uint8_t>(frame, length));
    const uint8_t expectedGroup[12] = {0x22, 0x22, 0x44, 0x44, 0x22, 0x22, 0x44, 0x44, 0x22, 0x22, 0x44, 0x44};
    const uint8_t expectedRegister[12] = {0xAA, 0xAD, 0xAA, 0xAD, 0xAB, 0xAE, 0xAB, 0xAE, 0xAC, 0xAF, 0xAC, 0xAF};
    // Reports come in fours per colour, with r/4 selecting red, green or blue. Even reports carry
    // LEDs 0 to 6 and odd reports carry LEDs 7 to 12. The frame interleaves three bytes per LED,
    // so LED k's colour c sits at 3*k+c. Bytes 11 to 16 are always zero.
    for (size_t r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        const auto& rep = reports[r];
        EXPECT_EQ(rep[0], 0xFF);
        EXPECT_EQ(rep[1], expectedGroup[r]);
        EXPECT_EQ(rep[2], expectedRegister[r]);
        EXPECT_EQ(rep[3], 0);
        const size_t colour = r / 4;
        const bool upper = r % 2 == 1;
        for (size_t k = 0; k < (upper ? 6u : 7u); ++k) EXPECT_EQ(rep[4 + k], frame[3 * (k + (upper ? 7 : 0)) + colour]);
        // A report of six LEDs leaves byte 10 as the report before it.
        if (upper) {
            // The previous report has the same colour, because r is odd here, so r-1 is in the
            // same group of four.
            EXPECT_EQ(rep[10], reports[r - 1][10]);
        }
        for (size_t k = 11; k < 17; ++k) EXPECT_EQ(rep[k], 0);
    }
    // Scaling is integer, so LED 0's red value of 1 at alpha 255 becomes 1*255/256 = 0.
    EXPECT_EQ(reports[0][4], 1 * 255 / 256);
}

// --- Effects ------------------------------------------------------------------

class HeadsetEffects : public ::testing::Test {
  protected:
    // The engine is declared before lighting, which holds it by reference, so it exists first.
    // Every test works on 13 LEDs.
    void SetUp() override { engine.SetLedCount(13); }
    // The light is orange (255, 128, 0) at brightness 4 and speed 4. Only direction and
    // multi-colour vary between tests.
    void Light(uint8_t direction, uint8_t multi) {
        LightSetting l{};
        l.effect = 0;
        l.brightness = 4;
        l.speed = 4;
        l.direction = direction;
        l.multiColor = multi;
        l.red = 255;
        l.green = 128;
        l.blue = 0;
        engine.SetLightInfo(l);
    }
    devices::LightingEngine engine;
    HeadsetLighting lighting{engine};
};

// Without multi-colour, each LED's alpha follows kShortCurve from the engine's phase, stepping 10
// per LED and wrapping at 86. For example, phase 80 gives curve indices 80, 4 and 14 for LEDs 0 to
// 2. Sixty-four passes reach every phase, and the frame lock is held while rendering.
TEST_F(HeadsetEffects, WaveWithoutMultiColorStaysOnTheCurveFromEveryPhase) {
    Light(1, 0);
    auto lock = engine.LockFrame();
    // Every phase the effect can reach, those from 86 on included.
    for (int pass = 0; pass < 64; ++pass) {
        lighting.RenderWave();
        unsigned c = engine.State().phase;
        for (int i = 0; i < 13; ++i) {
            ASSERT_LT(c, devices::kShortCurve.size());
            EXPECT_EQ(engine.Leds()[i].a, devices::Scale(devices::kShortCurve[c], engine.Brightness()));
            c += 10;
            if (c >= 86) c -= 86;
        }
    }
}

TEST_F(HeadsetEffects, WaveWithMultiColorStepsSixteenWheelPlacesPerLed) {
    Light(1, 1);
    auto lock = engine.LockFrame();
    lighting.RenderWave();
    // The wheel index starts one past the phase and advances 16 per LED in 8-bit arithmetic.
    // Indices 176 to 239 jump by 80, so 186 becomes 10 after wrapping.
    uint8_t b = uint8_t(engine.State().phase + 1);
    for (int i = 0; i < 13; ++i) {
        const auto& w = engine.Leds()[i];
        EXPECT_EQ((devices::Rgb{w.r, w.g, w.b}), devices::kColourWheel[b]) << i;
        b = uint8_t(b + 16);
        if (b >= 176 && b <= 239) b = uint8_t(b + 80);
    }
}

TEST_F(HeadsetEffects, MarqueeLightsPairsAndLeavesLedsPastTheCountAlone) {
    Light(0, 0);
    auto lock = engine.LockFrame();
    // The first two ring places are lit. After three passes the pass counter reads 1, because it
    // restarts after two passes.
    engine.State().ring[0] = 1;
    engine.State().ring[1] = 1;
    for (int pass = 0; pass < 3; ++pass) lighting.RenderMarquee(kHeadsetMarquee);
    EXPECT_EQ(lighting.PassCounter(), 1) << "the counter restarts after two passes";
    // Columns pair (k+1, 14-k); LED 0 belongs to none; 13 and 14 do not exist.
    for (size_t k = 0; k < kHeadsetColumns.size(); ++k) {
        const auto [a, b] = kHeadsetColumns[k];
        // Pairs whose second LED is 13 or 14 are skipped because only 13 LEDs exist. LED 0 belongs
        // to no column and keeps alpha 0.
        if (b < 13) {
            EXPECT_EQ(engine.Leds()[a], engine.Leds()[b]) << k;
        }
    }
    EXPECT_EQ(engine.Leds()[0].a, 0);
}

TEST_F(HeadsetEffects, PassRendersAtTheSpeedsInterval) {
    Light(0, 0);
    // Speed 4: every 7th pass renders.
    int frames = 0;
    // At speed 4, 70 passes render 10 times, once every 7th pass. At speed 0, 56 passes render
    // twice, once every 28th pass.
    for (uint32_t t = 1; t <= 70; ++t) frames += lighting.Pass(kHeadsetStatic, 4, t) ? 1 : 0;
    EXPECT_EQ(frames, 10);
    frames = 0;
    for (uint32_t t = 1; t <= 56; ++t) frames += lighting.Pass(kHeadsetStatic, 0, t) ? 1 : 0;
    EXPECT_EQ(frames, 2);
    // The custom sequence runs on every pass.
    EXPECT_TRUE(lighting.Pass(kHeadsetCustom, 0, 100));
    EXPECT_TRUE(lighting.Pass(12, 0, 101));
}

// --- Audio through the device -----------------------------------------------------

TEST_F(HeadsetOnSimulator, AudioStartUpAndConnectionReadTheChipIntoTheWorkingSettings) {
    ::setenv("NXRB31_AUDIOCONF", "sim", 1);
    ::setenv("NXRB31_AUDIOCONF_FAULTS", "", 1);
    std::vector<std::string> messages;
    // StartAudio loads the given library and starts audio, passing each message to the callback.
    // The environment selects the simulated chip with no faults.
    ASSERT_EQ(headset->StartAudio(NXRB31_AUDIOCONF_LIB, [&](const std::string& m) { messages.push_back(m); }),
              HeadsetAudio::StartUp::kReady);
    EXPECT_TRUE(messages.empty());
    // The simulated chip starts unmuted at half level, monitor muted at 25.
    HeadsetSettings s = headset->GetHeadsetSettings();
    // The working settings are read from the chip at start-up rather than taken from the profile.
    EXPECT_EQ(s.micInSelect, 1);
    EXPECT_EQ(s.micInValue, 50);
    EXPECT_EQ(s.micMonitorSelect, 0);
    EXPECT_EQ(s.micMonitorValue, 25);
    EXPECT_EQ(s.magicType, 1);

    // A level changed on the chip shows after the next connection; the
    // profile's own values are not sent anywhere.
    ASSERT_EQ(library.WriteFloat(headset->Audio()->Recording().record, "VolumeScalarControl", 0.8f, {-1}), 0);
    // Reconnecting reads the chip again, so the 0.8 written above shows as 80. The connection also
    // fills ten EQ bands and starts the link's lighting thread, which is stopped before teardown.
    headset->OnDeviceConnected();
    EXPECT_EQ(headset->GetHeadsetSettings().micInValue, 80);
    EXPECT_EQ(headset->EqBands().size(), 10u);
    EXPECT_TRUE(link->LightingRunning());
    link->StopThreads();
}

TEST_F(HeadsetOnSimulator, WithoutTheLibraryLightingStillWorks) {
    // A missing library gives kNoLibrary, but connecting and writing device settings still work.
    EXPECT_EQ(headset->StartAudio("/nonexistent/libnx-audioconf.so", nullptr), HeadsetAudio::StartUp::kNoLibrary);
    headset->OnDeviceConnected();
    EXPECT_EQ(headset->WriteDeviceSettings(0), DeviceResult::kOk);
    link->StopThreads();
}

}  // namespace
}  // namespace nx::audio
