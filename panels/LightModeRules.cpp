/*
 * Holds the constant tables that decide which lighting-panel groups each light mode enables or
 * shows, one table per device kind, and the two lookups over them. Each table row pairs a span of
 * mode numbers with the seven column flags set by Row, and With adjusts a copy of a row with the
 * extra fields. RulesOfKind picks a kind's table, and RuleOfMode scans that table for the first
 * row listing the mode. All data lives in static constexpr storage, so the spans and returned
 * references stay valid for the whole program.
 */
#include "panels/LightModeRules.h"

#include <algorithm>
#include <array>

namespace nx::panels {
namespace {

// Columns: 7-colour, colour, palette, direction, brightness, speed, same.
constexpr LightModeRule Row(std::span<const int> modes, bool seven, bool colour, bool palette, bool direction,
                            bool brightness, bool speed, bool same) {
    // Default-initialised, so every field Row does not set keeps the struct default: colourGroup
    // true, the show and hide flags false, colourPage 0, and texts null.
    LightModeRule r;
    r.modes = modes;
    r.sevenColor = seven;
    r.colour = colour;
    r.palette = palette;
    r.direction = direction;
    r.brightness = brightness;
    r.speed = speed;
    r.sameMode = same;
    return r;
}

// Takes the row by value and lets the lambda edit that copy. This is how rows set the fields past
// the seven columns while the table stays a constexpr initialiser. The auto parameter needs C++20.
constexpr LightModeRule With(LightModeRule r, auto change) {
    change(r);
    return r;
}

// Each pair is {left, right}: the first key labels "deng_FXL_check" (direction 1) and the second
// "deng_FXR_check" (direction 0). kDownUp and kUpDown use the same two keys in swapped order.
constexpr DirectionTexts kRightLeft{"light_set_right_to_left_text", "light_set_left_to_right_text"};
constexpr DirectionTexts kClockwise{"light_set_clockwise_text", "light_set_anticlockwise_text"};
constexpr DirectionTexts kDownUp{"light_set_down_to_up_text", "light_set_up_to_down_text"};
constexpr DirectionTexts kUpDown{"light_set_up_to_down_text", "light_set_down_to_up_text"};
constexpr DirectionTexts kOutsideIn{"light_set_outside_to_inside_text", "light_set_inside_to_outside_text"};

// --- Keyboard -----------------------------------------------------------------
constexpr int kKb1[] = {1, 2};
// The modes in one array share a row. Because RuleOfMode returns the first match, a mode should
// appear in only one array. Keyboard modes 0 and 19 appear in none, so they get kNothing.
constexpr int kKb3[] = {3, 24};
constexpr int kKb4[] = {4};
constexpr int kKb5[] = {5, 23};
constexpr int kKb6[] = {6};
constexpr int kKb7[] = {7, 8, 9, 10, 13, 14, 15, 22, 25};
constexpr int kKb11[] = {11, 26};
constexpr int kKb12[] = {12};
constexpr int kKb16[] = {16};
constexpr int kKb17[] = {17};
constexpr int kKb18[] = {18};
constexpr int kKb20[] = {20};
constexpr int kKb21[] = {21};
constexpr int kKb27[] = {27};
constexpr int kKb28[] = {28};
constexpr int kKb29[] = {29};
constexpr int kKb30[] = {30};

// Column order follows Row. For example, the kKb4 row turns off seven-colour, colour, palette and
// direction, keeps brightness and speed on, offers same-mode, and hides the colour group.
constexpr LightModeRule kKeyboardRows[] = {
    Row(kKb1, 1, 1, 1, 1, 1, 1, 0),
    With(Row(kKb3, 1, 1, 1, 1, 1, 1, 0), [](LightModeRule& r) { r.texts = &kClockwise; }),
    With(Row(kKb4, 0, 0, 0, 0, 1, 1, 1), [](LightModeRule& r) { r.colourGroup = false; }),
    Row(kKb5, 1, 1, 1, 0, 1, 1, 1),
    Row(kKb6, 1, 1, 1, 0, 1, 0, 1),
    Row(kKb7, 1, 1, 1, 0, 1, 1, 0),
    With(Row(kKb11, 0, 0, 0, 0, 1, 1, 0), [](LightModeRule& r) { r.colourGroup = false; }),
    With(Row(kKb12, 0, 0, 0, 1, 1, 1, 0), [](LightModeRule& r) { r.texts = &kDownUp; }),
    Row(kKb16, 1, 1, 1, 0, 1, 0, 0),
    With(Row(kKb17, 0, 0, 0, 0, 1, 1, 0),
         [](LightModeRule& r) {
             // The speed column is on, yet the group is hidden, and the ZZCC list is shown in its
             // place.
             r.speedHidden = true;
             r.showZzcc = true;
             r.colourGroup = false;
         }),
    With(Row(kKb18, 0, 0, 0, 1, 1, 0, 0),
         [](LightModeRule& r) {
             r.colourGroup = false;
             r.texts = &kOutsideIn;
         }),
    With(Row(kKb20, 0, 1, 1, 0, 1, 0, 0),
         [](LightModeRule& r) {
             r.speedHidden = true;
             r.showCustom = true;
         }),
    With(Row(kKb21, 1, 1, 1, 1, 1, 1, 0), [](LightModeRule& r) { r.texts = &kUpDown; }),
    Row(kKb27, 0, 0, 0, 0, 1, 1, 0),
    Row(kKb28, 0, 0, 0, 0, 0, 0, 1),
    With(Row(kKb29, 1, 1, 1, 1, 1, 0, 0),
         [](LightModeRule& r) {
             // Mode 29 shows the audio mode list and opens page 1 of the colour tab layout. Speed
             // is off and hidden.
             r.speedHidden = true;
             r.showAudio = true;
             r.colourPage = 1;
         }),
    With(Row(kKb30, 0, 0, 0, 0, 1, 0, 0), [](LightModeRule& r) { r.colourGroup = false; }),
};

// --- Mouse ----------------------------------------------------------------------
constexpr int kMs0[] = {0, 5};
constexpr int kMs1[] = {1};
constexpr int kMs2[] = {2, 4, 6};
constexpr int kMs3[] = {3};
constexpr int kMs7[] = {7, 8};
constexpr int kMs9[] = {9};

// Mouse modes 0 and 5 share the first row. Mode 9 enables only the same-mode button. Modes 10 and
// above get kNothing.
constexpr LightModeRule kMouseRows[] = {
    Row(kMs0, 1, 1, 1, 1, 1, 1, 0), Row(kMs1, 0, 0, 0, 0, 1, 1, 1), Row(kMs2, 1, 1, 1, 0, 1, 1, 1),
    Row(kMs3, 0, 1, 1, 0, 1, 0, 1), Row(kMs7, 0, 0, 0, 0, 1, 1, 0), Row(kMs9, 0, 0, 0, 0, 0, 0, 1),
};

// --- Mouse pad and headset --------------------------------------------------------
constexpr int kPad0[] = {0};
constexpr int kPad1[] = {1};
constexpr int kPad2[] = {2, 4};
constexpr int kPad3[] = {3};
constexpr int kPad8[] = {8};

// Used for kinds 3, 4 and 7 alike. Unlike the mouse table, it has no row for modes 5 to 7.
constexpr LightModeRule kPadRows[] = {
    Row(kPad0, 1, 1, 1, 1, 1, 1, 0), Row(kPad1, 0, 0, 0, 0, 1, 1, 1), Row(kPad2, 1, 1, 1, 0, 1, 1, 1),
    Row(kPad3, 0, 1, 1, 0, 1, 0, 1), Row(kPad8, 0, 0, 0, 0, 0, 0, 1),
};

// The mouse's default direction texts: back-to-front for direction 1, front-to-back for direction
// 0.
constexpr DirectionTexts kBackFront{"light_set_back_to_front_text", "light_set_front_to_back_text"};

constexpr KindRules kKeyboard{kKeyboardRows, &kRightLeft};
constexpr KindRules kMouse{kMouseRows, &kBackFront};
// With null default texts, pad and headset modes keep the layout's direction labels, since no row
// in kPadRows names its own.
constexpr KindRules kPadAndHeadset{kPadRows, nullptr};

// Modes no row covers: only the effect list stays enabled.
constexpr LightModeRule kNothing{};

}  // namespace

// Kinds 3, 4 and 7 share one table. Any other kind returns null, so a caller must check before
// calling RuleOfMode.
const KindRules* RulesOfKind(int kind) {
    switch (kind) {
        case 1: return &kKeyboard;
        case 2: return &kMouse;
        case 3:
        case 4:
        case 7: return &kPadAndHeadset;
        default: return nullptr;
    }
}

// A linear scan in table order; the first row whose span contains the mode wins. For example,
// keyboard mode 24 finds the kKb3 row and its clockwise texts.
const LightModeRule& RuleOfMode(const KindRules& rules, int mode) {
    for (const LightModeRule& row : rules.rows)
        if (std::find(row.modes.begin(), row.modes.end(), mode) != row.modes.end()) return row;
    // kNothing is value-initialised, so all its flags are off except colourGroup, which keeps its
    // default of true.
    return kNothing;
}

}  // namespace nx::panels
