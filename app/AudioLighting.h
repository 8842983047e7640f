// The main window's audio-reactive lighting: the audio style set and its
// file, the link to the audio capture program, the spectrum and level blocks
// and their hand-over to the first keyboard, the capture colour sliders.
//
// For the lighting panel's audio handlers: ApplyAudioLight writes an edited
// audio lighting record to a keyboard (the record, the profile saved,
// ApplyLightSettings); the record edits themselves are audio/AudioLightEdit.h.
// A keyboard that starts or leaves its audio mode tells this object (its
// audio mode observer), which starts or stops the capture.
//
// One per main window (Of); UI thread only.
#pragma once

#include <QObject>
#include <cstddef>
#include <cstdint>

#include "audio/AudioCaptureLink.h"
#include "audio/AudioBands.h"
#include "audio/AudioStyleSet.h"
#include "profiles/ProfileRecords.h"

namespace nx {

class CMainWnd;
namespace devices {
class AudioLitDevice;
}

class CAudioLighting : public QObject {
    Q_OBJECT
public:
    static CAudioLighting& Of(CMainWnd& window);
    // The window's, when it has been made already; else null.
    static CAudioLighting* Find(CMainWnd& window);

    // Main page initialisation: the style set from "AudioFile.json".
    void LoadAudioStyles();
    // After a profile reset: the default file again; the capture program is not told.
    void ResetAudioStyles();
    audio::AudioStyleSet ReadAudioStyles() { return store_.ReadAudioStyles(); }
    void StoreAudioStyles(const audio::AudioStyleSet& set) { store_.StoreAudioStyles(set); }
    void SaveAudioFile() { static_cast<void>(store_.SaveAudioFile()); }
    void SendAudioStyleColour(const audio::AudioStyleSet& set) { link_.SendAudioStyleColour(set); }

    // Timer 1011: from now on the capture program is looked for; the
    // keyboards' audio modes decide whether it captures.
    void ConnectAudioCapture();
    // WM_DESTROY: commands 2, 4, 5 to whatever capture program is there.
    void DisconnectAudioCapture();

    // Blocks of kind 1 and 2 (already copied into the window's buffers).
    void ProcessAudioSpectrum(const uint8_t* data, size_t size);
    void ProcessAudioLevels(const uint8_t* data, size_t size);

    // "music_setting_btn": the audio lighting window, modal; with OK its set
    // goes to the capture program, the main window and the file. Nothing
    // happens while it is open already.
    void OpenMusicWindow();

    // "valuechanged" of "R_light_slider", "G_light_slider", "B_light_slider".
    void OnCaptureSlider(int component, int value);

    // The lighting panel's audio handlers end here.
    static void ApplyAudioLight(devices::AudioLitDevice& keyboard, const AudioLightSetting& info);

    // Watches every keyboard's audio mode and sets the capture wish from them.
    void WatchKeyboards();
    // One keyboard, also one made after the first look-up.
    void WatchKeyboard(devices::AudioLitDevice& keyboard);
    // Capture is wanted while a shown (attached and answering) keyboard is
    // in its audio mode: a keyboard unplugged in that mode stops it.
    void UpdateCaptureWanted();

    audio::AudioCaptureLink& Link() { return link_; }
    audio::AudioBands& Bands() { return bands_; }
    audio::AudioStyleStore& Store() { return store_; }

private:
    explicit CAudioLighting(CMainWnd& window);
    devices::AudioLitDevice* FirstKeyboard();
    void ShowNoAudioServer();

    CMainWnd& window_;
    audio::AudioStyleStore store_;
    audio::AudioBands bands_;
    audio::AudioCaptureLink link_;
};

}  // namespace nx
