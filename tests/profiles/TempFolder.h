// A temporary folder for one test, removed with everything in it afterwards,
// and small file helpers.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace nx::test {

class TempFolder {
public:
    // Builds the folder under $TMPDIR, or under /tmp when TMPDIR is unset or empty. mkdtemp fills
    // in the six X's in place, so tmpl holds the real name afterwards. If mkdtemp fails, path_
    // stays empty and the destructor removes nothing.
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && base[0] ? base : "/tmp") + "/nx-profiles-XXXXXX";
        path_ = ::mkdtemp(tmpl.data()) ? tmpl + "/" : std::string();
    }
    ~TempFolder() {
        if (!path_.empty()) RemoveTree(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, with a trailing '/'.
    const std::string& Path() const { return path_; }
    // The folder's own name (its last path component).
    std::string Name() const {
        // Drops the trailing '/' and keeps what follows the last '/'. For example,
        // "/tmp/nx-profiles-ab12cd/" gives "nx-profiles-ab12cd".
        const std::string p = path_.substr(0, path_.size() - 1);
        return p.substr(p.rfind('/') + 1);
    }
    // Joins with no separator of its own, because path_ already ends in '/'.
    std::string operator/(const std::string& name) const { return path_ + name; }

    // Uses lstat, so a symbolic link is unlinked itself and never followed. The chmod to 0755
    // comes first so that a folder a test made unreadable can still be listed. Children are
    // removed depth first, because rmdir removes only empty folders.
    static void RemoveTree(const std::string& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return;
        if (S_ISDIR(st.st_mode)) {
            ::chmod(path.c_str(), 0755);
            if (DIR* d = ::opendir(path.c_str())) {
                while (dirent* e = ::readdir(d)) {
                    const std::string n = e->d_name;
                    if (n != "." && n != "..") RemoveTree(path + "/" + n);
                }
                ::closedir(d);
            }
            ::rmdir(path.c_str());
        } else {
            ::unlink(path.c_str());
        }
    }

private:
    std::string path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
    // Opens in binary mode with truncation, so the file ends up holding exactly text, byte for
    // byte.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadText(const std::string& path) {
    // Copies the whole file through its stream buffer, in binary mode so no line endings are
    // translated.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link whose target is missing counts as absent.
    return ::stat(path.c_str(), &st) == 0;
}

// Names in a folder (no "." and "..").
inline std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list. The names come in readdir order,
    // unsorted.
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    return names;
}

}  // namespace nx::test
