/*
 * Reads and writes one recoil bullet as six consecutive entries of a document's "Events" array.
 * Reading accepts a missing array or element, any case of "down" and numbers stored as strings;
 * writing sets all four fields of all six entries.
 */
#include "panels/RecoilPatterns.h"

#include <cctype>

#include "profiles/JsonFields.h"

namespace nx::panels {
namespace {

const Json::Value& EventAt(const Json::Value& doc, int index) {
    // A missing event returns this static null by reference, which the helpers below read as not
    // "down" and 0.
    static const Json::Value kNull;
    const Json::Value& events = JsonMember(doc, "Events");
    if (!events.isArray() || index < 0 || Json::ArrayIndex(index) >= events.size()) return kNull;
    return events[Json::ArrayIndex(index)];
}

bool IsDownAnyCase(const Json::Value& event) {
    const Json::Value& a = JsonMember(event, "Action");
    if (!a.isString()) return false;
    std::string text = a.asString();
    // Lower-casing lets "Down" and "DOWN" count as down.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text == "down";
}

int NumberOf(const Json::Value& event, const char* key) {
    const Json::Value& v = JsonMember(event, key);
    if (v.isInt()) return v.asInt();
    // Any other type reads as 0.
    if (v.isString()) return EditNumber(v.asString());
    return 0;
}

void Set(Json::Value& element, int type, bool down, int button, int delay) {
    if (!element.isObject()) element = Json::Value(Json::objectValue);
    element["Action"] = down ? "down" : "up";
    element["Button"] = button;
    element["Delay"] = delay;
    element["Type"] = type;
}

}  // namespace

std::string RecoilFileName(int gun) { return "ShootData_" + std::to_string(gun) + ".Shoot"; }

// Example: " 12ms" skips the space and gives 12; "ms" has no digits and gives 0.
int EditNumber(const std::string& text) {
    long long n = 0;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool any = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        any = true;
        if (n < 1000000000) n = n * 10 + (text[i] - '0');
    }
    return any ? int(n) : 0;
}

Bullet ReadBullet(const Json::Value& doc, int bullet) {
    Bullet b;
    // Only entries 2 and 3 of the six are read, entries 8 and 9 for bullet 1, and the delay comes
    // from the vertical move.
    const Json::Value& horizontal = EventAt(doc, kEventsPerBullet * bullet + 2);
    const Json::Value& vertical = EventAt(doc, kEventsPerBullet * bullet + 3);
    b.left = IsDownAnyCase(horizontal);
    b.x = NumberOf(horizontal, "Button");
    b.up = IsDownAnyCase(vertical);
    b.y = NumberOf(vertical, "Button");
    b.delay = NumberOf(vertical, "Delay");
    return b;
}

void WriteBullet(Json::Value& doc, int bullet, const Bullet& v) {
    if (!doc.isObject()) doc = Json::Value(Json::objectValue);
    Json::Value& events = doc["Events"];
    if (!events.isArray()) events = Json::Value(Json::arrayValue);
    const Json::ArrayIndex first = Json::ArrayIndex(kEventsPerBullet * bullet);
    // Elements before the bullet that did not exist stay null.
    if (events.size() < first + kEventsPerBullet) events.resize(first + kEventsPerBullet);
    // Click down with delay 10 and up with 0, then the two moves (the horizontal with delay 5, the
    // vertical with the bullet's delay), then zero moves in the same directions.
    Set(events[first + 0], 1, true, 1, 10);
    Set(events[first + 1], 1, false, 1, 0);
    Set(events[first + 2], 4, v.left, v.x, 5);
    Set(events[first + 3], 5, v.up, v.y, v.delay);
    Set(events[first + 4], 4, v.left, 0, 0);
    Set(events[first + 5], 5, v.up, 0, 0);
}

}  // namespace nx::panels
