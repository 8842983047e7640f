// Storing a key's new assignment: the device's key list, the profile file,
// the device's key table (macro keys renumbered to the device's macro order)
// and the macro area the keys use. The writes are prepared on the UI thread
// and sent on the device's writer (the caller queues them); the outcome
// tells the caller what to say when the device did not take them.
#pragma once

#include "devices/KeyWriteJob.h"

namespace nx::panels {

using devices::DeviceKeyList;
using devices::KeyWriteJob;
using devices::KeyWriteOutcome;
using devices::PrepareKeysAndMacros;
using devices::SetDeviceKeyList;

// The key table and macros of the device's current key list
// (devices::PrepareKeysAndMacros), sent at once.
KeyWriteOutcome WriteKeysAndMacros(devices::CNadrelUSBDevice& device);

// Key `key` does `action` from now on (its key index kept): stored in the
// key list and the profile now, the write to the device prepared. Without
// that key nothing is stored or sent (outcome->stored false).
KeyWriteJob PrepareKeyAssignment(devices::CNadrelUSBDevice& device, int key, const KeyAction& action);
// The same, written at once.
KeyWriteOutcome StoreKeyAssignment(devices::CNadrelUSBDevice& device, int key, const KeyAction& action);

}  // namespace nx::panels
