// --help of the real program, the man page and the bash, zsh and fish
// completions as the build writes them: every one names the same commands
// and the same options, and the bash completion is valid bash.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Reads the whole file into a string; a file that cannot be opened gives an empty string, so a
// later pattern search finds nothing.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the command through the shell and collects only its standard output. The status is pclose's
// raw wait status, so 0 means a normal exit with code 0. If popen fails, the output is empty and
// the status is left untouched.
std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    const int s = ::pclose(pipe);
    if (status) *status = s;
    return out;
}

// Collects the chosen capture group of every match into a set, so repeated words count once and
// their order does not matter when two sources are compared.
std::set<std::string> All(const std::string& text, const std::string& pattern, size_t group = 1) {
    std::set<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.insert((*it)[group].str());
    return found;
}

// The text between two markers (to the end when the second is missing).
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    // The result starts with the first marker itself. For example, "Commands\n  set\nSettings"
    // from "Commands" to "Settings" gives "Commands\n  set\n". The second marker is searched for
    // only after the first.
    const size_t a = text.find(from);
    if (a == std::string::npos) return {};
    const size_t b = text.find(to, a + from.size());
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

struct Words {
    std::set<std::string> commands, options;
};

class CliWords : public ::testing::Test {
protected:
    // Commands are the words that open a line indented by two spaces in the Commands section.
    // Options are every --word in the Options section.
    static Words Help() {
        int status = 0;
        const std::string help = Shell(std::string(NXRB31_BINARY) + " --help", &status);
        EXPECT_EQ(status, 0);
        return {All(Between(help, "Commands", "Settings"), R"(\n  ([a-z]+))"),
                All(Between(help, "Options:", "Exit status"), R"(--([a-z][a-z-]*))")};
    }
    static std::string Doc(const char* name) { return Read(std::string(NXRB31_CLI_DOCS_DIR) + "/" + name); }
};

TEST_F(CliWords, HelpManPageAndCompletionsNameTheSameCommandsAndOptions) {
    const Words help = Help();
    ASSERT_TRUE(help.commands.count("set") && help.commands.count("status") && help.commands.count("show"));
    ASSERT_TRUE(help.options.count("device") && help.options.count("output") && help.options.count("simulate"));

    // roff writes a dash as \-.
    const std::string man = std::regex_replace(Doc("nx-rb31.1"), std::regex(R"(\\-)"), "-");
    const std::string bash = Doc("nx-rb31.bash");
    const std::string zsh = Doc("_nx-rb31");
    const std::string fish = Doc("nx-rb31.fish");
    struct Case {
        const char* name;
        Words words;
    };
    // Each format lists its words its own way: .B lines in the man page, the word list after the
    // empty-case COMPREPLY line in bash, 'name:' entries of the zsh commands array, and -a values
    // and -l long options in fish.
    const Case cases[] = {
        {"man page", {All(Between(man, ".SH COMMANDS", ".SH SETTINGS"), R"(\.B ([a-z]+))"),
                      All(Between(man, ".SH OPTIONS", ".SH EXIT"), R"(--([a-z][a-z-]*))")}},
        {"bash", {All(Between(bash, "\"\") COMPREPLY", "\n"), R"(\b([a-z]+)\b)"),
                  All(bash, R"(--([a-z][a-z-]*))")}},
        {"zsh", {All(Between(zsh, "commands=(", ")\n"), R"('([a-z]+):)"), All(zsh, R"(--([a-z][a-z-]*))")}},
        {"fish", {All(fish, R"(seen_subcommand_from[^']*' -a ([a-z]+) -d)"), All(fish, R"( -l ([a-z][a-z-]*))")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bash list of commands also holds the words of its compgen call.
        std::set<std::string> commands = c.words.commands;
        // These words are removed from every case, which is harmless for the formats that never
        // contain them.
        for (const char* word : {"compgen", "w", "cur", "return"}) commands.erase(word);
        std::set<std::string> options = c.words.options;
        // The sets must match exactly, so a word missing from either side or added to either side
        // fails the case.
        EXPECT_EQ(commands, help.commands);
        EXPECT_EQ(options, help.options);
    }
}

TEST_F(CliWords, BashCompletionParsesAndCompletes) {
    const std::string file = std::string(NXRB31_CLI_DOCS_DIR) + "/nx-rb31.bash";
    int status = 0;
    // bash -n only parses the file, and a syntax error gives a nonzero status.
    Shell("bash -n '" + file + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    struct Case {
        const char* line;  // the words so far; the last one is being completed
        const char* expected;
    };
    const Case cases[] = {
        {"nx-rb31 se", "set"},
        {"nx-rb31 set po", "polling-rate"},
        {"nx-rb31 -d m", "mouse"},
        {"nx-rb31 --out", "--output"},
        {"nx-rb31 -o j", "json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Sets the completion words as bash would and points COMP_CWORD at the last one. For
        // example, "nx-rb31 se" has two words, so COMP_CWORD is 1. The completion function is then
        // called and its candidates are echoed, which must give exactly the one expected word.
        const std::string script = "source '" + file + "'; COMP_WORDS=(" + c.line +
                                   "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _nx_rb31; echo \"${COMPREPLY[*]}\"";
        // Each single quote is rewritten as '\'' so the script stays one argument inside bash -c
        // '...'.
        EXPECT_EQ(Shell("bash -c '" + std::regex_replace(script, std::regex("'"), "'\\''") + "'"),
                  std::string(c.expected) + "\n");
    }
}

}  // namespace
