// The custom effect sequence: plays the steps of the selected ".light"
// effect one after the other, each for its own time, when the device's mode is
// none of its built-in modes. Runs on the lighting thread, every pass of its
// loop (about 1 ms), under the engine's frame lock.
#pragma once

#include <array>
#include <cstdint>

#include "devices/LightingEngine.h"

namespace nx::devices {

// Frame intervals in loop passes, per step mode (rows 0..5) and speed (0..4).
using FrameIntervalTable = std::array<std::array<uint8_t, 5>, 6>;

class CustomEffectSequence {
  public:
    explicit CustomEffectSequence(const FrameIntervalTable& intervals) : intervals_(intervals) {}

    // One pass at time nowMs (milliseconds, wrapping).
    void Run(LightingEngine& engine, uint32_t nowMs);

    // Counters, for inspection.
    uint8_t TickCounter() const { return ticks_; }
    uint8_t BreathCounter() const { return breath_; }
    uint8_t WaveCounter() const { return wave_; }

  private:
    uint8_t Interval(uint8_t mode, uint8_t speed) const;

    FrameIntervalTable intervals_;
    uint8_t ticks_ = 0;
    uint8_t breath_ = 0;
    uint8_t wave_ = 0;
    uint8_t blinkOn_ = 0;
    uint8_t flashPosition_ = 0;
    uint32_t lastToggle_ = 0;
    uint32_t stepClock_ = 0;
    bool clockStarted_ = false;
};

}  // namespace nx::devices
