// The headset's USB audio card through ALSA: the microphone and monitor
// properties go to the card's controls (MixerMapping.h); every other
// property is kept in the state file (StateStore.h). The card is the sound
// card whose USB device has the ids 0C76:1630, found through udev;
// NXRB31_AUDIOCONF_CARD=N picks card N instead (for trying the library with
// another USB card).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "audio/conflib/ChipBackend.h"
#include "audio/conflib/MixerMapping.h"
#include "audio/conflib/StateStore.h"

typedef struct _snd_ctl snd_ctl_t;

namespace nx::audioconf {

class AlsaChip : public ChipBackend {
  public:
    explicit AlsaChip(StateStore store);
    ~AlsaChip() override;

    int32_t Init() override;
    int32_t CreateDeviceList() override;
    std::vector<AudioConfDeviceRecord> Devices(int32_t flow) const override;
    int32_t Read(const AudioConfDeviceRecord& device, const std::string& name, const PropertyExtra& extra,
                 std::string& text) override;
    int32_t Write(const AudioConfDeviceRecord& device, const std::string& name, const PropertyExtra& extra,
                  double value) override;

    // The card number of the headset, or -1.
    static int FindHeadsetCard();

  private:
    int32_t ReadControl(const MappedControl& m, const PropertyExtra& extra, double& value);
    int32_t WriteControl(const MappedControl& m, const PropertyExtra& extra, double value);
    void Close();

    StateStore store_;
    int card_ = -1;
    snd_ctl_t* ctl_ = nullptr;
    std::map<std::string, MappedControl> mapping_;
};

}  // namespace nx::audioconf
