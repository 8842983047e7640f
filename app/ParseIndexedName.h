// Control names of a numbered family end in a decimal index after a prefix
// that ends in an underscore ("DPI_slider_3").
#pragma once

#include <string>
#include <string_view>

namespace nx {

// Splits name at its last underscore: prefix (underscore included) and the
// number after it, read like strtol (leading blanks and a sign allowed,
// reading stops at the first non-digit, no digits give 0, out-of-range
// values are clamped to the 32-bit range). False for a name without an
// underscore.
bool ParseIndexedName(std::string_view name, std::string& prefix, int& index);

}  // namespace nx
