// The mouse's macro and recoil areas: the sequences in the device's area
// format, and the macro area's capacity check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "profiles/SequenceArea.h"

namespace nx::devices {

using EventSequence = std::vector<PackedMacroEvent>;

struct MacroAreaBuild {
    // 0: area holds the bytes to write. Positive: the area does not fit;
    // (total - capacity) / 4 + 1, about the number of events too many.
    // -1: the area could not be built.
    int32_t result = 0;
    size_t totalSize = 0;
    std::vector<uint8_t> area;
};

// An area of exactly capacity bytes fits; one byte more is refused.
MacroAreaBuild BuildMacroArea(const std::vector<EventSequence>& macros, size_t capacity);

// The recoil patterns ("ShootData_0" .. "ShootData_3"), no capacity check.
inline constexpr size_t kRecoilPatternCount = 4;
std::vector<uint8_t> BuildRecoilArea(const std::array<EventSequence, kRecoilPatternCount>& patterns);

}  // namespace nx::devices
