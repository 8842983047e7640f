// Identifiers of profiles and macros, made from local time as
// "%d_%02d_%02d_%02d_%02d_%02d_%03d" (year, month, day, hour, minute, second,
// millisecond), for example 2024_05_01_13_45_10_042.
#pragma once

#include <chrono>
#include <string>

namespace nx {

// A new identifier. Never the same as one made before by this process: when
// the clock has not moved on by a millisecond since the last one, the next
// free millisecond is used.
std::string MakeTimestampName();

// The identifier of a given moment (no uniqueness rule).
std::string FormatTimestampName(std::chrono::system_clock::time_point when);

}  // namespace nx
