#include "audio/capture/PulseCapture.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "audio/capture/FrequencyAnalyser.h"
#include "platform/ThreadName.h"

namespace nx::audio {

// The capture runs its own libpulse main loop on the capture thread: the
// server's data is analysed where it arrives, with no second thread and no
// timing updates in between.
//
// Wakes are paced: the server sends the monitor's data as often as the
// sink renders it (every 10 ms while a low-latency player plays, whatever
// fragment size was asked for), and waking for each piece would cost more
// than the analysis. Once data flows, the thread takes what has arrived and
// then sleeps for two hops (40 ms) before it looks at the socket again, so
// it wakes about 25 times a second and each wake carries two hops; the
// blocks still leave 50 + 50 per second, at most 40 ms later than the sound.
namespace {
using Clock = std::chrono::steady_clock;
constexpr size_t kFrameBytes = 2 * sizeof(float);
constexpr size_t kHopsPerWake = 2;
constexpr auto kWakeInterval = std::chrono::microseconds(1000000 * kHopsPerWake * kHopFrames / kCaptureRate);

struct CaptureLoop {
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::vector<float> hop = std::vector<float>(kHopFrames * 2);
    size_t filled = 0;  // frames in hop
    std::string failure;
    const PulseCapture::HopFn* onHop = nullptr;
    int stopFd = -1;            // readable once the capture is to stop
    Clock::time_point due{};    // no look at the socket before this

    void Fail(const std::string& why) {
        if (failure.empty()) failure = why;
    }
    // Bytes of interleaved floats; partial frames never occur with this format.
    void Take(const uint8_t* bytes, size_t size) {
        while (size >= kFrameBytes) {
            const size_t frames = std::min(size / kFrameBytes, kHopFrames - filled);
            if (bytes) std::memcpy(hop.data() + 2 * filled, bytes, frames * kFrameBytes);
            else std::memset(hop.data() + 2 * filled, 0, frames * kFrameBytes);  // a hole is silence
            filled += frames;
            if (bytes) bytes += frames * kFrameBytes;
            size -= frames * kFrameBytes;
            if (filled == kHopFrames) {
                (*onHop)(hop.data(), kHopFrames);
                filled = 0;
            }
        }
    }
};

void OnRead(pa_stream* s, size_t, void* user) {
    auto* c = static_cast<CaptureLoop*>(user);
    const void* data = nullptr;
    size_t size = 0;
    while (pa_stream_readable_size(s) > 0) {
        if (pa_stream_peek(s, &data, &size) < 0) {
            c->Fail(pa_strerror(pa_context_errno(c->context)));
            return;
        }
        if (size == 0) break;
        c->Take(static_cast<const uint8_t*>(data), size);
        pa_stream_drop(s);
    }
    c->due = Clock::now() + kWakeInterval;
}

// The main loop's poll: sleeps until the next paced look is due (only the
// stop signal cuts it short), then polls as the loop asked. A timer of the
// loop that falls due meanwhile waits with the socket, 40 ms at most.
int PacedPoll(pollfd* fds, unsigned long n, int timeout, void* user) {
    auto* c = static_cast<CaptureLoop*>(user);
    const auto now = Clock::now();
    if (c->due > now && c->stopFd >= 0) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(c->due - now).count();
        pollfd stop{c->stopFd, POLLIN, 0};
        if (::poll(&stop, 1, int(wait)) != 0) return ::poll(fds, nfds_t(n), 0);  // stopping
        c->due = {};
    }
    return ::poll(fds, nfds_t(n), timeout);
}

void OnStreamState(pa_stream* s, void* user) {
    auto* c = static_cast<CaptureLoop*>(user);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        c->Fail(pa_strerror(pa_context_errno(c->context)));
}

void OnContextState(pa_context* ctx, void* user) {
    auto* c = static_cast<CaptureLoop*>(user);
    switch (pa_context_get_state(ctx)) {
        case PA_CONTEXT_READY: {
            pa_sample_spec spec{};
            spec.format = PA_SAMPLE_FLOAT32LE;
            spec.rate = kCaptureRate;
            spec.channels = 2;
            c->stream = pa_stream_new(ctx, "audio lighting", &spec, nullptr);
            if (!c->stream) {
                c->Fail(pa_strerror(pa_context_errno(ctx)));
                return;
            }
            pa_stream_set_read_callback(c->stream, OnRead, c);
            pa_stream_set_state_callback(c->stream, OnStreamState, c);
            pa_buffer_attr attr{};
            attr.maxlength = uint32_t(-1);
            attr.fragsize = uint32_t(kHopsPerWake * kHopFrames * kFrameBytes);
            if (pa_stream_connect_record(c->stream, "@DEFAULT_MONITOR@", &attr, PA_STREAM_ADJUST_LATENCY) < 0)
                c->Fail(pa_strerror(pa_context_errno(ctx)));
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            c->Fail(pa_strerror(pa_context_errno(ctx)));
            break;
        default:
            break;
    }
}
}  // namespace

PulseCapture::PulseCapture(HopFn hop, FailureFn failure)
    : hop_(std::move(hop)), failure_(std::move(failure)) {}

PulseCapture::~PulseCapture() { Stop(); }

void PulseCapture::Start() {
    if (thread_.joinable()) return;
    stop_.store(false);
    loop_.store(nullptr);
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
}

void PulseCapture::Stop() {
    {
        std::lock_guard lock(loopMutex_);
        stop_.store(true);
        // Ends a paced sleep, and wakes the loop out of its poll; it sees
        // the flag and ends.
        if (stopFd_ >= 0) {
            const uint64_t one = 1;
            // A cast to void does not quiet the check that _FORTIFY_SOURCE
            // adds to write(); a full eventfd counter needs no second wake.
            [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
        }
        if (pa_mainloop* loop = loop_.load()) pa_mainloop_wakeup(loop);
    }
    if (thread_.joinable()) thread_.join();
    if (stopFd_ >= 0) {
        ::close(stopFd_);
        stopFd_ = -1;
    }
}

void PulseCapture::Run() {
    SetCurrentThreadName("audio capture");
    CaptureLoop c;
    c.onHop = &hop_;
    c.stopFd = stopFd_;
    c.loop = pa_mainloop_new();
    pa_mainloop_set_poll_func(c.loop, PacedPoll, &c);
    {
        std::lock_guard lock(loopMutex_);
        loop_.store(c.loop);
    }
    c.context = pa_context_new(pa_mainloop_get_api(c.loop), "NX-RB31 audio lighting");
    pa_context_set_state_callback(c.context, OnContextState, &c);
    if (pa_context_connect(c.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        c.Fail(pa_strerror(pa_context_errno(c.context)));
    while (!stop_.load() && c.failure.empty())
        if (pa_mainloop_iterate(c.loop, 1, nullptr) < 0) c.Fail("main loop ended");
    {
        std::lock_guard lock(loopMutex_);
        loop_.store(nullptr);
    }
    if (c.stream) {
        pa_stream_disconnect(c.stream);
        pa_stream_unref(c.stream);
    }
    pa_context_disconnect(c.context);
    pa_context_unref(c.context);
    pa_mainloop_free(c.loop);
    if (!stop_.load() && !c.failure.empty() && failure_) failure_(c.failure);
}

}  // namespace nx::audio
