// Captures what the computer plays: the monitor of the audio server's default
// output, through libpulse (PulseAudio, and PipeWire through its PulseAudio
// server). A thread of its own exists only while capturing; it runs a
// libpulse main loop that takes the server's data about every 40 ms and hands
// each 20 ms hop to the callback. Sound stays in
// memory: nothing is stored or sent anywhere but to the callback.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct pa_mainloop;

namespace nx::audio {

class PulseCapture {
public:
    // Called on the capture thread with interleaved stereo float samples.
    using HopFn = std::function<void(const float* interleaved, size_t frames)>;
    // Called on the capture thread when the server cannot be reached or the
    // stream breaks; the thread ends after it.
    using FailureFn = std::function<void(const std::string& why)>;

    PulseCapture(HopFn hop, FailureFn failure);
    ~PulseCapture();
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    // Starts the capture thread unless it runs. The server is opened on the
    // thread, so a slow or absent server never holds up the caller.
    void Start();
    // Ends the capture thread (at once, also from its paced sleep) and waits
    // for it.
    void Stop();
    bool Running() const { return thread_.joinable(); }

private:
    void Run();

    HopFn hop_;
    FailureFn failure_;
    std::atomic<bool> stop_{false};
    std::mutex loopMutex_;  // the loop pointer against its freeing
    std::atomic<pa_mainloop*> loop_{nullptr};
    int stopFd_ = -1;  // eventfd: the paced sleep's stop signal
    std::thread thread_;
};

}  // namespace nx::audio
