/*
 * Runs the colour-selection panel as a modal auxiliary window of the main window, seeded with the
 * current colour and seven-colour setting. The caller's values change only on a result of 1 with
 * the panel still alive.
 */
#include "app/ColourPicker.h"

#include <QPointer>

#include "app/MainWnd.h"
#include "panels/ColorSelectWnd.h"

namespace nx::light {

int RunColorPicker(CMainWnd& window, uint32_t& colour, bool offerSevenColor, int* sevenColor) {
    // A second picker is refused with -1, leaving colour and sevenColor untouched.
    if (window.AuxiliaryWindowOf(CMainWnd::kAuxColorPicker)) return -1;
    auto* picker = new panels::CColorSelectWnd;
    // A failed Create returns 0, the same result as a cancelled picker.
    if (!picker->Create(&window, QStringLiteral("PalletDialog"), 0, 0, 800, 572, true)) {
        delete picker;
        return 0;
    }
    picker->SetDisplayScale(window.DisplayScale());
    picker->SetColor(colour);
    picker->SetSevenColorAvailable(offerSevenColor ? 1 : 0);
    if (offerSevenColor && sevenColor) picker->SetSevenColor(*sevenColor);
    picker->CenterWindow();
    // The window is deleted later: its answers are read as soon as it returns.
    QPointer<panels::CColorSelectWnd> guard(picker);
    const int result = window.OpenAuxiliaryWindow(CMainWnd::kAuxColorPicker, picker);
    if (result == 1 && guard) {
        colour = guard->GetColor();
        // When the seven-colour choice is not offered, a given sevenColor is reset to 0 rather
        // than left as it was.
        if (sevenColor) *sevenColor = offerSevenColor ? guard->GetSevenColor() : 0;
    }
    return result;
}

}  // namespace nx::light
