// Where the program's files live.
//  - The program's data folder holds the installed data (DefaultData, skin,
//    Font, SDK): the executable's folder in a build tree, <prefix>/share/nx-rb31
//    when installed. Read only.
//  - The product folder $XDG_DATA_HOME/NX-RB31/ (default
//    ~/.local/share/NX-RB31/) holds the user's stores, with one device folder
//    per kind: "mouse", "keyboard", "MousePad", "HD".
// Every folder path returned here ends in '/'.
#pragma once

#include <string>

namespace nx {

// The folder that holds the installed data: beside the executable when a
// "DefaultData" folder is there, else the installation's share folder.
std::string ProgramDataDir();
// ProgramDataDir() + "DefaultData/".
std::string DefaultDataDir();
// Tests point the program's data folder elsewhere; empty restores the search.
void SetProgramDataDirOverride(const std::string& folder);

// The product folder, created when missing. With a non-empty root the folder
// is root + "/NX-RB31/" instead (tests pass a temporary folder).
std::string ProductFolder(const std::string& root = std::string());
// The device folder of a kind folder name, both levels created when missing.
std::string DeviceFolder(const std::string& kindFolderName,
                         const std::string& root = std::string());
// The kind folder name ("mouse", "keyboard", "MousePad", "HD") of a device
// kind; empty for a kind without one.
std::string KindFolderName(int kind);
// DefaultDataDir() + kind folder name + ".Json".
std::string DefaultProfilePath(int kind);

// Folder with a trailing '/' joined with a file name.
std::string JoinPath(const std::string& folder, const std::string& name);
// The folder part of a path (with its trailing '/'); empty without one.
std::string FolderOfPath(const std::string& path);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace nx
