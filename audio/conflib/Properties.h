// The properties the library knows, per flow, and how their values travel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nx::audioconf {

enum class ValueKind {
    kInteger,   // written as a 32-bit integer, read as integer text
    kScalar,    // written as a 32-bit float 0..1, read as real text
    kReadOnly,  // read only (feature list, monitor range)
};

struct PropertyInfo {
    std::string_view name;
    int32_t flow;  // 0 playback, 1 recording
    ValueKind kind;
};

// nullptr when the name is not a property of that flow.
const PropertyInfo* FindProperty(std::string_view name, int32_t flow);

// The decimal text a read returns: an integer for integer properties, the
// shortest text of the 32-bit float for scalar ones.
std::string FormatValue(ValueKind kind, double value);

// A UTF-16 name ending in 0 as narrow text; empty when it holds anything but
// printable ASCII or is longer than 128 characters (no such property exists).
std::string NarrowName(const char16_t* name);

inline constexpr std::string_view kFeatureProperty = "GetSupportFeature";
inline constexpr std::string_view kMonitorRangeProperty = "GetAAMaxVol";

}  // namespace nx::audioconf
