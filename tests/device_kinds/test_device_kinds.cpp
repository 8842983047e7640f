// One suite for every device kind, run against the kind's simulated device.
// Each kind is a row: how to make and set up its model, its writes with the
// bytes they must leave in the device's memory (addresses and values worked
// out by hand from the memory maps, never taken from the code's own layout
// declarations), and what its notification codes must reach. A new kind is
// a new row and one more name in the instantiation at the end; the last row
// is a kind the program does not have (tests/support/AddedKind.h), added the
// way a new kind is.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/headset/NadrelVI6533Device.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelMousePadDevice.h"
#include "devices/NadrelMouseDevice.h"
#include "profiles/DataFolders.h"
#include "profiles/MacroLibrary.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/AddedKind.h"

namespace nx::devices {
namespace {

using namespace std::chrono_literals;
using sim::SimArea;
using sim::SimDevice;
using sim::SimFaultKind;
using sim::SimLink;

// --- What a kind is -------------------------------------------------------------

// One write of a kind: what prepares the model and writes, the command it
// sends its data with, and bytes of the device's memory afterwards.
struct LiteralWrite {
    const char* what;
    uint8_t command;
    std::function<DeviceResult(CNadrelUSBDevice&)> write;
    SimArea area;
    std::vector<std::pair<size_t, uint8_t>> bytes;  // offset in the area, value
};

enum class Reaches { kReread, kReactiveTrigger, kStateChange, kNothing };

struct NoticeCase {
    uint16_t code;
    Reaches reaches;
    uint32_t rereadMs = 0;  // kReread: the entry timer's delay
};

struct KindRow {
    const char* name;
    SimDevice device;
    uint16_t kind;
    std::function<std::unique_ptr<CNadrelUSBDevice>()> make;
    std::vector<LiteralWrite> writes;
    std::vector<NoticeCase> notices;
    bool hasReceiver = true;  // reached through a 2.4 GHz receiver too
};

// --- The mouse --------------------------------------------------------------------

CNadrelMouseDevice& AsMouse(CNadrelUSBDevice& device) { return dynamic_cast<CNadrelMouseDevice&>(device); }

std::unique_ptr<CNadrelUSBDevice> MakeMouse() {
    auto mouse = std::make_unique<CNadrelMouseDevice>();
    mouse->SetKeyCount(11);
    mouse->SetLedCount(15);
    mouse->SetDeviceRow(1);
    mouse->SetProfileName("Profile1");
    mouse->SetFolderName("mouse");
    mouse->SetDefaultLightIndex(1);
    mouse->SetConfigName("zorat_light");
    return mouse;
}

// Profile 1's settings block from a known profile: block 1 starts at 128.
DeviceResult WriteMouseSettings(CNadrelUSBDevice& device) {
    CNadrelMouseDevice& mouse = AsMouse(device);
    LightSetting light = mouse.Profile().GetLightInfo();
    light.brightness = 3;
    light.speed = 1;
    light.direction = 1;
    light.multiColor = 0;
    light.red = 0x12;
    light.green = 0x34;
    light.blue = 0x56;
    mouse.Profile().SetLightInfo(light);
    mouse.Profile().SetDpiStages({DpiStage{1, 0, 8, 8, 255, 0, 0}, DpiStage{1, 1, 15, 30, 0, 255, 0}});
    mouse.SelectDpiStage(1);
    MouseSystemSettings system = MouseSystemSettings::FromWords(mouse.GetSystemWords());
    system.reportRate = 2;
    const SystemWords words = system.ToWords();
    mouse.SetSystemWords(words[0], words[1], words[2]);
    return mouse.WriteDeviceSettings(1, 0, 1, 1920, 1080);
}

// One macro of two events (a press and a release of button 4, 10 and 11 ms).
DeviceResult WriteMouseMacro(CNadrelUSBDevice& device) {
    MacroLibrary library;
    library.SetMacroFolder(device.UserDataDir());
    library.LoadMacroList();
    if (library.Count() == 0) library.AddMacro();
    std::vector<Json::Value> events;
    for (int e = 0; e < 2; ++e) {
        Json::Value event;
        event["Type"] = 1;
        event["Action"] = e ? "up" : "down";
        event["Button"] = 4;
        event["Delay"] = 10 + e;
        events.push_back(event);
    }
    if (!library.SaveMacroEvents(0, events)) return DeviceResult::kNoDevice;
    return device.WriteMacros({0});
}

const KindRow kMouse{
    "mouse",
    SimDevice::kMouse,
    2,
    MakeMouse,
    {
        {"settings of profile 1", 0x06, WriteMouseSettings, SimArea::kSettings,
         {
             {128 + 0, 0},                                          // written as 0
             {128 + 2, 3},                                          // brightness
             {128 + 3, 3},                                          // 4 - speed 1
             {128 + 4, 1},                                          // direction
             {128 + 5, 0},                                          // one colour
             {128 + 6, 0x12}, {128 + 7, 0x34}, {128 + 8, 0x56},     // R G B
             {128 + 9, 0},                                          //
             {128 + 11, 2},                                         // polling rate
             {128 + 12, 1},                                         // current stage
             {142, 1}, {143, 0}, {144, 8}, {145, 0}, {146, 8}, {147, 0},  // stage 0
             {148, 0xFF}, {149, 0}, {150, 0},
             {151, 1}, {152, 1}, {153, 15}, {154, 0}, {155, 30}, {156, 0},  // stage 1
             {157, 0}, {158, 0xFF}, {159, 0},
             {187, 1},                                              // always 1
             {188, 0x80}, {189, 0x07},                              // 1920
             {190, 0x38}, {191, 0x04},                              // 1080
         }},
        {"one macro", 0x15, WriteMouseMacro, SimArea::kMacros,
         {
             {0, 0xAA}, {1, 0x55},    // 0x55AA
             {2, 30}, {3, 0},         // 16 + 6 + 4 x 2 bytes
             {4, 1}, {5, 0},          // one sequence
             {6, 0}, {15, 0},         // zero
             {16, 18}, {17, 0},       // where it starts
             {18, 2}, {19, 0},        // two events
             {20, 0}, {21, 0},
             {22, 10}, {23, 0}, {24, 0x81},  // 10 ms, type 1 pressed
             {26, 11}, {27, 0}, {28, 0x01},  // 11 ms, type 1 released
         }},
    },
    {
        {0x0401, Reaches::kReread, 50},
        {0x0403, Reaches::kReactiveTrigger},
        {0x1123, Reaches::kStateChange},
        {0x1004, Reaches::kStateChange},
        {0x0300, Reaches::kNothing},
    },
};

// --- The headset ------------------------------------------------------------------

std::unique_ptr<CNadrelUSBDevice> MakeHeadset() {
    // No audio library in this suite: the headset's lighting side only.
    static audio::AudioConfLibrary noLibrary;
    auto headset = std::make_unique<audio::CNadrelVI6533Device>(&noLibrary);
    headset->SetLedCount(13);
    headset->SetDeviceRow(3);
    headset->SetProfileName("Profile1");
    headset->SetFolderName("HD");
    headset->SetDefaultLightIndex(3);
    headset->SetConfigName("zorat_light");
    return headset;
}

// Profile 1's record: records are written every 64 bytes.
DeviceResult WriteHeadsetSettings(CNadrelUSBDevice& device) {
    auto& headset = dynamic_cast<audio::CNadrelVI6533Device&>(device);
    LightSetting light = headset.Profile().GetLightInfo();
    light.effect = 7;
    light.brightness = 2;
    light.speed = 3;
    light.multiColor = 1;
    light.red = 0x12;
    light.green = 0x34;
    light.blue = 0x56;
    headset.Profile().SetLightInfo(light);
    static_cast<void>(headset.ApplyLightSettings());
    return headset.WriteDeviceSettings(1);
}

const KindRow kHeadset{
    "headset",
    SimDevice::kHeadset,
    7,
    MakeHeadset,
    {
        {"settings of profile 1", 0x06, WriteHeadsetSettings, SimArea::kSettings,
         {
             {64 + 1, 7},                                       // marquee's code
             {64 + 2, 2},                                       // brightness
             {64 + 3, 1},                                       // 4 - speed 3
             {64 + 5, 1},                                       // MultiColor
             {64 + 6, 0x12}, {64 + 7, 0x34}, {64 + 8, 0x56},    // R G B
         }},
    },
    {
        {0x0401, Reaches::kReread, 500},
        {0x0403, Reaches::kNothing},
        {0x1123, Reaches::kNothing},
    },
    false,
};

// --- The keyboard -----------------------------------------------------------------

CNadrelKeyboardDevice& AsKeyboard(CNadrelUSBDevice& device) {
    return dynamic_cast<CNadrelKeyboardDevice&>(device);
}

std::unique_ptr<CNadrelUSBDevice> MakeKeyboard() {
    auto keyboard = std::make_unique<CNadrelKeyboardDevice>();
    keyboard->SetKeyCount(170);
    keyboard->SetLedCount(170);
    keyboard->SetDeviceRow(1);
    keyboard->SetProfileName("Profile1");
    keyboard->SetFolderName("keyboard");
    keyboard->SetDefaultLightIndex(0);
    keyboard->SetConfigName("zorat_light");
    return keyboard;
}

// Profile 1's record from a known profile: records start every 25 bytes.
DeviceResult WriteKeyboardSettings(CNadrelUSBDevice& device) {
    CNadrelKeyboardDevice& keyboard = AsKeyboard(device);
    LightSetting light = keyboard.Profile().GetLightInfo();
    light.effect = 5;
    light.brightness = 3;
    light.speed = 1;
    light.direction = 1;
    light.multiColor = 0;
    light.red = 0x12;
    light.green = 0x34;
    light.blue = 0x56;
    light.zzccMode = 2;
    light.customGroup = 3;
    keyboard.Profile().SetLightInfo(light);
    KeyboardSystemSettings system = KeyboardSystemSettings::FromWords(keyboard.GetSystemWords());
    system.wFlag = 1;
    system.key6Flag = 0;
    system.winFlag = 1;
    system.pollingRate = 2;
    const SystemWords words = system.ToWords();
    keyboard.SetSystemWords(words[0], words[1], words[2]);
    return keyboard.WriteDeviceSettings(1, 0);
}

const KindRow kKeyboard{
    "keyboard",
    SimDevice::kKeyboard,
    1,
    MakeKeyboard,
    {
        {"settings of profile 1", 0x06, WriteKeyboardSettings, SimArea::kSettings,
         {
             {25 + 0, 0},                                        // written as 0
             {25 + 1, 5},                                        // mode 5's code
             {25 + 2, 3},                                        // brightness
             {25 + 3, 3},                                        // 4 - speed 1
             {25 + 4, 1},                                        // direction
             {25 + 5, 0},                                        // one colour
             {25 + 6, 0x12}, {25 + 7, 0x34}, {25 + 8, 0x56},     // R G B
             {25 + 9, 0}, {25 + 16, 0}, {25 + 17, 0},            //
             {25 + 18, 2},                                       // ZZCCLedMode
             {25 + 19, 1},                                       // W flag
             {25 + 20, 0},                                       // 6-key flag
             {25 + 21, 1},                                       // Windows-key lock
             {25 + 22, 2},                                       // polling rate
             {25 + 23, 0}, {25 + 25, 0},                         //
             {25 + 26, 3},                                       // custom table
         }},
        {"one macro", 0x15, WriteMouseMacro, SimArea::kMacros,
         {
             {0, 0xAA}, {1, 0x55}, {2, 30}, {3, 0}, {4, 1}, {5, 0}, {16, 18}, {17, 0}, {18, 2}, {19, 0},
             {22, 10}, {23, 0}, {24, 0x81}, {26, 11}, {27, 0}, {28, 0x01},
         }},
    },
    {
        {0x0401, Reaches::kReread, 50},
        {0x0402, Reaches::kReread, 50},
        {0x1235, Reaches::kStateChange},
        {0x1004, Reaches::kStateChange},
        {0x0300, Reaches::kNothing},
    },
};

// --- The mouse pad ---------------------------------------------------------------

CNadrelMousePadDevice& AsPad(CNadrelUSBDevice& device) { return dynamic_cast<CNadrelMousePadDevice&>(device); }

std::unique_ptr<CNadrelUSBDevice> MakePad() {
    auto pad = std::make_unique<CNadrelMousePadDevice>();
    pad->SetLedCount(15);
    pad->SetDeviceRow(2);
    pad->SetProfileName("Profile1");
    pad->SetFolderName("MousePad");
    pad->SetDefaultLightIndex(2);
    pad->SetConfigName("zorat_light");
    return pad;
}

// The lighting record of profile 0 from a known profile: records lie 64
// bytes apart where the program writes them.
DeviceResult WritePadSettings(CNadrelUSBDevice& device) {
    CNadrelMousePadDevice& pad = AsPad(device);
    LightSetting light = pad.Profile().GetLightInfo();
    light.effect = 7;  // marquee
    light.brightness = 3;
    light.speed = 1;
    light.direction = 1;
    light.multiColor = 0;
    light.red = 0x12;
    light.green = 0x34;
    light.blue = 0x56;
    pad.Profile().SetLightInfo(light);
    static_cast<void>(pad.ApplyLightSettings());
    return pad.WriteDeviceSettings(0);
}

const KindRow kPad{
    "pad",
    SimDevice::kPad,
    3,
    MakePad,
    {
        {"settings of profile 0", 0x06, WritePadSettings, SimArea::kSettings,
         {
             {0, 0},                                 // profile number as kept
             {1, 7},                                 // marquee's code
             {2, 3},                                 // brightness
             {3, 3},                                 // 4 - speed 1
             {4, 0},                                 // direction: not from the profile
             {5, 0},                                 // one colour
             {6, 0x12}, {7, 0x34}, {8, 0x56},        // R G B
             {64 + 1, 0}, {64 + 2, 4},               // profile 1's record untouched
         }},
    },
    {
        {0x0401, Reaches::kReread, 500},
        {0x0402, Reaches::kNothing},
        {0x0403, Reaches::kNothing},
        {0x1002, Reaches::kNothing},
        {0x0300, Reaches::kNothing},
    },
};

// --- A kind the program does not have: a second pad model -------------------------

// Its rows are in force for the whole suite; the other kinds' rows stay as
// they are.
const ScopedKindTables kAddedKindInForce{test::TablesWithAddedKind()};

std::unique_ptr<CNadrelUSBDevice> MakeAddedPad() {
    auto pad = std::make_unique<CNadrelMousePadDevice>();
    const auto row = FindEntryRow(test::kAddedKind);
    pad->SetUp(*ModelAt(*row), int(*row));
    pad->SetProfileName("Profile1");
    return pad;
}

const KindRow kAddedPad{
    "added_pad",
    test::kAddedSimDevice,
    test::kAddedKind,
    MakeAddedPad,
    kPad.writes,
    kPad.notices,
    false,
};

// --- Fixture ------------------------------------------------------------------

class Host : public link::DeviceLinkHost {
  public:
    void StartEntryTimer(int id, uint32_t ms) override {
        {
            std::lock_guard lock(mutex);
            timers.emplace_back(id, ms);
        }
        changed.notify_all();
    }
    void SendMainWindowMessage(uint32_t, uintptr_t, intptr_t) override {}
    std::vector<std::pair<int, uint32_t>> Timers() {
        std::lock_guard lock(mutex);
        return timers;
    }
    bool WaitForTimers(size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return timers.size() >= n; });
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, uint32_t>> timers;
};

// The device's own link owner, with a count of what reached it.
class WatchedOwner : public link::DeviceLinkOwner {
  public:
    explicit WatchedOwner(link::DeviceLinkOwner& device) : device_(device) {}
    bool PowerStatusSupported() const override { return device_.PowerStatusSupported(); }
    void QueryPowerStatus() override { device_.QueryPowerStatus(); }
    void TakeInterfaceRecord(const std::string& path, link::LinkSide side) override {
        device_.TakeInterfaceRecord(path, side);
    }
    int DeviceRow() const override { return device_.DeviceRow(); }
    void HandleNotification(uint16_t code, link::LinkSide side) override {
        stateChanges.fetch_add(1);
        device_.HandleNotification(code, side);
    }
    void TriggerReactiveLighting() override {
        reactiveTriggers.fetch_add(1);
        device_.TriggerReactiveLighting();
    }
    uint32_t StreamFrame(uint32_t nowMs) override { return device_.StreamFrame(nowMs); }

