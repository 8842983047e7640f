// Writes the man page and the bash, zsh and fish completions of nx-rb31
// from its option table, at build time: nx-rb31-cli-docs VERSION FOLDER.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/CommandOptions.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
    // A half-written file must not pass for the page: written beside, then moved.
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: nx-rb31-cli-docs VERSION FOLDER\n");
        return 2;
    }
    const std::string folder = argv[2];
    const bool ok = Write(folder + "/nx-rb31.1", nx::cli::ManPage(argv[1])) &&
                    Write(folder + "/nx-rb31.bash", nx::cli::BashCompletion()) &&
                    Write(folder + "/_nx-rb31", nx::cli::ZshCompletion()) &&
                    Write(folder + "/nx-rb31.fish", nx::cli::FishCompletion());
    if (!ok) std::fprintf(stderr, "nx-rb31-cli-docs: cannot write into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
