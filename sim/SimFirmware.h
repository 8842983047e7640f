// The firmware of one simulated device: its memory and its answers to the
// command set. It knows nothing of USB; the simulator's products feed it
// command reports (from the cable or through a receiver) and output reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "link/CommandReport.h"
#include "sim/SimMemoryLayout.h"

namespace nx::sim {

enum class SimDevice : uint8_t { kMouse, kKeyboard, kPad, kHeadset };
inline constexpr size_t kSimDeviceCount = 4;

// What distinguishes one model's firmware from another's.
struct SimModel {
    SimDevice device;
    const char* name;  // the --simulate name
    uint16_t kind;     // device kind of the cable product
    uint16_t vendorId;
    uint16_t productId;
    uint16_t keyCount;  // key slots K
    uint16_t ledCount;
    uint8_t macroUnits;
    uint8_t recoilUnits;
    uint8_t customSlots;
    uint8_t profileCount;
    SettingsLayout settings;
    uint16_t sensorId;
    uint8_t dpiStepSize;
    uint16_t highestStep;
    uint16_t dpiBase;
};

const SimModel& ModelOf(SimDevice device);
// "mouse", "keyboard", "pad", "headset"; false for any other name.
bool DeviceFromName(const std::string& name, SimDevice* device);

class SimFirmware {
  public:
    explicit SimFirmware(const SimModel& model);

    const SimModel& Model() const { return model_; }

    // One command report in, the reply out. viaReceiver: the report came
    // through the wireless receiver (the power status says so).
    void HandleCommand(const uint8_t* request, size_t length,
                       uint8_t (&reply)[link::kCommandReportSize], bool viaReceiver);
    // An output report on the control pipe (the headset's 17-byte lighting
    // reports); false when the firmware does not take it.
    bool HandleOutputReport(const uint8_t* report, size_t length);

    // What the user does on the device. Each returns the notification code
    // the device sends for it.
    uint16_t SwitchProfile(uint8_t profile);
    uint16_t SwitchDpiStage(uint8_t stage);
    void SetBattery(uint8_t percent, ChargeState state);
    void SetPhoneType(uint8_t type);
    uint8_t CurrentProfile() const;

    // Inspection and set-up of memory; false beyond the area.
    bool ReadArea(SimArea area, size_t offset, uint8_t* out, size_t length) const;
    bool WriteArea(SimArea area, size_t offset, const uint8_t* data, size_t length);
    std::vector<uint8_t> Area(SimArea area) const;
    size_t AreaSize(SimArea area) const;

    uint64_t LightFrameCount() const;
    std::vector<uint8_t> LastLightFrame() const;
    bool HostLighting() const;
    bool InConfig() const;
    uint32_t CommandCount(uint8_t code) const;

  private:
    void LoadDefaults();
    std::vector<uint8_t>& AreaRef(SimArea area) { return areas_[size_t(area)]; }

    const SimModel& model_;
    mutable std::mutex mutex_;
    std::array<std::vector<uint8_t>, kSimAreaCount> areas_;
    std::vector<uint8_t> lastFrame_;
    uint64_t frameCount_ = 0;
    bool hostLighting_ = false;
    bool inConfig_ = false;
    std::array<uint32_t, 256> commandCounts_{};
    // Headset LED driver registers: [driver][register - first][LED in register].
    uint8_t lightRegisters_[2][HeadsetLightReportLayout::kLastRegister - HeadsetLightReportLayout::kFirstRegister + 1]
                           [HeadsetLightReportLayout::kLedsPerRegister] = {};
};

}  // namespace nx::sim
