// The controllers of the key assignment panel and the macro editor of a
// mouse or keyboard page, made with the page: they hear the panels' signals
// and drive the page's own panels, the input hook, the message boxes and the
// device's key and macro writes (app/DeviceWrites.h, which takes a write the
// device refused back to what it holds).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace nx {
class CMainWnd;
}
namespace nx::pages {
class CDevicePageUI;
}

namespace nx {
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

// The controllers of a page with a key panel and a macro editor; nothing for
// other pages.
void AttachKeyMacroControllers(CMainWnd& window, pages::CDevicePageUI& page);

// Ends a recording of the page shown (its device goes away).
void StopRecording(CMainWnd& window);

// The input hook's switch (UM_HOOK_SWITCH: 1 on, 0 off) for the key panel of
// the page shown.
void SwitchKeyCapture(CMainWnd& window, bool on);

}  // namespace keymacro
}  // namespace nx
