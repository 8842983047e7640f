// What the headset's sound operations need from the sound panels (the voice
// page and the voice-effect page): plain accessors of their controls. The
// Qt panels implement it; tests give a fake.
#pragma once

#include <string>

namespace nx::audio {

class SoundPanelView {
  public:
    virtual ~SoundPanelView() = default;
    // Equaliser preset option 1..13 (13: custom); any other n selects none.
    virtual void SelectEqOption(int n) = 0;
    virtual void ShowCustomEqLayout(bool shown) = 0;
    virtual void SetBandSlider(int band, int value) = 0;
    virtual int GetBandSlider(int band) const = 0;  // -1 when missing
    // The custom equaliser names.
    virtual int CustomEqCount() const = 0;
    virtual int CustomEqSelection() const = 0;  // -1 for none
    virtual std::string CustomEqText(int index) const = 0;
    virtual void AddCustomEq(const std::string& name) = 0;
    virtual void RemoveCustomEq(int index) = 0;
    // Selects item index (-1: none) and clears the name edit.
    virtual void SelectCustomEq(int index) = 0;
    virtual std::string CustomEqNameEdit() const = 0;
    // Microphone and monitor.
    virtual void SetMicInOption(bool on) = 0;
    virtual int GetMicInSlider() const = 0;  // -1 when missing
    virtual void SetMicMonitorOption(bool on) = 0;
    virtual int GetMicMonitorSlider() const = 0;
    // Whether the level slider is being dragged now: its moves reach the chip
    // at once, the profile is saved when it is let go (LevelDragEnded).
    virtual bool MicInSliderHeld() const { return false; }
    virtual bool MicMonitorSliderHeld() const { return false; }
    // Voice effect.
    virtual bool VoiceEffectOption() const = 0;
    virtual void ShowVoiceEffectChoices(bool shown) = 0;
    virtual void SelectVoiceEffect(int n) = 0;  // 1..4; any other n selects none
};

}  // namespace nx::audio
