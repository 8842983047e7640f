// What the benches of the whole program share: the program run in-process on
// the device simulator, driven from a thread of its own; a probe of how late
// the UI thread runs what is posted to it; the process's resources.
//
// The benches reach the program only from outside: the simulator's controls
// (plugging, faults, notifications), time, and posts to the UI thread.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sim/DeviceSimulator.h"

namespace nx::bench {

using Clock = std::chrono::steady_clock;

// Runs the program as nx-rb31 --simulate does, with args (Qt options, a
// --simulate=... list), and measure(simulator) on a thread of its own once
// the window exists. When measure returns the window is closed the ordinary
// way. Returns the program's exit code, 2 when it cannot start.
int RunProgramOnSimulator(const char* benchName, const std::vector<char*>& args,
                          const std::function<void(sim::DeviceSimulator&)>& measure);

// A helper thread posts a queued call to the UI thread every period and
// records how late each one runs. The posted calls touch nothing of the
// program.
class UiProbe {
  public:
    explicit UiProbe(std::chrono::milliseconds period);
    ~UiProbe();  // stops posting; calls still queued find nothing to record into
    UiProbe(const UiProbe&) = delete;
    UiProbe& operator=(const UiProbe&) = delete;

    // The delays, in ms, of the posts made in [from, to). Waits until every
    // one of them has run, at most limit; a post still waiting then counts
    // with the time it has waited so far, and *unanswered says how many.
    std::vector<double> DelaysBetween(Clock::time_point from, Clock::time_point to,
                                      std::chrono::milliseconds limit, size_t* unanswered = nullptr);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

struct DelaySummary {
    double worst = 0;
    double p99 = 0;
    size_t posts = 0;
};
DelaySummary Summarise(std::vector<double> delays);

// Open descriptors, threads and resident memory of this process.
struct ProcessResources {
    size_t fds = 0;
    size_t threads = 0;
    double rssMb = 0;
};
ProcessResources ReadProcessResources();

// The light frames a simulated device has taken so far (0 when the device is
// not simulated).
uint64_t LightFrames(const sim::DeviceSimulator& simulator, sim::SimDevice device);

// Every product on every link it has: the mouse and the keyboard on the
// cable and through their receiver, the pad and the headset on the cable.
struct ProductLink {
    sim::SimDevice device;
    sim::SimLink link;
};
inline constexpr std::array<ProductLink, 6> kProductLinks = {{
    {sim::SimDevice::kMouse, sim::SimLink::kCable},
    {sim::SimDevice::kMouse, sim::SimLink::kReceiver},
    {sim::SimDevice::kKeyboard, sim::SimLink::kCable},
    {sim::SimDevice::kKeyboard, sim::SimLink::kReceiver},
    {sim::SimDevice::kPad, sim::SimLink::kCable},
    {sim::SimDevice::kHeadset, sim::SimLink::kCable},
}};

// The product unplugged from every link.
void Unplug(sim::DeviceSimulator& simulator, sim::SimDevice device);
// The product on this link alone (through the receiver: its device switched
// on); the other link unplugged.
void PlugOnly(sim::DeviceSimulator& simulator, const ProductLink& product);

// Hands call to the UI thread and returns at once.
void PostToUi(std::function<void()> call);

}  // namespace nx::bench
