// A simulated audio chip: one playback and one recording device whose
// properties live in memory. Used with the simulated headset. Faults are
// named in a text such as "init;short-feature;fail-read=MuteControl+GetAAMaxVol;
// fail-write=AAMuteControl;unset=Enable_ENC_LFX+VolumeControl;no-devices;no-voice-effect;no-processing":
//   init            ConfLibInit reports failure (the chip still answers)
//   short-feature   "GetSupportFeature" lists three items only
//   fail-read=A+B   reads of these properties fail
//   fail-write=A+B  writes of these properties fail
//   unset=A+B       these properties hold no value until written (reads fail)
//   no-devices      no device is listed
//   no-voice-effect the recording device's first feature word lacks 0x20000
//   no-processing   the playback device's first feature word lacks 0x1 (the
//                   sound does not pass through the chip's processing)
// Every successful write is logged as "P name=value" or "R name=value", with
// the steady clock's time it arrived (for latency measurements).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/conflib/ChipBackend.h"

namespace nx::audioconf {

class SimChip : public ChipBackend {
  public:
    explicit SimChip(const std::string& faults);

    int32_t Init() override;
    int32_t CreateDeviceList() override;
    std::vector<AudioConfDeviceRecord> Devices(int32_t flow) const override;
    int32_t Read(const AudioConfDeviceRecord& device, const std::string& name, const PropertyExtra& extra,
                 std::string& text) override;
    int32_t Write(const AudioConfDeviceRecord& device, const std::string& name, const PropertyExtra& extra,
                  double value) override;

    const std::vector<std::string>& WriteLog() const { return log_; }
    // Nanoseconds of the steady clock, one per WriteLog line.
    const std::vector<int64_t>& WriteTimes() const { return logTimes_; }

    static constexpr int32_t kPlaybackHandle = 0x5101;
    static constexpr int32_t kRecordingHandle = 0x5102;

  private:
    bool failInit_ = false;
    bool shortFeature_ = false;
    bool noDevices_ = false;
    bool noVoiceEffect_ = false;
    bool noProcessing_ = false;
    bool listed_ = false;
    std::set<std::string> failRead_, failWrite_;
    std::map<std::string, double> values_[2];
    std::vector<std::string> log_;
    std::vector<int64_t> logTimes_;
};

}  // namespace nx::audioconf
