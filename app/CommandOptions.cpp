/*
 * Holds the fixed tables of commands, options, settings and exit codes, and renders them into the
 * --help text, a roff man page and bash, zsh and fish completion scripts. Every renderer walks the
 * same arrays in table order, so a new entry shows up in every output. Small escapers adapt the
 * table text to each output's quoting rules. WordsOf expands the SETTINGS marker into the setting
 * names. The accessors expose the tables as spans for other code.
 */
#include "app/CommandOptions.h"

#include <array>
#include <sstream>

namespace nx::cli {

namespace {

// A command's words field holds either literal completion words or the marker SETTINGS, which
// WordsOf replaces with every setting name. An empty field means nothing is offered after the
// command.
constexpr std::array<CommandEntry, 9> kCommands = {{
    {"list", "", "list the devices present", ""},
    {"get", "[SETTING]", "print a device's state and settings (one setting with SETTING)", "SETTINGS"},
    {"set", "SETTING VALUE", "change a setting of a device and print it as the device took it", "SETTINGS"},
    {"profile", "[NAME|NUMBER|import FILE|export FILE]",
     "list a device's profiles, select one (by name or number from 1), import or export one", "import export"},
    {"battery", "", "print a device's battery level and whether it charges", ""},
    {"status", "", "print every device's connection, battery and profile", ""},
    {"show", "", "show the window of the running program, or start it", ""},
    {"quit", "", "end the running program", ""},
    {"autostart", "enable|disable|status", "start with the session, in the background", "enable disable status"},
}};

// The value field drives the rendering. Empty is a flag, and a leading [ or = marks a value joined
// to the option. Anything else is a separate word. A values field of FILE asks for file-name
// completion.
constexpr std::array<OptionEntry, 12> kOptions = {{
    {"device", 'd', "DEVICE",
     "the device: its kind (mouse, keyboard, pad, headset), its id or a part of its name that fits no other; "
     "NXRB31_DEVICE when not given",
     "mouse keyboard pad headset"},
    {"output", 'o', "FORMAT", "text (the default) or json", "text json"},
    {"watch", 0, "", "with status: one JSON line per change (battery, connection, profile) until interrupted", ""},
    {"simulate", 0, "[=LIST]", "use simulated devices instead of the hardware; LIST is any of mouse,keyboard,pad,headset",
     "mouse keyboard pad headset"},
    {"list-devices", 0, "", "list the supported HID interfaces present and exit", ""},
    {"check-updates", 0, "", "ask the update service about the connected devices and the program, print one line per product, exit", ""},
    {"trace-hid", 0, "FILE", "append every HID report written or read to FILE (also NXRB31_TRACE_HID=FILE)", "FILE"},
    {"replay-hid", 0, "FILE", "play a --trace-hid FILE back as the device: writes must match it, reads are answered from it", "FILE"},
    {"background", 0, "", "start without showing the window: in the tray, or windowless until nx-rb31 show or another start", ""},
    {"screenshot", 0, "=FILE", "save the window to FILE (PNG) once it is shown, then exit", "FILE"},
    {"exit-when-shown", 0, "", "print the time the window came up and exit", ""},
    {"help", 'h', "", "show this help and exit", ""},
}};

// These feed the help's settings section and, through SettingWords, the completions after get and
// set.
constexpr std::array<SettingEntry, 12> kSettings = {{
    {"dpi", "DPI[,DPI]...", "the DPI of each stage (mouse)"},
    {"dpi-stage", "N", "the active DPI stage, from 0 (mouse)"},
    {"polling-rate", "HZ", "125, 250, 500, 1000 or (mouse) 2000 reports a second"},
    {"lighting-mode", "N", "the light effect, as the device's mode list numbers it from 0"},
    {"brightness", "0-4", "the brightness of the light effect"},
    {"speed", "0-4", "the speed of the light effect"},
    {"direction", "0|1", "the direction of the light effect"},
    {"colour", "RRGGBB", "the colour of the light effect, in hex (a leading # is allowed)"},
    {"equaliser", "1-13", "the equaliser preset (13: the custom one) (headset)"},
    {"microphone", "on|off", "the microphone (headset)"},
    {"microphone-level", "0-100", "the microphone's level (headset)"},
    {"key", "KEY=CODE", "what key KEY (from 0) does: a 24-bit key code in hex, or default (mouse, keyboard)"},
}};

struct ExitCode {
    int code;
    const char* meaning;
};
// Exit codes appear only in the help text and the man page; no completion script uses them.
constexpr ExitCode kExitCodes[] = {
    {0, "success"},
    {1, "any other failure"},
    {2, "a wrong command, option or value (a value out of range too)"},
    {3, "no such device, or the device named fits more than one"},
    {4, "the device does not support that"},
    {5, "the device refused or did not answer"},
    {6, "permission denied on the device node (see the udev rule in the README)"},
};

// For example, the device option gives "-d, --device DEVICE", while simulate gives "
// --simulate[=LIST]". The four spaces stand in for a missing short form so that the long names
// line up.
std::string OptionLabel(const OptionEntry& o) {
    std::string label = o.shortName ? std::string("-") + o.shortName + ", " : std::string("    ");
    label += std::string("--") + o.longName;
    const std::string value = o.value;
    if (value.empty()) return label;
    if (value[0] == '[' || value[0] == '=') return label + value;
    return label + " " + value;
}

std::string SettingWords() {
    std::string words;
    // Joins the names with single spaces in table order, e.g. "dpi dpi-stage polling-rate ...".
    for (const SettingEntry& s : kSettings) words += (words.empty() ? "" : " ") + std::string(s.name);
    return words;
}

std::string WordsOf(const CommandEntry& c) {
    return std::string(c.words) == "SETTINGS" ? SettingWords() : std::string(c.words);
}

// Two columns, the text wrapped under the second.
void Column(std::ostringstream& out, const std::string& left, const std::string& text) {
    // The label starts two columns in and its text at column 30. Lines wrap at 79 characters
    // unless a single word is longer.
    constexpr size_t kIndent = 2, kColumn = 30, kWidth = 79;
    std::string line(kIndent, ' ');
    line += left;
    // An indented label of 30 characters or more gets a line of its own, and its text starts on
    // the next line. A 29-character one stays and is padded with one space.
    if (line.size() + 1 > kColumn) {
        out << line << "\n";
        line.clear();
    }
    // Pads up to column 30; after a break, this fills the cleared line with spaces.
    line.resize(kColumn, ' ');
    std::istringstream words(text);
    std::string word;
    bool first = true;
    while (words >> word) {
        // The first word of each line is placed even when it is too long, so an overlong word
        // still makes progress instead of wrapping for ever.
        if (!first && line.size() + 1 + word.size() > kWidth) {
            out << line << "\n";
            line.assign(kColumn, ' ');
            first = true;
        }
        line += (first ? "" : " ") + word;
        first = false;
    }
    out << line << "\n";
}

// roff: a leading dot or quote is a request, a backslash an escape, a dash a hyphen.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Backslashes become \e and dashes \-, so roff prints them literally.
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A leading dot or quote would start a roff request line, so the zero-width \& is put before
    // it.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// Single-quoted shell text.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    // Each ' becomes '\'' (close the quote, an escaped quote, reopen), so any text stays one shell
    // word; it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A zsh description inside [...] or after "name:".
std::string ZshText(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Brackets, colons and backslashes are backslash-escaped for zsh's _arguments and
        // _describe specs; single quotes are dropped altogether.
        if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
        if (c == '\'') continue;
        out += c;
    }
    return out;
}

}  // namespace

