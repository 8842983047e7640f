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
    // True: a level's move reaches the chip at once, and its profile save is
    // left to the panels' owner, which calls SaveKeptLevel when the slider is
    // let go or shortly after the last move (a drag or a spun wheel would
    // otherwise write the profile file once per move).
    virtual bool DefersLevelSaves() const { return false; }
    // Voice effect.
    virtual bool VoiceEffectOption() const = 0;
    virtual void ShowVoiceEffectChoices(bool shown) = 0;
    virtual void SelectVoiceEffect(int n) = 0;  // 1..4; any other n selects none
};

}  // namespace nx::audio
