/*
 * Finds the update service's base URL and keeps the date of the last check. UpdateServiceBaseUrl
 * tries the build flag, then the environment, then the settings file located by SettingsFilePath
 * and read by IniValue. The last-check date lives in a small JSON file in the product folder,
 * which ReadLastCheckText reads and fills through WriteLastCheckDate when empty.
 */
#include "update/UpdateService.h"

#include <json/json.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "profiles/DataFolders.h"
#include "profiles/JsonFileStore.h"

namespace nx::update {

namespace {

std::string Trim(const std::string& s) {
    // A line of blanks trims to empty, and dropping '\r' lets files with CRLF endings match.
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string HomeFolder() {
    // An empty HOME counts as unset, and the password database's home folder is used instead; with
    // neither, the result is empty.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return std::string();
}

}  // namespace

std::string SettingsFilePath() {
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else
        config = JoinPath(HomeFolder(), ".config");
    return JoinPath(JoinPath(config, "NX-RB31"), kSettingsFileName);
}

std::string IniValue(const std::string& text, const std::string& section, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    bool inSection = false;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A header without ']' ends the current section, and a section named twice is searched
            // in both places.
            inSection = close != std::string::npos &&
                        ::strcasecmp(Trim(line.substr(1, close - 1)).c_str(), section.c_str()) == 0;
            continue;
        }
        if (!inSection) continue;
        const size_t equals = line.find('=');
        // The line splits at the first '=', so a value may itself hold '='. The first matching key
        // wins, and keys before any header are never read.
        if (equals == std::string::npos) continue;
        if (::strcasecmp(Trim(line.substr(0, equals)).c_str(), key.c_str()) == 0)
            return Trim(line.substr(equals + 1));
    }
    return std::string();
}

std::string UpdateServiceBaseUrl() {
    if (!kUpdateCheckBuilt) return std::string();
    // A non-empty environment value wins over the settings file; a missing or unreadable file
    // gives an empty URL.
    if (const char* env = std::getenv(kUpdateUrlVariable); env && *env) return env;
    std::string text;
    if (!ReadWholeFile(SettingsFilePath(), text)) return std::string();
    return IniValue(text, kUpdateSection, kBaseUrlKey);
}

std::string FormatCheckDate(const std::tm& date) {
    char text[48];
    // tm_year counts from 1900 and tm_mon from 0, and the fields are not zero-padded.
    std::snprintf(text, sizeof text, "%d-%d-%d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
    return text;
}

std::string TodayCheckDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return FormatCheckDate(local);
}

std::string ReadLastCheckText(const std::string& productFolder, const std::string& today) {
    const Json::Value root = JsonFileStore().ParseJsonFile(JoinPath(productFolder, kUpdateTimeFileName));
    const Json::Value* value = nullptr;
    if (root.isObject() && root["updatelasttime"].isObject()) value = &root["updatelasttime"]["value"];
    if (!value || value->isNull()) {
        // The first read records today, so a later call on another day finds that earlier date.
        WriteLastCheckDate(productFolder, today);
        return today;
    }
    // Numbers and booleans come back as text; objects and arrays come back empty.
    if (value->isString() || value->isNumeric() || value->isBool()) return value->asString();
    return std::string();
}

bool WriteLastCheckDate(const std::string& productFolder, const std::string& date) {
    Json::Value root(Json::objectValue);
    root["updatelasttime"]["value"] = date;
    return JsonFileStore().WriteJsonFile(JoinPath(productFolder, kUpdateTimeFileName), root);
}

}  // namespace nx::update
