#include "app/BackendSelection.h"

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
    sim::InstallSimulator(std::move(options));
    return true;
}

}  // namespace nx
