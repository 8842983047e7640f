// Where the update service is and when it was last asked.
//
// The service's base URL (an http or https URL whose path ends in "/api/")
// comes from the environment variable NXRB31_UPDATE_URL, else from the key
// BaseUrl of the section [Update] of the program's settings file
// $XDG_CONFIG_HOME/NX-RB31/NX-RB31.ini (default ~/.config/NX-RB31/). With
// neither the base URL is empty and the check reports the service as
// unreachable without any network traffic.
#pragma once

#include <ctime>
#include <string>

namespace nx::update {

inline constexpr char kUpdateUrlVariable[] = "NXRB31_UPDATE_URL";
inline constexpr char kSettingsFileName[] = "NX-RB31.ini";
inline constexpr char kUpdateSection[] = "Update";
inline constexpr char kBaseUrlKey[] = "BaseUrl";
inline constexpr char kUpdateTimeFileName[] = "updatetime.config";

// $XDG_CONFIG_HOME/NX-RB31/NX-RB31.ini (or under ~/.config).
std::string SettingsFilePath();
// The value of key in [section] of an INI text; empty when absent. Section
// and key names are compared without regard to case; ';' and '#' start
// comment lines; blanks around names and values are dropped.
std::string IniValue(const std::string& text, const std::string& section, const std::string& key);
// The base URL as described above; always empty in a build without the
// update check (NXRB31_UPDATE_CHECK off).
std::string UpdateServiceBaseUrl();
// Whether this build asks the update service at all.
#ifdef NXRB31_NO_UPDATE_CHECK
inline constexpr bool kUpdateCheckBuilt = false;
#else
inline constexpr bool kUpdateCheckBuilt = true;
#endif

// "%d-%d-%d" of year, month and day (2024-3-7).
std::string FormatCheckDate(const std::tm& date);
// Today's local date in that form.
std::string TodayCheckDate();

// "updatetime.config" in the product folder. The last-check text: the
// stored "updatelasttime"."value"; when that is absent or null, today is
// written to the file and returned.
std::string ReadLastCheckText(const std::string& productFolder, const std::string& today);
// Replaces the file with a document holding only "updatelasttime"."value".
bool WriteLastCheckDate(const std::string& productFolder, const std::string& date);

}  // namespace nx::update
