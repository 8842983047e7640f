/*
 * Stores a key's new action in the key list and profile, then prepares or sends the device write
 * through devices::PrepareKeysAndMacros, whose job carries a send step and an outcome.
 */
#include "panels/KeyAssignmentWrite.h"

#include "devices/NadrelUSBDevice.h"

namespace nx::panels {

KeyWriteOutcome WriteKeysAndMacros(devices::CNadrelUSBDevice& device) {
    const KeyWriteJob job = PrepareKeysAndMacros(device);
    static_cast<void>(job.send());
    return *job.outcome;
}

KeyWriteJob PrepareKeyAssignment(devices::CNadrelUSBDevice& device, int key, const KeyAction& action) {
    std::vector<KeyAssignment> keys = DeviceKeyList(device);
    // A key outside the list returns a default job.
    if (key < 0 || size_t(key) >= keys.size()) return {};
    KeyAction& current = keys[size_t(key)].current;
    const uint16_t index = current.keyIndex;
    current = action;
    // The key keeps its own index; only the action is replaced.
    current.keyIndex = index;
    if (!SetDeviceKeyList(device, keys)) return {};
    device.SaveProfile();
    return PrepareKeysAndMacros(device);
}

KeyWriteOutcome StoreKeyAssignment(devices::CNadrelUSBDevice& device, int key, const KeyAction& action) {
    const KeyWriteJob job = PrepareKeyAssignment(device, key, action);
    // send is checked because a default job from a failed prepare may have none.
    if (job.send) static_cast<void>(job.send());
    return *job.outcome;
}

}  // namespace nx::panels
