// One configuration session of a device: CMD_BEGIN_CONFIG, the commands of
// the group, CMD_END_CONFIG. The object ends the group on every path (a
// failed step, an early return), runs the link query the receiver link asks
// for, and keeps the first error.
//
//   ConfigSession session(channel, open, onReceiver, ConfigSession::kQueryEachCommand);
//   session.Step([&](link::HidChannel& c) { return c.WriteSettingsBlock(block, 0); });
//   return session.End();
//
// Nothing is sent when the channel is missing or closed (kNoDevice) or when,
// on the receiver link, the device does not answer the first link query
// (kOffline). Once CMD_BEGIN_CONFIG went out, CMD_END_CONFIG goes out too,
// whatever happened between. A step after a failure is not run.
//
// A session holds the channel's command lock from its start to its end, so
// the groups of two threads (the device's writer, the UI thread's own
// writes) never interleave: one group's end would otherwise close the other
// group's configuration mode.
#pragma once

#include <mutex>
#include <utility>

#include "devices/DeviceResult.h"
#include "link/HidChannel.h"

namespace nx::devices {

class ConfigSession {
  public:
    enum Queries {
        // Reads: one link query before the group.
        kQueryOnce,
        // Writes: a link query before every command, CMD_BEGIN_CONFIG and
        // CMD_END_CONFIG included.
        kQueryEachCommand,
    };

    // channel null or open false: no device. onReceiver: the channel runs on
    // the receiver link, where the link queries are made.
    ConfigSession(link::HidChannel* channel, bool open, bool onReceiver, Queries queries);
    ~ConfigSession();
    ConfigSession(const ConfigSession&) = delete;
    ConfigSession& operator=(const ConfigSession&) = delete;

    // Runs one command of the group, command(channel) -> link::LinkResult,
    // unless the session has failed already. True while every step so far
    // succeeded; the failure itself is kept for End (a caller that has
    // nothing to do after a failed step need not look).
    template <typename Command>
    bool Step(Command&& command) {
        if (!Ok(result_)) return false;
        if (!QueryBeforeCommand()) return false;
        const link::LinkResult r = std::forward<Command>(command)(*channel_);
        if (!link::Ok(r)) result_ = FromLink(r);
        return Ok(result_);
    }

    // Records a failure found by the program between the steps (a table too
    // large for its buffer, ...); the first error stays.
    DeviceResult Fail(DeviceResult failure);

    // Ends the group (once) and returns the session's first error, or kOk.
    DeviceResult End();

    // The first error so far, or kOk.
    DeviceResult Result() const { return result_; }
    // Whether CMD_BEGIN_CONFIG went out.
    bool Begun() const { return begun_; }

  private:
    // The receiver's link query before a command, where it is asked for.
    // False (and the session offline) when the device does not answer.
    bool QueryBeforeCommand();

    std::unique_lock<std::recursive_mutex> hold_;
    link::HidChannel* channel_ = nullptr;
    bool onReceiver_ = false;
    Queries queries_ = kQueryOnce;
    bool begun_ = false;
    bool ended_ = false;
    DeviceResult result_ = DeviceResult::kOk;
};

}  // namespace nx::devices
