// Sizes the key panel, the macro editor and the recoil panel share, so their
// rows line up when one replaces another on a page.
#pragma once

namespace nx::panels {

// Height of a row of fields, buttons and list entries.
inline constexpr int kPanelRowHeight = 30;

}  // namespace nx::panels
