// The keyboard model against the simulated keyboard, on its cable and
// through its receiver: what it reads at connection, what the keyboard's
// memory holds after each write, the frames it streams by LED position, the
// custom colour tables of mode 20, and what its notification reports do.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/NadrelKeyboardDevice.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"

namespace nx::devices {
namespace {

using sim::SimArea;
using sim::SimDevice;
using sim::SimLink;

class NullHost : public link::DeviceLinkHost {
  public:
    void StartEntryTimer(int, uint32_t) override {}
    void SendMainWindowMessage(uint32_t, uintptr_t, intptr_t) override {}
};

class KeyboardOnSimulator : public ::testing::TestWithParam<SimLink> {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/nx-keyboard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        keyboard = std::make_unique<CNadrelKeyboardDevice>();
        keyboard->SetKeyCount(170);
        keyboard->SetLedCount(170);
        keyboard->SetDeviceRow(1);
        keyboard->SetProfileName("Profile1");
        keyboard->SetFolderName("keyboard");
        keyboard->SetDefaultLightIndex(0);
        keyboard->SetConfigName("zorat_light");
        keyboard->SetDataRoot(root_);
        keyboard->SetPage(&page_);
        keyboard->SetLinkHost(&host_);
        link = std::make_unique<link::DeviceLink>(1, *keyboard, &host_, &simulator);
        keyboard->SetDeviceLink(link.get());
    }
    void TearDown() override {
        keyboard.reset();
        link.reset();
        SetProgramDataDirOverride("");
        std::filesystem::remove_all(root_);
    }
    sim::SimFirmware& Firmware() { return *simulator.Firmware(SimDevice::kKeyboard); }
    bool OnReceiver() const { return GetParam() == SimLink::kReceiver; }
    void Connect() {
        ASSERT_TRUE(link->AttachCommandLink(simulator.CommandPath(SimDevice::kKeyboard, GetParam()), OnReceiver()));
        keyboard->OnDeviceConnected();
        link->StopLightingThread();  // the test plays the streaming thread
        ASSERT_FALSE(Firmware().InConfig());
    }
    void UseMode(uint8_t mode, uint8_t group = 0) {
        LightSetting light = keyboard->Profile().GetLightInfo();
        light.effect = mode;
        light.brightness = 4;
        light.multiColor = 0;
        light.red = 200, light.green = 100, light.blue = 40;
        light.customGroup = group;
        keyboard->Profile().SetLightInfo(light);
        ASSERT_EQ(keyboard->ApplyLightSettings(), DeviceResult::kOk);
    }

    sim::DeviceSimulator simulator{sim::DeviceSimulator::Options{{SimDevice::kKeyboard}, false}};
    std::unique_ptr<link::DeviceLink> link;
    std::unique_ptr<CNadrelKeyboardDevice> keyboard;

  private:
    NullHost host_;
    DevicePage page_;
    std::string root_;
};

// The simulated keyboard: slot s holds logical key s's default code (00 00 00
// from slot 126 on) and LED position 7 s mod 170.
TEST_P(KeyboardOnSimulator, ConnectionReadsTablesMapsAndTheSettingsRecord) {
    Connect();
    const KeyboardKeyMap keys = keyboard->GetKeyIndexMap();
    const KeyboardKeyMap leds = keyboard->GetLedIndexMap();
    EXPECT_EQ(keys[0], 0);
    EXPECT_EQ(keys[5], 5);
    EXPECT_EQ(leds[5], 35);
    EXPECT_EQ(leds[30], 40);  // 210 - 170
    EXPECT_EQ(keys[19], 18);  // shares 20 00 00 with key 18
    EXPECT_EQ(keys[126], 126);
    EXPECT_EQ(keys[169], 126);
    const KeyboardSettingsHead head = keyboard->GetSettingsHead();
    EXPECT_EQ(head.modeIndex, 1);  // the wave, where the keyboard starts
    EXPECT_EQ(head.speed, 2);
    EXPECT_EQ(Firmware().Area(SimArea::kKeyTable).size(), 510u);
}

TEST_P(KeyboardOnSimulator, AKeyTableOver512BytesIsNotRead) {
    uint8_t slots = 171;
    ASSERT_TRUE(Firmware().WriteArea(SimArea::kInfo, 5, &slots, 1));
    ASSERT_TRUE(link->AttachCommandLink(simulator.CommandPath(SimDevice::kKeyboard, GetParam()), OnReceiver()));
    const uint32_t tableReads = Firmware().CommandCount(link::CMD_READ_KEY_TABLE);
    EXPECT_EQ(keyboard->ReadDeviceInfo(), DeviceResult::kBadDeviceInfo);
    EXPECT_EQ(Firmware().CommandCount(link::CMD_READ_KEY_TABLE), tableReads);
    EXPECT_EQ(keyboard->GetKeyIndexMap()[0], kKeyboardNone);
    EXPECT_FALSE(Firmware().InConfig());
}

TEST_P(KeyboardOnSimulator, KeyWritesLandInTheSlotsOfTheirKeys) {
    Connect();
    std::vector<KeyAssignment> list(170);
    for (size_t i = 0; i < list.size(); ++i) list[i].current = list[i].defaults = KeyAction{uint16_t(i), 0, 0, 0, 0};
    list[5].current = KeyAction{5, 0x20, 0, 0x04, 0};   // slot 5
    list[19].current = KeyAction{19, 0x20, 0, 0x05, 0}; // slot 18
    // Keys without their own code write what the table holds: the defaults.
    for (size_t i = 0; i < list.size(); ++i)
        if (i != 5 && i != 19) {
            const KeyCode code = i < 126 ? kKeyboardDefaultKeyCodes[i] : KeyCode{};
            list[i].current = KeyAction{uint16_t(i), code.type, code.param1, code.param2, 0};
        }
    // Keys 18, 19, 20 and 104 share slot 18; the last of them wins.
    list[104].current = list[19].current;
    keyboard->SetKeyList(list);
    ASSERT_EQ(keyboard->WriteCurrentKeyAssignments(0), DeviceResult::kOk);
    const std::vector<uint8_t> table = Firmware().Area(SimArea::kKeyTable);
    EXPECT_EQ(std::vector<uint8_t>(table.begin() + 15, table.begin() + 18), (std::vector<uint8_t>{0x20, 0, 0x04}));
    EXPECT_EQ(std::vector<uint8_t>(table.begin() + 54, table.begin() + 57), (std::vector<uint8_t>{0x20, 0, 0x05}));
    EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.begin() + 3), (std::vector<uint8_t>{0x20, 0, 0x29}));
    EXPECT_FALSE(Firmware().InConfig());
}

