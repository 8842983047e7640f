// The folder that holds the program's data (skin, Font, DefaultData):
// beside the executable in a build tree, <prefix>/share/nx-rb31/ when
// installed; NXRB31_DATA_DIR overrides both.
#pragma once

#include <QString>

namespace nx {

// Ends in "/". Needs a QCoreApplication.
QString ProgramFolder();

}  // namespace nx
