// The colours of the program's dark skin as a palette, for what its style
// sheets do not style: plain buttons, combo boxes, lists, line edits, check
// boxes, scroll bars and the file and message dialogs Qt draws itself. Without
// it they keep the light default palette under the skin's light text.
#pragma once

#include <QPalette>

namespace nx::ui {

QPalette SkinPalette();
// Makes SkinPalette the application's palette (once; later calls do nothing).
void ApplySkinPalette();

}  // namespace nx::ui
