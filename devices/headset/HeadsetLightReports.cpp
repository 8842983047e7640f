/*
 * Turns a frame of RGB triplets into twelve register-load reports. For each colour channel, each
 * of the two drivers gets two reports: LEDs 0 to 6 at the channel's first register and LEDs 7 to
 * 12 at its upper register. Both drivers receive the same colour bytes.
 */
#include "devices/headset/HeadsetLightReports.h"

#include <algorithm>

#include "devices/LightTables.h"

namespace nx::audio {

std::array<HeadsetLightReport, kHeadsetLightReportCount> BuildHeadsetLightReports(std::span<const uint8_t> frame) {
    using H = protocol::HeadsetLightReportLayout;
    constexpr size_t kLeds = 16;
    uint8_t colour[3][kLeds] = {};
    // A trailing partial triplet is dropped, so a 10-byte frame gives 3 LEDs.
    const size_t n = std::min<size_t>(frame.size() / 3, 13);
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < 3; ++c) colour[c][i] = std::min(frame[3 * i + c], kHeadsetColourLimit);
    std::array<HeadsetLightReport, kHeadsetLightReportCount> out{};
    uint8_t buffer[H::kSize] = {};
    size_t r = 0;
    for (size_t c = 0; c < 3; ++c) {
        for (uint8_t group : {H::kDriverA, H::kDriverB}) {
            for (size_t half = 0; half < 2; ++half) {
                buffer[0] = H::kReportId;
                buffer[1] = group;
                buffer[2] = uint8_t(H::kFirstRegister + c + (half ? H::kUpperLedsRegister - H::kFirstRegister : 0));
                buffer[3] = 0;
                const size_t first = half ? 7 : 0;
                const size_t length = half ? 6 : 7;
                std::copy_n(&colour[c][first], length, &buffer[4]);
                std::copy(std::begin(buffer), std::end(buffer), out[r].begin());
                ++r;
            }
        }
    }
    return out;
}

}  // namespace nx::audio
