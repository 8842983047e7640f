/*
 * Packs macro and recoil event sequences into the device's area format through SequenceArea. The
 * macro area's size is computed from the event counts alone and checked against the capacity
 * before any bytes are built.
 */
#include "devices/MouseMacroArea.h"

namespace nx::devices {

MacroAreaBuild BuildMacroArea(const std::vector<EventSequence>& macros, size_t capacity) {
    MacroAreaBuild build;
    std::vector<size_t> counts;
    counts.reserve(macros.size());
    for (const EventSequence& m : macros) counts.push_back(m.size());
    build.totalSize = SequenceAreaSize(counts);
    if (build.totalSize > capacity) {
        // Example: 1010 bytes against a capacity of 1000 gives 10 / 4 + 1 = 3.
        build.result = int32_t((build.totalSize - capacity) / 4 + 1);
        return build;
    }
    auto area = BuildSequenceArea(macros);
    if (!area) {
        build.result = -1;
        return build;
    }
    build.area = std::move(*area);
    return build;
}

std::vector<uint8_t> BuildRecoilArea(const std::array<EventSequence, kRecoilPatternCount>& patterns) {
    auto area = BuildSequenceArea({patterns.begin(), patterns.end()});
    return area ? std::move(*area) : std::vector<uint8_t>{};
}

}  // namespace nx::devices
