// The headset's sound side over the audio chip configuration library: the
// start-up that chooses the playback and recording devices and reads their
// feature words, the defaults written for properties the chip cannot read,
// and the reading of the microphone, monitor and voice-effect state.
// All calls run on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "audio/AudioConfLibrary.h"
#include "profiles/ProfileRecords.h"

namespace nx::audio {

// A chosen device: the library's record and the feature words 0, 4 and 6 of
// its "GetSupportFeature" list (0 until read).
struct AudioDevice {
    AudioConfDeviceRecord record{};
    uint32_t features[3] = {0, 0, 0};
    bool Chosen() const { return record.type >= 1; }
};

// The voice effect is available when the recording device's first feature
// word has this bit.
inline constexpr uint32_t kVoiceEffectFeature = 0x20000;
// The sound passes through the chip's processing (equaliser, room, surround)
// when the playback device's first feature word has this bit; without it
// those settings are only kept.
inline constexpr uint32_t kSoundProcessingFeature = 0x1;

class HeadsetAudio {
  public:
    // showMessage receives the language text ids of the start-up's message
    // box texts.
    using MessageFn = std::function<void(const std::string&)>;
    HeadsetAudio(AudioConfLibrary& library, MessageFn showMessage);

    enum class StartUp {
        kNoLibrary,   // the library is not loaded: no sound settings
        kNoPlayback,  // no playback device listed: nothing chosen, written or read
        kReady,
    };
    // Init, device list, choice of devices, feature words, defaults. Once per
    // headset object; the state read follows separately (ReadState).
    StartUp Start();
    // Every property in its order: read it, and write its default only when
    // the read failed.
    void EnsureDefaults();
    // The microphone, monitor and voice-effect state into settings; the
    // members the chip does not answer for keep their values.
    void ReadState(HeadsetSettings& settings);

    const AudioDevice& Playback() const { return playback_; }
    const AudioDevice& Recording() const { return recording_; }
    AudioConfLibrary& Library() { return library_; }
    bool Started() const { return started_; }
    // From the feature words read at start-up.
    bool VoiceEffectAvailable() const { return (recording_.features[0] & kVoiceEffectFeature) != 0; }
    bool EqualiserAvailable() const { return (playback_.features[0] & kSoundProcessingFeature) != 0; }

    // The message box texts' ids ("ConfLibInit called failed!",
    // "UpdateAPOAvailable failed!" in English).
    static constexpr const char* kInitFailedTextId = "hs_conflib_init_failed_text";
    static constexpr const char* kFeatureFailedTextId = "hs_conflib_feature_failed_text";

  private:
    void ReadFeatures(AudioDevice& device);

    AudioConfLibrary& library_;
    MessageFn showMessage_;
    AudioDevice playback_;
    AudioDevice recording_;
    bool started_ = false;
};

// A level read as a scalar 0..1 as the panel's 0..100: value x 100, truncated.
// The scalar travels as the decimal text of a 32-bit float ("0.29"), whose
// product with 100 lands a hair below the whole number; the small allowance
// keeps the level the user set.
int32_t LevelOfScalar(double scalar);

}  // namespace nx::audio
