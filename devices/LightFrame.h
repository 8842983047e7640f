// The light frame: what SendLightFrame puts on the wire for the LED words of
// the engine, and the sender that streams it with CMD_LIGHT_FRAME.
//
// Frame bytes: 3 per LED at offset 3 x i, R x A / 256, G x A / 256,
// B x A / 256. At most 170 LEDs (indices 0..169) take part.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "devices/LightingEngine.h"
#include "link/CommandReport.h"

namespace nx::link {
class HidChannel;
}

namespace nx::devices {

inline constexpr size_t kLightFrameBufferSize = 512;
static_assert(3 * kMaxFrameLeds <= kLightFrameBufferSize);

// Fills frame from count LED words; returns the frame length (3 x the LEDs
// that take part).
size_t BuildLightFrame(const LedWord* leds, size_t count, uint8_t (&frame)[kLightFrameBufferSize]);

// A frame whose bytes are placed by LED position instead of LED index (the
// keyboard's: its logical keys are wired to the LED chain in the order of
// its LED map).
inline constexpr uint8_t kNoFramePosition = 0xFF;
struct LightFrameLayout {
    // The LED position of each LED word; kNoFramePosition: left out.
    std::array<uint8_t, kMaxFrameLeds> position{};
    // The bytes sent (positions past them, or past the buffer, are left out).
    size_t length = 0;
    // False while the device shows its own effect: the picture is updated,
    // no frame is sent.
    bool sent = true;
};
// Zeroes frame and puts 3 bytes at 3 x position for every LED word that has
// a position; returns the layout's length (at most the buffer).
size_t BuildLightFrame(const LedWord* leds, size_t count, const LightFrameLayout& layout,
                       uint8_t (&frame)[kLightFrameBufferSize]);

// Where a frame goes.
class LightFrameLink {
  public:
    virtual ~LightFrameLink() = default;
    virtual link::LinkResult WriteLightFrame(std::span<const uint8_t> frame) = 0;
};

// The command channel as the frame's link.
class ChannelFrameLink final : public LightFrameLink {
  public:
    explicit ChannelFrameLink(link::HidChannel& channel) : channel_(channel) {}
    link::LinkResult WriteLightFrame(std::span<const uint8_t> frame) override;

  private:
    link::HidChannel& channel_;
};

// The device picture that shows each LED's word as it is sent. UI thread.
class LightPicture {
  public:
    virtual ~LightPicture() = default;
    virtual void ShowLed(size_t index, LedWord word) = 0;
};

// The LED words of the last frame sent (or, on the receiver link, the last
// frame built), for the picture: stored by the streaming thread, read by the
// UI thread whenever it repaints. A sequence number tells a reader whether
// anything new came.
class ShownFrame {
  public:
    void Store(const LedWord* words, size_t count);
    // Copies the words into out when a frame newer than seq is stored;
    // returns the stored frame's sequence number (seq itself: nothing new).
    uint64_t CopyIfNewer(uint64_t seq, LedWord* out, size_t capacity, size_t* count) const;
    uint64_t Sequence() const;

  private:
    mutable std::mutex mutex_;
    LedWord words_[kMaxFrameLeds] = {};
    size_t count_ = 0;
    uint64_t sequence_ = 0;
};

// How often a frame equal to the last one the device took is sent again
// (0, until set: every frame is sent, however often it comes).
// Process-wide; the program sets kUnchangedFrameRepeatMs at start unless its
// settings ask for every frame ([Lighting] in its ini file).
inline constexpr uint32_t kUnchangedFrameRepeatMs = 500;
void SetUnchangedFrameRepeatMs(uint32_t ms);
uint32_t UnchangedFrameRepeatMs();
// The repeat from the settings file's [Lighting] values: RepeatUnchangedFrames
// "1" or "true" sends every frame (0); else UnchangedFrameRepeatMs when it is
// a number from kMinUnchangedRepeatMs to kMaxUnchangedRepeatMs; else
// kUnchangedFrameRepeatMs.
inline constexpr uint32_t kMinUnchangedRepeatMs = 100, kMaxUnchangedRepeatMs = 10000;
uint32_t UnchangedRepeatFromSettings(const std::string& repeatEvery, const std::string& repeatMs);

class LightFrameSender {
  public:
    // After a frame the device did not take, no frame goes out for this long,
    // so that a device that does not answer is not asked every 5 ms.
    static constexpr uint32_t kThrottleMs = 200;
    // The cadence of a frame after one the device took; the look between two
    // unchanged frames grows from it (doubling).
    static constexpr uint32_t kCheckMs = 5;

    enum class Outcome {
        kHostLightingOff,  // nothing done
        kThrottled,        // within the pause after a failed send
        kUnchanged,        // the device has this frame; nothing sent, nothing shown
        kReceiverLink,     // picture updated, no frame on the receiver link
        kPictureOnly,      // picture updated, the device shows its own effect
        kSent,
        kFailed,           // the pause starts
    };

    // One SendLightFrame at time nowMs (ms, wrapping). link may be null (no
    // channel: counts as a failed send); shown may be null (no picture);
    // layout null: the bytes in LED index order.
    Outcome Send(const LightingEngine& engine, LightFrameLink* link, bool onReceiver, uint32_t nowMs,
                 ShownFrame* shown = nullptr, const LightFrameLayout* layout = nullptr);
    // How long frames are still held back at nowMs (0: not held).
    uint32_t HoldRemaining(uint32_t nowMs) const;
    // A frame equal to the last one the device took goes out again only
    // repeatMs after it (0, the default: every frame goes out).
    void SetUnchangedRepeatMs(uint32_t repeatMs) { repeatMs_ = repeatMs; }
    // The device may show something else now: the next frame goes out.
    void Forget() {
        taken_ = false;
        changed_ = false;
        changeGap_ = 0;
        unchangedLooks_ = 0;
    }
    // After kSent or kUnchanged: when to look at the frame again. Without the
    // rule, kCheckMs. With it, a changed frame goes out at the first look
    // after its change, and the looks follow the frames: while they change
    // every G ms, the next look is kCheckMs before the next change is
    // expected, then every kCheckMs until it came (so G is learnt again, and
    // an effect's frame rate is kept); while the frame stays the same the
    // looks back off from kCheckMs (doubling), never past the time the frame
    // is due again.
    uint32_t NextLookMs(uint32_t nowMs) const;

    link::LinkResult LastResult() const { return lastResult_; }
    size_t LastFrameLength() const { return lastLength_; }

  private:
    bool holding_ = false;
    uint32_t holdSince_ = 0;
    // The last frame the device took, for the unchanged-frame rule.
    uint32_t repeatMs_ = 0;
    bool taken_ = false;
    uint32_t takenAt_ = 0;
    size_t takenLength_ = 0;
    uint8_t takenBytes_[kLightFrameBufferSize] = {};
    uint32_t unchangedLooks_ = 0;
    // When a changed frame last went out, and the frames' period as learnt
    // from the changes before it (0: not known).
    bool changed_ = false;
    uint32_t changedAt_ = 0;
    uint32_t changeGap_ = 0;
    link::LinkResult lastResult_ = link::LinkResult::kNoAnswer;
    size_t lastLength_ = 0;
};

}  // namespace nx::devices
