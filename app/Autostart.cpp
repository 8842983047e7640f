/*
 * Manages the XDG autostart entry that starts the program in the background. EntryPath takes the
 * folder from XDG_CONFIG_HOME when that is absolute, else from HOME/.config, and returns empty
 * when neither can be used. Enable writes EntryText for the running executable, whose Exec line
 * quotes the path through ExecArgument, and Disable deletes the file. IsEnabled counts the entry
 * as on when the file can be read and no line hides or disables it. RunCommand checks its single
 * word first, then the path, and prints status as one JSON line.
 */
#include "app/Autostart.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "profiles/JsonFileStore.h"

namespace nx::autostart {

std::string EntryPath() {
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored: only a value starting with '/' is used.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        return std::string();
    return base + "/autostart/" + kAppId + ".desktop";
}

std::string RunningProgram() {
    std::error_code ec;
    // Any error reading the link gives an empty string, which Enable then refuses.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

std::string ExecArgument(const std::string& argument) {
    static const std::string kReserved = " \t\"'\\><~|&;$*?#()`";
    const bool quote =
        argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
    std::string quoted;
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        // Percent signs are doubled whether or not the argument is quoted.
        if (c == '%') quoted += '%';  // not a field code
        quoted += c;
    }
    if (quote) quoted = '"' + quoted + '"';
    // The Exec value is a string of the format: its backslashes are escaped
    // once more.
    std::string value;
    // Example: the argument a"b is quoted to "a\"b", and this pass doubles its backslash to give
    // "a\\"b".
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

std::string EntryText(const std::string& program) {
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=NX-RB31\n"
         << "Comment=Applies the devices' lighting and settings when the session starts\n"
         << "Exec=" << ExecArgument(program) << " --background\n"
         << "Icon=" << kAppId << "\n"
         << "Terminal=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
    return text.str();
}

bool IsEnabled(const std::string& path) {
    std::string text;
    if (path.empty() || !ReadWholeFile(path, text)) return false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Carriage returns are trimmed first so files with CRLF line ends match; a single hiding
        // line turns the entry off.
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

bool Enable(const std::string& path, const std::string& program) {
    if (path.empty() || program.empty()) return false;
    // A line break would end the Exec line; no program path holds one.
    for (char c : program)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    std::error_code ec;
    // The entry's folder may not exist yet, so it is created before the atomic write.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) return false;
    return WriteFileAtomically(path, EntryText(program));
}

bool Disable(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // Removing a file that is not there is no error, so disabling a missing entry succeeds.
    return !ec;
}

int RunCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    const std::string path = EntryPath();
    // Anything other than exactly one word, such as "enable now", counts as a wrong word and exits
    // 2.
    const std::string word = args.size() == 1 ? args[0] : std::string();
    if (word != "enable" && word != "disable" && word != "status") {
        std::fputs("usage: nx-rb31 autostart enable|disable|status\n", err);
        return 2;
    }
    // The word is checked before the path, so a wrong word exits 2 even when HOME is unset.
    if (path.empty()) {
        std::fputs("nx-rb31: neither XDG_CONFIG_HOME nor HOME is set\n", err);
        return 1;
    }
    if (word == "enable" && !Enable(path, RunningProgram())) {
        std::fprintf(err, "nx-rb31: cannot write %s\n", path.c_str());
        return 1;
    }
    if (word == "disable" && !Disable(path)) {
        std::fprintf(err, "nx-rb31: cannot remove %s\n", path.c_str());
        return 1;
    }
    if (word == "status") {
        // The path is printed as a JSON string: quotes and backslashes escaped.
        std::string json;
        for (char c : path) {
            if (c == '"' || c == '\\') json += '\\';
            json += c;
        }
        std::fprintf(out, "{\"enabled\":%s,\"file\":\"%s\"}\n", IsEnabled(path) ? "true" : "false",
                     json.c_str());
    }
    return 0;
}

}  // namespace nx::autostart
