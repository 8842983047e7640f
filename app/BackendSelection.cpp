#include "app/BackendSelection.h"

#include <stdlib.h>

#include <algorithm>

#include "link/HidReplayBackend.h"
#include "sim/DeviceSimulator.h"

namespace nx {

bool InstallHidBackend(const CommandLine& commandLine, std::string& error) {
    if (!commandLine.replayHidFile.empty()) {
        std::shared_ptr<link::HidReplayBackend> replay =
            link::HidReplayBackend::FromFile(commandLine.replayHidFile, error);
        if (!replay) return false;
        link::SetDefaultHidBackend(std::move(replay));
        return true;
    }
    if (!commandLine.simulate) return true;  // the default back end is hidraw
    sim::DeviceSimulator::Options options;
    if (!sim::DeviceSimulator::ParseDeviceList(commandLine.simulatedProducts, options.devices,
                                               error))
        return false;
    options.usbTiming = true;  // rates seen on the simulator are those of the hardware
    // The simulated headset comes with its simulated audio chip: the audio
    // configuration library picks it at its start (unless the user chose).
    const bool headset = options.devices.empty() ||
                         std::find(options.devices.begin(), options.devices.end(), sim::SimDevice::kHeadset) !=
                             options.devices.end();
    if (headset) ::setenv("NXRB31_AUDIOCONF", "sim", 0);
    sim::InstallSimulator(std::move(options));
    return true;
}

}  // namespace nx
