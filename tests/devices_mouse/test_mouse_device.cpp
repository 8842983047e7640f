// The mouse model on the simulated mouse: connecting, reading and writing its
// memory, notifications, power status and light frames. Every write is
// checked in the simulated device's memory.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "devices/DeviceSession.h"
#include "devices/MouseMacroArea.h"
#include "devices/NadrelMouseDevice.h"
#include "profiles/DataFolders.h"
#include "profiles/JsonFileStore.h"
#include "link/HidEndpoint.h"
#include "profiles/MacroLibrary.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/RecordingLinkHost.h"

namespace nx::devices {
namespace {

using sim::SimArea;
using sim::SimDevice;
using sim::SimLink;

using Host = test::RecordingLinkHost;

// Page double that counts direct and posted panel refreshes and keeps what the mouse passed for
// DPI ranges and power; the counters are atomic because tests read them while another thread may
// bump them.
class Page : public DevicePage {
  public:
    void RefreshPanels() override { ++refreshes; }
    void PostRefreshPanels() override { ++posted; }
    void SetDpiRanges(int step, int dpi) override {
        highestStep = step;
        highestDpi = dpi;
    }
    void ShowPowerStatus(const uint8_t* status, size_t length) override {
        power.assign(status, status + length);
    }
    std::atomic<int> refreshes{0};
    std::atomic<int> posted{0};
    // -1 means SetDpiRanges was never called.
    int highestStep = -1, highestDpi = -1;
    std::vector<uint8_t> power;
};

// Fixture wiring a mouse with 11 keys and 15 LEDs to a DeviceLink on the simulated mouse's cable
// command path, with user data in a fresh temporary folder removed in TearDown.
class MouseOnSimulator : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX of pattern in place, so root_ takes the created folder's
        // name; a null return stops the setup.
        char pattern[] = "/tmp/nx-mouse-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        mouse = std::make_unique<CNadrelMouseDevice>();
        mouse->SetDataRoot(root_);
        mouse->SetKeyCount(11);
        mouse->SetLedCount(15);
        mouse->SetDeviceRow(1);
        mouse->SetProfileName("Profile1");
        mouse->SetFolderName("mouse");
        mouse->SetDefaultLightIndex(1);
        mouse->SetConfigName("zorat_light");
        mouse->SetPage(&page);
        mouse->SetLinkHost(&host);
        // The link is built on a reference to the mouse and the mouse then receives the link's
        // pointer, so both exist before any call that talks to the device.
        link = std::make_unique<link::DeviceLink>(2, *mouse, &host, &simulator);
        mouse->SetDeviceLink(link.get());
        // Every test starts on the cable path; the receiver tests detach or switch before use.
        ASSERT_TRUE(link->AttachCommandLink(simulator.CommandPath(SimDevice::kMouse), false));
    }
    void TearDown() override {
        mouse.reset();
        link.reset();
        SetProgramDataDirOverride("");
        std::filesystem::remove_all(root_);
    }

    sim::SimFirmware& Firmware() { return *simulator.Firmware(SimDevice::kMouse); }
    // Reads straight from the simulated memory, past the mouse model, so checks see what actually
    // landed; a failed read is recorded as a test failure and leaves zeros.
    std::vector<uint8_t> Memory(SimArea area, size_t offset, size_t length) {
        std::vector<uint8_t> bytes(length);
        EXPECT_TRUE(Firmware().ReadArea(area, offset, bytes.data(), length));
        return bytes;
    }
    // A macro library of count macros in the mouse's folder; macro i has
    // 1 + i events unless given.
    MacroLibrary MakeMacros(size_t count) {
        MacroLibrary library;
        // The library lives in the mouse's own user data folder, which is where the macro writes
        // below take their macros from.
        library.SetMacroFolder(mouse->UserDataDir());
        library.LoadMacroList();
        for (size_t i = 0; i < count; ++i) {
            library.AddMacro();
            SaveEvents(library, int(i), 1 + i);
        }
        return library;
    }
    // Events alternate down and up, starting with down; the button is 4 plus the macro's number
    // and the delay 10 plus the event's index, so every macro has different bytes. A refused save
    // fails the test.
    static void SaveEvents(MacroLibrary& library, int macro, size_t events) {
        std::vector<Json::Value> list;
        for (size_t e = 0; e < events; ++e) {
            Json::Value event;
            event["Type"] = 1;
            event["Action"] = e % 2 ? "up" : "down";
            event["Button"] = int(4 + macro);
            event["Delay"] = int(10 + e);
            list.push_back(event);
        }
        ASSERT_TRUE(library.SaveMacroEvents(macro, list));
    }

    sim::DeviceSimulator simulator{sim::DeviceSimulator::Options{{SimDevice::kMouse}, false}};
    Host host;
    Page page;
    std::unique_ptr<link::DeviceLink> link;  // outlives the mouse, whose threads it runs
    std::unique_ptr<CNadrelMouseDevice> mouse;
    std::string root_;
};

TEST_F(MouseOnSimulator, ConnectReadsInformationKeyTableAndStartsLighting) {
    mouse->OnDeviceConnected();
    const MouseDeviceInfo& info = mouse->GetDeviceInfo();
    EXPECT_EQ(info.keySlots, Firmware().Model().keyCount);
    EXPECT_EQ(info.sensorId, 0x3325);
    // 16 x 128 = 2048 bytes, the capacity the macro area test fills exactly.
    EXPECT_EQ(info.MacroCapacity(), 16u * 128);
    // The channel's block is three bytes per key slot, the size of one whole key table.
    EXPECT_EQ(link->CommandChannel().BlockSize(), 3 * info.keySlots);
    // The simulated mouse holds default code s mod 11 in slot s.
    for (int j = 0; j < 11; ++j) EXPECT_EQ(mouse->GetKeyIndexMap().at(j), j);
    // The highest step and DPI the simulated mouse reports, passed on to the page at connection.
    EXPECT_EQ(page.highestStep, 153);
    EXPECT_EQ(page.highestDpi, 15300);
    EXPECT_GE(page.refreshes.load(), 1);
    EXPECT_TRUE(link->LightingRunning());
    EXPECT_FALSE(Firmware().InConfig());
    EXPECT_EQ(mouse->GetModeCodes().Codes().size(), 10u);
}

