// The simulator's object on a private session bus (run under
// dbus-run-session): a script's calls reach the simulated devices, which
// answer on the wire as a user or a faulty device would make them, and bad
// arguments come back as errors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "app/SimulatorBus.h"
#include "link/CommandReport.h"
#include "link/HidEndpoint.h"
#include "platform/qt/MessageBus.h"
#include "sim/DeviceSimulator.h"
#include "sim/SimMemoryLayout.h"

namespace nx {
namespace {

using sim::ChargeState;
using sim::SimDevice;
using sim::SimLink;
using Clock = std::chrono::steady_clock;

// The same event-pumping wait as elsewhere; D-Bus replies to the script only arrive while events
// run.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// uchar is sent as a D-Bus byte and uint as a 32-bit unsigned, matching the object's signatures. A
// plain int would be sent as a signed integer and refused, as the wrong-type calls at the end
// show.
QVariant Byte(int v) { return QVariant::fromValue(uchar(v)); }
QVariant U32(uint v) { return QVariant::fromValue(v); }

// One command report on the wire; the reply's status byte, or -1 when no
// reply came within the time-out. A read asks for `length` bytes into `data`.
int Ask(link::HidEndpoint& ep, uint8_t code, uint32_t timeoutMs = 300, uint8_t* data = nullptr,
        uint8_t length = 0) {
    // The header carries the code and `length`, with the other two fields zero. The report is
    // sealed last, after the header is in place.
    uint8_t request[link::kCommandReportSize] = {};
    link::EncodeCommandHeader(request, {code, length, 0, 0});
    link::SealCommandReport(request);
    uint32_t n = 0;
    // -2 for a failed write (fixed 1000 ms) is kept apart from -1 for no reply within `timeoutMs`.
    if (!ep.WriteReport(request, sizeof request, &n, 1000)) return -2;
    uint8_t reply[link::kCommandReportSize] = {};
    if (!ep.ReadReport(reply, sizeof reply, &n, timeoutMs)) return -1;
    const link::CommandHeader h = link::DecodeCommandHeader(reply);
    // A reply has to echo the command's code.
    EXPECT_EQ(h.code, code);
    // Copies `length` bytes from the reply's data offset, only when the caller asked for data.
    if (data) std::copy_n(reply + link::CommandReportLayout::kData, length, data);
    return h.status;
}

// A reply came and the device did not refuse the command.
bool Accepted(int status) {
    // The negative results (-1 for no reply, -2 for a failed write) and the two error statuses
    // count as refusals; any other status counts as accepted.
    return status >= 0 && status != link::kStatusErrorFF && status != link::kStatusErrorFE;
}

// The decoded code of the next notification on an endpoint; 0 for none.
uint16_t ReadNotification(link::HidEndpoint& ep) {
    uint8_t buffer[64] = {};
    uint32_t got = 0;
    // Reads as many bytes as the endpoint's capabilities give for an input report, waiting up to
    // 1000 ms.
    if (!ep.ReadReport(buffer, ep.Caps().inputReportByteLength, &got, 1000)) return 0;
    if (!ep.UnpackInputReport(buffer, got)) return 0;
    const auto& data = ep.InputData();
    if (data.empty() || data[0].usageList.empty()) return 0;
    // The first usage of the first data item is the notification's code. Time-out, failed
    // unpacking or empty data all give 0.
    return data[0].usageList[0];
}

// The program's connection with the simulator's object next to the window's
// message object, and a script on a connection of its own. The headset is
// left out of the simulation.
class SimulatorBusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    }

    // Members are built in declaration order: `window_` needs `program_` and `object_` needs
    // `simulator_`, so the field order must stay. `program_` and `script_` are separate
    // connections, so the script's calls cross the bus like another client's.
    SimulatorBusTest()
        : simulator_(std::make_shared<sim::DeviceSimulator>(sim::DeviceSimulator::Options{
              {SimDevice::kMouse, SimDevice::kKeyboard, SimDevice::kPad}, false})),
          program_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "program")),
          script_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "script")),
          window_(program_),
          object_(simulator_) {}

    // Undoes SetUp in reverse: the object is unregistered and the window's name is released before
    // both named connections are dropped.
    ~SimulatorBusTest() override {
        object_.Unregister();
        window_.Close();
        QDBusConnection::disconnectFromBus("program");
        QDBusConnection::disconnectFromBus("script");
    }

    void SetUp() override {
        // The window goes first, so the program's connection owns the bus name at which Call
        // addresses the object.
        ASSERT_TRUE(window_.Open("NX-RB31"));
        ASSERT_TRUE(object_.Register(program_));
    }

    // A call as a script makes it, at the window's bus name.
    QDBusMessage Call(const QString& method, const QVariantList& args) {
        // The destination is the window's bus name, so the call reaches the program's connection,
        // where the object is registered.
        QDBusMessage call = QDBusMessage::createMethodCall(
            MessageBus::BusNameForTitle("NX-RB31"), kSimulatorObjectPath, kSimulatorInterface, method);
        call.setArguments(args);
        // The object is served by this same thread's event loop, so the call is made
        // asynchronously and events are pumped while waiting; a blocking call would stall that
        // loop.
        QDBusPendingCall pending = script_.asyncCall(call);
        WaitFor([&] { return pending.isFinished(); });
        return pending.reply();
    }

    // An endpoint on a product's command collection.
    std::unique_ptr<link::HidEndpoint> Open(SimDevice device, SimLink link = SimLink::kCable) {
        auto ep = std::make_unique<link::HidEndpoint>(simulator_.get());
        // EXPECT rather than ASSERT so the helper can still return; a failed open returns the
        // endpoint anyway.
        EXPECT_TRUE(ep->OpenEndpoint(simulator_->CommandPath(device, link), true, true, true, false));
        return ep;
    }

    std::shared_ptr<sim::DeviceSimulator> simulator_;
    QDBusConnection program_;
    QDBusConnection script_;
    MessageBus window_;
    SimulatorBus object_;
};