    std::atomic<int> stateChanges{0};
    std::atomic<int> reactiveTriggers{0};

  private:
    link::DeviceLinkOwner& device_;
};

class DeviceKind : public ::testing::TestWithParam<const KindRow*> {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/nx-kinds-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        device = Row().make();
        device->SetDataRoot(root_);
        device->SetPage(&page_);
        device->SetLinkHost(&host);
        auto* own = dynamic_cast<link::DeviceLinkOwner*>(device.get());
        ASSERT_NE(own, nullptr);
        owner = std::make_unique<WatchedOwner>(*own);
        link = std::make_unique<link::DeviceLink>(Row().kind, *owner, &host, &simulator);
        device->SetDeviceLink(link.get());
    }
    void TearDown() override {
        device.reset();  // stops the link's threads, which call into it
        link.reset();
        owner.reset();
        SetProgramDataDirOverride("");
        std::filesystem::remove_all(root_);
    }

    const KindRow& Row() const { return *GetParam(); }
    sim::SimFirmware& Firmware() { return *simulator.Firmware(Row().device); }
    void Connect(SimLink side) {
        ASSERT_TRUE(link->AttachCommandLink(simulator.CommandPath(Row().device, side), side == SimLink::kReceiver));
        device->OnDeviceConnected();
        ASSERT_FALSE(Firmware().InConfig());
    }
    std::array<uint32_t, 256> Counts() {
        std::array<uint32_t, 256> counts{};
        for (size_t c = 0; c < counts.size(); ++c) counts[c] = Firmware().CommandCount(uint8_t(c));
        return counts;
    }

