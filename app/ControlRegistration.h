// The control classes layouts may name, registered with the control factory
// so that layouts built without the main window as callback find them too.
#pragma once

#include <array>

class QWidget;

namespace nx {

// One class name of the layouts' conventions and what builds it. A class
// without a maker is one this program has no control for (no layout of its
// own uses it): it is not registered, and a layout naming it gets nothing
// and says so in the trace, instead of an empty stand-in.
struct ControlClass {
    const char* name;
    QWidget* (*make)();
};

extern const std::array<ControlClass, 24> kControlClasses;

void RegisterCustomControls();

}  // namespace nx
