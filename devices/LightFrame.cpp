#include "devices/LightFrame.h"

#include <algorithm>

#include "link/HidChannel.h"

namespace nx::devices {

size_t BuildLightFrame(const LedWord* leds, size_t count, uint8_t (&frame)[kLightFrameBufferSize]) {
    const size_t n = std::min(count, kMaxFrameLeds);
    for (size_t i = 0; i < n; ++i) {
        const LedWord& w = leds[i];
        frame[3 * i] = Scale(w.r, w.a);
        frame[3 * i + 1] = Scale(w.g, w.a);
        frame[3 * i + 2] = Scale(w.b, w.a);
    }
    return 3 * n;
}

link::LinkResult ChannelFrameLink::WriteLightFrame(std::span<const uint8_t> frame) {
    return channel_.WriteLightFrame(frame);
}

LightFrameSender::Outcome LightFrameSender::Send(const LightingEngine& engine, LightFrameLink* link,
                                                 bool onReceiver, uint32_t nowMs,
                                                 LightPicture* picture) {
    if (!engine.HostLighting()) return Outcome::kHostLightingOff;
    if (holding_) {
        if (nowMs - holdSince_ < kThrottleMs) return Outcome::kThrottled;
        holding_ = false;
    }

    LedWord words[kMaxFrameLeds];
    const size_t count = engine.CopyFrame(words, kMaxFrameLeds);
    if (picture)
        for (size_t i = 0; i < count; ++i) picture->ShowLed(i, words[i]);

    uint8_t frame[kLightFrameBufferSize];
    lastLength_ = BuildLightFrame(words, count, frame);
    if (onReceiver) return Outcome::kReceiverLink;

    lastResult_ = link ? link->WriteLightFrame(std::span<const uint8_t>(frame, lastLength_))
                       : link::LinkResult::kNoAnswer;
    if (link::Ok(lastResult_)) return Outcome::kSent;
    holding_ = true;
    holdSince_ = nowMs;
    return Outcome::kFailed;
}

}  // namespace nx::devices
