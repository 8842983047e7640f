// The diagnostic sink: where the program's debug lines go (the trace texts of
// the system, kept as they are). Off by default. Switched on with the
// environment variable NXRB31_DEBUG: "1" or "stderr" writes to standard error,
// any other value names a file to append to. Tests capture the lines with
// SetDiagnosticCapture.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace nx {

bool DiagnosticsEnabled();
// Writes one line (a line end is added).
void DebugLine(std::string_view line);

// Reads NXRB31_DEBUG; called once at start-up (and by tests).
void ConfigureDiagnosticsFromEnvironment();
// "" switches the sink off, "stderr" writes to standard error, else a file.
bool SetDiagnosticTarget(const std::string& target);
// Every line goes to capture as well while it is set (and the sink is on
// while a capture is set); an empty function ends the capture.
void SetDiagnosticCapture(std::function<void(std::string_view)> capture);

}  // namespace nx
