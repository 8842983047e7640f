// The colour picker of the main window, for the panels' controllers.
#pragma once

#include <cstdint>

namespace nx {
class CMainWnd;
}

namespace nx::light {

// The colour picker as a modal child of the main window: the colour to start
// from, whether the seven-colour choice is offered. Returns the modal result
// (1 confirmed); colour and sevenColor receive the choice. -1 when a picker is
// open already.
int RunColorPicker(CMainWnd& window, uint32_t& colour, bool offerSevenColor, int* sevenColor = nullptr);

}  // namespace nx::light
