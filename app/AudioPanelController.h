// The controller of the lighting panel's audio controls on a keyboard's page:
// the audio mode list, the background / foreground and seven-colour options,
// the audio colour edits, swatches and palette, and the button that turns
// the background black. Each change reads the keyboard's audio lighting
// record from the panel, changes it and hands it to the keyboard (stored in
// the profile, saved, applied); the panel then shows the record as the
// keyboard keeps it.
#pragma once

namespace nx::pages {
class CKeyboardDevicePageUI;
}

namespace nx::audiopanel {

// Nothing for a page without the panel's audio controls.
void AttachAudioPanelController(pages::CKeyboardDevicePageUI& page);

}  // namespace nx::audiopanel