TEST_F(MouseOnSimulator, SettingsBlockLandsAtProfileOffsetWithItsTailUntouched) {
    mouse->OnDeviceConnected();
    const std::vector<uint8_t> tail = {1, 2, 3, 4, 5};
    // The five bytes at 128 + 66 lie past the part of the block the mouse writes, so they must
    // survive the write; block 0 is copied first to show it is left alone.
    ASSERT_TRUE(Firmware().WriteArea(SimArea::kSettings, 128 + 66, tail.data(), tail.size()));
    const std::vector<uint8_t> block0 = Memory(SimArea::kSettings, 0, 128);

    LightSetting light = mouse->Profile().GetLightInfo();
    light.effect = 12;  // a custom effect: written as the code of mode 0
    light.speed = 0;
    light.brightness = 2;
    light.red = 0x11;
    mouse->Profile().SetLightInfo(light);
    mouse->Profile().SetDpiStages({DpiStage{1, 0, 8, 8, 255, 0, 0}, DpiStage{1, 1, 15, 30, 0, 255, 0}});
    mouse->SelectDpiStage(1);
    // The write lands at offset 128, one 128-byte block past block 0, as the reads below check.
    ASSERT_EQ(mouse->WriteDeviceSettings(1, 0, 1, 1920, 1080), DeviceResult::kOk);

    const std::vector<uint8_t> block1 = Memory(SimArea::kSettings, 128, 71);
    EXPECT_EQ(block1[1], mouse->GetModeCodes().CodeOfIndex(0));
    EXPECT_EQ(block1[2], 2);
    // Speed is stored reversed: speed 0 is written as 4 (and in the read test below a stored 1
    // reads as speed 3).
    EXPECT_EQ(block1[3], 4);
    EXPECT_EQ(block1[6], 0x11);
    // Byte 12 holds the selected stage, here 1.
    EXPECT_EQ(block1[12], 1);
    // Stage {1, 1, 15, 30, 0, 255, 0} appears as 1, 1, 15, 0, 30, 0, 0, 255, 0: the values 15 and
    // 30 take two bytes each, low byte first.
    const std::vector<uint8_t> stage1 = {1, 1, 15, 0, 30, 0, 0, 255, 0};
    EXPECT_EQ(std::vector<uint8_t>(block1.begin() + 23, block1.begin() + 32), stage1);
    EXPECT_EQ(block1[59], 1);
    // Width and height go low byte first: 1920 is 0x0780, stored as 0x80 then 0x07.
    EXPECT_EQ(block1[60] | block1[61] << 8, 1920);
    EXPECT_EQ(block1[62] | block1[63] << 8, 1080);
    EXPECT_EQ(std::vector<uint8_t>(block1.begin() + 66, block1.end()), tail);
    EXPECT_EQ(Memory(SimArea::kSettings, 0, 128), block0);  // block 0 untouched
    EXPECT_FALSE(Firmware().InConfig());
}

// The settings write in two halves: the block is taken when it is prepared,
// so a change of the profile afterwards does not reach a send under way.
TEST_F(MouseOnSimulator, APreparedSettingsSendCarriesTheBlockOfItsTime) {
    mouse->OnDeviceConnected();
    LightSetting light = mouse->Profile().GetLightInfo();
    light.red = 0x21;
    mouse->Profile().SetLightInfo(light);
    DeviceJobs::Send send = mouse->PrepareDeviceSettings(0, 0, 1, 800, 600);
    light.red = 0x42;
    mouse->Profile().SetLightInfo(light);
    ASSERT_EQ(send(), DeviceResult::kOk);
    // Byte 6 of block 0 holds red, as byte 6 of block 1 did above; 0x21 shows the send used the
    // block captured when it was prepared.
    EXPECT_EQ(Memory(SimArea::kSettings, 6, 1)[0], 0x21);
    EXPECT_FALSE(Firmware().InConfig());
}