TEST_P(KeyboardOnSimulator, FramesGoByLedPositionOnTheCableOnly) {
    Connect();
    UseMode(6);  // static: every key (200, 100, 40) at 255 -> (199, 99, 39)
    for (uint32_t t = 100000; t < 100040; t += 5) static_cast<void>(keyboard->StreamFrame(t));
    const uint64_t before = Firmware().LightFrameCount();
    const uint32_t wait = keyboard->StreamFrame(100040);
    if (OnReceiver()) {
        EXPECT_EQ(wait, CNadrelUSBDevice::kReceiverFrameMs);
        EXPECT_EQ(Firmware().LightFrameCount(), before);
        return;
    }
    EXPECT_EQ(wait, CNadrelUSBDevice::kCableFrameMs);
    ASSERT_EQ(Firmware().LightFrameCount(), before + 1);
    const std::vector<uint8_t> frame = Firmware().LastLightFrame();
    ASSERT_EQ(frame.size(), 510u);
    // Key 5 at position 35; the position of slot 127 (key 5 x 7 ... ) is
    // that of a 00 00 00 slot no logical key took: dark.
    EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 105, frame.begin() + 108), (std::vector<uint8_t>{199, 99, 39}));
    const size_t unmapped = (127 * 7) % 170;
    EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 3 * unmapped, frame.begin() + 3 * unmapped + 3),
              (std::vector<uint8_t>{0, 0, 0}));
}

// Keys 126 to 169 have no code of their own: they share slot 126 and with
// it frame position 32 (7 x 126 mod 170), which shows the last of them. In
// the audio mode that position shows what the mode draws (in silence: the
// background), not the static colour of the mode before.
TEST_P(KeyboardOnSimulator, TheAudioModesFrameKeepsNoColourOfTheModeBefore) {
    if (OnReceiver()) GTEST_SKIP() << "frames go over the cable only";
    Connect();
    UseMode(6);
    for (uint32_t t = 100000; t < 100040; t += 5) static_cast<void>(keyboard->StreamFrame(t));
    AudioLightSetting audio{};
    audio.audioMode = 0;
    audio.bkBlue = 200;
    audio.fgRed = 255;
    keyboard->SetAudioLightInfo(audio);
    UseMode(kKbAudio);
    for (uint32_t t = 100040; t < 100200; t += 5) static_cast<void>(keyboard->StreamFrame(t));
    const std::vector<uint8_t> frame = Firmware().LastLightFrame();
    ASSERT_EQ(frame.size(), 510u);
    auto at = [&](size_t position) {
        return std::vector<uint8_t>(frame.begin() + 3 * position, frame.begin() + 3 * position + 3);
    };
    // Key 106 (position 62) sits in the bottom row: background in silence.
    const std::vector<uint8_t> background = at(62);
    EXPECT_EQ(background[0], 0);
    EXPECT_GT(background[2], 0);
    EXPECT_EQ(at(32), background);
}

