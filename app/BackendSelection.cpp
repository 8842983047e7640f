#include "app/BackendSelection.h"

#include "sim/DeviceSimulator.h"

namespace nx {

bool InstallHidBackend(const CommandLine& commandLine, std::string& error) {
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
