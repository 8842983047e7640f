// Typed access to members of JSON documents read from disk. A member that is
// missing, null, of the wrong JSON type or a number outside its field reads
// as missing (0, false, empty text); writers turn whatever stands in the way
// into the object or array they need, so no document can make them throw.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace nx {

// The member of an object; null when v is not an object or has no such member.
const Json::Value& JsonMember(const Json::Value& v, const char* key);
// Element i of an array; null when v is not an array or i is out of range.
const Json::Value& JsonElement(const Json::Value& v, int64_t index);

// The integral value of a number (integers, and reals with no fraction);
// empty for anything else and for numbers outside 64-bit range.
std::optional<int64_t> JsonInteger(const Json::Value& v);

// An integer member that fits into T; otherwise 0.
template <typename T>
T JsonReadInt(const Json::Value& obj, const char* key) {
    const std::optional<int64_t> n = JsonInteger(JsonMember(obj, key));
    if (!n) return 0;
    if constexpr (std::numeric_limits<T>::is_signed) {
        if (*n < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            *n > static_cast<int64_t>(std::numeric_limits<T>::max()))
            return 0;
    } else {
        if (*n < 0 || static_cast<uint64_t>(*n) > std::numeric_limits<T>::max()) return 0;
    }
    return static_cast<T>(*n);
}

// An integer as it is written into a file (as a 64-bit number: nothing cut).
inline Json::Value JsonInt(int64_t v) { return Json::Value(static_cast<Json::Int64>(v)); }

// A flag: any non-zero number (or true) reads as 1, everything else as 0.
uint8_t JsonReadFlag(const Json::Value& obj, const char* key);
// A text member; empty for anything that is not a string.
std::string JsonReadString(const Json::Value& obj, const char* key);

// The member key of parent as an object (parent becomes an object first).
Json::Value& JsonObjectMember(Json::Value& parent, const char* key);
// The member key of parent as an array (parent becomes an object first).
Json::Value& JsonArrayMember(Json::Value& parent, const char* key);
// Element index of arr as an object (arr becomes an array first; the array
// grows with nulls up to the index).
Json::Value& JsonObjectElement(Json::Value& arr, Json::ArrayIndex index);
// Element index of arr, whatever it holds (arr becomes an array first).
Json::Value& JsonAnyElement(Json::Value& arr, Json::ArrayIndex index);
// Makes v an object unless it is one.
Json::Value& JsonMakeObject(Json::Value& v);

// A name read from a file that is to become part of a file name: accepted
// only when it can not lead outside its folder (no separator, no "..", no NUL).
bool IsSafeFileStem(const std::string& name);

// Letter case ignored (ASCII), as names in lists are compared.
bool EqualsIgnoringCase(const std::string& a, const std::string& b);
// White space trimmed at both ends.
std::string TrimWhiteSpace(const std::string& text);

}  // namespace nx
