// The recoil pattern files "ShootData_" + gun + ".Shoot": four guns of 30
// bullets, each bullet six macro events (a left click, a horizontal and a
// vertical move, the bullet's delay, two zero moves). Reading and writing
// one bullet without touching the rest of the document.
#pragma once

#include <json/json.h>

#include <string>

namespace nx::panels {

inline constexpr int kRecoilGuns = 4;
inline constexpr int kRecoilBullets = 30;
inline constexpr int kEventsPerBullet = 6;

std::string RecoilFileName(int gun);

struct Bullet {
    bool left = false;  // horizontal "down": to the left (else to the right)
    bool up = false;    // vertical "down": upwards (else downwards)
    int x = 0;          // horizontal distance
    int y = 0;          // vertical distance
    int delay = 0;      // after the bullet
};

// Bullet b of a pattern document; missing elements read as zero moves.
Bullet ReadBullet(const Json::Value& doc, int bullet);
// Sets "Action", "Button", "Delay" and "Type" of elements 6b .. 6b+5 (the
// array grows as needed; other members and elements stay).
void WriteBullet(Json::Value& doc, int bullet, const Bullet& value);
// Leading decimal digits of an edit's text; none give 0.
int EditNumber(const std::string& text);

}  // namespace nx::panels