// The spans view static arrays, so they stay valid for the whole program.
std::span<const CommandEntry> Commands() { return kCommands; }
std::span<const OptionEntry> Options() { return kOptions; }
std::span<const SettingEntry> Settings() { return kSettings; }

const CommandEntry* FindCommand(const std::string& name) {
    // An exact, case-sensitive match on the name; nullptr when no command has it.
    for (const CommandEntry& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

std::string HelpText() {
    std::ostringstream out;
    // Sections follow a fixed order: commands, settings, options, exit status, each laid out by
    // Column.
    out << "Usage: nx-rb31 [OPTION]...                    start the program\n"
           "       nx-rb31 COMMAND [OPTION]... [ARGUMENT]...\n"
           "\nCommands (they go through the running program when there is one):\n";
    for (const CommandEntry& c : kCommands)
        Column(out, std::string(c.name) + (*c.arguments ? std::string(" ") + c.arguments : ""), c.summary);
    out << "\nSettings of get and set:\n";
    for (const SettingEntry& s : kSettings) Column(out, std::string(s.name) + " " + s.value, s.summary);
    out << "\nOptions:\n";
    for (const OptionEntry& o : kOptions) Column(out, OptionLabel(o), o.summary);
    out << "\nExit status:\n";
    for (const ExitCode& e : kExitCodes) Column(out, std::to_string(e.code), e.meaning);
    return out.str();
}

std::string ManPage(const std::string& version) {
    std::ostringstream out;
    // The title line carries the version after the program name, escaped like the table text; its
    // date field is left empty.
    out << ".TH NX-RB31 1 \"\" \"nx-rb31 " << Roff(version) << "\" \"User Commands\"\n"
        << ".SH NAME\nnx\\-rb31 \\- configure the NX\\-RB31 mouse, keyboard, mouse pad and headset\n"
        << ".SH SYNOPSIS\n.B nx\\-rb31\n[\\fIOPTION\\fR]...\n.br\n.B nx\\-rb31\n\\fICOMMAND\\fR [\\fIOPTION\\fR]... "
           "[\\fIARGUMENT\\fR]...\n"
        << ".SH DESCRIPTION\n.B nx\\-rb31\nsets the lighting, buttons and keys, macros, DPI stages, polling rate,\n"
           "profiles and headset sound of the NX\\-RB31 family of USB peripherals. One\n"
           "instance runs per session: a second start shows the window of the first.\n"
           ".PP\nThe commands below are for scripts and status bars. While the program runs\n"
           "they go through it over D\\-Bus (its window shows the change at once);\n"
           "otherwise the command opens the devices itself for that one command.\n"
           "Data goes to standard output, errors to standard error; with\n"
           ".B \\-\\-output json\nevery answer is one JSON object carrying \"schema\": 1.\n";
    out << ".SH COMMANDS\n";
    for (const CommandEntry& c : kCommands) {
        out << ".TP\n.B " << Roff(c.name);
        // Arguments are set back in the regular font, and every summary gets a closing period
        // here.
        if (*c.arguments) out << " \\fR" << Roff(c.arguments) << "\\fR";
        out << "\n" << Roff(c.summary) << ".\n";
    }
    out << ".SH SETTINGS\nThe settings that\n.B get\nprints and\n.B set\nchanges:\n";
    for (const SettingEntry& s : kSettings)
        out << ".TP\n.B " << Roff(s.name) << " \\fI" << Roff(s.value) << "\\fR\n" << Roff(s.summary) << ".\n";
    out << ".SH OPTIONS\n";
    for (const OptionEntry& o : kOptions) {
        out << ".TP\n.B ";
        if (o.shortName) out << "\\-" << o.shortName << ", ";
        out << "\\-\\-" << Roff(o.longName);
        // An optional value such as [=LIST] follows the name directly, while a required one such
        // as DEVICE is separated by a space; either is set in italics.
        if (*o.value) out << (o.value[0] == '[' || o.value[0] == '=' ? "" : " ") << "\\fI" << Roff(o.value) << "\\fR";
        out << "\n" << Roff(o.summary) << ".\n";
    }
    out << ".SH EXIT STATUS\n";
    for (const ExitCode& e : kExitCodes) out << ".TP\n.B " << e.code << "\n" << Roff(e.meaning) << ".\n";
    out << ".SH ENVIRONMENT\n.TP\n.B NXRB31_DEVICE\nThe device of a command when \\fB\\-d\\fR is not given.\n"
           ".TP\n.B NXRB31_TRACE_HID\nAs \\fB\\-\\-trace\\-hid\\fR.\n"
           ".SH FILES\n.TP\n.I $XDG_CONFIG_HOME/NX\\-RB31/NX\\-RB31.ini\nSettings.\n"
           ".TP\n.I $XDG_DATA_HOME/NX\\-RB31/\nProfiles of each device kind.\n"
           ".TP\n.I /lib/udev/rules.d/70\\-nx\\-rb31.rules\nAccess to the devices for the user at the seat.\n"
           ".SH EXAMPLES\n.nf\nnx\\-rb31 list\nnx\\-rb31 set \\-d mouse dpi 800,1600,3200\n"
           "nx\\-rb31 \\-o json battery \\-d mouse\nnx\\-rb31 status \\-\\-watch\n.fi\n";
    return out.str();
}

std::string BashCompletion() {
    std::string options, commands;
    // Collects every long option with its short form, and every command name, as space-separated
    // word lists for compgen.
    for (const OptionEntry& o : kOptions) {
        options += (options.empty() ? "" : " ") + std::string("--") + o.longName;
        if (o.shortName) options += std::string(" -") + o.shortName;
    }
    for (const CommandEntry& c : kCommands) commands += (commands.empty() ? "" : " ") + std::string(c.name);
    std::ostringstream out;
    out << "# bash completion for nx-rb31 (written by the program from its option table)\n"
           "_nx_rb31() {\n"
           "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
           "    case \"$prev\" in\n";
    for (const OptionEntry& o : kOptions) {
        // Only options whose value is the next word get a case on the previous word. Flags,
        // [=LIST] and =FILE are skipped because their value is joined to the option.
        if (!*o.values || o.value[0] == '[' || o.value[0] == '=') continue;
        out << "        " << (o.shortName ? std::string("-") + o.shortName + "|" : "") << "--" << o.longName << ")\n";
        // FILE values complete file names, and the others complete from the option's word list;
        // for example, --output offers text and json.
        if (std::string(o.values) == "FILE")
            out << "            COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
        else
            out << "            COMPREPLY=($(compgen -W " << Quoted(o.values) << " -- \"$cur\")); return ;;\n";
    }
    // A word starting with a dash completes as an option before any command is looked for.
    out << "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W " << Quoted(options) << " -- \"$cur\")); return\n"
           "    fi\n"
           "    local command=\"\" i\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case \"${COMP_WORDS[i]}\" in\n"
           "            " ;
    std::string alternatives;
    // The first earlier word that matches a command name becomes $command; the names are joined
    // into one case pattern such as list|get|set|...
    for (const CommandEntry& c : kCommands) alternatives += (alternatives.empty() ? "" : "|") + std::string(c.name);
    out << alternatives << ") command=\"${COMP_WORDS[i]}\"; break ;;\n"
           "        esac\n"
           "    done\n"
           "    case \"$command\" in\n"
           "        \"\") COMPREPLY=($(compgen -W " << Quoted(commands) << " -- \"$cur\")) ;;\n";
    for (const CommandEntry& c : kCommands) {
        const std::string words = WordsOf(c);
        // Commands with an empty word list get no case, so nothing is offered after them.
        if (words.empty()) continue;
        out << "        " << c.name << ") COMPREPLY=($(compgen -W " << Quoted(words) << " -- \"$cur\")) ;;\n";
    }
    out << "    esac\n"
           "}\n"
           "complete -F _nx_rb31 nx-rb31\n";
    return out.str();
}

std::string ZshCompletion() {
    std::ostringstream out;
    out << "#compdef nx-rb31\n# zsh completion for nx-rb31 (written by the program from its option table)\n"
           "_nx_rb31() {\n"
           "    local context state line\n"
           "    local -a commands\n"
           "    commands=(\n";
    // Each entry pairs a name with its summary as name:text, which is why the summary goes through
    // ZshText.
    for (const CommandEntry& c : kCommands) out << "        " << Quoted(std::string(c.name) + ":" + ZshText(c.summary)) << "\n";
    out << "    )\n"
           "    _arguments -C \\\n";
    for (const OptionEntry& o : kOptions) {
        const std::string text = ZshText(o.summary);
        const std::string value = o.value;
        std::string action;
        // An option with a value gets an action: a message from the value, then _files for FILE, a
        // parenthesised word list, or a single space when there are no words.
        if (!value.empty()) {
            const std::string values = o.values;
            action = ":" + ZshText(value) + ":" +
                     (values == "FILE" ? std::string("_files") : values.empty() ? std::string(" ") : "(" + values + ")");
        }
        // Optional values use the --name=- form with an extra colon, so zsh takes the value only
        // when it is joined by = and may leave it out.
        const bool optional = !value.empty() && (value[0] == '[' || value[0] == '=');
        const std::string name = std::string("--") + o.longName + (optional ? "=-" : "");
        // A short form gets an exclusion list so that -d and --device are not both offered. The
        // unquoted brace expansion {-d,--device} then yields one spec for each spelling.
        if (o.shortName)
            out << "        " << Quoted("(-" + std::string(1, o.shortName) + " --" + o.longName + ")") << "{-"
                << o.shortName << ",--" << o.longName << "}" << Quoted("[" + text + "]" + action) << " \\\n";
        else
            out << "        " << Quoted(name + "[" + text + "]" + (optional ? ":" + action : action)) << " \\\n";
    }
    // After the options, the first argument completes as a command, and the rest by the command
    // found in $words[1].
    out << "        '1: :->command' \\\n"
           "        '*:: :->arguments'\n"
           "    case $state in\n"
           "        command) _describe 'command' commands ;;\n"
           "        arguments)\n"
           "            case $words[1] in\n";
    for (const CommandEntry& c : kCommands) {
        const std::string words = WordsOf(c);
        if (words.empty()) continue;
        // The words are written unquoted, so each one becomes a separate _values item.
        out << "                " << c.name << ") _values 'word' " << words << " ;;\n";
    }
    out << "            esac ;;\n"
           "    esac\n"
           "}\n"
           "_nx_rb31 \"$@\"\n";
    return out.str();
}

std::string FishCompletion() {
    std::ostringstream out;
    std::string commands;
    for (const CommandEntry& c : kCommands) commands += (commands.empty() ? "" : " ") + std::string(c.name);
    out << "# fish completion for nx-rb31 (written by the program from its option table)\n"
           "complete -c nx-rb31 -f\n";
    for (const CommandEntry& c : kCommands)
        out << "complete -c nx-rb31 -n " << Quoted("not __fish_seen_subcommand_from " + commands) << " -a " << c.name
            << " -d " << Quoted(c.summary) << "\n";
    for (const CommandEntry& c : kCommands) {
        const std::string words = WordsOf(c);
        if (words.empty()) continue;
        out << "complete -c nx-rb31 -n " << Quoted(std::string("__fish_seen_subcommand_from ") + c.name) << " -a "
            << Quoted(words) << "\n";
    }
    for (const OptionEntry& o : kOptions) {
        out << "complete -c nx-rb31";
        if (o.shortName) out << " -s " << o.shortName;
        out << " -l " << o.longName;
        const std::string values = o.values;
        if (values == "FILE") out << " -r -F";
        else if (!values.empty()) out << (o.value[0] == '[' ? " -a " : " -x -a ") << Quoted(values);
        out << " -d " << Quoted(o.summary) << "\n";
    }
    return out.str();
}

}  // namespace nx::cli
