// Starting with the user's session: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<app id>.desktop (default ~/.config/autostart/),
// that starts the program with --background. The entry's presence is the
// setting; the settings window and `nx-rb31 autostart` both read and write it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace nx::autostart {

// The id the desktop entry, the metainfo, the icons and the autostart entry
// are named after.
inline constexpr char kAppId[] = "io.github.nxrb31.nxrb31";

// $XDG_CONFIG_HOME/autostart/<id>.desktop, or under $HOME/.config.
std::string EntryPath();
// The running program's own path (/proc/self/exe); empty when unknown.
std::string RunningProgram();

// One argument of an Exec line, quoted and escaped as the desktop entry
// format wants it (a path with spaces, quotes, '$' or '%' stays one argument).
std::string ExecArgument(const std::string& argument);
// The entry that starts program in the background.
std::string EntryText(const std::string& program);

// Present and not switched off by the desktop (Hidden=true,
// X-GNOME-Autostart-enabled=false).
bool IsEnabled(const std::string& path);
// Writes the entry atomically, making its folder; false when it could not.
bool Enable(const std::string& path, const std::string& program);
// Removes the entry; true when none is left.
bool Disable(const std::string& path);

// `nx-rb31 autostart enable|disable|status`: args are the words after
// "autostart". status prints {"enabled":BOOL,"file":PATH}. Exit codes: 0 done,
// 1 the entry could not be written or removed, 2 a wrong word.
int RunCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace nx::autostart
