// A key table and the macros it uses, written as one job: prepared on the
// owner's thread (the key list encoded, the macros read from their files and
// packed), sent on the device's writer. The macros go first; when the device
// does not take them the key table is not written (a key table whose macro
// keys name macros the device lacks would play whatever its area holds).
#pragma once

#include <memory>
#include <vector>

#include "devices/DeviceJobs.h"
#include "devices/DeviceResult.h"
#include "profiles/ProfileRecords.h"

namespace nx::devices {

class CNadrelUSBDevice;

// The key list of a mouse or keyboard; empty for other kinds.
std::vector<KeyAssignment> DeviceKeyList(const CNadrelUSBDevice& device);
// False for kinds without a key list.
bool SetDeviceKeyList(CNadrelUSBDevice& device, const std::vector<KeyAssignment>& keys);

struct KeyWriteOutcome {
    bool stored = false;  // the key exists and the profile has the new action
    DeviceResult keys = DeviceResult::kNotSupported;
    DeviceResult macros = DeviceResult::kNotSupported;
    int tooMany = 0;      // macros that do not fit: about the events too many, plus one

    // The device holds the new key table and every macro it needs.
    bool Written() const { return Ok(keys) && (Ok(macros) || macros == DeviceResult::kNotSupported); }
};

// A key table and macro write prepared on the owner's thread: send (empty
// when there is nothing to send) may run on the device's writer and fills
// outcome, which the caller reads once send has run.
struct KeyWriteJob {
    DeviceJobs::Send send;
    std::shared_ptr<KeyWriteOutcome> outcome = std::make_shared<KeyWriteOutcome>();
};

// The key table and the used macros of the device's current key list, read
// and encoded now; the send writes the macros first, then the key table.
KeyWriteJob PrepareKeysAndMacros(CNadrelUSBDevice& device);

}  // namespace nx::devices
