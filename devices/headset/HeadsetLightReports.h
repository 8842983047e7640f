// The headset's live light frame on the wire: twelve 17-byte output reports
// that load the red, green and blue registers of its two LED drivers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "devices/LightingEngine.h"
#include "protocol/HeadsetLightReportLayout.h"

namespace nx::audio {

using HeadsetLightReport = std::array<uint8_t, protocol::HeadsetLightReportLayout::kSize>;
inline constexpr size_t kHeadsetLightReportCount = 12;
// No colour byte goes above this.
inline constexpr uint8_t kHeadsetColourLimit = 0xF7;

// The twelve reports for a light frame (3 bytes per LED, R x A / 256 and so
// on, as BuildLightFrame makes it), each byte limited to kHeadsetColourLimit;
// at most 13 LEDs, the others 0. The reports come from
// one buffer cleared once, so a report of six LEDs keeps in byte 10 what the
// report before it put there, as the device has always received them.
std::array<HeadsetLightReport, kHeadsetLightReportCount> BuildHeadsetLightReports(std::span<const uint8_t> frame);

}  // namespace nx::audio
