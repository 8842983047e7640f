#include "panels/ColorEditValue.h"

#include <cctype>

namespace nx::panels {

ColorEditValue ReadColorEditValue(std::string_view text) {
    ColorEditValue out;
    if (text.empty()) {
        out.correctedText = "0";
        return out;
    }
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        digits = true;
        if (value <= 255) value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (!digits) return out;  // no digits: 0, the text stays
    if (negative && value != 0) {
        // A colour byte has no negative values: a minus sign would otherwise
        // wrap round to a bright colour.
        out.correctedText = "0";
        return out;
    }
    if (value > 255) {
        out.value = 255;
        out.correctedText = "255";
        return out;
    }
    out.value = int(value);
    return out;
}

}  // namespace nx::panels
