// The I/O thread of a device link while it streams light frames, measured
// over a few seconds each:
//
//   cadence: the mouse pad's link with an owner that wants a frame every
//     5 ms and sends nothing; frames per second against the 200 the cadence
//     allows (the cadence counts from the end of each frame).
//   stream: the mouse on its cable (USB timing on), command and notification
//     links open, whole light frames exchanged; frames per second and the
//     I/O thread's wakes per delivered frame. About two is the design: one
//     until the frame is due, one for its reply, whose copy on the
//     notification file is read in the same wake.
//
//   io_thread_stream [--seconds N]
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kinds/DeviceKinds.h"
#include "link/DeviceLink.h"
#include "sim/DeviceSimulator.h"

namespace {

using namespace nx;
using Clock = std::chrono::steady_clock;

class QuietHost : public link::DeviceLinkHost {
  public:
    void StartEntryTimer(int, uint32_t) override {}
    void SendMainWindowMessage(uint32_t, uintptr_t, intptr_t) override {}
};

// Wants a frame every 5 ms; with a link, exchanges a whole frame each time.
class StreamingOwner : public link::DeviceLinkOwner {
  public:
    uint32_t StreamFrame(uint32_t) override {
        if (ioTid.load() == 0) ioTid.store(pid_t(syscall(SYS_gettid)));
        frames.fetch_add(1);
        if (link && !link::Ok(link->CommandChannel().WriteLightFrame(frame))) failed.fetch_add(1);
        return 5;
    }
    link::DeviceLink* link = nullptr;
    std::vector<uint8_t> frame;
    std::atomic<pid_t> ioTid{0};
    std::atomic<long> frames{0};
    std::atomic<long> failed{0};
};

// Voluntary context switches of one thread of this process: each is one
// wake after a sleep.
long ThreadWakes(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return 0;
}

bool WaitForFirstFrame(const StreamingOwner& owner) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (owner.ioTid.load() == 0 || owner.frames.load() < 10) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int Cadence(double seconds) {
    sim::DeviceSimulator simulator(sim::DeviceSimulator::Options{{sim::SimDevice::kPad}, true});
    QuietHost host;
    StreamingOwner owner;
    link::DeviceLink link(kKindMousePad, owner, &host, &simulator);
    if (!link.AttachCommandLink(simulator.CommandPath(sim::SimDevice::kPad, sim::SimLink::kCable), false) ||
        !link.StartLightingThread() || !WaitForFirstFrame(owner)) {
        std::fprintf(stderr, "cadence: the pad never streamed\n");
        return 1;
    }
    const long frames0 = owner.frames.load();
    const long wakes0 = ThreadWakes(owner.ioTid.load());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long frames = owner.frames.load() - frames0;
    const long wakes = ThreadWakes(owner.ioTid.load()) - wakes0;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    link.StopLightingThread();
    std::printf("cadence: wall_s=%.2f frames_per_s=%.1f (at most 200) wakes_per_frame=%.2f\n", wall,
                double(frames) / wall, frames ? double(wakes) / double(frames) : 0.0);
    return 0;
}

int Stream(double seconds) {
    sim::DeviceSimulator simulator(sim::DeviceSimulator::Options{{sim::SimDevice::kMouse}, true});
    QuietHost host;
    StreamingOwner owner;
    link::DeviceLink link(kKindMouse, owner, &host, &simulator);
    owner.link = &link;
    sim::SimFirmware& firmware = *simulator.Firmware(sim::SimDevice::kMouse);
    owner.frame.assign(firmware.AreaSize(sim::SimArea::kLightFrame), 0x40);  // one whole frame
    if (!link.AttachCommandLink(simulator.CommandPath(sim::SimDevice::kMouse, sim::SimLink::kCable), false) ||
        !link.OpenNotificationLink(simulator.NotificationPath(sim::SimDevice::kMouse, sim::SimLink::kCable),
                                   link::LinkSide::kCable) ||
        !link.StartLightingThread() || !WaitForFirstFrame(owner)) {
        std::fprintf(stderr, "stream: the mouse never streamed\n");
        return 1;
    }
    const uint64_t delivered0 = firmware.LightFrameCount();
    const long wakes0 = ThreadWakes(owner.ioTid.load());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long delivered = long(firmware.LightFrameCount() - delivered0);
    const long wakes = ThreadWakes(owner.ioTid.load()) - wakes0;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    link.StopThreads();
    std::printf("stream: wall_s=%.2f delivered_frames_per_s=%.1f wakes_per_delivered_frame=%.2f failed_frames=%ld\n",
                wall, double(delivered) / wall, delivered ? double(wakes) / double(delivered) : 0.0,
                owner.failed.load());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N]\n", argv[0]);
            return 2;
        }
    }
    if (int r = Cadence(seconds)) return r;
    return Stream(seconds);
}
