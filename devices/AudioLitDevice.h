// What a device whose lighting can follow the sound offers the audio side
// (the keyboard): the spectrum and levels of the capture, its audio lighting
// record, and whether its lighting runs an audio mode now. A device has it
// when its model row has Capability::kAudioLighting
// (CNadrelUSBDevice::AudioLighting).
#pragma once

#include <cstddef>
#include <functional>

#include "profiles/ProfileRecords.h"

namespace nx::devices {

class AudioLitDevice {
  public:
    virtual ~AudioLitDevice() = default;

    virtual void OnAudioSpectrum(const int* values, size_t n) = 0;
    virtual void OnAudioLevels(const int* values, size_t n) = 0;
    virtual AudioLightSetting GetAudioLightInfo() const = 0;
    // The record taken, kept in the profile (saved) and applied.
    virtual void StoreAudioLight(const AudioLightSetting& audio) = 0;
    // Told whenever the lighting mode starts, with whether it is an audio
    // mode (on the thread that changed the mode).
    virtual void SetAudioModeObserver(std::function<void(bool inAudioMode)> observer) = 0;
    virtual bool InAudioMode() const = 0;
};

}  // namespace nx::devices
