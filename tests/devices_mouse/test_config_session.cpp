// The configuration session on a simulated device's channel: the group is
// ended on every path, a step after a failure is not run, the first error is
// the one returned, and an offline receiver gets nothing.
#include <gtest/gtest.h>

#include <vector>

#include "devices/ConfigSession.h"
#include "sim/DeviceSimulator.h"

namespace nx::devices {
namespace {

using sim::SimDevice;
using sim::SimFaultKind;
using sim::SimLink;

// Fixture that opens one of the simulated mouse's command paths on a bare HidChannel, without any
// device model, so each test sees exactly which commands a ConfigSession sent, counted by the
// simulated firmware.
class SessionOnSimulator : public ::testing::Test {
  protected:
    // The cable path uses endpoint A and the receiver path endpoint B; the channel is marked open
    // and given the matching link side, and onReceiver is kept so Fault later targets the same
    // path.
    void Attach(SimLink link) {
        link::HidEndpoint& ep = link == SimLink::kCable ? channel.EndpointA() : channel.EndpointB();
        ASSERT_TRUE(ep.OpenEndpoint(simulator.CommandPath(SimDevice::kMouse, link), true, true, true, false));
        channel.SetOpenFlag(1);
        channel.SetLinkMode(link == SimLink::kCable ? link::LinkSide::kCable : link::LinkSide::kReceiver);
        onReceiver = link == SimLink::kReceiver;
    }
    // Injects the fault on whichever path Attach chose, so a fault always meets the channel under
    // test.
    void Fault(SimFaultKind kind, uint8_t code) {
        simulator.InjectFault(SimDevice::kMouse, onReceiver ? SimLink::kReceiver : SimLink::kCable,
                              {kind, code, 0, 1, 0});
    }
    uint32_t Count(uint8_t code) { return Firmware().CommandCount(code); }
    sim::SimFirmware& Firmware() { return *simulator.Firmware(SimDevice::kMouse); }

