// A colour component typed into an edit: the leading decimal digits of the
// text, limited to 0..255. The edit's text is corrected when the value was
// limited or the text was empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nx::panels {

struct ColorEditValue {
    int value = 0;
    // The text the edit should show instead of its own; empty when it stays.
    std::optional<std::string> correctedText;
};

ColorEditValue ReadColorEditValue(std::string_view text);

// 0xFF000000 | R << 16 | G << 8 | B.
constexpr uint32_t ColorOf(int red, int green, int blue) {
    return 0xFF000000u | uint32_t(red & 0xFF) << 16 | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF);
}

}  // namespace nx::panels
