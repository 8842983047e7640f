// The main window's handlers of the lighting panel's audio controls: the
// audio mode list, the background / foreground and seven-colour options, the
// audio colour edits, swatches and palette, and the button that turns the
// background black. Each reads the keyboard's audio lighting record from the
// panel, changes it, and hands it to the keyboard (stored in the profile,
// saved, applied); the panel then shows the record as the keyboard keeps it.
// Nothing happens without a current keyboard with a panel.
#pragma once

#include "ui/UiTypes.h"

namespace nx {
class CMainWnd;
}

namespace nx::audiopanel {

// "itemselect" of "light_combo_audiomodeSelect".
void AudioModeSelected(CMainWnd& window);
// "selectchanged" of "deng_7audiocolor_check", "audio_BkColor_check",
// "audio_FgColor_check".
void AudioOptionChanged(CMainWnd& window, const ui::TNotifyUI& msg);
// Click on "audiocolor_option_"n.
void AudioPresetClicked(CMainWnd& window, int n);
// "colorchanged" of "deng_audioColor_Pallet".
void AudioPaletteChanged(CMainWnd& window);
// "killfocus" of "deng_audioedit_R" (0), "deng_audioedit_G" (1), "deng_audioedit_B" (2).
void AudioEditKillFocus(CMainWnd& window, int component);
// Click on "Close_bkColor_btn".
void AudioBackgroundOff(CMainWnd& window);

}  // namespace nx::audiopanel