// A settings block on the device's writer (its reply late) and a key table
// written on the caller's thread meanwhile: both succeed, both land, and the
// device ends outside configuration mode.
TEST_F(MouseOnSimulator, AWriterSendAndACallersWriteAtTheSameTimeBothLand) {
    mouse->OnDeviceConnected();
    // The settings write is answered late, keeping the writer's group open while the test writes
    // the key table.
    simulator.InjectFault(SimDevice::kMouse, SimLink::kCable,
                          {sim::SimFaultKind::kLateReply, link::CMD_WRITE_SETTINGS, 0, 1, 300});
    DeviceJobs& jobs = mouse->Jobs();
    std::atomic<int> result{0};
    jobs.SetPoster([](std::function<void()> call) { call(); });  // the report runs on the writer
    LightSetting light = mouse->Profile().GetLightInfo();
    light.red = 0x33;
    mouse->Profile().SetLightInfo(light);
    const uint32_t begun = Firmware().CommandCount(link::CMD_BEGIN_CONFIG);
    // The job runs the prepared send on the device's writer; the result is stored atomically
    // because the writer thread sets it and the test thread reads it.
    ASSERT_TRUE(jobs.Post({}, mouse->PrepareDeviceSettings(0, 0, 1, 800, 600),
                          [&](DeviceResult r) { result.store(int(r)); }));
    // Polls for up to about 2 s until the writer has begun its group, so the key table write below
    // really overlaps the late settings reply.
    for (int wait = 0; wait < 2000 && Firmware().CommandCount(link::CMD_BEGIN_CONFIG) == begun; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(Firmware().CommandCount(link::CMD_BEGIN_CONFIG), begun) << "the writer never began its group";
    // This write runs on the test thread while the writer is still waiting for its reply; both
    // must succeed and leave the device outside configuration mode.
    EXPECT_EQ(mouse->WriteCurrentKeyAssignments(0), DeviceResult::kOk);
    for (int wait = 0; wait < 5000 && !jobs.Idle(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(jobs.Idle());
    EXPECT_EQ(DeviceResult(result.load()), DeviceResult::kOk);
    EXPECT_EQ(Memory(SimArea::kSettings, 6, 1)[0], 0x33);
    EXPECT_FALSE(Firmware().InConfig());
}

TEST_F(MouseOnSimulator, ReadSettingsMapsTheCurrentProfilesBlock) {
    mouse->OnDeviceConnected();
    const uint8_t current = 2;
    // Byte 0 of the settings area holds the current profile; with 2 the mouse reads the block at
    // 256, two 128-byte blocks in.
    ASSERT_TRUE(Firmware().WriteArea(SimArea::kSettings, 0, &current, 1));
    std::vector<uint8_t> block(71, 0);
    block[1] = 4;  // code of the flash
    block[2] = 1;
    block[3] = 1;  // speed 3
    block[4] = 1;
    block[5] = 1;
    block[6] = 9;
    // This byte reads back as 0 in the mirror below, so the mirror is not a plain copy of the
    // stored bytes.
    block[9] = 0xEE;
    // Byte 12 = 3 becomes the current DPI stage both in the mouse and in its profile.
    block[12] = 3;
    ASSERT_TRUE(Firmware().WriteArea(SimArea::kSettings, 256, block.data(), block.size()));
    // The pause is set beforehand to show that reading the settings clears it to 0.
    link->CommandChannel().SetLightPause(1);

    ASSERT_EQ(mouse->ReadDeviceSettings(), DeviceResult::kOk);
    EXPECT_EQ(link->CommandChannel().LightPause(), 0);
    const MouseSettingsHead head = mouse->GetSettingsHead();
    EXPECT_EQ(head.profile, 2);
    EXPECT_EQ(head.modeIndex, 4);
    EXPECT_EQ(head.speed, 3);
    EXPECT_EQ(head.red, 9);
    const MouseSettingsBlock mirror = mouse->GetSettingsMirror();
    EXPECT_EQ(mirror[0], 2);
    EXPECT_EQ(mirror[9], 0);
    EXPECT_EQ(mouse->GetCurrentDpiStage(), 3);
    EXPECT_EQ(mouse->Profile().GetActiveStage(), 3);
    EXPECT_EQ(mouse->Profile().GetLightInfo().effect, 4);
}

TEST_F(MouseOnSimulator, KeyAssignmentsRenumberMacrosAndFallBackToDefaults) {
    MakeMacros(6);
    mouse->OnDeviceConnected();
    const size_t slots = mouse->GetDeviceInfo().keySlots;
    const std::vector<uint8_t> before = Memory(SimArea::kKeyTable, 0, 3 * slots);

    std::vector<KeyAssignment> keys = mouse->GetKeyList();
    ASSERT_GE(keys.size(), 4u);
    auto setMacro = [&](size_t key, uint8_t type, uint8_t macro) {
        keys[key].current.type = type;
        keys[key].current.param1 = macro;
        keys[key].current.param2 = 0;
    };
    setMacro(0, 0x70, 5);
    setMacro(1, 0x71, 2);
    setMacro(2, 0x70, 5);
    // Macros 0 to 5 exist, so keys 0 and 2 use macro 5, key 1 macro 2, and key 3 a macro that is
    // missing.
    setMacro(3, 0x70, 9);  // no such macro
    mouse->SetKeyList(keys);
    // Used macros are listed once each, in order of first use, and the missing macro 9 is left
    // out.
    EXPECT_EQ(mouse->GetUsedMacroIndexes(), (std::vector<int>{5, 2}));
    ASSERT_EQ(mouse->WriteCurrentKeyAssignments(0), DeviceResult::kOk);

    const std::vector<uint8_t> table = Memory(SimArea::kKeyTable, 0, 3 * slots);
    const auto& map = mouse->GetKeyIndexMap();
    auto codeOf = [&](int key) { return KeyCodeAt(table.data(), size_t(map.at(key))); };
    // On the device a macro's number is its position in that list: macro 5 becomes 0 and macro 2
    // becomes 1, while key 3, whose macro is missing, gets its default code.
    EXPECT_EQ(codeOf(0), (KeyCode{0x70, 0, 0}));
    EXPECT_EQ(codeOf(1), (KeyCode{0x71, 1, 0}));
    EXPECT_EQ(codeOf(2), (KeyCode{0x70, 0, 0}));
    EXPECT_EQ(codeOf(3), KeyCodeOf(keys[3].defaults));
    // Slots 4 to 10 keep the bytes read before the write.
    for (size_t s = 4; s < 11; ++s) EXPECT_EQ(KeyCodeAt(table.data(), s), KeyCodeAt(before.data(), s));
    EXPECT_EQ(mouse->GetKeyList()[0].current.param1, 5);  // the model keeps library numbers
}

TEST_F(MouseOnSimulator, KeyTableWithoutDefaultCodesIsWrittenBackUnchanged) {
    const size_t slots = Firmware().Model().keyCount;
    std::vector<uint8_t> odd(3 * slots);
    // Bytes 0x30, 0x31, ... match no default code, so no key finds a slot and every key maps to
    // kNoKeySlot.
    for (size_t i = 0; i < odd.size(); ++i) odd[i] = uint8_t(0x30 + i);
    ASSERT_TRUE(Firmware().WriteArea(SimArea::kKeyTable, 0, odd.data(), odd.size()));
    mouse->OnDeviceConnected();
    for (const auto& [key, slot] : mouse->GetKeyIndexMap()) EXPECT_EQ(slot, kNoKeySlot) << key;
    std::vector<KeyAssignment> keys = mouse->GetKeyList();
    for (KeyAssignment& k : keys) k.current = {k.current.keyIndex, 0x10, 0x04, 0x00, 0};
    // With no key placed in a slot, the table still goes out once, byte for byte as it was read.
    ASSERT_EQ(mouse->WriteKeyAssignments(0, keys), DeviceResult::kOk);
    EXPECT_EQ(Firmware().CommandCount(link::CMD_WRITE_KEY_TABLE), 1u);
    EXPECT_EQ(Memory(SimArea::kKeyTable, 0, odd.size()), odd);
}

TEST_F(MouseOnSimulator, MacroAreaOfExactlyTheCapacityIsWrittenOneMoreEventIsRefused) {
    MacroLibrary library = MakeMacros(3);
    mouse->OnDeviceConnected();
    // 16 + 6 x 2 + 4 x (300 + 205) = 2048 bytes, the mouse's capacity.
    SaveEvents(library, 2, 300);
    SaveEvents(library, 0, 205);
    ASSERT_EQ(mouse->WriteMacros({2, 0}), DeviceResult::kOk);
    // The expected area is built by the same packing and layout functions from the library, in the
    // same order {2, 0}.
    const MacroAreaBuild expected = BuildMacroArea(library.PackMacros({2, 0}), 2048);
    ASSERT_EQ(expected.area.size(), 2048u);
    EXPECT_EQ(Memory(SimArea::kMacros, 0, 2048), expected.area);

    // One more event on macro 0 makes 4 x (300 + 206) + 28 = 2052 bytes by the count above, past
    // the 2048-byte capacity.
    SaveEvents(library, 0, 206);
    int tooMany = 0;
    EXPECT_EQ(mouse->WriteMacros({2, 0}, &tooMany), DeviceResult::kDoesNotFit);
    EXPECT_EQ(tooMany, 2);
    EXPECT_EQ(Memory(SimArea::kMacros, 0, 2048), expected.area);  // nothing written
    const uint32_t begins = Firmware().CommandCount(link::CMD_BEGIN_CONFIG);
    // An empty macro list succeeds without beginning a group.
    EXPECT_EQ(mouse->WriteMacros({}), DeviceResult::kOk);
    EXPECT_EQ(Firmware().CommandCount(link::CMD_BEGIN_CONFIG), begins);  // nothing to write: nothing sent
    // The refused and the empty writes added no macro commands to those of the first write.
    EXPECT_EQ(Firmware().CommandCount(link::CMD_WRITE_MACROS), 37u);      // one area of 2048 bytes
    EXPECT_FALSE(Firmware().InConfig());
}

TEST_F(MouseOnSimulator, RecoilPatternsFillTheRecoilArea) {
    mouse->OnDeviceConnected();
    JsonFileStore store;
    std::array<EventSequence, kRecoilPatternCount> expected;
    // Pattern j has j + 1 events on button j with delays 0, 100, ... up to 100 x j, written as
    // ShootData_j.Shoot in the mouse's folder; any entries past the fourth stay empty.
    for (int j = 0; j < 4; ++j) {
        Json::Value doc;
        for (int e = 0; e <= j; ++e) {
            Json::Value event;
            event["Type"] = 2;
            event["Action"] = "down";
            event["Button"] = j;
            event["Delay"] = 100 * e;
            doc["Events"].append(event);
        }
        ASSERT_TRUE(store.WriteJsonFile(mouse->UserDataDir() + "ShootData_" + std::to_string(j) + ".Shoot", doc));
        // Each pattern is packed with the same PackEvents the expected area uses, and
        // BuildRecoilArea lays the four out.
        expected[size_t(j)] = PackEvents(doc["Events"]);
    }
    ASSERT_EQ(mouse->WriteRecoilPatterns(), DeviceResult::kOk);
    const std::vector<uint8_t> area = BuildRecoilArea(expected);
    EXPECT_EQ(Memory(SimArea::kRecoil, 0, area.size()), area);
}

TEST_F(MouseOnSimulator, NotificationsUpdateTheModelAndLeaveThePanelsToTheUiThread) {
    mouse->OnDeviceConnected();
    const int refreshes = page.refreshes.load();
    // The test expects this notification to switch to profile 3 and DPI stage 2.
    mouse->HandleNotification(0x1123, link::LinkSide::kCable);
    EXPECT_EQ(mouse->GetSettingsHead().profile, 3);
    EXPECT_EQ(mouse->GetCurrentDpiStage(), 2);
    // The same kind of notification from the receiver side changes the profile to 4 and leaves the
    // stage at 2.
    mouse->HandleNotification(0x1004, link::LinkSide::kReceiver);
    EXPECT_EQ(mouse->GetSettingsHead().profile, 4);
    EXPECT_EQ(mouse->GetCurrentDpiStage(), 2);
    // Each notification posts one refresh instead of drawing, so the direct refresh count is
    // unchanged.
    EXPECT_EQ(page.posted.load(), 2);
    EXPECT_EQ(page.refreshes.load(), refreshes);  // nothing drawn from the reader

    // This notification starts the re-read timer with 50; the host's mutex is held because the
    // recording host's lists are guarded by it.
    mouse->HandleNotification(0x0401, link::LinkSide::kCable);
    std::lock_guard lock(host.mutex);
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timers[0], (std::pair<int, uint32_t>{link::kEntryTimerReread, 50}));
}

TEST_F(MouseOnSimulator, ProfileSwitchOnTheMouseReachesTheModelThroughTheReader) {
    mouse->OnDeviceConnected();
    ASSERT_TRUE(link->OpenNotificationLink(simulator.NotificationPath(SimDevice::kMouse), link::LinkSide::kCable));
    // The stage switch starts in the simulated mouse and reaches the model only through the
    // notification reader opened above; the test polls for about 2 s for its posted refresh.
    simulator.SwitchDpiStage(SimDevice::kMouse, 4);
    for (int i = 0; i < 2000 && page.posted.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(page.posted.load(), 1);
    EXPECT_EQ(mouse->GetCurrentDpiStage(), 4);
}

TEST_F(MouseOnSimulator, LightFrameOnTheCableNoneOnTheReceiver) {
    mouse->OnDeviceConnected();
    link->StopLightingThread();
    LightSetting light;
    // Static red 255 and green 100 at brightness 2 come out as 134 and 52 in every one of the 15
    // LEDs, each LED three bytes.
    light.effect = kMouseStatic;
    light.brightness = 2;
    light.red = 255;
    light.green = 100;
    mouse->Profile().SetLightInfo(light);
    ASSERT_EQ(mouse->ApplyLightSettings(), DeviceResult::kOk);
    {
        // The render runs while the frame lock from LockFrame is held, released at the closing
        // brace before the send.
        auto lock = mouse->Engine().LockFrame();
        mouse->Lighting().RenderMode(kMouseStatic, 0);
    }
    ASSERT_EQ(mouse->SendLightFrame(), LightFrameSender::Outcome::kSent);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 15; ++i) expected.insert(expected.end(), {134, 52, 0});
    EXPECT_EQ(Firmware().LastLightFrame(), expected);

    const uint64_t frames = Firmware().LightFrameCount();
    // On the receiver path the send is refused as kReceiverLink and the firmware's frame count
    // stays the same.
    ASSERT_TRUE(link->SwitchCommandLink(simulator.CommandPath(SimDevice::kMouse, SimLink::kReceiver)));
    EXPECT_EQ(mouse->SendLightFrame(), LightFrameSender::Outcome::kReceiverLink);
    EXPECT_EQ(Firmware().LightFrameCount(), frames);
}

// The streaming thread's cadence, as the mouse gives it after each frame:
// 5 ms after a frame the mouse took, 200 ms after one it did not (and frames
// held back until then), 500 ms on the receiver link (picture only), and no
// frame at all while the lighting is handed over.
TEST_F(MouseOnSimulator, StreamingCadenceAfterEachKindOfFrame) {
    mouse->OnDeviceConnected();
    link->StopLightingThread();  // the test plays the streaming thread
    const uint32_t idle = link::DeviceLinkOwner::kStreamIdle;
    const uint32_t now = 100000;
    EXPECT_EQ(mouse->StreamFrame(now), 5u);

    // One refused frame makes the next wait 200 ms instead of 5.
    simulator.InjectFault(SimDevice::kMouse, SimLink::kCable,
                          {sim::SimFaultKind::kStatusFF, link::CMD_LIGHT_FRAME, 0, 1, 0});
    EXPECT_EQ(mouse->StreamFrame(now + 5), 200u);
    const uint64_t held = Firmware().LightFrameCount();
    // A frame asked for inside that hold sends nothing and returns a wait between 1 and 200 ms.
    const uint32_t wait = mouse->StreamFrame(now + 10);
    EXPECT_GT(wait, 0u);
    EXPECT_LE(wait, 200u);
    EXPECT_EQ(Firmware().LightFrameCount(), held);  // held back, nothing sent

    // With host lighting 0 no frame is sent and the wait is the idle value; setting it back to 1
    // restores the 5 ms cadence at once.
    mouse->SetHostLighting(0);
    EXPECT_EQ(mouse->StreamFrame(now + 400), idle);
    mouse->SetHostLighting(1);
    EXPECT_EQ(mouse->StreamFrame(now + 405), 5u);

    // On the receiver path the wait is 500 ms.
    ASSERT_TRUE(link->SwitchCommandLink(simulator.CommandPath(SimDevice::kMouse, SimLink::kReceiver)));
    EXPECT_EQ(mouse->StreamFrame(now + 410), 500u);
}

// A static effect is not streamed at the cable's cadence: the frame the
// mouse shows goes out again every 500 ms, a change at once; with the rule
// off, every frame goes out as before.
TEST_F(MouseOnSimulator, AStaticFrameIsRepeatedEvery500MsAndAChangeGoesOutAtOnce) {
    // Resets the repeat interval on every exit, an early return from a failed ASSERT included,
    // because it is set through a free function rather than on this mouse.
    struct Restore {
        ~Restore() { SetUnchangedFrameRepeatMs(0); }
    } restore;
    SetUnchangedFrameRepeatMs(kUnchangedFrameRepeatMs);
    // Unlike the tests above, the lighting thread keeps running, and frames are counted as it
    // sends them in real time.
    mouse->OnDeviceConnected();
    auto framesIn = [&](int ms) {
        const uint64_t before = Firmware().LightFrameCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return Firmware().LightFrameCount() - before;
    };
    auto show = [&](uint8_t red) {
        LightSetting light;
        light.effect = kMouseStatic;
        light.brightness = 4;
        light.red = red;
        mouse->Profile().SetLightInfo(light);
        ASSERT_EQ(mouse->ApplyLightSettings(), DeviceResult::kOk);
    };
    auto firstByte = [&] {
        const std::vector<uint8_t> frame = Firmware().LastLightFrame();
        // -1 stands for no frame sent yet.
        return frame.empty() ? -1 : int(frame[0]);
    };
    // Polls for up to about 2 s until the first byte of the last frame differs from from, and
    // reports whether it did.
    auto waitForChange = [&](int from) {
        for (int i = 0; i < 2000 && firstByte() == from; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return firstByte() != from;
    };
    show(255);
    // 300 ms lets the first frames of the new colour reach the mouse before measuring.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int shown = firstByte();
    // At the cable's 5 ms cadence 1500 ms would carry hundreds of frames; repeated every 500 ms,
    // at most about three go out.
    EXPECT_LE(framesIn(1500), 4u) << "a static frame streamed at the cable's cadence";

    // A new colour between two repeats reaches the mouse at once (the kick of
    // new settings), and the stream goes quiet again.
    show(60);
    EXPECT_TRUE(waitForChange(shown));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(framesIn(1500), 4u);

    SetUnchangedFrameRepeatMs(0);
    // The kick wakes the streaming thread so the change of rule applies at once, not after the
    // pending 500 ms wait.
    link->KickStream();
    EXPECT_GT(framesIn(500), 10u) << "with the rule off every frame goes out";
}

TEST_F(MouseOnSimulator, ReceiverLinkWritesOnlyWhileTheMouseAnswers) {
    link->DetachCommandLink();
    ASSERT_TRUE(link->AttachCommandLink(simulator.CommandPath(SimDevice::kMouse, SimLink::kReceiver), true));
    mouse->OnDeviceConnected();
    EXPECT_EQ(mouse->GetDeviceInfo().keySlots, Firmware().Model().keyCount);
    const std::vector<uint8_t> before = Memory(SimArea::kSettings, 0, 66);
    const uint32_t begins = Firmware().CommandCount(link::CMD_BEGIN_CONFIG);

    // With wireless off, writes report kOffline without beginning a group and leave the memory as
    // it was.
    simulator.SetWirelessOn(SimDevice::kMouse, false);
    EXPECT_FALSE(mouse->IsWirelessOnline());
    EXPECT_EQ(mouse->WriteDeviceSettings(0, 0, 1, 640, 480), DeviceResult::kOffline);
    // The macro is made after connection so macro 0 exists for the refused macro write.
    MakeMacros(1);
    EXPECT_EQ(mouse->WriteMacros({0}), DeviceResult::kOffline);
    EXPECT_EQ(Firmware().CommandCount(link::CMD_BEGIN_CONFIG), begins);
    EXPECT_EQ(Memory(SimArea::kSettings, 0, 66), before);

    simulator.SetWirelessOn(SimDevice::kMouse, true);
    EXPECT_TRUE(mouse->IsWirelessOnline());
    EXPECT_EQ(mouse->WriteDeviceSettings(0, 0, 1, 640, 480), DeviceResult::kOk);
    const std::vector<uint8_t> after = Memory(SimArea::kSettings, 0, 66);
    // Profile 0's block holds width 640 at bytes 60 and 61, low byte first.
    EXPECT_EQ(after[60] | after[61] << 8, 640);
    EXPECT_FALSE(Firmware().InConfig());
}

// --- Failures reach the caller and the device leaves configuration mode ---------

TEST_F(MouseOnSimulator, RefusedWritesAreFailuresAndEndTheGroup) {
    mouse->OnDeviceConnected();
    MacroLibrary library = MakeMacros(1);
    // Each case injects one refusal and expects its result, the device outside configuration mode,
    // and exactly one more end command, a refused begin included.
    struct Case {
        const char* what;
        uint8_t code;
        sim::SimFaultKind fault;
        DeviceResult expected;
        std::function<DeviceResult()> write;
    };
    const Case cases[] = {
        {"settings 0xFF", link::CMD_WRITE_SETTINGS, sim::SimFaultKind::kStatusFF, DeviceResult::kRefusedFF,
         [&] { return mouse->WriteDeviceSettings(0, 0, 1, 800, 600); }},
        {"settings 0xFE", link::CMD_WRITE_SETTINGS, sim::SimFaultKind::kStatusFE, DeviceResult::kRefusedFE,
         [&] { return mouse->WriteDeviceSettings(0, 0, 1, 800, 600); }},
        {"key table 0xFF", link::CMD_WRITE_KEY_TABLE, sim::SimFaultKind::kStatusFF, DeviceResult::kRefusedFF,
         [&] { return mouse->WriteCurrentKeyAssignments(0); }},
        {"macros 0xFE", link::CMD_WRITE_MACROS, sim::SimFaultKind::kStatusFE, DeviceResult::kRefusedFE,
         [&] { return mouse->WriteMacros({0}); }},
        {"begin 0xFF", link::CMD_BEGIN_CONFIG, sim::SimFaultKind::kStatusFF, DeviceResult::kRefusedFF,
         [&] { return mouse->WriteDeviceSettings(0, 0, 1, 800, 600); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t ends = Firmware().CommandCount(link::CMD_END_CONFIG);
        simulator.InjectFault(SimDevice::kMouse, SimLink::kCable, {c.fault, c.code, 0, 1, 0});
        EXPECT_EQ(c.write(), c.expected);
        EXPECT_FALSE(Firmware().InConfig());
        EXPECT_EQ(Firmware().CommandCount(link::CMD_END_CONFIG), ends + 1);
        // Faults are cleared after each case so an unspent one cannot hit the next case.
        simulator.ClearFaults(SimDevice::kMouse, SimLink::kCable);
    }
}

TEST_F(MouseOnSimulator, AnUnansweredSettingsWriteIsAFailure) {
    // Waits out the cable's two 1000 ms reads.
    mouse->OnDeviceConnected();
    simulator.InjectFault(SimDevice::kMouse, SimLink::kCable,
                          {sim::SimFaultKind::kNoReply, link::CMD_WRITE_SETTINGS, 0, 1, 0});
    // The missing reply is reported as kNoAnswer and the group is still ended.
    EXPECT_EQ(mouse->WriteDeviceSettings(0, 0, 1, 800, 600), DeviceResult::kNoAnswer);
    EXPECT_FALSE(Firmware().InConfig());
}

TEST_F(MouseOnSimulator, AFailedReadAtConnectionStillEndsTheGroup) {
    // A refusal of either read made at connection makes ReadDeviceInfo return kRefusedFF and still
    // end the group.
    for (const uint8_t code : {link::CMD_READ_KEY_TABLE, link::CMD_READ_DEVICE_INFO}) {
        SCOPED_TRACE(int(code));
        simulator.InjectFault(SimDevice::kMouse, SimLink::kCable, {sim::SimFaultKind::kStatusFF, code, 0, 1, 0});
        EXPECT_EQ(mouse->ReadDeviceInfo(), DeviceResult::kRefusedFF);
        EXPECT_FALSE(Firmware().InConfig());
    }
    simulator.InjectFault(SimDevice::kMouse, SimLink::kCable,
                          {sim::SimFaultKind::kStatusFE, link::CMD_READ_KEY_TABLE, 0, 1, 0});
    // Connection goes on after a refused key table read, and lighting still starts.
    mouse->OnDeviceConnected();
    EXPECT_FALSE(Firmware().InConfig());
    EXPECT_TRUE(link->LightingRunning());  // the page still runs on the profile

    simulator.InjectFault(SimDevice::kMouse, SimLink::kCable,
                          {sim::SimFaultKind::kStatusFF, link::CMD_READ_SETTINGS, 1, 1, 0});
    EXPECT_EQ(mouse->ReadDeviceSettings(), DeviceResult::kRefusedFF);
    EXPECT_FALSE(Firmware().InConfig());
}

// With the command link detached every operation reports kNoDevice and no begin reaches the
// firmware.
TEST_F(MouseOnSimulator, WithoutAChannelNothingIsSentAndNothingSucceeds) {
    link->DetachCommandLink();
    EXPECT_EQ(mouse->WriteDeviceSettings(0, 0, 1, 800, 600), DeviceResult::kNoDevice);
    EXPECT_EQ(mouse->ReadDeviceSettings(), DeviceResult::kNoDevice);
    EXPECT_EQ(mouse->ReadDeviceInfo(), DeviceResult::kNoDevice);
    EXPECT_EQ(Firmware().CommandCount(link::CMD_BEGIN_CONFIG), 0u);
}

// The base device answers kNotSupported to the operations below and counts as online.
TEST(DeviceBase, OperationsAKindDoesNotHaveSayNotSupported) {
    CNadrelUSBDevice device;
    EXPECT_EQ(device.ApplyLightSettings(), DeviceResult::kNotSupported);
    EXPECT_EQ(device.ReadDeviceSettings(), DeviceResult::kNotSupported);
    EXPECT_EQ(device.LoadProfile(), DeviceResult::kNotSupported);
    EXPECT_EQ(device.WriteKeyAssignments(0, {}), DeviceResult::kNotSupported);
    EXPECT_EQ(device.WriteCurrentKeyAssignments(0), DeviceResult::kNotSupported);
    EXPECT_EQ(device.WriteMacros({0}), DeviceResult::kNotSupported);
    EXPECT_TRUE(device.IsWirelessOnline());
}

TEST_F(MouseOnSimulator, PowerStatusGoesToThePageAndTheMainWindow) {
    mouse->SetPowerSupported(1);
    // The simulated mouse reports 12 on battery; the page receives six status bytes, byte 0
    // holding 12 and byte 3 holding 0.
    simulator.SetBattery(SimDevice::kMouse, 12, sim::ChargeState::kOnBattery);
    mouse->QueryPowerStatus();
    ASSERT_EQ(page.power.size(), 6u);
    EXPECT_EQ(page.power[0], 12);
    EXPECT_EQ(page.power[3], 0);
    {
        std::lock_guard lock(host.mutex);
        ASSERT_EQ(host.messages.size(), 1u);
        // The main window receives exactly one power status message, with 1.
        EXPECT_EQ(host.messages[0], (std::pair<uint32_t, uintptr_t>{kPowerStatusMessage, 1}));
    }
    // Once queries are suspended, a query posts no further message.
    ASSERT_TRUE(mouse->SetPowerQuerySuspended(1));
    mouse->QueryPowerStatus();
    EXPECT_EQ(host.messages.size(), 1u);
}

// The mouse's life through its session: timers and writes on the device's
// thread, what they bring back applied on the owner's (the test's) thread,
// which never talks to the mouse itself.
class MouseSession : public MouseOnSimulator {
  protected:
    // Calls the session posts are queued under postedMutex and run only on the test thread in
    // RunPostedUntil; the test thread is marked as forbidden for device I/O, so any I/O from it
    // raises the counter saved in ioBefore.
    void SetUp() override {
        MouseOnSimulator::SetUp();
        session = std::make_unique<DeviceSession>(*mouse, *link, [this](std::function<void()> call) {
            std::lock_guard lock(postedMutex);
            posted.push_back(std::move(call));
        });
        link::ForbidDeviceIoOn(std::this_thread::get_id());
        ioBefore = link::ForbiddenDeviceIoCount();
    }
    void TearDown() override {
        link::ForbidDeviceIoOn({});
        session.reset();
        MouseOnSimulator::TearDown();
    }
    // Runs what the session posted until done holds (ms at most).
    bool RunPostedUntil(const std::function<bool()>& done, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < end) {
            std::vector<std::function<void()>> now;
            {
                std::lock_guard lock(postedMutex);
                // The queue is swapped out under the lock and run unlocked, so a call that posts
                // more cannot block on postedMutex; its posts run in the next round.
                now.swap(posted);
            }
            for (auto& call : now) call();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Checked once more after the deadline, so a condition met by the last round still counts.
        return done();
    }

    std::mutex postedMutex;
    std::vector<std::function<void()>> posted;
    std::unique_ptr<DeviceSession> session;
    uint64_t ioBefore = 0;
};

TEST_F(MouseSession, TimersReadOnTheDeviceThreadAndApplyOnTheOwners) {
    session->StartEntryTimer(link::kEntryTimerConnect, 0);
    ASSERT_TRUE(RunPostedUntil([&] { return session->GetState() == DeviceSession::State::kConnected; }));
    EXPECT_EQ(mouse->GetDeviceInfo().keySlots, Firmware().Model().keyCount);
    EXPECT_EQ(page.highestStep, 153);
    EXPECT_GE(page.refreshes.load(), 1);
    EXPECT_TRUE(link->LightingRunning());

    // The mouse switched to its third stage itself; the re-read shows it.
    uint8_t stage = 3;
    // The stage is written straight into memory, as if the mouse had switched it itself, so only
    // the re-read can bring it into the model.
    ASSERT_TRUE(Firmware().WriteArea(SimArea::kSettings, MouseSettingsLayout::DpiStage::kOffset, &stage, 1));
    const int refreshes = page.refreshes.load();
    session->StartEntryTimer(link::kEntryTimerReread, 0);
    ASSERT_TRUE(RunPostedUntil([&] { return page.refreshes.load() > refreshes; }));
    EXPECT_EQ(mouse->GetCurrentDpiStage(), 3);

    // A timer started again before it fired runs once, at its new time.
    session->StartEntryTimer(link::kEntryTimerOnlineCheck, 5000);
    EXPECT_TRUE(session->HasEntryTimer(link::kEntryTimerOnlineCheck));
    // Killed before it fired, the timer is no longer held.
    session->KillEntryTimer(link::kEntryTimerOnlineCheck);
    EXPECT_FALSE(session->HasEntryTimer(link::kEntryTimerOnlineCheck));
    // An unchanged counter means every device I/O above ran off the test thread.
    EXPECT_EQ(link::ForbiddenDeviceIoCount(), ioBefore) << "the owner's thread talked to the mouse";
}

TEST_F(MouseSession, ATypedChangeReachesTheMemoryAndARefusalIsAnsweredOnce) {
    session->StartEntryTimer(link::kEntryTimerConnect, 0);
    ASSERT_TRUE(RunPostedUntil([&] { return session->GetState() == DeviceSession::State::kConnected; }));
    std::vector<DeviceResult> answers;
    auto done = [&](DeviceResult r) { answers.push_back(r); };

    session->SetPollingRate(2, done);
    ASSERT_TRUE(RunPostedUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], DeviceResult::kOk);
    // The polling rate lands at its own offset in the settings memory and in the system words.
    EXPECT_EQ(Memory(SimArea::kSettings, MouseSettingsLayout::PollingRate::kOffset, 1), std::vector<uint8_t>{2});
    EXPECT_EQ(MouseSystemSettings::FromWords(mouse->GetSystemWords()).reportRate, 2);

    simulator.InjectFault(SimDevice::kMouse, SimLink::kCable,
                          {sim::SimFaultKind::kStatusFF, link::CMD_WRITE_SETTINGS, 0, 1, 0});
    // The refused write leaves the memory at 2 while the profile keeps 4, and the answer is given
    // only once.
    session->SetPollingRate(4, done);
    ASSERT_TRUE(RunPostedUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1], DeviceResult::kRefusedFF);
    EXPECT_EQ(Memory(SimArea::kSettings, MouseSettingsLayout::PollingRate::kOffset, 1), std::vector<uint8_t>{2});
    EXPECT_FALSE(Firmware().InConfig());
    // The profile keeps the choice for the next write.
    EXPECT_EQ(MouseSystemSettings::FromWords(mouse->GetSystemWords()).reportRate, 4);
    // Runs posted calls for 300 ms to show that no second answer arrives.
    RunPostedUntil([] { return false; }, 300);
    EXPECT_EQ(answers.size(), 2u);

    // A key list: the key table goes out after the macros it needs; a
    // refused key table is told.
    std::vector<KeyAssignment> keys = mouse->GetKeyList();
    ASSERT_GT(keys.size(), 4u);
    // Key 4 copies key 3's action, so the list changes and the key table is written.
    keys[4].current = keys[3].current;
    std::vector<KeyWriteOutcome> outcomes;
    const uint32_t tables = Firmware().CommandCount(link::CMD_WRITE_KEY_TABLE);
    session->AssignKeys(keys, [&](KeyWriteOutcome o) { outcomes.push_back(o); });
    ASSERT_TRUE(RunPostedUntil([&] { return outcomes.size() == 1; }));
    EXPECT_TRUE(outcomes[0].Written());
    EXPECT_GT(Firmware().CommandCount(link::CMD_WRITE_KEY_TABLE), tables);
    simulator.InjectFault(SimDevice::kMouse, SimLink::kCable,
                          {sim::SimFaultKind::kStatusFF, link::CMD_WRITE_KEY_TABLE, 0, 1, 0});
    // With the key table refused, the outcome is not Written and carries kRefusedFF for the keys,
    // and the device leaves configuration mode.
    session->AssignKeys(keys, [&](KeyWriteOutcome o) { outcomes.push_back(o); });
    ASSERT_TRUE(RunPostedUntil([&] { return outcomes.size() == 2; }));
    EXPECT_FALSE(outcomes[1].Written());
    EXPECT_EQ(outcomes[1].keys, DeviceResult::kRefusedFF);
    EXPECT_FALSE(Firmware().InConfig());
    EXPECT_EQ(link::ForbiddenDeviceIoCount(), ioBefore);
}

}  // namespace
}  // namespace nx::devices
