/*
 * Reads the language list file, works out which list position to start with, and writes the chosen
 * identifier back into the INI-style settings file. ReadLanguageIndex tries the stored identifier,
 * then the locale's, then fixed identifiers. SaveLanguageId goes through SetIniValue, a
 * line-by-line rewrite that changes the one key and copies every other line, comment and section.
 */
#include "app/LanguageStore.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "profiles/JsonFileStore.h"
#include "profiles/JsonFields.h"
#include "update/UpdateService.h"

namespace nx::language {

namespace {

// Strips spaces, tabs and carriage returns at both ends, so lines of a file with CRLF endings
// compare like plain ones; an all-blank string gives empty.
std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Comparison ignores case, so [language] matches kLanguageSection.
bool SameName(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

// The section a line opens, or false for another line.
bool SectionOf(const std::string& line, std::string& section) {
    // Example: "  [ Language ] ; note" gives section "Language"; "[Language" with no closing
    // bracket is not a section line.
    const std::string t = Trim(line);
    if (t.empty() || t.front() != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    section = Trim(t.substr(1, close - 1));
    return true;
}

}  // namespace

std::vector<LanguageEntry> ReadLanguageList(const std::string& configPath) {
    std::vector<LanguageEntry> list;
    const Json::Value doc = JsonFileStore().ParseJsonFile(configPath);
    const Json::Value& entries = JsonMember(doc, "Language");
    // A missing file, unreadable JSON or a Language member that is not an array all give an empty
    // list.
    if (!entries.isArray()) return list;
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
        LanguageEntry e;
        e.name = JsonReadString(entries[i], "Language_name");
        e.file = JsonReadString(entries[i], "Language_file");
        e.id = JsonReadInt<int32_t>(entries[i], "Language_ID");
        // Entries keep file order, and that order is the list position every other function uses.
        list.push_back(std::move(e));
    }
    return list;
}

int LocaleLanguageId(const std::string& locale) {
    // "ll_CC.codeset@modifier"
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    for (char& c : name) c = c == '-' ? '_' : c;
    const std::string language = name.substr(0, name.find('_'));
    const std::string rest = name.size() > language.size() ? name.substr(language.size() + 1) : std::string();
    if (SameName(language, "zh")) {
        for (const char* traditional : {"TW", "HK", "MO", "Hant"})
            if (SameName(rest, traditional) || rest.rfind(std::string("Hant"), 0) == 0) return 1028;
        return 2052;
    }
    if (SameName(language, "en")) return 1033;
    return 0;
}

std::string MessagesLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return std::string();
}

int ReadLanguageIndex(const std::vector<LanguageEntry>& list, const std::string& settingsText,
                      const std::string& locale) {
    auto indexOf = [&list](int id) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].id == id) return int(i);
        return -1;
    };
    // A remembered choice above all.
    const std::string stored = update::IniValue(settingsText, kLanguageSection, kLanguageKey);
    char* end = nullptr;
    // strtol must consume the whole text: "1028" is taken, while "1028x" or "abc" leaves end on a
    // non-null character and the stored value is ignored.
    const long value = stored.empty() ? 0 : std::strtol(stored.c_str(), &end, 10);
    if (!stored.empty() && end && *end == '\0')
        if (const int index = indexOf(int(value)); index >= 0) return index;
    // Then the locale's language; a locale without a file of its own (C,
    // POSIX, de_DE, ...) reads English.
    const int fromLocale = LocaleLanguageId(locale);
    // Example: locale "de_DE" gives 0, so English 1033 is looked for. Only when English is not
    // listed does kDefaultLanguageId decide, and position 0 is the last resort.
    if (const int index = indexOf(fromLocale != 0 ? fromLocale : kEnglishLanguageId); index >= 0) return index;
    if (const int index = indexOf(kDefaultLanguageId); index >= 0) return index;
    return 0;
}

std::string SetIniValue(const std::string& settingsText, const std::string& section, const std::string& key,
                        const std::string& value) {
    std::istringstream in(settingsText);
    std::string out;
    std::string line;
    std::string current;
    bool inSection = false;
    bool sectionSeen = false;
    bool done = false;
    // Writes the key line at the current point of the output and marks the work done, so at most
    // one key line is written.
    auto addKey = [&] {
        out += key + "=" + value + "\n";
        done = true;
    };
    while (std::getline(in, line)) {
        std::string opened;
        if (SectionOf(line, opened)) {
            // Leaving our section without the key: it goes at its end.
            if (inSection && !done) addKey();
            inSection = SameName(opened, section);
            sectionSeen = sectionSeen || inSection;
        } else if (inSection && !done) {
            const std::string t = Trim(line);
            const size_t equals = t.find('=');
            // Blank lines, ";" and "#" comments and lines without "=" are copied. The first line
            // whose trimmed key matches, ignoring case, is replaced; later duplicates are copied
            // as they are.
            if (!t.empty() && t[0] != ';' && t[0] != '#' && equals != std::string::npos &&
                SameName(Trim(t.substr(0, equals)), key)) {
                addKey();
                continue;
            }
        }
        // Every copied line gets a trailing newline, so a text whose last line lacks one comes
        // back with it.
        out += line + "\n";
    }
    // The section ran to the end of the text without the key.
    if (inSection && !done) addKey();
    if (!sectionSeen) {
        if (!out.empty() && out.compare(out.size() - 2, 2, "\n\n") != 0) out += "\n";
        // A missing section is appended after a blank line; empty text gives
        // "[Language]\nLANGUAGE=1033\n" for identifier 1033.
        out += "[" + section + "]\n";
        addKey();
    }
    return out;
}

bool SaveLanguageId(const std::string& settingsPath, int id) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(settingsPath);
    // A failure to make the folder goes into ec and is not thrown; the write below is left to
    // report it.
    fs::create_directories(path.parent_path(), ec);
    std::string text;
    ReadWholeFile(settingsPath, text);
    const std::string updated = SetIniValue(text, kLanguageSection, kLanguageKey, std::to_string(id));
    // An identifier already stored needs no write and counts as success.
    if (updated == text) return true;
    return WriteFileAtomically(settingsPath, updated);
}

}  // namespace nx::language
