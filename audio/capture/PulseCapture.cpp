#include "audio/capture/PulseCapture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <vector>

#include "audio/capture/SpectrumAnalyser.h"
#include "platform/ThreadName.h"

namespace nx::audio {

PulseCapture::PulseCapture(HopFn hop, FailureFn failure)
    : hop_(std::move(hop)), failure_(std::move(failure)) {}

PulseCapture::~PulseCapture() { Stop(); }

void PulseCapture::Start() {
    if (thread_.joinable()) return;
    stop_.store(false);
    thread_ = std::thread([this] { Run(); });
}

void PulseCapture::Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

void PulseCapture::Run() {
    SetCurrentThreadName("audio capture");
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = kCaptureRate;
    spec.channels = 2;
    // Small fragments: one hop per read, so a stop is seen within 20 ms.
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = uint32_t(kHopFrames * 2 * sizeof(float));
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "NX-RB31 audio lighting", PA_STREAM_RECORD,
                                      "@DEFAULT_MONITOR@", "audio lighting", &spec, nullptr, &attr,
                                      &error);
    if (!stream) {
        if (failure_) failure_(pa_strerror(error));
        return;
    }
    std::vector<float> hop(kHopFrames * 2);
    while (!stop_.load(std::memory_order_relaxed)) {
        if (pa_simple_read(stream, hop.data(), hop.size() * sizeof(float), &error) < 0) {
            if (failure_) failure_(pa_strerror(error));
            break;
        }
        if (stop_.load(std::memory_order_relaxed)) break;
        hop_(hop.data(), kHopFrames);
    }
    pa_simple_free(stream);
}

}  // namespace nx::audio