    sim::DeviceSimulator simulator{sim::DeviceSimulator::Options{{SimDevice::kMouse}, false}};
    link::HidChannel channel{&simulator};
    bool onReceiver = false;
    // The payload of every write step; its bytes are never checked, only whether and how often a
    // command went out.
    const std::vector<uint8_t> data = std::vector<uint8_t>(8, 0x5A);
};

// The macro write and the end of the group are both refused, with different statuses, so End must
// choose: it returns the earlier kRefusedFF, not the end's kRefusedFE.
TEST_F(SessionOnSimulator, TheFirstErrorStandsAndLaterStepsAreSkipped) {
    Attach(SimLink::kCable);
    Fault(SimFaultKind::kStatusFF, link::CMD_WRITE_MACROS);
    Fault(SimFaultKind::kStatusFE, link::CMD_END_CONFIG);
    ConfigSession session(&channel, true, false, ConfigSession::kQueryEachCommand);
    EXPECT_TRUE(session.Step([&](link::HidChannel& c) { return c.WriteSettingsBlock(data, 0); }));
    EXPECT_FALSE(session.Step([&](link::HidChannel& c) { return c.WriteMacroArea(data); }));
    bool ran = false;
    // After a failed step the session does not call the lambda at all, which ran and the recoil
    // count of 0 confirm.
    EXPECT_FALSE(session.Step([&](link::HidChannel& c) {
        ran = true;
        return c.WriteRecoilArea(data);
    }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(session.End(), DeviceResult::kRefusedFF);
    EXPECT_EQ(Count(link::CMD_WRITE_SETTINGS), 1u);
    EXPECT_EQ(Count(link::CMD_WRITE_RECOIL), 0u);

    // A group whose only failure is its end reports the end's.
    Fault(SimFaultKind::kStatusFE, link::CMD_END_CONFIG);
    // Here the end is the only failure, so End reports its kRefusedFE.
    ConfigSession second(&channel, true, false, ConfigSession::kQueryOnce);
    EXPECT_TRUE(second.Step([&](link::HidChannel& c) { return c.WriteSettingsBlock(data, 0); }));
    EXPECT_EQ(second.End(), DeviceResult::kRefusedFE);
}

// The end command must go out exactly once per session, whether the session is dropped without
// End, ended twice, or its begin was refused.
TEST_F(SessionOnSimulator, TheGroupEndsOnceOnEveryPath) {
    Attach(SimLink::kCable);
    {
        ConfigSession session(&channel, true, false, ConfigSession::kQueryOnce);
        EXPECT_TRUE(Firmware().InConfig());
    }  // left without End
    // Leaving the scope alone sent the end command and took the device out of configuration mode.
    EXPECT_FALSE(Firmware().InConfig());
    EXPECT_EQ(Count(link::CMD_END_CONFIG), 1u);

    {
        ConfigSession session(&channel, true, false, ConfigSession::kQueryOnce);
        EXPECT_EQ(session.End(), DeviceResult::kOk);
        // A second End returns kOk again and sends nothing, as the count of 2 below shows.
        EXPECT_EQ(session.End(), DeviceResult::kOk);
    }
    EXPECT_EQ(Count(link::CMD_END_CONFIG), 2u);

    // A refused start is still followed by an end.
    Fault(SimFaultKind::kStatusFF, link::CMD_BEGIN_CONFIG);
    // The begin is answered 0xFF; End still reports that refusal and still sends an end, raising
    // the count to 3.
    ConfigSession refused(&channel, true, false, ConfigSession::kQueryOnce);
    EXPECT_EQ(refused.End(), DeviceResult::kRefusedFF);
    EXPECT_EQ(Count(link::CMD_END_CONFIG), 3u);
}

TEST_F(SessionOnSimulator, NoDeviceAndAnOfflineReceiverGetNothing) {
    {
        ConfigSession none(nullptr, true, false, ConfigSession::kQueryOnce);
        EXPECT_FALSE(none.Begun());
        EXPECT_EQ(none.End(), DeviceResult::kNoDevice);
    }
    Attach(SimLink::kReceiver);
    {
        // With the second constructor argument false, End reports kNoDevice although the channel
        // is attached.
        ConfigSession closed(&channel, false, true, ConfigSession::kQueryOnce);
        EXPECT_EQ(closed.End(), DeviceResult::kNoDevice);
    }
    simulator.SetWirelessOn(SimDevice::kMouse, false);
    {
        // With wireless off the session never begins, Step fails without running its lambda, and
        // End reports kOffline rather than kNoDevice.
        ConfigSession offline(&channel, true, true, ConfigSession::kQueryEachCommand);
        EXPECT_FALSE(offline.Begun());
        EXPECT_FALSE(offline.Step([&](link::HidChannel& c) { return c.WriteSettingsBlock(data, 0); }));
        EXPECT_EQ(offline.End(), DeviceResult::kOffline);
    }
    // All three sessions above sent nothing at all, not even a begin or an end.
    EXPECT_EQ(Count(link::CMD_BEGIN_CONFIG), 0u);
    EXPECT_EQ(Count(link::CMD_END_CONFIG), 0u);
    EXPECT_EQ(Count(link::CMD_WRITE_SETTINGS), 0u);

    // Back on: each command of a write group goes out after its query.
    simulator.SetWirelessOn(SimDevice::kMouse, true);
    // With wireless back on, the same arguments give a working group that ends outside
    // configuration mode.
    ConfigSession online(&channel, true, true, ConfigSession::kQueryEachCommand);
    EXPECT_TRUE(online.Step([&](link::HidChannel& c) { return c.WriteSettingsBlock(data, 0); }));
    EXPECT_EQ(online.End(), DeviceResult::kOk);
    EXPECT_FALSE(Firmware().InConfig());
}

}  // namespace
}  // namespace nx::devices
