#include "panels/KeyAssignmentWrite.h"

#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelMouseDevice.h"

namespace nx::panels {

std::vector<KeyAssignment> DeviceKeyList(const devices::CNadrelUSBDevice& device) {
    if (auto* mouse = dynamic_cast<const devices::CNadrelMouseDevice*>(&device)) return mouse->GetKeyList();
    if (auto* keyboard = dynamic_cast<const devices::CNadrelKeyboardDevice*>(&device)) return keyboard->GetKeyList();
    return {};
}

bool SetDeviceKeyList(devices::CNadrelUSBDevice& device, const std::vector<KeyAssignment>& keys) {
    if (auto* mouse = dynamic_cast<devices::CNadrelMouseDevice*>(&device)) {
        mouse->SetKeyList(keys);
        return true;
    }
    if (auto* keyboard = dynamic_cast<devices::CNadrelKeyboardDevice*>(&device)) {
        keyboard->SetKeyList(keys);
        return true;
    }
    return false;
}

KeyWriteOutcome WriteKeysAndMacros(devices::CNadrelUSBDevice& device) {
    KeyWriteOutcome out;
    out.stored = true;
    // The macros first: a key table whose macro keys name macros the device
    // could not take would play whatever its area holds. When they do not
    // fit, the device keeps both its key table and its macros.
    // A macro area the device refused or never received counts the same:
    // the key table is left as it was.
    out.macros = device.WriteMacros(device.GetUsedMacroIndexes(), &out.tooMany);
    if (!devices::Ok(out.macros) && out.macros != devices::DeviceResult::kNotSupported) {
        out.keys = out.macros;
        return out;
    }
    out.keys = device.WriteCurrentKeyAssignments(0);
    return out;
}

KeyWriteOutcome StoreKeyAssignment(devices::CNadrelUSBDevice& device, int key, const KeyAction& action) {
    std::vector<KeyAssignment> keys = DeviceKeyList(device);
    if (key < 0 || size_t(key) >= keys.size()) return {};
    KeyAction& current = keys[size_t(key)].current;
    const uint16_t index = current.keyIndex;
    current = action;
    current.keyIndex = index;
    if (!SetDeviceKeyList(device, keys)) return {};
    device.SaveProfile();
    return WriteKeysAndMacros(device);
}

}  // namespace nx::panels
