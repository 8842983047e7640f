/*
 * Chooses the headset's playback and recording devices through the audio configuration library and
 * reads their feature words. It then writes defaults for properties that fail to read, and reads
 * the microphone, monitor and voice-effect state. Start must run to its end, which sets started_,
 * before ReadState does anything. Either early return leaves started_ false, so ReadState then
 * does nothing.
 */
#include "devices/headset/HeadsetAudio.h"

#include <cmath>
#include <vector>

namespace nx::audio {
namespace {

constexpr int32_t kPlayback = kAudioConfPlayback;
constexpr int32_t kRecording = kAudioConfRecording;

}  // namespace

// Non-finite input gives 0. Values are not clamped and truncate toward zero, so 1.5 gives 150 and
// -0.5 gives -49.
int32_t LevelOfScalar(double scalar) {
    if (!std::isfinite(scalar)) return 0;
    return static_cast<int32_t>(std::trunc(scalar * 100.0 + 1e-4));
}

HeadsetAudio::HeadsetAudio(AudioConfLibrary& library, MessageFn showMessage)
    : library_(library), showMessage_(std::move(showMessage)) {}

HeadsetAudio::StartUp HeadsetAudio::Start() {
    if (!library_.Present()) return StartUp::kNoLibrary;
    // A failed Init only shows the message; start-up carries on.
    if (library_.Init() != 0 && showMessage_) showMessage_(kInitFailedTextId);
    static_cast<void>(library_.CreateDeviceList());
    int32_t playbackCount = 0;
    // A failed count or an empty list returns before any device is chosen.
    if (library_.GetDeviceCount(kPlayback, &playbackCount) != 0 || playbackCount <= 0) return StartUp::kNoPlayback;

    // Playback: the first choosable device of type 1, else 12, 7, 4.
    for (int32_t type : {1, 12, 7, 4}) {
        for (int32_t i = 0; i < playbackCount && !playback_.Chosen(); ++i) {
            AudioConfDeviceRecord r{};
            // The type order decides first and the index order second: a choosable type 12 at
            // index 3 wins over a type 7 at index 0. A device counts only when its read succeeds
            // and its flag is 1.
            if (library_.GetDeviceById(kPlayback, i, &r) == 0 && r.type == type && r.flag == 1) playback_.record = r;
        }
        if (playback_.Chosen()) break;
    }
    // Recording: the first of type 2.
    int32_t recordingCount = 0;
    // The recording choice does not check the flag. A failed count leaves recording_ unchosen, and
    // ReadFeatures then skips it.
    if (library_.GetDeviceCount(kRecording, &recordingCount) == 0) {
        for (int32_t i = 0; i < recordingCount; ++i) {
            AudioConfDeviceRecord r{};
            if (library_.GetDeviceById(kRecording, i, &r) == 0 && r.type == kAudioConfTypeRecording) {
                recording_.record = r;
                break;
            }
        }
    }
    ReadFeatures(recording_);
    ReadFeatures(playback_);
    started_ = true;
    // Runs even when recording_ is unchosen, with its zeroed record.
    EnsureDefaults();
    return StartUp::kReady;
}

void HeadsetAudio::ReadFeatures(AudioDevice& device) {
    if (!device.Chosen()) return;
    std::string text;
    const int32_t status = library_.Read(device.record, "GetSupportFeature", text);
    const std::vector<int64_t> items = status == 0 ? ParseFeatureList(text) : std::vector<int64_t>{};
    // A failed read yields an empty list and fails this check too; the feature words then stay 0.
    if (items.size() < 7) {
        if (showMessage_) showMessage_(kFeatureFailedTextId);
        return;
    }
    // Only items 0, 4 and 6 are kept, each cast to 32 bits.
    device.features[0] = static_cast<uint32_t>(items[0]);
    device.features[1] = static_cast<uint32_t>(items[4]);
    device.features[2] = static_cast<uint32_t>(items[6]);
}

void HeadsetAudio::EnsureDefaults() {
    const auto& P = playback_.record;
    const auto& R = recording_.record;
    std::string text;
    // The surround switch (reached through "XearSurrHP_Enable"; the room and
    // mode entries lead to no call).
    const std::vector<int32_t> surround = {4, -1, 0};
    if (library_.Read(P, "VirtualSurroundEffectControl", text, surround) != 0) {
        static_cast<void>(library_.WriteInt(P, "VirtualSurroundEffectControl", 0, surround));
    }
    if (library_.Read(R, "Enable_ENC_LFX", text, {}, true) != 0) {
        static_cast<void>(library_.WriteInt(R, "Enable_ENC_LFX", 0));
    }
    if (library_.Read(R, "VolumeControl", text, {-1}) != 0) {
        static_cast<void>(library_.WriteInt(R, "VolumeControl", 0, {-1}));
    }
    std::vector<std::string> playbackNames = {"Enable_EQ_GFX"};
    // The playback list holds 14 names in write order: the equaliser switch, ten sliders, then the
    // three room entries. No write result is checked.
    for (int i = 1; i <= 10; ++i) playbackNames.push_back("EQ_Slider" + std::to_string(i));
    for (const char* n : {"Enable_RFX_GFX", "RFX_ENVIRONMENT", "RFX_ROOMSIZE"}) playbackNames.push_back(n);
    for (const auto& name : playbackNames) {
        if (library_.Read(P, name, text) != 0) static_cast<void>(library_.WriteInt(P, name, 0));
    }
    if (library_.Read(R, "MuteControl", text) != 0) static_cast<void>(library_.WriteInt(R, "MuteControl", 0));
    if (library_.Read(R, "VolumeScalarControl", text, {-1}) != 0) {
        static_cast<void>(library_.WriteFloat(R, "VolumeScalarControl", 0.0f, {-1}));
    }
    if (library_.Read(R, "AAVolumeControl", text, {0}) != 0) {
        static_cast<void>(library_.WriteInt(R, "AAVolumeControl", 0, {0}));
    }
    if (library_.Read(R, "AAMuteControl", text) != 0) static_cast<void>(library_.WriteInt(R, "AAMuteControl", 0));
    if (library_.Read(R, "AAVolumeScalarControl", text, {0}) != 0) {
        static_cast<void>(library_.WriteFloat(R, "AAVolumeScalarControl", 0.0f, {0}));
    }
    for (const char* name : {"Enable_MAGICVOICE", "MagicVoice_Selection"}) {
        if (library_.Read(R, name, text) != 0) static_cast<void>(library_.WriteInt(R, name, 0));
    }
}

void HeadsetAudio::ReadState(HeadsetSettings& s) {
    if (!started_) return;
    const auto& R = recording_.record;
    // A mute of 0 means the microphone is on, so it maps to select 1; any other value gives 0.
    if (auto mute = library_.ReadNumber(R, "MuteControl")) s.micInSelect = *mute == 0 ? 1 : 0;
    if (auto level = library_.ReadNumber(R, "VolumeScalarControl", {-1})) s.micInValue = LevelOfScalar(*level);
    // The monitor exists only when its range reads.
    if (library_.ReadNumber(R, "GetAAMaxVol")) {
        if (auto mute = library_.ReadNumber(R, "AAMuteControl")) s.micMonitorSelect = *mute == 0 ? 1 : 0;
        if (auto level = library_.ReadNumber(R, "AAVolumeScalarControl", {0})) {
            s.micMonitorValue = LevelOfScalar(*level);
        }
    }
    const auto magic = library_.ReadNumber(R, "Enable_MAGICVOICE");
    // The switch is copied only when it reads and the recording device's first feature word has
    // the voice bit.
    if (magic && (recording_.features[0] & kVoiceEffectFeature)) s.magicEnable = static_cast<int32_t>(*magic);
    if (auto sel = library_.ReadNumber(R, "MagicVoice_Selection")) {
        const double v = *sel;
        // Selections 0 to 3 become types 1 to 4; any other value, a fractional one included,
        // leaves magicType as it was.
        if (v == 0 || v == 1 || v == 2 || v == 3) s.magicType = static_cast<int32_t>(v) + 1;
    }
}

}  // namespace nx::audio
