// The small stores next to profiles and macros: the built-in light effect
// lists of default_light.json, the custom light names of zorat_light.config,
// macro name lists, and the colour picker's swatch store.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profiles/JsonFileStore.h"

namespace nx {

// The lists the panels show for one light index (keyboard 0, mouse 1, mouse
// pad 2, headset 3). A list whose element is missing from the file is not
// present, and the device keeps its previous one.
struct DefaultLightLists {
    bool hasModes = false;
    std::vector<std::string> names;
    std::vector<bool> visible;
    std::vector<int> codes;
    bool hasAreas = false;
    std::vector<std::string> areaNames;
};

// "DefaultLightName"[lightIndex] and "AreaLightName"[lightIndex].
DefaultLightLists ReadDefaultLightLists(const std::string& defaultLightPath, int lightIndex);
// "LightInfo"[lightIndex][i]."LightName"; empty when the element is missing.
std::optional<std::vector<std::string>> ReadCustomLightNames(const std::string& lightConfigPath,
                                                             int lightIndex);
// "MacroInfo"[i]."MacroName" of macro.config or zorat_macro.config.
std::vector<std::string> ReadMacroNames(const std::string& macroConfigPath);

// Colours as the colour store writes them: 8 upper-case hexadecimal digits of
// the ARGB value. Reading is an unsigned base-16 conversion of the leading
// hexadecimal digits; empty when there are none or the value exceeds 32 bits.
std::string FormatSwatchColor(uint32_t argb);
std::optional<uint32_t> ParseSwatchColor(const std::string& text);

inline constexpr int kSwatchCount = 20;

struct Swatch {
    std::optional<uint32_t> color;  // empty: the layout's colour stays
    std::string userData;           // collected swatches: "1" holds a colour
};

struct SwatchSet {
    std::array<Swatch, kSwatchCount> swatches;
    int selected = 0;
};

// color_option_info.config: the product folder's copy, seeded from the
// installed one when missing.
class ColourStore {
public:
    // Paths of the user's file and of the installed default.
    ColourStore(std::string userPath, std::string defaultPath);

    // Reads the user's file; when it is null, the installed copy is read and
    // written to the user's folder.
    void Open();
    bool IsNull() const;

    SwatchSet PresetSwatches() const;
    SwatchSet CollectedSwatches() const;
    // Re-read the file, replace one set with the given one, write the file.
    bool SavePresetSwatches(const SwatchSet& set);
    bool SaveCollectedSwatches(const SwatchSet& set);

private:
    std::string userPath_;
    std::string defaultPath_;
    bool SaveSet(const char* member, const char* selectMember, const SwatchSet& set, bool withUserData);

    JsonFileStore store_;
    Json::Value doc_;
};

}  // namespace nx
