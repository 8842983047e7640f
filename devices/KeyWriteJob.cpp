#include "devices/KeyWriteJob.h"

#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelMouseDevice.h"

namespace nx::devices {

std::vector<KeyAssignment> DeviceKeyList(const CNadrelUSBDevice& device) {
    if (auto* mouse = dynamic_cast<const CNadrelMouseDevice*>(&device)) return mouse->GetKeyList();
    if (auto* keyboard = dynamic_cast<const CNadrelKeyboardDevice*>(&device)) return keyboard->GetKeyList();
    return {};
}

bool SetDeviceKeyList(CNadrelUSBDevice& device, const std::vector<KeyAssignment>& keys) {
    if (auto* mouse = dynamic_cast<CNadrelMouseDevice*>(&device)) {
        mouse->SetKeyList(keys);
        return true;
    }
    if (auto* keyboard = dynamic_cast<CNadrelKeyboardDevice*>(&device)) {
        keyboard->SetKeyList(keys);
        return true;
    }
    return false;
}

KeyWriteJob PrepareKeysAndMacros(CNadrelUSBDevice& device) {
    KeyWriteJob job;
    job.outcome->stored = true;
    // Both halves read the model now; the sends own what they write.
    DeviceJobs::Send macros =
        device.PrepareMacros(device.GetUsedMacroIndexes(), std::shared_ptr<int>(job.outcome, &job.outcome->tooMany));
    DeviceJobs::Send keys = device.PrepareCurrentKeyAssignments(0);
    job.send = [out = job.outcome, macros = std::move(macros), keys = std::move(keys)] {
        // The macros first: a key table whose macro keys name macros the
        // device could not take would play whatever its area holds. When
        // they do not fit, the device keeps both its key table and its
        // macros. A macro area the device refused or never received counts
        // the same: the key table is left as it was.
        out->macros = macros();
        if (!Ok(out->macros) && out->macros != DeviceResult::kNotSupported)
            out->keys = out->macros;
        else
            out->keys = keys();
        return out->keys;
    };
    return job;
}

}  // namespace nx::devices
