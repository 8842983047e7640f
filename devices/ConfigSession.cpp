#include "devices/ConfigSession.h"

namespace nx::devices {

ConfigSession::ConfigSession(link::HidChannel* channel, bool open, bool onReceiver, Queries queries)
    : channel_(channel), onReceiver_(onReceiver), queries_(queries) {
    if (!channel_ || !open) {
        result_ = DeviceResult::kNoDevice;
        return;
    }
    hold_ = std::unique_lock(channel_->CommandLock());
    // The first query is made for reads and writes alike: an offline device
    // gets nothing at all, not even the start of a group.
    if (onReceiver_ && !channel_->QueryLink()) {
        result_ = DeviceResult::kOffline;
        return;
    }
    begun_ = true;
    const link::LinkResult r = channel_->BeginConfig();
    if (!link::Ok(r)) result_ = FromLink(r);
}

ConfigSession::~ConfigSession() { static_cast<void>(End()); }

bool ConfigSession::QueryBeforeCommand() {
    if (!onReceiver_ || queries_ != kQueryEachCommand) return true;
    if (channel_->QueryLink()) return true;
    if (Ok(result_)) result_ = DeviceResult::kOffline;
    return false;
}

DeviceResult ConfigSession::Fail(DeviceResult failure) {
    if (Ok(result_)) result_ = failure;
    return result_;
}

DeviceResult ConfigSession::End() {
    if (ended_ || !begun_) {
        ended_ = true;
        if (hold_.owns_lock()) hold_.unlock();
        return result_;
    }
    ended_ = true;
    // The device leaves configuration mode whatever failed before: the end
    // goes out even when the query before it finds the device gone (the
    // receiver then answers at once).
    static_cast<void>(QueryBeforeCommand());
    const link::LinkResult r = channel_->EndConfig();
    if (!link::Ok(r) && Ok(result_)) result_ = FromLink(r);
    if (hold_.owns_lock()) hold_.unlock();
    return result_;
}

}  // namespace nx::devices
