// The main window's handlers of the key assignment panel, the macro editor
// and macro recording: the routes of MainWndRoutes.cpp land here (through
// the names of PendingHandlers.h), and these drive the current device's
// panels, the input hook and the device writes, with the message boxes.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace nx {
class CMainWnd;

namespace keymacro {

// The clock of recording in milliseconds (tests set their own; empty: the
// system's monotonic clock).
void SetRecordingClock(std::function<uint32_t()> clock);
// The file dialog of macro import and export (tests answer it): the chosen
// path, empty when cancelled.
using MacroFileChooser = std::function<QString(CMainWnd& window, bool save)>;
void SetMacroFileChooser(MacroFileChooser chooser);

// Whether a recording runs in this window.
bool RecordingRuns(CMainWnd& window);
// A delay of the current macro edited in place: the macro saved, and the
// device's macro area written again when a key uses it (not while recording).
void SaveEditedDelay(CMainWnd& window);

}  // namespace keymacro
}  // namespace nx