    sim::DeviceSimulator simulator{
        sim::DeviceSimulator::Options{{GetParam()->device}, false, {test::AddedSimModel()}}};
    Host host;
    std::unique_ptr<WatchedOwner> owner;
    std::unique_ptr<link::DeviceLink> link;
    std::unique_ptr<CNadrelUSBDevice> device;

  private:
    DevicePage page_;
    std::string root_;
};

TEST_P(DeviceKind, WritesLandAtTheirAddresses) {
    Connect(SimLink::kCable);
    for (const LiteralWrite& w : Row().writes) {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(w.write(*device), DeviceResult::kOk);
        const std::vector<uint8_t> memory = Firmware().Area(w.area);
        for (const auto& [offset, value] : w.bytes) {
            ASSERT_LT(offset, memory.size());
            EXPECT_EQ(memory[offset], value) << "at " << offset;
        }
        EXPECT_FALSE(Firmware().InConfig());
    }
}

TEST_P(DeviceKind, RefusedLostAndLateRepliesAreFailuresThatEndTheGroup) {
    Connect(SimLink::kCable);
    struct Fault {
        SimFaultKind kind;
        uint32_t delayMs;
        DeviceResult expected;
    };
    // A reply later than the cable's two 1000 ms reads counts as none.
    const Fault faults[] = {
        {SimFaultKind::kStatusFF, 0, DeviceResult::kRefusedFF},
        {SimFaultKind::kStatusFE, 0, DeviceResult::kRefusedFE},
        {SimFaultKind::kLostWrite, 0, DeviceResult::kNoAnswer},
        {SimFaultKind::kLateReply, 2300, DeviceResult::kNoAnswer},
    };
    const LiteralWrite& w = Row().writes.front();
    for (const Fault& f : faults) {
        SCOPED_TRACE(int(f.kind));
        simulator.InjectFault(Row().device, SimLink::kCable, {f.kind, w.command, 0, 1, f.delayMs});
        EXPECT_EQ(w.write(*device), f.expected);
        EXPECT_FALSE(Firmware().InConfig());
    }
    // The channel is usable again afterwards.
    EXPECT_EQ(w.write(*device), DeviceResult::kOk);
}

