// The products the update check asks the update service about, one row each,
// in the order of the update list: the mouse's firmware, the keyboard's
// firmware, the mouse pad's firmware and the application. The app key the
// service knows a product by is made of the pieces in these rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace nx::update {

struct UpdateProductRow {
    int kindNumber;           // non-zero: hexadecimal versions (device rows); 0: decimal (application)
    int secondNumber;         // app key piece
    int currentVersion;       // 0 in the table; filled in before a check
    std::string vendorWord;   // app key piece
    std::string modelCode;    // app key piece; kApplicationModelCode marks the application row
    std::string typeCode;     // app key piece
    std::string displayName;  // shown in the list
    std::string versionText;  // the application's installed version before a successful check
    uint16_t deviceKind;      // the device model whose firmware the row is (0: the application)
};

// The reserved model code of the application row (compared without regard
// to case).
inline constexpr char kApplicationModelCode[] = "NXAPP";

inline const std::array<UpdateProductRow, 4> kUpdateProducts = {{
    {2, 1, 0, "nxrb31", "M31", "FW", "NX-RB31 Mouse", "", 2},
    {1, 1, 0, "nxrb31", "K31", "FW", "NX-RB31", "", 1},
    {3, 1, 0, "nxrb31", "P31", "FW", "NX-RB31 Mouse Pad", "", 3},
    {0, 1, 0, "nxrb31", kApplicationModelCode, "AP", "NX-RB31 Device Center", "NX-RB31 V.01", 0},
}};

// Whether the row is the application row (by its model code).
bool IsApplicationRow(const UpdateProductRow& row);
// Device rows carry hexadecimal versions, the application row decimal ones.
inline bool IsHexadecimalRow(const UpdateProductRow& row) { return row.kindNumber != 0; }

}  // namespace nx::update
