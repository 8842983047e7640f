/*
 * Keeps one synchronised light word behind a single mutex in the Shared instance. AdvanceTo
 * replays millisecond passes up to a given time. PassLocked counts every other millisecond, and
 * when the count reaches the speed entry, FrameLocked steps the wheel, breathing or flash state
 * and sets word_. The mode tables map each device kind's mode codes to and from the five sync
 * effects.
 */
#include "devices/LightingSync.h"

#include <algorithm>
#include <array>

namespace nx::devices {

namespace {

struct ModeTable {
    uint16_t kind;
    // Mode of each effect, by effect 0..4 (breathing, static, flashing,
    // colour cycle, off).
    std::array<uint8_t, 5> modeOfEffect;
};

// Rows are searched in order; a kind without a row has no mapping in either direction.
constexpr ModeTable kModeTables[] = {
    {1, {5, 6, 23, 4, 28}},  // keyboard
    {2, {2, 3, 4, 1, 9}},    // mouse
    {3, {2, 3, 4, 1, 8}},    // mouse pad
    {7, {2, 3, 4, 1, 8}},    // headset
};

const ModeTable* TableOf(uint16_t kind) {
    for (const ModeTable& t : kModeTables)
        if (t.kind == kind) return &t;
    return nullptr;
}

// Wrap-around steps on bytes below a limit.
uint8_t StepUp(uint8_t v, uint8_t k, unsigned limit) {
    // The sum is unsigned, so it cannot wrap in a byte: 191 + 1 against 192 gives 0.
    const unsigned next = unsigned(v) + k;
    return next < limit ? uint8_t(next) : 0;
}
uint8_t StepDown(uint8_t v, uint8_t k, unsigned limit) {
    // Backward from 0 the byte wraps to 255, at or past the limit, so it restarts at limit - k,
    // which is 127 for the curve.
    const uint8_t next = uint8_t(v - k);
    return next < limit ? next : uint8_t(limit - k);
}

uint8_t SpeedEntry(uint8_t speed) {
    // A speed past the table takes the table's last entry.
    return kSyncSpeedTable[std::min<size_t>(speed, kSyncSpeedTable.size() - 1)];
}

}  // namespace

std::optional<uint8_t> SyncEffectOfMode(uint16_t kind, uint8_t mode) {
    if (const ModeTable* t = TableOf(kind))
        for (uint8_t effect = 0; effect < t->modeOfEffect.size(); ++effect)
            if (t->modeOfEffect[effect] == mode) return effect;
    return std::nullopt;
}

std::optional<uint8_t> ModeOfSyncEffect(uint16_t kind, uint8_t effect) {
    const ModeTable* t = TableOf(kind);
    if (!t || effect >= t->modeOfEffect.size()) return std::nullopt;
    return t->modeOfEffect[effect];
}

LightingSync& LightingSync::Shared() {
    static LightingSync shared;
    return shared;
}

void LightingSync::SetSettings(const SyncSettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

SyncSettings LightingSync::Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

unsigned LightingSync::AdvanceTo(uint32_t nowMs) {
    std::lock_guard lock(mutex_);
    if (!advanced_ || nowMs - lastAdvanced_ > kMaxCatchUpMs) {
        // A time before the last call looks like a long gap: it is no later.
        if (advanced_ && int32_t(nowMs - lastAdvanced_) < 0) return 0;
        // On the first call, or after a gap over kMaxCatchUpMs, both clocks restart at nowMs and
        // nothing renders.
        advanced_ = true;
        lastAdvanced_ = nowMs;
        lastCounted_ = nowMs;
        return 0;
    }
    unsigned frames = 0;
    while (lastAdvanced_ != nowMs) {
        ++lastAdvanced_;
        const uint32_t before = counter_;
        PassLocked(lastAdvanced_);
        // A rendering pass resets counter_ to 0, and that drop is what counts as a frame.
        if (counter_ < before) ++frames;
    }
    return frames;
}

void LightingSync::PassLocked(uint32_t nowMs) {
    // Passes replayed every millisecond move the counter on every second one, so an entry of 10
    // gives a frame each 20 ms.
    if (nowMs - lastCounted_ <= 1) return;
    ++counter_;
    lastCounted_ = nowMs;
    if (counter_ < SpeedEntry(settings_.speed)) return;
    counter_ = 0;
    FrameLocked(nowMs);
}

void LightingSync::FrameLocked(uint32_t nowMs) {
    const SyncSettings& s = settings_;
    const uint8_t brightness = BrightnessOf(s.brightness);
    Rgb colour;
    uint8_t level = 0;
    switch (s.effect) {
        case kSyncColourCycle:
            wheel_ = StepUp(wheel_, 1, kWheelColours);
            colour = kColourWheel[wheel_];
            level = brightness;
            break;
        case kSyncBreathing:
            breath_ = s.direction ? StepUp(breath_, 1, 128) : StepDown(breath_, 1, 128);
            // breath_ is below 2 on two consecutive steps of each breath, so the hue moves 32
            // entries per breath.
            if (s.colourful && breath_ < 2) wheel_ = StepUp(wheel_, 16, kWheelColours);
            colour = s.colourful ? kColourWheel[wheel_] : s.colour;
            level = Scale(brightness, kBreathingCurve[breath_]);
            break;
        case kSyncFlashing:
            if (nowMs - lastToggle_ >= uint32_t(SpeedEntry(s.speed)) * 200u) {
                flashOn_ = !flashOn_;
                lastToggle_ = nowMs;
                // The hue moves on every toggle, the one to off included; 182 + 14 = 196 wraps to
                // 0.
                wheel_ = uint8_t(wheel_ + 14);
                if (wheel_ >= kWheelColours) wheel_ = 0;
            }
            if (flashOn_) {
                colour = s.colourful ? kColourWheel[wheel_] : s.colour;
                level = brightness;
            }
            break;
        case kSyncStatic:
            colour = s.colour;
            level = brightness;
            break;
        default:  // off
            break;
    }
    // Off, unknown effects and the dark half of a flash leave colour and level at zero, so the
    // word is all zero.
    word_ = {colour.r, colour.g, colour.b, level};
}

LedWord LightingSync::Word() const {
    std::lock_guard lock(mutex_);
    return word_;
}

uint8_t LightingSync::WheelPosition() const {
    std::lock_guard lock(mutex_);
    return wheel_;
}

uint8_t LightingSync::BreathingStep() const {
    std::lock_guard lock(mutex_);
    return breath_;
}

bool LightingSync::FlashOn() const {
    std::lock_guard lock(mutex_);
    return flashOn_;
}

}  // namespace nx::devices