TEST_P(DeviceKind, AnOfflineReceiverGetsNoWrites) {
    if (!simulator.HasLink(Row().device, SimLink::kReceiver)) GTEST_SKIP() << Row().name << " has no receiver";
    Connect(SimLink::kReceiver);
    simulator.SetWirelessOn(Row().device, false);
    const std::array<uint32_t, 256> before = Counts();
    for (const LiteralWrite& w : Row().writes) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(w.write(*device), DeviceResult::kOffline);
    }
    EXPECT_EQ(Counts(), before);
    EXPECT_FALSE(Firmware().InConfig());

    simulator.SetWirelessOn(Row().device, true);
    EXPECT_EQ(Row().writes.front().write(*device), DeviceResult::kOk);
}

TEST_P(DeviceKind, NotificationsReachWhatTheKindDoesWithThem) {
    ASSERT_TRUE(link->AttachCommandLink(simulator.CommandPath(Row().device), false));
    ASSERT_TRUE(link->OpenNotificationLink(simulator.NotificationPath(Row().device), link::LinkSide::kCable));
    // Each code is followed by a re-read request: once its timer is there,
    // the code before it has been dealt with.
    constexpr uint16_t kFence = 0x0401;
    size_t timers = 0;
    for (const NoticeCase& n : Row().notices) {
        SCOPED_TRACE(n.code);
        const int changes = owner->stateChanges.load();
        const int triggers = owner->reactiveTriggers.load();
        simulator.SendNotification(Row().device, n.code);
        simulator.SendNotification(Row().device, kFence);
        const size_t rereads = n.reaches == Reaches::kReread ? 2 : 1;
        ASSERT_TRUE(host.WaitForTimers(timers + rereads));
        const auto seen = host.Timers();
        ASSERT_EQ(seen.size(), timers + rereads);
        if (n.reaches == Reaches::kReread) {
            EXPECT_EQ(seen[timers], (std::pair<int, uint32_t>{link::kEntryTimerReread, n.rereadMs}));
        }
        timers = seen.size();
        EXPECT_EQ(owner->stateChanges.load() - changes, n.reaches == Reaches::kStateChange ? 1 : 0);
        EXPECT_EQ(owner->reactiveTriggers.load() - triggers, n.reaches == Reaches::kReactiveTrigger ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeviceKind, ::testing::Values(&kMouse, &kKeyboard, &kPad, &kHeadset, &kAddedPad),
                         [](const ::testing::TestParamInfo<const KindRow*>& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace nx::devices
