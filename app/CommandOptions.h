// The command line's words, once: the commands, the options and the
// settings of `set`. --help, the man page and the bash, zsh and fish
// completions are all written from these tables, so none of them can name
// a word the others lack.
#pragma once

#include <span>
#include <string>

namespace nx::cli {

struct CommandEntry {
    const char* name;
    const char* arguments;  // as the synopsis shows them; "" for none
    const char* summary;
    const char* words;      // words the completions offer after it ("" none)
};

struct OptionEntry {
    const char* longName;  // without the dashes
    char shortName;        // 0 for none
    const char* value;     // "DEVICE", "[=LIST]" (optional value) or "" (a flag)
    const char* summary;
    const char* values;    // completion words for the value ("" none; "FILE" a file)
};

struct SettingEntry {
    const char* name;
    const char* value;
    const char* summary;
};

std::span<const CommandEntry> Commands();
std::span<const OptionEntry> Options();
std::span<const SettingEntry> Settings();

const CommandEntry* FindCommand(const std::string& name);

// `nx-rb31 --help`.
std::string HelpText();
// The man page (roff) for a version.
std::string ManPage(const std::string& version);
std::string BashCompletion();
std::string ZshCompletion();
std::string FishCompletion();

}  // namespace nx::cli
