// The keyboard's lighting: its 30 modes, the start action run when the mode
// changes, the ripple engine, the reactive key state, the audio
// visualisations of mode 29 and the pass of the lighting loop that decides
// when a mode renders its next frame. Writes only the engine's frame words
// (one per logical key) and effect arrays.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "devices/CustomEffectSequence.h"
#include "devices/KeyboardGeometry.h"
#include "devices/LightingEngine.h"
#include "profiles/ProfileRecords.h"

namespace nx::devices {

// Mode indices (positions in the model's mode list) with a renderer of
// their own; 0, 19 and indices past 30 play the custom effect sequence.
enum KeyboardLightMode : uint8_t {
    kKbColumnWave = 1,
    kKbFineColumnWave = 2,
    kKbSnakeWave = 3,
    kKbSpectrum = 4,
    kKbColumnBreathing = 5,
    kKbStaticRings = 6,
    kKbKeyReactive = 7,
    kKbRippleReactive = 8,
    kKbStreak = 9,
    kKbSparkle = 10,
    kKbKeyRainbow = 11,
    kKbRowWave = 12,
    kKbBouncingRipple = 13,
    kKbScriptedShow = 14,
    kKbKeyPulse = 15,
    kKbRippleLoop = 16,
    kKbFixedHue = 17,
    kKbRingWave = 18,
    kKbCustomColours = 20,
    kKbFillTrail = 21,
    kKbColumnPulses = 22,
    kKbFlash = 23,
    kKbRain = 24,
    kKbNeighbourReactive = 25,
    kKbBreathingFourColours = 26,
    kKbFlashFourColours = 27,
    kKbAllOff = 28,
    kKbAudio = 29,
    kKbConstantColour = 30,
};
inline constexpr uint8_t kKeyboardLastMode = 30;

// Loop passes between two frames per mode row and speed 0..4.
inline constexpr std::array<uint8_t, 5> kKeyboardFrameIntervals = {8, 6, 4, 2, 1};
uint8_t KeyboardFrameInterval(uint8_t modeIndex, uint8_t speed);
inline constexpr FrameIntervalTable kKeyboardSequenceIntervals = {
    kKeyboardFrameIntervals, kKeyboardFrameIntervals, kKeyboardFrameIntervals,
    kKeyboardFrameIntervals, kKeyboardFrameIntervals, kKeyboardFrameIntervals};

// Per-key state of the reactive modes.
enum KeyReactiveState : uint8_t { kKeyIdle = 0, kKeyRising = 1, kKeyFalling = 2 };
// Key actions of KeyTrigger.
inline constexpr uint8_t kKeyPress = 1;
inline constexpr uint8_t kKeyRelease = 2;

inline constexpr size_t kAudioBands = 25;
inline constexpr size_t kAudioLevels = 6;
// The running beat total that starts a ripple at key 51.
inline constexpr int kAudioBeatTotal = 71;
inline constexpr uint8_t kAudioRippleKey = 51;

class KeyboardLighting {
  public:
    explicit KeyboardLighting(LightingEngine& engine);

    // --- Under the engine's frame lock ---------------------------------------
    // One frame of a mode; 0, 19 and unknown modes run one pass of the custom
    // sequence.
    void RenderMode(uint8_t modeIndex, uint32_t nowMs);
    // The ripple engine cleared (phase, frame counter, levels, hues, reactive
    // states, matrices, audio state), then the mode's start action. Mode 20's
    // custom group is the device's to load.
    void StartLocked(uint8_t modeIndex);
    // ---------------------------------------------------------------------------

    // The same, taking the frame lock.
    void Start(uint8_t modeIndex);
    // New settings: the next pass renders the mode at once instead of at the
    // end of the current frame interval, so that the change shows with the
    // next frame. Takes the frame lock.
    void RenderAtNextPass();

    // One pass of the lighting loop for the head's mode and speed (a tick
    // when the clock moved by anything but 0 or 1 since the last counted
    // value; a frame once the ticks reach the mode's interval; the custom
    // sequence every pass), then the per-LED records over the frame. Takes
    // the frame lock; returns whether a frame was rendered.
    bool Pass(uint8_t modeIndex, uint8_t speed, uint32_t nowMs);
    // Every pass from the last call up to nowMs, one per millisecond, in one
    // call (the streaming thread calls it once per frame). A gap longer than
    // kMaxCatchUpMs is not replayed. Takes the frame lock; returns the frames
    // rendered.
    static constexpr uint32_t kMaxCatchUpMs = PassReplay::kMaxCatchUpMs;
    unsigned AdvanceTo(uint8_t modeIndex, uint8_t speed, uint32_t nowMs);

