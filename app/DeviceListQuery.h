// The answer to another program's device-list query: a 1024-byte block of
// little-endian 32-bit integers: the program's four version digits, the
// number of device entry rows, then vendor id, product id and kind of each
// row; zero after that.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nx {

inline constexpr size_t kDeviceListBlockSize = 1024;
inline constexpr uint32_t kDeviceListDataKind = 5;
inline constexpr std::array<uint32_t, 4> kProgramVersionDigits = {2, 3, 0, 2};

std::array<uint8_t, kDeviceListBlockSize> BuildDeviceListBlock();

}  // namespace nx
