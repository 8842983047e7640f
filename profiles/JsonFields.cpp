/*
 * Reads jsoncpp values without throwing on wrong types and builds documents path by path. Readers
 * return the shared null value, 0 or an empty string when a member is missing or has the wrong
 * type. Writers replace a value of the wrong type with an empty object or array, and its contents
 * are lost. Small string checks for names read from files sit here as well.
 */
#include "profiles/JsonFields.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace nx {

const Json::Value& JsonMember(const Json::Value& v, const char* key) {
    // find is used instead of operator[] so a read never adds the member and works on a const
    // value.
    if (!v.isObject()) return Json::Value::nullSingleton();
    const Json::Value* found = v.find(key, key + std::strlen(key));
    return found ? *found : Json::Value::nullSingleton();
}

const Json::Value& JsonElement(const Json::Value& v, int64_t index) {
    if (!v.isArray() || index < 0 || index >= static_cast<int64_t>(v.size()))
        return Json::Value::nullSingleton();
    return v[static_cast<Json::ArrayIndex>(index)];
}

std::optional<int64_t> JsonInteger(const Json::Value& v) {
    switch (v.type()) {
    case Json::intValue:
        return static_cast<int64_t>(v.asLargestInt());
    case Json::uintValue: {
        const Json::LargestUInt u = v.asLargestUInt();
        // Unsigned values above the int64 maximum give no integer instead of wrapping to a
        // negative number.
        if (u > static_cast<Json::LargestUInt>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return static_cast<int64_t>(u);
    }
    case Json::realValue: {
        const double d = v.asDouble();
        // A real counts only when it is finite, whole and within ±9.2e18, just inside the int64
        // range, so the cast cannot overflow; 3.0 gives 3, and 3.5 gives none.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18)
            return std::nullopt;
        return static_cast<int64_t>(d);
    }
    default:
        return std::nullopt;
    }
}

uint8_t JsonReadFlag(const Json::Value& obj, const char* key) {
    const Json::Value& v = JsonMember(obj, key);
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (v.isNumeric()) {
        if (const auto n = JsonInteger(v)) return *n != 0 ? 1 : 0;
        // Reached for a fractional or too large number: any finite non-zero value, e.g. 0.5,
        // counts as set.
        const double d = v.asDouble();
        return (std::isfinite(d) && d != 0.0) ? 1 : 0;
    }
    return 0;
}

std::string JsonReadString(const Json::Value& obj, const char* key) {
    const Json::Value& v = JsonMember(obj, key);
    return v.isString() ? v.asString() : std::string();
}

Json::Value& JsonMakeObject(Json::Value& v) {
    if (!v.isObject()) v = Json::Value(Json::objectValue);
    return v;
}

Json::Value& JsonObjectMember(Json::Value& parent, const char* key) {
    Json::Value& m = JsonMakeObject(parent)[key];
    if (!m.isObject()) m = Json::Value(Json::objectValue);
    return m;
}

Json::Value& JsonArrayMember(Json::Value& parent, const char* key) {
    Json::Value& m = JsonMakeObject(parent)[key];
    if (!m.isArray()) m = Json::Value(Json::arrayValue);
    return m;
}

Json::Value& JsonAnyElement(Json::Value& arr, Json::ArrayIndex index) {
    if (!arr.isArray()) arr = Json::Value(Json::arrayValue);
    // jsoncpp's operator[] on an array grows it with nulls up to index.
    return arr[index];
}

Json::Value& JsonObjectElement(Json::Value& arr, Json::ArrayIndex index) {
    Json::Value& e = JsonAnyElement(arr, index);
    if (!e.isObject()) e = Json::Value(Json::objectValue);
    return e;
}

bool IsSafeFileStem(const std::string& name) {
    // Rejects both separators, any "..", and embedded NUL, so the name stays one entry inside a
    // folder; "a..b" is rejected as well.
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Each byte goes through unsigned char before tolower, so negative char values are never
        // passed to it.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string TrimWhiteSpace(const std::string& text) {
    const char* ws = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(ws);
    // Empty text or text made only of whitespace gives an empty string.
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(ws);
    return text.substr(first, last - first + 1);
}

}  // namespace nx
