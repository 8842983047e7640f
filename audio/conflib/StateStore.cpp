/*
 * Keeps property values in a map keyed by flow and name. Load replaces that map from the file, and
 * Get looks values up in it. Set changes the map first and then calls Save, which writes the whole
 * map to a temporary file, syncs it and renames it over the real path. An empty path turns Load
 * and Save into no-ops, so values live only in memory.
 */
#include "audio/conflib/StateStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "audio/conflib/Properties.h"

namespace nx::audioconf {
namespace {

// Creates each parent folder in turn. For "/a/b/c.state" it calls mkdir on "/a" and then "/a/b".
// Starting at position 1 skips mkdir(""). The last component is not created, and mkdir failures
// (such as existing folders) are ignored; a real problem shows up when Save opens the file.
void MakeFolders(const std::string& path) {
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        ::mkdir(path.substr(0, pos).c_str(), 0700);
    }
}

}  // namespace

StateStore::StateStore(std::string path) : path_(std::move(path)) {}

std::string StateStore::DefaultPath() {
    std::string base;
    // Only absolute values count. A relative XDG_CONFIG_HOME falls through to HOME.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        base = std::string(h) + "/.config";
    } else {
        return {};
    }
    return base + "/NX-RB31/audioconf.state";
}

void StateStore::Load() {
    // Cleared first, so a missing or unreadable file leaves an empty map rather than old values.
    values_.clear();
    if (path_.empty()) return;
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int32_t flow = -1;
        std::string name;
        double value = 0;
        // Skips lines with fewer than three fields, a non-number or an infinite or NaN value. A
        // later line for the same key overwrites an earlier one.
        if (!(fields >> flow >> name >> value) || !std::isfinite(value)) continue;
        // Only names the library knows; anything else in the file is ignored.
        if (!FindProperty(name, flow)) continue;
        values_[{flow, name}] = value;
    }
}

std::optional<double> StateStore::Get(int32_t flow, const std::string& name) const {
    const auto it = values_.find({flow, name});
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool StateStore::Set(int32_t flow, const std::string& name, double value) {
    // Stored before saving, so a failed Save still leaves the new value readable through Get.
    values_[{flow, name}] = value;
    return Save();
}

bool StateStore::Save() const {
    if (path_.empty()) return true;
    MakeFolders(path_);
    std::string text;
    for (const auto& [key, value] : values_) {
        char buf[64];
        // %.9g gives enough significant digits to recover a 32-bit float exactly.
        std::snprintf(buf, sizeof buf, " %.9g\n", value);
        text += std::to_string(key.first) + " " + key.second + buf;
    }
    const std::string tmp = path_ + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    // Short writes are continued. A zero or failed write removes the temporary file and leaves the
    // old file untouched.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The data is synced before the rename, so the name never points at unwritten data. A failed
    // sync, close or rename removes the temporary file.
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced || ::rename(tmp.c_str(), path_.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace nx::audioconf
