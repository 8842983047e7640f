/*
 * Splits a numbered control name and reads its index digit by digit over a string_view, so the
 * tail needs no terminating null.
 */
#include "app/ParseIndexedName.h"

#include <cctype>
#include <climits>
#include <cstdint>

namespace nx {

bool ParseIndexedName(std::string_view name, std::string& prefix, int& index) {
    const size_t underscore = name.rfind('_');
    if (underscore == std::string_view::npos) return false;
    // The prefix keeps the underscore: "DPI_slider_3" gives "DPI_slider_" and 3.
    prefix.assign(name.substr(0, underscore + 1));

    std::string_view tail = name.substr(underscore + 1);
    size_t i = 0;
    while (i < tail.size() && std::isspace(static_cast<unsigned char>(tail[i]))) ++i;
    bool negative = false;
    if (i < tail.size() && (tail[i] == '+' || tail[i] == '-')) negative = tail[i++] == '-';
    int64_t value = 0;
    for (; i < tail.size() && std::isdigit(static_cast<unsigned char>(tail[i])); ++i) {
        value = value * 10 + (tail[i] - '0');
        // Holding the magnitude at INT_MAX + 1 lets "-2147483648" come out exactly as INT_MIN, and
        // no digit run can overflow int64_t.
        if (value > int64_t(INT_MAX) + 1) value = int64_t(INT_MAX) + 1;  // clamp, no overflow
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    index = static_cast<int>(value);
    return true;
}

}  // namespace nx
