// Storing a key's new assignment: the device's key list, the profile file,
// the device's key table (macro keys renumbered to the device's macro order)
// and the macro area the keys use. The writes are prepared on the UI thread
// and sent on the device's writer (the caller queues them); the outcome
// tells the caller what to say when the device did not take them.
#pragma once

#include <memory>
#include <vector>

#include "devices/DeviceJobs.h"
#include "devices/DeviceResult.h"
#include "profiles/ProfileRecords.h"

namespace nx::devices {
class CNadrelUSBDevice;
}

namespace nx::panels {

// The key list of a mouse or keyboard; empty for other kinds.
std::vector<KeyAssignment> DeviceKeyList(const devices::CNadrelUSBDevice& device);
// False for kinds without a key list.
bool SetDeviceKeyList(devices::CNadrelUSBDevice& device, const std::vector<KeyAssignment>& keys);

struct KeyWriteOutcome {
    bool stored = false;  // the key exists and the profile has the new action
    devices::DeviceResult keys = devices::DeviceResult::kNotSupported;
    devices::DeviceResult macros = devices::DeviceResult::kNotSupported;
    int tooMany = 0;      // macros that do not fit: about the events too many, plus one

    // The device holds the new key table and every macro it needs.
    bool Written() const {
        return devices::Ok(keys) && (devices::Ok(macros) || macros == devices::DeviceResult::kNotSupported);
    }
};

// A key table and macro write prepared on the UI thread: send (empty when
// there is nothing to send) may run on the device's writer and fills
// outcome, which the caller reads once send has run.
struct KeyWriteJob {
    devices::DeviceJobs::Send send;
    std::shared_ptr<KeyWriteOutcome> outcome = std::make_shared<KeyWriteOutcome>();
};

// The key table and the used macros of the device's current key list, read
// and encoded now; the send writes the macros first, then the key table.
KeyWriteJob PrepareKeysAndMacros(devices::CNadrelUSBDevice& device);
// The same, sent at once.
KeyWriteOutcome WriteKeysAndMacros(devices::CNadrelUSBDevice& device);

// Key `key` does `action` from now on (its key index kept): stored in the
// key list and the profile now, the write to the device prepared. Without
// that key nothing is stored or sent (outcome->stored false).
KeyWriteJob PrepareKeyAssignment(devices::CNadrelUSBDevice& device, int key, const KeyAction& action);
// The same, written at once.
KeyWriteOutcome StoreKeyAssignment(devices::CNadrelUSBDevice& device, int key, const KeyAction& action);

}  // namespace nx::panels
