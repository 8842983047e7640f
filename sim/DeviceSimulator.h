// The device simulator: the supported products as a HID back end.
//
// Every product of the device tables is here: the mouse and the keyboard
// (each on its cable and through its own receiver), the mouse pad and the
// headset, with the interfaces and top-level collections the interface table
// names. Paths have the hidraw form with a "sim:" node, for example
//
//   sim:mouse/1#vid_320f&pid_221c&mi_01&col04
//
// Opening a path gives one end of a SOCK_SEQPACKET socket pair; a thread per
// product serves the other end, so every read() is one input report and
// every write() one whole report, exactly as on a hidraw node. Input reports
// go to every opened path of their interface, as hidraw hands them to every
// reader. The firmware behind (SimFirmware) answers the command set from its
// device memory.
//
// Hot-plug: the simulator's change notifier (an eventfd) is signalled on
// every plug, unplug and wireless switch that changes the simulator's state.
//
// USB timing (on by default): one report per millisecond per interface and
// direction, as a full-speed device with 1 ms interrupt endpoints, so rates
// measured here are the rates of real hardware. Command reports and output
// reports (the headset's lighting) share the interface's OUT direction: one
// transfer per 1 ms bus frame. An output report is sent synchronously, as
// hidraw sends it: SetOutputReport waits for the next free frame, hands the
// report over and returns when that frame has ended, so twelve reports take
// twelve milliseconds of the caller's time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/HidBackend.h"
#include "sim/SimFirmware.h"

namespace nx::sim {

enum class SimLink : uint8_t { kCable, kReceiver };

enum class SimFaultKind : uint8_t {
    kNoReply,     // the command is carried out, the reply never comes
    kLateReply,   // the reply comes delayMs late
    kStatusFF,    // the command is refused with status 0xFF
    kStatusFE,    // the command is refused with status 0xFE
    kLostWrite,   // the request never reaches the device
};

// A fault for the next command reports that reach a product.
struct SimFault {
    SimFaultKind kind = SimFaultKind::kNoReply;
    uint8_t onlyCode = 0;   // 0: any command; else only this command code
    uint32_t skip = 0;      // matching commands let through first
    uint32_t count = 1;     // matching commands the fault hits
    uint32_t delayMs = 0;   // kLateReply
};

class DeviceSimulator : public link::HidBackend {
  public:
    struct Options {
        std::vector<SimDevice> devices;  // empty: every device
        bool usbTiming = true;
        // Further models (a test's new kind): model i is the device
        // SimDevice(kSimDeviceCount + i), with the firmware of its model's
        // device; its products are those of its kind in the kind tables.
        std::vector<SimModel> extraModels = {};
    };

    DeviceSimulator();
    explicit DeviceSimulator(Options options);
    ~DeviceSimulator() override;
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    // "mouse", "keyboard", "pad", "headset"; an empty list means every device.
    static bool ParseDeviceList(const std::vector<std::string>& names,
                                std::vector<SimDevice>& devices, std::string& error);

    // The HID back end.
    bool Enumerate(std::vector<std::string>& paths) override;
    int Open(const std::string& path, bool forRead, bool forWrite, bool exclusive) override;
    bool Describe(int fd, const std::string& path, link::HidInterfaceDescription& out) override;
    // Paced by the USB timing (see above); a path of an unplugged product
    // fails at once.
    bool SetOutputReport(int fd, const uint8_t* report, size_t length) override;
    int ChangeNotifierFd() override { return changeFd_; }
    void DrainChangeNotifier() override;
    // How often the interfaces were listed (a watcher's passes).
    uint64_t EnumerationCount() const { return enumerations_.load(); }

    bool Simulates(SimDevice device) const;
    // Whether a simulated device comes with this link (only the mouse and
    // the keyboard have a receiver).
    bool HasLink(SimDevice device, SimLink link) const;
    // Paths of a device's collections on a link (empty when not simulated).
    std::string CommandPath(SimDevice device, SimLink link = SimLink::kCable) const;
    std::string NotificationPath(SimDevice device, SimLink link = SimLink::kCable) const;

    // What a user does to the hardware.
    void PressButton(SimDevice device);                  // 0x0403
    void SwitchProfile(SimDevice device, uint8_t profile);  // 0x10nn
    void SwitchDpiStage(SimDevice device, uint8_t stage);   // 0x11nn
    void RequestResync(SimDevice device);                // 0x0401
    void SendNotification(SimDevice device, uint16_t code);
    void SetWirelessOn(SimDevice device, bool on);
    bool WirelessOn(SimDevice device) const;
    // Plugging or unplugging the cable or the receiver. Unplugging closes the
    // product's open paths at once; enumeration stops listing it.
    void SetPlugged(SimDevice device, SimLink link, bool plugged);
    bool Plugged(SimDevice device, SimLink link) const;
    void SetBattery(SimDevice device, uint8_t percent, ChargeState state);

    void InjectFault(SimDevice device, SimLink link, const SimFault& fault);
    void ClearFaults(SimDevice device, SimLink link);
    // Command reports a fault has hit on a product so far (those it let
    // through with skip not counted): when a fault struck, seen from outside.
    uint64_t FaultHits(SimDevice device, SimLink link) const;
    void SetUsbTiming(bool on) { usbTiming_.store(on); }
    bool UsbTiming() const { return usbTiming_.load(); }

    // The device behind the links (memory, frames, counters); null when the
    // device is not simulated.
    SimFirmware* Firmware(SimDevice device) const;

  private:
    class Product;
    Product* FindProduct(SimDevice device, SimLink link) const;
    Product* ProductOfNode(const std::string& node, size_t* interfaceIndex) const;
    // The product through which the device sends its notifications now.
    Product* NotifyingProduct(SimDevice device) const;
    void SignalChange();
    // The product behind a descriptor this simulator handed out and that is
    // still the same open file; null otherwise.
    Product* ProductOfDescriptor(int fd) const;

    std::atomic<bool> usbTiming_{true};
    std::vector<SimModel> models_;  // by SimDevice number
    std::vector<std::unique_ptr<SimFirmware>> firmware_;
    std::unique_ptr<std::atomic<bool>[]> wirelessOn_;
    std::vector<std::unique_ptr<Product>> products_;
    const int changeFd_;
    std::atomic<uint64_t> enumerations_{0};
    // The host ends handed out by Open: descriptor -> product and the
    // socket's inode (a closed and reused number no longer matches).
    struct HostEnd {
        Product* product;
        uint64_t inode;
    };
    mutable std::mutex hostEndsMutex_;
    std::map<int, HostEnd> hostEnds_;
};

// The names that scripts give links, fault kinds and charge states: "cable",
// "receiver"; "no-reply", "late-reply", "status-ff", "status-fe",
// "lost-write"; "on-battery", "charging", "full". False for any other name.
bool LinkFromName(const std::string& name, SimLink* link);
const char* LinkName(SimLink link);
bool FaultKindFromName(const std::string& name, SimFaultKind* kind);
const char* FaultKindName(SimFaultKind kind);
bool ChargeStateFromName(const std::string& name, ChargeState* state);
const char* ChargeStateName(ChargeState state);

// The simulator the program runs on after --simulate (null otherwise).
std::shared_ptr<DeviceSimulator> InstalledSimulator();
// Makes a simulator the process's default HID back end.
std::shared_ptr<DeviceSimulator> InstallSimulator(DeviceSimulator::Options options);

}  // namespace nx::sim
