// What the library's calls are answered by: a simulated chip or the ALSA
// controls of the headset's USB audio card. The exported calls (AudioConf.cpp)
// turn buffers into these values and back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/conflib/AudioConfApi.h"

namespace nx::audioconf {

// The extra words of a call; count 0 when the caller passed none.
struct PropertyExtra {
    int count = 0;
    int32_t words[3] = {0, 0, 0};
    // The channel selector of the volume properties: -1 (all) when absent.
    int32_t Channel() const { return count > 0 ? words[0] : -1; }
};

class ChipBackend {
  public:
    virtual ~ChipBackend() = default;
    // 0 when the back end is ready.
    virtual int32_t Init() = 0;
    virtual int32_t CreateDeviceList() = 0;
    virtual std::vector<AudioConfDeviceRecord> Devices(int32_t flow) const = 0;
    // The value as the decimal text the caller gets.
    virtual int32_t Read(const AudioConfDeviceRecord& device, const std::string& name,
                         const PropertyExtra& extra, std::string& text) = 0;
    virtual int32_t Write(const AudioConfDeviceRecord& device, const std::string& name,
                          const PropertyExtra& extra, double value) = 0;
};

// The flow a record of Devices() belongs to, or -1 when no listed device has
// this handle.
int32_t FlowOfRecord(const ChipBackend& chip, const AudioConfDeviceRecord& device);

}  // namespace nx::audioconf