    // A key went down (kKeyPress) or up (kKeyRelease) in the head's mode.
    // Takes the frame lock.
    void KeyTrigger(uint8_t modeIndex, uint8_t key, uint8_t action);

    // Audio inputs (any thread): 25 band values, up to 6 levels.
    void SetAudioSpectrum(const int* values, size_t n);
    void SetAudioLevels(const int* values, size_t n);
    // The audio mode's visualisation and colours. Takes the frame lock.
    void SetAudioLight(const AudioLightSetting& audio);
    // The constant colour of mode 30. Takes the frame lock.
    void SetConstantColour(Rgb colour);

    // State, for inspection (under the frame lock or from a quiet engine).
    uint8_t ReactiveStateOf(size_t key) const { return key < reactive_.size() ? reactive_[key] : 0; }
    uint8_t PulseCounterOf(size_t key) const { return key < pulse_.size() ? pulse_[key] : 0; }
    uint8_t Matrix(size_t m, size_t column) const { return matrices_[m][column]; }
    uint8_t ColumnOr(size_t column) const;
    int AudioTotal() const { return audioTotal_; }
    const CustomEffectSequence& Sequence() const { return sequence_; }
    // Seeds the random keys and hues (tests).
    void SeedRandom(uint32_t seed) { random_ = seed ? seed : 1; }

  private:
    using Matrix23 = std::array<uint8_t, kKeyboardColumns>;

    bool PassLocked(uint8_t modeIndex, uint8_t speed, uint32_t nowMs);
    uint32_t NextRandom();
    uint8_t RandomHue() { return uint8_t(NextRandom() % kWheelColours); }

    // Drawing helpers.
    Rgb HueColour(size_t key) const;
    void DrawKey(size_t key, Rgb colour, uint8_t alpha) { engine_.SetLed(key, colour, alpha); }
    void DrawLevel(size_t key);  // hue colour at brightness x level / 256

    void HueSpread();
    void StartRipple(uint8_t key);
    void LightRippleFront();
    void SpreadRipple();
    void SeedIfExactly(size_t column, uint8_t bit);
    bool RippleEmpty() const;

    void RenderColumnWave();
    void RenderFineColumnWave();
    void RenderSnakeWave();
    void RenderColumnBreathing();
    void RenderStaticRings();
    void RenderKeyReactive();
    void RenderRipple(uint8_t mode);
    void RenderStreak();
    void RenderSparkle();
    void RenderKeyRainbow();
    void RenderRowWave();
    void RenderScriptedShow();
    void RenderKeyPulse(uint8_t step);
    void RenderFixedHue();
    void RenderRingWave();
    void RenderCustomColours();
    void RenderFillTrail();
    void RenderRain();
    void RenderConstantColour();
    void RenderAudio();
    void AverageSpectrum();
    int BandLevel(size_t band) const;
    void AudioColumnBars(size_t window, bool pairs);
    void AudioRowBars(const std::array<uint8_t, kKeyboardRows>& groups, bool alternate);
    void AudioRings();
    void AudioRipple();
    void DrawAudioKey(size_t key, bool lit);

    void NeighbourPress(uint8_t key);
    void NeighbourRelease(uint8_t key);

    LightingEngine& engine_;
    CustomEffectSequence sequence_{kKeyboardSequenceIntervals};
    std::array<Matrix23, 4> matrices_{};
    std::array<uint8_t, kMaxFrameLeds> reactive_{};
    std::array<uint8_t, kMaxFrameLeds> pressed_{};
    std::array<uint8_t, kMaxFrameLeds> pulse_{};
    uint32_t frameCounter_ = 0;
    // The mode the last frame was rendered in (0xFF: none yet).
    uint8_t renderedMode_ = 0xFF;
    uint8_t fillStep_ = 0;
    uint8_t rainRow_ = 0;
    uint8_t showStage_ = 0;
    uint32_t showStep_ = 0;
    Rgb constantColour_{255, 255, 255};

    std::array<std::atomic<int>, kAudioBands> spectrum_{};
    std::array<std::atomic<int>, kAudioLevels> levels_{};
    std::array<int, kAudioBands> smoothed_{};
    int audioTotal_ = 0;
    uint32_t audioWindow_ = 0;
    AudioLightSetting audio_{};
    std::array<bool, kMaxFrameLeds> audioDrawn_{};  // keys the current audio frame drew

    uint8_t ticks_ = 0;
    bool renderNow_ = false;
    uint32_t lastCounted_ = 0;
    PassReplay replay_;
    uint32_t random_ = 0x9E3779B9u;
};

}  // namespace nx::devices