TEST_F(SimulatorBusTest, PluggingWirelessAndBatteryChangeTheDevicesAndShowInTheirState) {
    QDBusMessage r = Call("Products", {});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    // Listed in the order given in the options; the headset is absent.
    EXPECT_EQ(r.arguments().value(0).toStringList(), (QStringList{"mouse", "keyboard", "pad"}));

    // The mouse loses its cable and keeps its receiver; the keyboard loses its receiver and keeps
    // its cable. Checks 542 to 545 cover both links of each.
    EXPECT_EQ(Call("SetPlugged", {"mouse", "cable", false}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Call("SetPlugged", {"keyboard", "receiver", false}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Call("SetWirelessOn", {"mouse", false}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Call("SetBattery", {"mouse", Byte(42), "charging"}).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(simulator_->Plugged(SimDevice::kMouse, SimLink::kCable));
    EXPECT_TRUE(simulator_->Plugged(SimDevice::kMouse, SimLink::kReceiver));
    EXPECT_FALSE(simulator_->Plugged(SimDevice::kKeyboard, SimLink::kReceiver));
    EXPECT_TRUE(simulator_->Plugged(SimDevice::kKeyboard, SimLink::kCable));
    EXPECT_FALSE(simulator_->WirelessOn(SimDevice::kMouse));
    EXPECT_TRUE(simulator_->WirelessOn(SimDevice::kKeyboard));

    // Unplugged products are no longer listed.
    std::vector<std::string> paths;
    // Enumerate returns only plugged links, so no path of the two unplugged links appears.
    simulator_->Enumerate(paths);
    for (const std::string& p : paths) {
        EXPECT_EQ(p.find("sim:mouse/"), std::string::npos) << p;
        EXPECT_EQ(p.find("sim:keyboard-receiver/"), std::string::npos) << p;
    }

    // The battery as the device reports it over its receiver, once it is on again.
    EXPECT_EQ(Call("SetWirelessOn", {"mouse", true}).type(), QDBusMessage::ReplyMessage);
    auto receiver = Open(SimDevice::kMouse, SimLink::kReceiver);
    uint8_t status[sim::PowerStatusLayout::kSize] = {};
    // Status 0 is a plain reply. The status block is read with the layout's full size, so battery
    // and charge can be taken from it.
    EXPECT_EQ(Ask(*receiver, link::CMD_READ_STATUS, 300, status, sizeof status), 0);
    EXPECT_EQ(sim::PowerStatusLayout::Battery::Get(status), 42);
    EXPECT_EQ(sim::PowerStatusLayout::Charge::Get(status), uint8_t(ChargeState::kCharging));

    // (cable plugged, receiver plugged, wireless on, battery, charge, profile)
    EXPECT_EQ(Call("SwitchProfile", {"mouse", Byte(2)}).type(), QDBusMessage::ReplyMessage);
    r = Call("State", {"mouse"});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    // Cable false (unplugged at 538), receiver true, wireless on, battery 42, "charging", profile
    // 2.
    EXPECT_EQ(r.arguments(), (QVariantList{false, true, true, Byte(42), "charging", Byte(2)}));
    r = Call("State", {"pad"});
    // The pad: cable plugged, no receiver, no wireless.
    EXPECT_EQ(r.arguments().mid(0, 3), (QVariantList{true, false, false}));

    EXPECT_EQ(Call("SetPlugged", {"mouse", "cable", true}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(simulator_->Plugged(SimDevice::kMouse, SimLink::kCable));
}

TEST_F(SimulatorBusTest, UserActionsArriveAsTheProductsNotifications) {
    link::HidEndpoint ep(simulator_.get());
    // The keyboard's notification collection, opened without write access, unlike the command
    // endpoints.
    ASSERT_TRUE(ep.OpenEndpoint(simulator_->NotificationPath(SimDevice::kKeyboard), true, false, true, false));
    EXPECT_EQ(Call("SwitchProfile", {"keyboard", Byte(3)}).type(), QDBusMessage::ReplyMessage);
    // Each user action yields one notification, read in call order; the codes are compared as they
    // stand.
    EXPECT_EQ(ReadNotification(ep), 0x1003);
    EXPECT_EQ(Call("SwitchDpiStage", {"keyboard", Byte(2)}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ReadNotification(ep), 0x1123);
    EXPECT_EQ(Call("PressButton", {"keyboard"}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ReadNotification(ep), 0x0403);
    EXPECT_EQ(Call("RequestResync", {"keyboard"}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ReadNotification(ep), 0x0401);
    // A profile switch also changes the firmware's current profile, not only the notification.
    EXPECT_EQ(simulator_->Firmware(SimDevice::kKeyboard)->CurrentProfile(), 3);
}

TEST_F(SimulatorBusTest, AFaultHitsTheNextCommandsOfItsProductAndLink) {
    auto cable = Open(SimDevice::kMouse);
    auto keyboard = Open(SimDevice::kKeyboard, SimLink::kReceiver);
    const sim::SimFirmware& mouse = *simulator_->Firmware(SimDevice::kMouse);

    // Two commands refused with 0xFF, then the device answers again.
    EXPECT_EQ(Call("InjectFault", {"mouse", "cable", "status-ff", U32(2), Byte(0), U32(0)}).type(),
              QDBusMessage::ReplyMessage);
    // Byte(0) as the filter hits any code: two different commands are refused, and the third is
    // accepted because the count of 2 is used up.
    EXPECT_EQ(Ask(*cable, link::CMD_READ_DEVICE_INFO), 0xFF);
    EXPECT_EQ(Ask(*cable, link::CMD_BEGIN_CONFIG), 0xFF);
    EXPECT_TRUE(Accepted(Ask(*cable, link::CMD_BEGIN_CONFIG)));

    // Only the command of the filter's code.
    EXPECT_EQ(Call("InjectFault", {"mouse", "cable", "status-fe", U32(1), Byte(link::CMD_END_CONFIG), U32(0)}).type(),
              QDBusMessage::ReplyMessage);
    // READ_STATUS does not match the filter, so it passes without using up the fault that
    // END_CONFIG then gets.
    EXPECT_TRUE(Accepted(Ask(*cable, link::CMD_READ_STATUS)));
    EXPECT_EQ(Ask(*cable, link::CMD_END_CONFIG), 0xFE);

    // No reply: carried out, never answered. A lost write never arrives.
    EXPECT_EQ(Call("InjectFault", {"mouse", "cable", "no-reply", U32(1), Byte(0), U32(0)}).type(),
              QDBusMessage::ReplyMessage);
    // With no-reply the command is still carried out (the count rises by one), yet Ask times out
    // after 300 ms with -1.
    const uint32_t begins = mouse.CommandCount(link::CMD_BEGIN_CONFIG);
    EXPECT_EQ(Ask(*cable, link::CMD_BEGIN_CONFIG), -1);
    EXPECT_EQ(mouse.CommandCount(link::CMD_BEGIN_CONFIG), begins + 1);
    const sim::SimFirmware& kb = *simulator_->Firmware(SimDevice::kKeyboard);
    EXPECT_EQ(Call("InjectFault", {"keyboard", "receiver", "lost-write", U32(1), Byte(0), U32(0)}).type(),
              QDBusMessage::ReplyMessage);
    // With lost-write the command never reaches the firmware, so its count stays put. The
    // following command is accepted because the single fault is gone.
    const uint32_t kbBegins = kb.CommandCount(link::CMD_BEGIN_CONFIG);
    EXPECT_EQ(Ask(*keyboard, link::CMD_BEGIN_CONFIG), -1);
    EXPECT_EQ(kb.CommandCount(link::CMD_BEGIN_CONFIG), kbBegins);
    EXPECT_TRUE(Accepted(Ask(*keyboard, link::CMD_BEGIN_CONFIG)));

    // A late reply comes after its delay.
    EXPECT_EQ(Call("InjectFault", {"mouse", "cable", "late-reply", U32(1), Byte(0), U32(300)}).type(),
              QDBusMessage::ReplyMessage);
    const auto before = Clock::now();
    // The time-out is raised to 2000 ms so the reply delayed by 300 ms is still caught; the
    // elapsed time proves the delay.
    EXPECT_TRUE(Accepted(Ask(*cable, link::CMD_READ_STATUS, 2000)));
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(300));

    // Faults of another link stay where they are; clearing removes them.
    EXPECT_EQ(Call("InjectFault", {"mouse", "receiver", "status-ff", U32(5), Byte(0), U32(0)}).type(),
              QDBusMessage::ReplyMessage);
    // Five faults queued on the mouse's receiver do not touch its cable.
    EXPECT_TRUE(Accepted(Ask(*cable, link::CMD_READ_STATUS)));
    EXPECT_EQ(Call("ClearFaults", {"mouse", "receiver"}).type(), QDBusMessage::ReplyMessage);
    // After ClearFaults the receiver's first command is accepted, although five faults were
    // queued.
    auto mouseReceiver = Open(SimDevice::kMouse, SimLink::kReceiver);
    EXPECT_TRUE(Accepted(Ask(*mouseReceiver, link::CMD_READ_STATUS)));
}

TEST_F(SimulatorBusTest, BadArgumentsAreRefusedWithAMessageAndChangeNothing) {
    struct Case {
        const char* method;
        QVariantList args;
        const char* message;  // a part of the error's text
    };
    // Every argument has the right D-Bus type, so each case reaches the object's own checks. They
    // cover the bounds (profile 5, stage 16, battery 101, delay 0 and 60001 ms), a trailing blank
    // in "receiver ", and case in "Mouse".
    const Case cases[] = {
        {"SetPlugged", {"toaster", "cable", false}, "unknown product 'toaster'"},
        {"SetPlugged", {"headset", "cable", false}, "headset is not simulated"},
        {"SetPlugged", {"mouse", "wifi", false}, "unknown link 'wifi'"},
        {"SetPlugged", {"pad", "receiver", false}, "pad has no receiver"},
        {"SetWirelessOn", {"pad", false}, "pad has no wireless link"},
        {"SwitchProfile", {"mouse", Byte(5)}, "profile 5 out of range"},
        {"SwitchDpiStage", {"mouse", Byte(16)}, "DPI stage 16 out of range"},
        {"SwitchDpiStage", {"pad", Byte(1)}, "pad has no DPI stages"},
        {"SetBattery", {"mouse", Byte(101), "full"}, "battery 101 percent out of range"},
        {"SetBattery", {"mouse", Byte(50), "discharging"}, "unknown charge state 'discharging'"},
        {"InjectFault", {"mouse", "cable", "meltdown", U32(1), Byte(0), U32(0)}, "unknown fault kind 'meltdown'"},
        {"InjectFault", {"mouse", "cable", "status-ff", U32(0), Byte(0), U32(0)}, "fault count 0"},
        {"InjectFault", {"mouse", "cable", "late-reply", U32(1), Byte(0), U32(0)}, "delay 0 ms out of range"},
        {"InjectFault", {"mouse", "cable", "late-reply", U32(1), Byte(0), U32(60001)}, "delay 60001 ms out of range"},
        {"InjectFault", {"mouse", "cable", "no-reply", U32(1), Byte(0), U32(50)}, "late-reply only"},
        {"InjectFault", {"keyboard", "receiver ", "no-reply", U32(1), Byte(0), U32(0)}, "unknown link"},
        {"ClearFaults", {"headset", "cable"}, "not simulated"},
        {"State", {"Mouse"}, "unknown product 'Mouse'"},
    };
    for (const Case& c : cases) {
        const QDBusMessage r = Call(c.method, c.args);
        EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage) << c.method << " " << c.message;
        // Every refusal carries the standard D-Bus InvalidArgs error name.
        EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.InvalidArgs") << c.message;
        EXPECT_TRUE(r.errorMessage().contains(c.message))
            << c.message << " in: " << r.errorMessage().toStdString();
    }
    // Arguments of the wrong type do not reach the object at all.
    EXPECT_EQ(Call("SetPlugged", {"mouse", "cable", U32(0)}).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(Call("SetBattery", {"mouse", U32(50), "full"}).type(), QDBusMessage::ErrorMessage);

    // Nothing changed, and no fault waits for the next command.
    for (SimDevice d : {SimDevice::kMouse, SimDevice::kKeyboard, SimDevice::kPad})
        EXPECT_TRUE(simulator_->Plugged(d, SimLink::kCable)) << int(d);
    EXPECT_TRUE(simulator_->WirelessOn(SimDevice::kKeyboard));
    EXPECT_EQ(simulator_->Firmware(SimDevice::kMouse)->CurrentProfile(), 0);
    auto cable = Open(SimDevice::kMouse);
    auto keyboard = Open(SimDevice::kKeyboard, SimLink::kReceiver);
    // Both links accept their first command, so no refused InjectFault left a fault queued.
    EXPECT_TRUE(Accepted(Ask(*cable, link::CMD_BEGIN_CONFIG)));
    EXPECT_TRUE(Accepted(Ask(*keyboard, link::CMD_BEGIN_CONFIG)));
}

}  // namespace
}  // namespace nx
