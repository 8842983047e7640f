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

KeyWriteJob PrepareKeysAndMacros(devices::CNadrelUSBDevice& device) {
    KeyWriteJob job;
    job.outcome->stored = true;
    // Both halves read the model now; the sends own what they write.
    devices::DeviceJobs::Send macros =
        device.PrepareMacros(device.GetUsedMacroIndexes(), std::shared_ptr<int>(job.outcome, &job.outcome->tooMany));
    devices::DeviceJobs::Send keys = device.PrepareCurrentKeyAssignments(0);
    job.send = [out = job.outcome, macros = std::move(macros), keys = std::move(keys)] {
        // The macros first: a key table whose macro keys name macros the
        // device could not take would play whatever its area holds. When
        // they do not fit, the device keeps both its key table and its
        // macros. A macro area the device refused or never received counts
        // the same: the key table is left as it was.
        out->macros = macros();
        if (!devices::Ok(out->macros) && out->macros != devices::DeviceResult::kNotSupported)
            out->keys = out->macros;
        else
            out->keys = keys();
        return out->keys;
    };
    return job;
}

KeyWriteOutcome WriteKeysAndMacros(devices::CNadrelUSBDevice& device) {
    const KeyWriteJob job = PrepareKeysAndMacros(device);
    static_cast<void>(job.send());
    return *job.outcome;
}

KeyWriteJob PrepareKeyAssignment(devices::CNadrelUSBDevice& device, int key, const KeyAction& action) {
    std::vector<KeyAssignment> keys = DeviceKeyList(device);
    if (key < 0 || size_t(key) >= keys.size()) return {};
    KeyAction& current = keys[size_t(key)].current;
    const uint16_t index = current.keyIndex;
    current = action;
    current.keyIndex = index;
    if (!SetDeviceKeyList(device, keys)) return {};
    device.SaveProfile();
    return PrepareKeysAndMacros(device);
}

KeyWriteOutcome StoreKeyAssignment(devices::CNadrelUSBDevice& device, int key, const KeyAction& action) {
    const KeyWriteJob job = PrepareKeyAssignment(device, key, action);
    if (job.send) static_cast<void>(job.send());
    return *job.outcome;
}

}  // namespace nx::panels
