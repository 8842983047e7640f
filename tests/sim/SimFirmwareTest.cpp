// The firmware models: commands against device memory, and what the user's
// actions on a device do to it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/SimFirmware.h"

namespace nx::sim {
namespace {

using namespace nx::link;

// Builds a full kCommandReportSize report: header first, then data at kData. SealCommandReport
// runs last, so the checksum covers the copied data; sealing first would turn every request with
// data into a bad-checksum refusal.
std::vector<uint8_t> Request(uint8_t code, uint8_t length, uint16_t offset,
                             std::vector<uint8_t> data = {}) {
    std::vector<uint8_t> r(kCommandReportSize, 0);
    EncodeCommandHeader(r.data(), {code, length, offset, 0});
    std::copy(data.begin(), data.end(), r.begin() + CommandReportLayout::kData);
    SealCommandReport(r.data());
    return r;
}

struct Answer {
    uint8_t status;
    std::vector<uint8_t> data;  // the reply's data bytes
    uint8_t code;
};

Answer Send(SimFirmware& fw, const std::vector<uint8_t>& request, bool viaReceiver = false) {
    uint8_t reply[kCommandReportSize];
    // Every reply's stored checksum is checked, refusals included. Byte 7 holds the status and
    // byte 3 the echoed command code. Bytes 8 to 63 are the data, 56 bytes, which is also the
    // largest length a request may ask for.
    fw.HandleCommand(request.data(), request.size(), reply, viaReceiver);
    EXPECT_EQ(StoredChecksum(reply), CommandChecksum(reply));
    return {reply[7], std::vector<uint8_t>(reply + 8, reply + 64), reply[3]};
}

// Each model's info block gives its key count at data byte 5, its macro units at byte 6, and its
// product id little-endian at bytes 2 and 3. The key table holds three bytes per key: 33 for the
// mouse, 510 for the keyboard, none for the pad and headset.
TEST(SimFirmware, InformationBlockDescribesEachModel) {
    struct Case {
        SimDevice device;
        uint8_t keys, macroUnits;
        uint16_t productId;
    };
    const Case cases[] = {
        {SimDevice::kMouse, 11, 16, 0x221C},
        {SimDevice::kKeyboard, 170, 32, 0x5078},
        {SimDevice::kPad, 0, 0, 0x1004},
        {SimDevice::kHeadset, 0, 0, 0x1630},
    };
    for (const Case& c : cases) {
        SimFirmware fw(ModelOf(c.device));
        const auto a = Send(fw, Request(CMD_READ_DEVICE_INFO, 34, 0));
        ASSERT_EQ(a.status, 0) << ModelOf(c.device).name;
        EXPECT_EQ(a.code, CMD_READ_DEVICE_INFO);
        EXPECT_EQ(a.data[5], c.keys);
        EXPECT_EQ(a.data[6], c.macroUnits);
        EXPECT_EQ(a.data[2] | a.data[3] << 8, c.productId);
        EXPECT_EQ(fw.AreaSize(SimArea::kKeyTable), 3u * c.keys);
    }
    SimFirmware mouse(ModelOf(SimDevice::kMouse));
    const auto info = mouse.Area(SimArea::kInfo);
    EXPECT_EQ(info[9] | info[10] << 8, 0x3325);
    EXPECT_EQ(info[11], 100);
    // The key table holds the eleven default button codes in slot order.
    const auto keys = mouse.Area(SimArea::kKeyTable);
    // Three bytes per slot: the first two slots are 10 01 00 and 10 02 00, and the eleventh ends
    // the table.
    EXPECT_EQ(std::vector<uint8_t>(keys.begin(), keys.begin() + 6),
              (std::vector<uint8_t>{0x10, 0x01, 0x00, 0x10, 0x02, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(keys.end() - 3, keys.end()),
              (std::vector<uint8_t>{0x14, 0x78, 0x02}));
}

TEST(SimFirmware, DefaultSettingsAndStatusBytes) {
    // Profile, mode 0, brightness 4, stored speed 2, MultiColor, red.
    const auto head = [](uint8_t profile) { return std::vector<uint8_t>{profile, 0, 4, 2, 0, 1, 255, 0, 0}; };
    // The keyboard starts on the wave (code 1) of its mode list.
    const auto keyboardHead = [](uint8_t profile) {
        return std::vector<uint8_t>{profile, 1, 4, 2, 0, 1, 255, 0, 0};
    };
    // Returns a copy of a with b appended, to build a record from its shared 9-byte head and the
    // model's tail.
    const auto with = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* what;
        SimDevice device;
        SimArea area;
        size_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"mouse block 1 head, polling 3, stage 1", SimDevice::kMouse, SimArea::kSettings, 128,
         with(head(1), {0, 0, 3, 1, 0})},
        {"mouse block 1 stage 0: on, step 4, red", SimDevice::kMouse, SimArea::kSettings, 128 + 14,
         {1, 0, 4, 0, 4, 0, 255, 0, 0}},
        {"mouse block 4 stage 4: step 63, magenta; 1, 1920 x 1080", SimDevice::kMouse, SimArea::kSettings,
         512 + 50, {1, 0, 63, 0, 63, 0, 255, 0, 255, 1, 0x80, 0x07, 0x38, 0x04, 0, 0}},
        {"keyboard record 2 at 50: 6-key flag, polling 3", SimDevice::kKeyboard, SimArea::kSettings, 50,
         with(keyboardHead(2), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 0})},
        {"keyboard record 4 ends the area", SimDevice::kKeyboard, SimArea::kSettings, 100,
         with(keyboardHead(4), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 0, 0, 0})},
        {"pad record 1 where it is written", SimDevice::kPad, SimArea::kSettings, 64, with(head(1), {0, 0})},
        {"headset record 3", SimDevice::kHeadset, SimArea::kSettings, 192, head(3)},
        {"status: 80 %, on battery", SimDevice::kMouse, SimArea::kStatus, 0, {80, 2, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SimFirmware fw(ModelOf(c.device));
        std::vector<uint8_t> got(c.bytes.size());
        ASSERT_TRUE(fw.ReadArea(c.area, c.offset, got.data(), got.size())) << c.what;
        EXPECT_EQ(got, c.bytes) << c.what;
    }
    EXPECT_EQ(SimFirmware(ModelOf(SimDevice::kKeyboard)).AreaSize(SimArea::kSettings), 127u);
    EXPECT_EQ(SimFirmware(ModelOf(SimDevice::kPad)).AreaSize(SimArea::kSettings), 256u);
}

// The cases run in order on one firmware, so the checks after the loop see their writes.
// Out-of-range offsets or lengths give 0xFE; malformed or unknown requests give 0xFF.
TEST(SimFirmware, CommandsAgainstMemory) {
    SimFirmware fw(ModelOf(SimDevice::kMouse));
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    struct Case {
        const char* what;
        std::vector<uint8_t> request;
        uint8_t status;
    };
    auto badSum = Request(CMD_BEGIN_CONFIG, 0, 0);
    // Flips one bit of a sealed report, so its stored checksum no longer matches.
    badSum[1] ^= 1;
    auto badId = Request(CMD_BEGIN_CONFIG, 0, 0);
    // Byte 0 is the report ID; 3 is not the one Request produces.
    badId[0] = 3;
    // The 638 write runs past the settings area. Reading 56 key-table bytes exceeds the mouse's 3
    // * 11 = 33. In the 2048-byte macro area, five bytes at 2043 end exactly at the limit, while
    // five at 2044 would need byte 2048.
    const Case cases[] = {
        {"begin", Request(CMD_BEGIN_CONFIG, 0, 0), 0},
        {"settings write in block 1", Request(CMD_WRITE_SETTINGS, 5, 128 + 60, bytes), 0},
        {"settings write past the area", Request(CMD_WRITE_SETTINGS, 5, 638, bytes), 0xFE},
        {"key table write", Request(CMD_WRITE_KEY_TABLE, 3, 30, {0x70, 1, 0}), 0},
        {"key table read past 3 x K", Request(CMD_READ_KEY_TABLE, 56, 0), 0xFE},
        {"macro write at the end", Request(CMD_WRITE_MACROS, 5, 2048 - 5, bytes), 0},
        {"macro write past the end", Request(CMD_WRITE_MACROS, 5, 2048 - 4, bytes), 0xFE},
        {"recoil write", Request(CMD_WRITE_RECOIL, 5, 0, bytes), 0},
        {"custom light slot 1", Request(CMD_WRITE_CUSTOM_LIGHT, 5, 512, bytes), 0},
        {"LED map read", Request(CMD_READ_LED_MAP, 11, 0), 0},
        {"status read", Request(CMD_READ_STATUS, 6, 0), 0},
        {"length above 56", Request(CMD_READ_SETTINGS, 57, 0), 0xFF},
        {"unknown command", Request(0x33, 0, 0), 0xFF},
        {"bad checksum", badSum, 0xFF},
        {"wrong report ID", badId, 0xFF},
        {"short report", std::vector<uint8_t>(20, 4), 0xFF},
        {"end", Request(CMD_END_CONFIG, 0, 0), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Send(fw, c.request).status, c.status) << c.what;

    const auto settings = fw.Area(SimArea::kSettings);
    // The settings write went to 128 + 60 = 188, and the accepted macro write put its last byte,
    // 5, at 2047.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), settings.begin() + 188));
    EXPECT_EQ(fw.Area(SimArea::kKeyTable)[30], 0x70);
    EXPECT_EQ(fw.Area(SimArea::kMacros)[2047], 5);
    EXPECT_EQ(fw.Area(SimArea::kMacros)[0], 0);  // the refused write left nothing
    EXPECT_EQ(fw.Area(SimArea::kCustomLight)[512], 1);
    // The final end-config case takes the firmware out of configuration.
    EXPECT_FALSE(fw.InConfig());

    // Reads serve memory.
    const auto read = Send(fw, Request(CMD_READ_SETTINGS, 5, 188));
    EXPECT_EQ(std::vector<uint8_t>(read.data.begin(), read.data.begin() + 5), bytes);
}

TEST(SimFirmware, LightFramesAreCountedWhenComplete) {
    SimFirmware fw(ModelOf(SimDevice::kMouse));
    // A frame of 45 colour bytes is accepted and counted each time it is sent. A 46-byte frame is
    // refused with 0xFE and leaves both the count and the last frame as they were.
    std::vector<uint8_t> colours(45, 9);
    EXPECT_EQ(Send(fw, Request(CMD_LIGHT_FRAME, 45, 0, colours)).status, 0);
    EXPECT_EQ(Send(fw, Request(CMD_LIGHT_FRAME, 45, 0, colours)).status, 0);
    EXPECT_EQ(fw.LightFrameCount(), 2u);
    EXPECT_EQ(fw.LastLightFrame(), colours);
    EXPECT_EQ(Send(fw, Request(CMD_LIGHT_FRAME, 46, 0, std::vector<uint8_t>(46))).status, 0xFE);
    EXPECT_EQ(fw.LightFrameCount(), 2u);
}

TEST(SimFirmware, PowerStatusTellsTheLinkAndTheBattery) {
    SimFirmware fw(ModelOf(SimDevice::kMouse));
    // Level 12, charging: status byte 1 holds the charge state, 1 here where on-battery gave 2.
    // Byte 3 is 0 through the cable and 1 through the receiver.
    fw.SetBattery(12, ChargeState::kCharging);
    const auto cable = Send(fw, Request(CMD_READ_STATUS, 6, 0), false);
    EXPECT_EQ(std::vector<uint8_t>(cable.data.begin(), cable.data.begin() + 6),
              (std::vector<uint8_t>{12, 1, 0, 0, 1, 0}));
    const auto wireless = Send(fw, Request(CMD_READ_STATUS, 6, 0), true);
    EXPECT_EQ(wireless.data[3], 1);
}

TEST(SimFirmware, UserActionsChangeSettingsMemory) {
    SimFirmware mouse(ModelOf(SimDevice::kMouse));
    // The return values are the notification codes the simulator sends for these actions. The
    // stage change lands in the active profile's block: byte 12 of block 3, 128 * 3 + 12.
    EXPECT_EQ(mouse.SwitchProfile(3), 0x1003);
    EXPECT_EQ(mouse.SwitchDpiStage(2), 0x1123);
    const auto s = mouse.Area(SimArea::kSettings);
    EXPECT_EQ(s[0], 3);
    EXPECT_EQ(s[128 * 3 + 12], 2);

    SimFirmware keyboard(ModelOf(SimDevice::kKeyboard));
    // The keyboard is switched to profile 2 before its stage change, and the check reads its
    // 25-byte record layout.
    keyboard.SwitchProfile(2);
    EXPECT_EQ(keyboard.SwitchDpiStage(3), 0x1132);
    EXPECT_EQ(keyboard.Area(SimArea::kSettings)[25 * 2 + 25], 3);
}

TEST(SimFirmware, HeadsetTakesItsFrameAsTwelveOutputReports) {
    SimFirmware fw(ModelOf(SimDevice::kHeadset));
    const uint8_t groups[2] = {0x22, 0x44};
    // Six registers, 0xAA to 0xAF, each sent to both groups, give twelve reports. Every report
    // carries seven copies of reg - 0xAA + 1, so the values run from 1 to 6.
    for (uint8_t reg = 0xAA; reg <= 0xAF; ++reg) {
        for (uint8_t g : groups) {
            uint8_t report[17] = {0xFF, g, reg, 0};
            for (int i = 0; i < 7; ++i) report[4 + i] = uint8_t(reg - 0xAA + 1);
            EXPECT_TRUE(fw.HandleOutputReport(report, sizeof report));
        }
    }
    EXPECT_EQ(fw.LightFrameCount(), 1u);
    const auto frame = fw.LastLightFrame();
    ASSERT_EQ(frame.size(), 39u);
    // The 39-byte frame starts with the values of the first registers, 1 2 3, and ends with those
    // of the last, 4 5 6.
    EXPECT_EQ((std::vector<uint8_t>(frame.begin(), frame.begin() + 3)), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ((std::vector<uint8_t>(frame.end() - 3, frame.end())), (std::vector<uint8_t>{4, 5, 6}));
    // A report addressed to group 0x33, which is not one of the two groups, is refused.
    const uint8_t wrong[17] = {0xFF, 0x33, 0xAA};
    EXPECT_FALSE(fw.HandleOutputReport(wrong, sizeof wrong));
}

}  // namespace
}  // namespace nx::sim
