/*
 * Holds the table of property names each flow accepts with the kind of value each carries, and the
 * text conversions around it. FindProperty checks a name against the table for one flow,
 * FormatValue turns a stored or read value into the decimal text the caller gets, and NarrowName
 * turns the caller's UTF-16 name into the narrow name the lookups use.
 */
#include "audio/conflib/Properties.h"

#include <array>
#include <charconv>
#include <cmath>

namespace nx::audioconf {
namespace {

constexpr int32_t P = 0;
constexpr int32_t R = 1;
using K = ValueKind;

// GetSupportFeature appears once for each flow; the flow field keeps the two entries apart.
constexpr std::array kProperties = {
    // Playback device: equaliser, surround, room.
    PropertyInfo{"VirtualSurroundEffectControl", P, K::kInteger},
    PropertyInfo{"XearSurrHP_Enable", P, K::kInteger},
    PropertyInfo{"XearSurrHP_Room", P, K::kInteger},
    PropertyInfo{"XearSurrHP_Mode", P, K::kInteger},
    PropertyInfo{"Enable_EQ_GFX", P, K::kInteger},
    PropertyInfo{"EQ_Slider1", P, K::kInteger},
    PropertyInfo{"EQ_Slider2", P, K::kInteger},
    PropertyInfo{"EQ_Slider3", P, K::kInteger},
    PropertyInfo{"EQ_Slider4", P, K::kInteger},
    PropertyInfo{"EQ_Slider5", P, K::kInteger},
    PropertyInfo{"EQ_Slider6", P, K::kInteger},
    PropertyInfo{"EQ_Slider7", P, K::kInteger},
    PropertyInfo{"EQ_Slider8", P, K::kInteger},
    PropertyInfo{"EQ_Slider9", P, K::kInteger},
    PropertyInfo{"EQ_Slider10", P, K::kInteger},
    PropertyInfo{"Enable_RFX_GFX", P, K::kInteger},
    PropertyInfo{"RFX_ENVIRONMENT", P, K::kInteger},
    PropertyInfo{"RFX_ROOMSIZE", P, K::kInteger},
    PropertyInfo{"GetSupportFeature", P, K::kReadOnly},
    // Recording device: microphone, monitor, noise cancelling, voice effect.
    PropertyInfo{"Enable_ENC_LFX", R, K::kInteger},
    PropertyInfo{"MuteControl", R, K::kInteger},
    PropertyInfo{"VolumeControl", R, K::kInteger},
    PropertyInfo{"VolumeScalarControl", R, K::kScalar},
    PropertyInfo{"AAMuteControl", R, K::kInteger},
    PropertyInfo{"AAVolumeControl", R, K::kInteger},
    PropertyInfo{"AAVolumeScalarControl", R, K::kScalar},
    PropertyInfo{"GetAAMaxVol", R, K::kReadOnly},
    PropertyInfo{"Enable_MAGICVOICE", R, K::kInteger},
    PropertyInfo{"MagicVoice_Selection", R, K::kInteger},
    PropertyInfo{"Enable_MICECHO", R, K::kInteger},
    PropertyInfo{"GetSupportFeature", R, K::kReadOnly},
};

}  // namespace

// A linear scan over the table; a name listed only under the other flow gives null.
const PropertyInfo* FindProperty(std::string_view name, int32_t flow) {
    for (const auto& p : kProperties) {
        if (p.flow == flow && p.name == name) return &p;
    }
    return nullptr;
}

std::string FormatValue(ValueKind kind, double value) {
    char buf[64];
    std::to_chars_result r;
    if (kind == ValueKind::kScalar) {
        // A scalar prints as the shortest float text that reads back the same: 0.5 becomes "0.5".
        r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value));
    } else {
        // Other kinds are rounded to a whole number, halves away from zero: 2.6 becomes "3", -2.5
        // becomes "-3".
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(std::llround(value)));
    }
    return std::string(buf, r.ptr);
}

std::string NarrowName(const char16_t* name) {
    std::string out;
    if (!name) return out;
    for (size_t i = 0;; ++i) {
        // Names longer than 128 characters give an empty result, which the caller treats as an
        // unknown property.
        if (i > 128) return {};
        const char16_t c = name[i];
        if (c == 0) break;
        // Any character outside printable ASCII empties the whole name rather than being dropped
        // or replaced.
        if (c < 0x20 || c > 0x7E) return {};
        out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace nx::audioconf
