// Which card controls carry the microphone and monitor properties, for the
// control lists of real USB audio cards as `amixer -c N contents` shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "audio/conflib/MixerMapping.h"

namespace {

using nx::audioconf::CardControl;
using nx::audioconf::MapHeadsetControls;
using Use = nx::audioconf::MappedControl::Use;

// Sw makes a switch with range 0 to 1; Vol makes a non-switch with the given range. Both default
// to one channel.
CardControl Sw(const char* name, int channels = 1) { return {name, 0, true, 0, 1, channels}; }
CardControl Vol(const char* name, long min, long max, int channels = 1) {
    return {name, 0, false, min, max, channels};
}

// label names the case in the failure trace. expected holds the whole mapping, so an extra mapped
// property fails as surely as a missing one.
struct Card {
    const char* label;
    std::vector<CardControl> controls;
    // property -> expected control name; properties not listed must not be mapped.
    std::map<std::string, std::string> expected;
};

// The capture switch becomes MuteControl, and the capture volume becomes both VolumeScalarControl
// and VolumeControl. The AA properties come from a microphone or sidetone playback unit. Cards
// with no such unit get no AA property, and a volume whose range is 0 to 0 is left out.
TEST(MixerMapping, RealCardsControlLists) {
    const Card cards[] = {
        {"USB headset adapter with microphone monitor (0C76-style chip)",
         {Sw("Speaker Playback Switch"), Vol("Speaker Playback Volume", 0, 151, 2), Sw("Mic Playback Switch"),
          Vol("Mic Playback Volume", 0, 32), Sw("Mic Capture Switch"), Vol("Mic Capture Volume", 0, 16),
          Sw("Auto Gain Control")},
         {{"MuteControl", "Mic Capture Switch"},
          {"VolumeScalarControl", "Mic Capture Volume"},
          {"VolumeControl", "Mic Capture Volume"},
          {"AAMuteControl", "Mic Playback Switch"},
          {"AAVolumeScalarControl", "Mic Playback Volume"},
          {"AAVolumeControl", "Mic Playback Volume"},
          {"GetAAMaxVol", "Mic Playback Volume"}}},
        {"Headset whose speaker is called Headset (no monitor)",
         {Sw("Headset Playback Switch"), Vol("Headset Playback Volume", 0, 100, 2), Sw("Headset Capture Switch"),
          Vol("Headset Capture Volume", 0, 4096)},
         {{"MuteControl", "Headset Capture Switch"},
          {"VolumeScalarControl", "Headset Capture Volume"},
          {"VolumeControl", "Headset Capture Volume"}}},
        {"Office headset with a sidetone unit",
         {Sw("Sidetone Playback Switch"), Vol("Sidetone Playback Volume", 0, 22), Sw("Headset Playback Switch", 2),
          Vol("Headset Playback Volume", 0, 66, 2), Sw("Headset Capture Switch"), Vol("Headset Capture Volume", 0, 22)},
         {{"MuteControl", "Headset Capture Switch"},
          {"VolumeScalarControl", "Headset Capture Volume"},
          {"VolumeControl", "Headset Capture Volume"},
          {"AAMuteControl", "Sidetone Playback Switch"},
          {"AAVolumeScalarControl", "Sidetone Playback Volume"},
          {"AAVolumeControl", "Sidetone Playback Volume"},
          {"GetAAMaxVol", "Sidetone Playback Volume"}}},
        {"Gaming headset with one unnamed capture unit",
         {Sw("PCM Playback Switch"), Vol("PCM Playback Volume", 0, 64, 2), Sw("Capture Switch"),
          Vol("Capture Volume", 0, 127)},
         {{"MuteControl", "Capture Switch"},
          {"VolumeScalarControl", "Capture Volume"},
          {"VolumeControl", "Capture Volume"}}},
        {"Line input only: any capture unit serves",
         {Vol("PCM Playback Volume", 0, 255, 2), Sw("Line Capture Switch"), Vol("Line Capture Volume", 0, 30)},
         {{"MuteControl", "Line Capture Switch"},
          {"VolumeScalarControl", "Line Capture Volume"},
          {"VolumeControl", "Line Capture Volume"}}},
        {"USB DAC without microphone", {Sw("PCM Playback Switch"), Vol("PCM Playback Volume", 0, 127, 2)}, {}},
        {"Microphone volume without a range is not a volume",
         {Sw("Mic Capture Switch"), Vol("Mic Capture Volume", 0, 0)},
         {{"MuteControl", "Mic Capture Switch"}}},
    };
    for (const auto& card : cards) {
        SCOPED_TRACE(card.label);
        const auto mapped = MapHeadsetControls(card.controls);
        std::map<std::string, std::string> names;
        // Only control names are compared here; the Use of three properties is checked after.
        for (const auto& [property, m] : mapped) names[property] = m.control.name;
        EXPECT_EQ(names, card.expected);
        // The Use is only checked for properties this card mapped. MuteControl is an inverted
        // switch, AAVolumeScalarControl a scalar and GetAAMaxVol a maximum in decibels.
        if (auto it = mapped.find("MuteControl"); it != mapped.end()) {
            EXPECT_EQ(it->second.use, Use::kInvertedSwitch);
        }
        if (auto it = mapped.find("AAVolumeScalarControl"); it != mapped.end()) {
            EXPECT_EQ(it->second.use, Use::kScalar);
        }
        if (auto it = mapped.find("GetAAMaxVol"); it != mapped.end()) {
            EXPECT_EQ(it->second.use, Use::kMaxDecibel);
        }
    }
}

// The range -10 to 30 is 40 wide, so 0.75 gives -10 + 0.75 * 40 = 20. Scalars below 0, above 1 or
// NaN clamp to -10 or 30. ScalarOf reverses this: (20 + 10) / 40 = 0.75, and 99 clamps to 1.0. A
// range 5 to 5 gives 0 instead of dividing by zero.
TEST(MixerMapping, ScalarOverTheControlsRange) {
    const CardControl c = Vol("Mic Capture Volume", -10, 30);
    struct {
        double scalar;
        long raw;
    } cases[] = {{0.0, -10}, {1.0, 30}, {0.75, 20}, {-0.5, -10}, {7.0, 30}, {std::nan(""), -10}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.scalar);
        EXPECT_EQ(nx::audioconf::RawOfScalar(c, k.scalar), k.raw);
    }
    EXPECT_DOUBLE_EQ(nx::audioconf::ScalarOf(c, 20), 0.75);
    EXPECT_DOUBLE_EQ(nx::audioconf::ScalarOf(c, 99), 1.0);
    EXPECT_DOUBLE_EQ(nx::audioconf::ScalarOf(Vol("x", 5, 5), 5), 0.0);
}

}  // namespace
