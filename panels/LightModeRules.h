// Which groups of the lighting panel a light mode enables or shows, per
// device kind: one table per kind, one row per group of modes. A kind that
// gets the panel adds its table (and its row in KindRules); nothing else
// changes.
#pragma once

#include <cstdint>
#include <span>

namespace nx::panels {

// The two texts of the direction options, as language keys.
struct DirectionTexts {
    const char* left;   // "deng_FXL_check" (direction 1)
    const char* right;  // "deng_FXR_check" (direction 0)
};

// One row: the modes it covers and the state of every group in them.
struct LightModeRule {
    std::span<const int> modes;
    bool sevenColor = false;  // "deng_7color_check"
    bool colour = false;      // "deng_color_layout"
    bool palette = false;     // "colorpallet_layout"
    bool direction = false;   // "deng_fx_layout"
    bool brightness = false;  // "deng_light_layout"
    bool speed = false;       // "deng_speed_layout"
    bool sameMode = false;    // the same-mode button is offered
    bool colourGroup = true;  // "light_color_layout"
    bool speedHidden = false; // "deng_speed_layout" not shown
    bool showZzcc = false;    // "light_combo_ZZCCmodeSelectLayout"
    bool showCustom = false;  // "lightcustom_layout"
    bool showAudio = false;   // "light_combo_AudiomodeSelectLayout"
    int colourPage = 0;       // page of "light_color_tablayout"
    const DirectionTexts* texts = nullptr;  // null: the kind's default texts
};

// What every mode of a kind starts from, before its row applies.
struct KindRules {
    std::span<const LightModeRule> rows;
    // The direction texts of modes whose row names none; null: the
    // layout's texts stay.
    const DirectionTexts* defaultTexts = nullptr;
};

// The rules of a device kind (1 keyboard, 2 mouse, 3 mouse pad, 4 and 7
// headset); null for other kinds, which the panel leaves as they are.
const KindRules* RulesOfKind(int kind);

// The row that covers mode m; a row with everything off (the "above the
// last mode" row) when none does.
const LightModeRule& RuleOfMode(const KindRules& rules, int mode);

}  // namespace nx::panels
