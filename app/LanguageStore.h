// The languages the program offers and the one it remembers: the list file
// "Language.config" of the default data folder, and the key LANGUAGE of the
// section [Language] of the settings file (the one the update service's
// address lives in). Without a remembered language the user's locale picks
// one when it is listed.
#pragma once

#include <string>
#include <vector>

namespace nx::language {

struct LanguageEntry {
    std::string name;  // "Language_name"
    std::string file;  // "Language_file"
    int id = 0;        // "Language_ID"
};

// The identifier taken when nothing is remembered and the locale names no
// listed language.
inline constexpr int kDefaultLanguageId = 520;
// What a locale without a language file of its own reads.
inline constexpr int kEnglishLanguageId = 1033;
inline constexpr char kLanguageSection[] = "Language";
inline constexpr char kLanguageKey[] = "LANGUAGE";

// The entries of a "Language.config"; empty when it cannot be read.
std::vector<LanguageEntry> ReadLanguageList(const std::string& configPath);

// The language identifier of a locale name ("zh_CN.UTF-8" 2052, "zh_TW"
// 1028, "en_GB" 1033); 0 for one the program has no language for.
int LocaleLanguageId(const std::string& locale);
// The locale of the user's messages: LC_ALL, else LC_MESSAGES, else LANG.
std::string MessagesLocale();

// The position in list of the remembered identifier (settingsText holds the
// settings file) when it is listed, else of the locale's language (English
// for a locale without its own file: C, POSIX, de_DE, ...), else of
// kDefaultLanguageId; 0 when none is listed.
int ReadLanguageIndex(const std::vector<LanguageEntry>& list, const std::string& settingsText,
                      const std::string& locale);

// settingsText with key set to value in [section]; the section is added
// when missing, every other line stays as it was.
std::string SetIniValue(const std::string& settingsText, const std::string& section, const std::string& key,
                        const std::string& value);

// Remembers the identifier in the settings file (made with its folder when
// missing); the old file is replaced only by a complete new one. False when
// it could not be written.
bool SaveLanguageId(const std::string& settingsPath, int id);

}  // namespace nx::language
