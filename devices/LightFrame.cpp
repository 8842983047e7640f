/*
 * Turns the engine's LED words into the byte frame sent to the device and decides when to send it.
 * Each word's colour channels are scaled by its alpha and placed either by LED index or through a
 * position layout. LightFrameSender::Send copies the engine's frame and builds its bytes. It holds
 * back a frame equal to the one the device last took until the repeat interval passes, then
 * publishes the words to ShownFrame and writes them through the link. A failed write forgets what
 * the device shows and pauses sending for kThrottleMs; NextLookMs uses the change timing that Send
 * records to pace the next look.
 */
#include "devices/LightFrame.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "link/HidChannel.h"

namespace nx::devices {

size_t BuildLightFrame(const LedWord* leds, size_t count, uint8_t (&frame)[kLightFrameBufferSize]) {
    // Counts past kMaxFrameLeds are cut, so at most that many words are read from leds.
    const size_t n = std::min(count, kMaxFrameLeds);
    for (size_t i = 0; i < n; ++i) {
        const LedWord& w = leds[i];
        frame[3 * i] = Scale(w.r, w.a);
        frame[3 * i + 1] = Scale(w.g, w.a);
        frame[3 * i + 2] = Scale(w.b, w.a);
    }
    return 3 * n;
}

size_t BuildLightFrame(const LedWord* leds, size_t count, const LightFrameLayout& layout,
                       uint8_t (&frame)[kLightFrameBufferSize]) {
    // The whole buffer is zeroed, so LEDs without a position, and gaps between positions, go out
    // black.
    std::fill(std::begin(frame), std::end(frame), uint8_t(0));
    const size_t length = std::min(layout.length, kLightFrameBufferSize);
    const size_t n = std::min(count, kMaxFrameLeds);
    for (size_t i = 0; i < n; ++i) {
        const size_t at = 3 * size_t(layout.position[i]);
        // Positions whose three bytes would end past length are skipped, so a length of 30 keeps
        // positions 0 through 9; when two words share a position, the later word's bytes stay.
        if (layout.position[i] == kNoFramePosition || at + 3 > length) continue;
        const LedWord& w = leds[i];
        frame[at] = Scale(w.r, w.a);
        frame[at + 1] = Scale(w.g, w.a);
        frame[at + 2] = Scale(w.b, w.a);
    }
    // Returns the layout length even when fewer positions were filled; the unfilled bytes are the
    // zeros from the fill.
    return length;
}

link::LinkResult ChannelFrameLink::WriteLightFrame(std::span<const uint8_t> frame) {
    return channel_.WriteLightFrame(frame);
}

void ShownFrame::Store(const LedWord* words, size_t count) {
    std::lock_guard lock(mutex_);
    count_ = std::min(count, kMaxFrameLeds);
    std::copy(words, words + count_, words_);
    // The sequence grows on every store, even with identical words, so a reader always sees a
    // stored frame as new.
    ++sequence_;
}

uint64_t ShownFrame::CopyIfNewer(uint64_t seq, LedWord* out, size_t capacity, size_t* count) const {
    std::lock_guard lock(mutex_);
    // An equal sequence means nothing new, and out and count are left untouched; otherwise up to
    // capacity words are copied, and the returned sequence is what the reader passes next time.
    if (sequence_ == seq) return seq;
    const size_t n = std::min(count_, capacity);
    std::copy(words_, words_ + n, out);
    if (count) *count = n;
    return sequence_;
}

uint64_t ShownFrame::Sequence() const {
    std::lock_guard lock(mutex_);
    return sequence_;
}

uint32_t LightFrameSender::HoldRemaining(uint32_t nowMs) const {
    if (!holding_) return 0;
    // Unsigned subtraction keeps the elapsed time right across a wrap of the ms clock; for
    // example, holdSince_ 0xFFFFFFF0 and nowMs 0x10 give 32 ms held and 168 ms left.
    const uint32_t held = nowMs - holdSince_;
    return held >= kThrottleMs ? 0 : kThrottleMs - held;
}

namespace {

// Atomic, so the setting and streaming threads can use it without a lock; it is 0 until set.
std::atomic<uint32_t> g_unchangedFrameRepeatMs{0};

}  // namespace

void SetUnchangedFrameRepeatMs(uint32_t ms) { g_unchangedFrameRepeatMs.store(ms); }

uint32_t UnchangedFrameRepeatMs() { return g_unchangedFrameRepeatMs.load(); }

uint32_t UnchangedRepeatFromSettings(const std::string& repeatEvery, const std::string& repeatMs) {
    // "1" or "true" wins over any ms value. The ms text must be 1 to 6 decimal digits, which keeps
    // stoul from throwing; "50" (out of range) and "2s" (not digits) both give the default.
    if (repeatEvery == "1" || repeatEvery == "true") return 0;
    if (repeatMs.empty() || repeatMs.size() > 6 ||
        repeatMs.find_first_not_of("0123456789") != std::string::npos)
        return kUnchangedFrameRepeatMs;
    const uint32_t ms = uint32_t(std::stoul(repeatMs));
    return ms >= kMinUnchangedRepeatMs && ms <= kMaxUnchangedRepeatMs ? ms : kUnchangedFrameRepeatMs;
}

uint32_t LightFrameSender::NextLookMs(uint32_t nowMs) const {
    // Without the repeat rule, or before any frame was taken, the look comes every kCheckMs.
    if (!repeatMs_ || !taken_) return kCheckMs;
    const uint32_t since = nowMs - takenAt_;
    const uint32_t due = since < repeatMs_ ? repeatMs_ - since : 1;
    const uint32_t sinceChange = nowMs - changedAt_;
    uint32_t wait;
    // With a known period G, the rule applies while the last change is under 2G + 20 ms old; for
    // example, G 40 and 10 ms since the change give early 35 and a wait of 25.
    if (changeGap_ && sinceChange < 2 * changeGap_ + 4 * kCheckMs) {
        // The next change is expected changeGap_ after the last one.
        const uint32_t early = changeGap_ > kCheckMs ? changeGap_ - kCheckMs : 0;
        wait = sinceChange < early ? early - sinceChange : kCheckMs;
    } else {
        // No change expected: each look twice as long after the last change
        // as the one before.
        wait = std::max(kCheckMs, sinceChange);
    }
    // The wait never passes the due time and is never 0.
    return std::max<uint32_t>(1, std::min(wait, due));
}

LightFrameSender::Outcome LightFrameSender::Send(const LightingEngine& engine, LightFrameLink* link,
                                                 bool onReceiver, uint32_t nowMs, ShownFrame* shown,
                                                 const LightFrameLayout* layout) {
    if (!engine.HostLighting()) return Outcome::kHostLightingOff;
    // A hold that has run kThrottleMs ends at the next call; within the hold, nothing is copied or
    // built.
    if (holding_) {
        if (nowMs - holdSince_ < kThrottleMs) return Outcome::kThrottled;
        holding_ = false;
    }

    LedWord words[kMaxFrameLeds];
    const size_t count = engine.CopyFrame(words, kMaxFrameLeds);
    uint8_t frame[kLightFrameBufferSize];
    lastLength_ = layout ? BuildLightFrame(words, count, *layout, frame) : BuildLightFrame(words, count, frame);
    // Nothing goes to the device on the receiver link, or when the layout says the device shows
    // its own effect.
    const bool toDevice = !onReceiver && !(layout && !layout->sent);
    const bool same = taken_ && takenLength_ == lastLength_ && std::memcmp(takenBytes_, frame, lastLength_) == 0;
    // The device shows this frame already: again only when it is due.
    if (toDevice && repeatMs_ && same && nowMs - takenAt_ < repeatMs_) {
        ++unchangedLooks_;
        return Outcome::kUnchanged;
    }
    // The picture is stored before the receiver and picture-only returns, so it updates in both
    // cases, but not for kUnchanged.
    if (shown) shown->Store(words, count);
    if (onReceiver) return Outcome::kReceiverLink;
    if (!toDevice) return Outcome::kPictureOnly;

    // A null link counts as kNoAnswer and takes the failure path below.
    lastResult_ = link ? link->WriteLightFrame(std::span<const uint8_t>(frame, lastLength_))
                       : link::LinkResult::kNoAnswer;
    if (link::Ok(lastResult_)) {
        if (!same) {
            uint32_t gap = nowMs - changedAt_;
            // Found at the first look after the last change: the frames
            // change faster than was thought (a change may have been missed).
            if (changed_ && unchangedLooks_ == 0) gap /= 2;
            // The first change after Forget only records its time. Gaps of repeatMs_ or more are
            // not kept; for example, changes 40 ms apart keep 40 when an unchanged look came
            // between them, and 20 when none did.
            changeGap_ = changed_ && gap < repeatMs_ ? gap : 0;
            changed_ = true;
            changedAt_ = nowMs;
            unchangedLooks_ = 0;
        }
        taken_ = true;
        takenAt_ = nowMs;
        takenLength_ = lastLength_;
        std::memcpy(takenBytes_, frame, lastLength_);
        return Outcome::kSent;
    }
    // What the device shows is not known any more.
    Forget();
    holding_ = true;
    holdSince_ = nowMs;
    return Outcome::kFailed;
}

}  // namespace nx::devices