// After the static rings, a wave that draws none of keys 126 to 169 shows
// them unlit on the wire (frame position 32, which they share), not in the
// static colour. (Mode 18 sends no frames: the keyboard draws it itself.)
TEST_P(KeyboardOnSimulator, AModeThatLeavesKeysAloneShowsThemUnlit) {
    if (OnReceiver()) GTEST_SKIP() << "frames go over the cable only";
    Connect();
    auto at32 = [this] {
        const std::vector<uint8_t> frame = Firmware().LastLightFrame();
        return frame.size() < 3 * 33 ? std::vector<uint8_t>{} : std::vector<uint8_t>(frame.begin() + 96, frame.begin() + 99);
    };
    const std::vector<uint8_t> off{0, 0, 0};
    uint32_t t = 100000;
    for (uint8_t mode : {kKbColumnWave, kKbFineColumnWave, kKbSnakeWave, kKbColumnBreathing, kKbRowWave}) {
        SCOPED_TRACE(int(mode));
        UseMode(kKbStaticRings);
        for (const uint32_t end = t + 40; t < end; t += 5) static_cast<void>(keyboard->StreamFrame(t));
        ASSERT_NE(at32(), off) << "the static colour to begin with";
        UseMode(mode);
        for (const uint32_t end = t + 300; t < end; t += 5) static_cast<void>(keyboard->StreamFrame(t));
        EXPECT_EQ(at32(), off);
    }
}

TEST_P(KeyboardOnSimulator, Mode20SendsNoFrameTheCustomTableCarriesTheColours) {
    Connect();
    keyboard->SelectCustomLightGroup(2);
    UseMode(20, 2);
    const uint64_t frames = Firmware().LightFrameCount();
    EXPECT_EQ(keyboard->StreamFrame(200000), OnReceiver() ? CNadrelUSBDevice::kReceiverFrameMs
                                                          : CNadrelUSBDevice::kPictureOnlyFrameMs);
    EXPECT_EQ(Firmware().LightFrameCount(), frames);

    ASSERT_EQ(keyboard->StoreCustomLightColors(true), DeviceResult::kOk);
    const std::vector<uint8_t> custom = Firmware().Area(SimArea::kCustomLight);
    // Table 2 from 1024; key 5 at position 35, scaled by its intensity (the
    // stored colours start at intensity 0 until the effect runs).
    const LedWord key5 = keyboard->GetLedColor(5);
    EXPECT_EQ(key5.r, 200);
    EXPECT_EQ(custom[1024 + 105], Scale(200, key5.a));

    keyboard->StreamFrame(200100);  // the effect gives every key the brightness
    ASSERT_EQ(keyboard->PaintCustomKey(5), DeviceResult::kOk);
    const std::vector<uint8_t> painted = Firmware().Area(SimArea::kCustomLight);
    if (OnReceiver()) {
        EXPECT_EQ(painted, custom);  // painted keys go out on the cable only
    } else {
        EXPECT_EQ(std::vector<uint8_t>(painted.begin() + 1024 + 105, painted.begin() + 1024 + 108),
                  (std::vector<uint8_t>{200, 100, 40}));  // unscaled
    }
    EXPECT_EQ(keyboard->Profile().GetGroupColors(2, 170)[5].red, 200);
}

TEST_P(KeyboardOnSimulator, NotificationsSelectProfilesAndLightRipplesAndKeys) {
    Connect();
    keyboard->HandleNotification(0x1235, link::LinkSide::kCable);
    EXPECT_EQ(keyboard->GetSettingsHead().profile, 5);
    EXPECT_EQ(keyboard->GetSettingsMirror()[25], 3);

    UseMode(8);
    keyboard->HandleNotification(0x1333, link::LinkSide::kCable);  // slot 51: key 51 down
    keyboard->Lighting().AdvanceTo(8, 4, 5000);
    EXPECT_GT(keyboard->GetLedColor(51).a, 0);

    UseMode(7);
    keyboard->HandleNotification(0x130A, link::LinkSide::kCable);  // key 10 down
    EXPECT_EQ(keyboard->Lighting().ReactiveStateOf(10), kKeyRising);
    keyboard->HandleNotification(0x140A, link::LinkSide::kCable);  // and up
    EXPECT_EQ(keyboard->Lighting().ReactiveStateOf(10), kKeyFalling);
}

TEST_P(KeyboardOnSimulator, SettingsReadBackAfterAWrite) {
    Connect();
    LightSetting light = keyboard->Profile().GetLightInfo();
    light.effect = 12;
    light.speed = 4;
    light.customGroup = 1;
    keyboard->Profile().SetLightInfo(light);
    ASSERT_EQ(keyboard->WriteDeviceSettings(0, 0), DeviceResult::kOk);
    const std::vector<uint8_t> settings = Firmware().Area(SimArea::kSettings);
    EXPECT_EQ(settings[1], 12);
    EXPECT_EQ(settings[3], 0);  // speed 4 stored as 0
    EXPECT_EQ(settings[26], 1);
    ASSERT_EQ(keyboard->ReadDeviceSettings(), DeviceResult::kOk);
    EXPECT_EQ(keyboard->GetSettingsHead().modeIndex, 12);
    EXPECT_EQ(keyboard->GetSettingsHead().speed, 4);
    EXPECT_EQ(keyboard->GetSettingsHead().customGroup, 1);
}

INSTANTIATE_TEST_SUITE_P(Links, KeyboardOnSimulator, ::testing::Values(SimLink::kCable, SimLink::kReceiver),
                         [](const ::testing::TestParamInfo<SimLink>& info) {
                             return std::string(info.param == SimLink::kCable ? "cable" : "receiver");
                         });

}  // namespace
}  // namespace nx::devices
