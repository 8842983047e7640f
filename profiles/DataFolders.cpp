/*
 * Builds the folder paths the program uses, each ending in '/'. The data folder comes from a test
 * override, else the executable's folder when it holds DefaultData, else the install folder fixed
 * at build time. The product and device folders sit under a given root, an absolute XDG_DATA_HOME,
 * or the home folder from HOME or the password database, and are created on each call. Kind folder
 * names come from the device model table.
 */
#include "profiles/DataFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "kinds/DeviceKinds.h"

#ifndef NXRB31_DATA_INSTALL_DIR
#define NXRB31_DATA_INSTALL_DIR "/usr/local/share/nx-rb31"
#endif

namespace nx {

namespace {

// Guards g_dataDirOverride so one thread can set the override while another reads it.
std::mutex g_overrideLock;
std::string g_dataDirOverride;

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExecutableFolder() {
    char buffer[4096];
    // readlink adds no terminator, so the returned length bounds the string; one byte of the
    // buffer is left spare.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    return FolderOfPath(std::string(buffer, static_cast<size_t>(n)));
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return WithSlash(folder) + name;
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Walks the path one '/' at a time and creates each prefix: "/a/b/" tries "/a", then
        // "/a/b", then "/a/b/" itself; parts that already exist are accepted.
        pos = folder.find('/', pos + 1);
        partial = folder.substr(0, pos);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    // The final check catches a last part that exists as a plain file, which mkdir reports only as
    // EEXIST.
    return IsFolder(folder);
}

void SetProgramDataDirOverride(const std::string& folder) {
    std::lock_guard<std::mutex> guard(g_overrideLock);
    g_dataDirOverride = folder;
}

std::string ProgramDataDir() {
    {
        std::lock_guard<std::mutex> guard(g_overrideLock);
        if (!g_dataDirOverride.empty()) return WithSlash(g_dataDirOverride);
    }
    const std::string beside = ExecutableFolder();
    if (!beside.empty() && IsFolder(beside + "DefaultData")) return beside;
    return WithSlash(NXRB31_DATA_INSTALL_DIR);
}

std::string DefaultDataDir() { return ProgramDataDir() + "DefaultData/"; }

std::string ProductFolder(const std::string& root) {
    std::string base;
    if (!root.empty()) {
        base = WithSlash(root);
    } else {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        // Only an absolute XDG_DATA_HOME is used; a relative or empty one falls back to the home
        // folder.
        if (xdg && xdg[0] == '/') {
            base = WithSlash(xdg);
        } else {
            const char* home = std::getenv("HOME");
            std::string homeDir = home && home[0] ? home : std::string();
            if (homeDir.empty()) {
                if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) homeDir = pw->pw_dir;
            }
            // With no home folder at all, the product folder ends up relative to the working
            // directory.
            base = WithSlash(homeDir.empty() ? std::string(".") : homeDir) + ".local/share/";
        }
    }
    const std::string folder = base + "NX-RB31/";
    // A failure to create the folder is not reported; the path is returned anyway.
    MakeFolders(folder);
    return folder;
}

std::string DeviceFolder(const std::string& kindFolderName, const std::string& root) {
    const std::string folder = ProductFolder(root) + kindFolderName + "/";
    MakeFolders(folder);
    return folder;
}

std::string KindFolderName(int kind) {
    // Kinds outside 0..0xFFFF cannot be narrowed to 16 bits, so they get no name.
    if (kind < 0 || kind > 0xFFFF) return std::string();
    const DeviceModelRow* model = ModelOfKind(static_cast<uint16_t>(kind));
    return model ? std::string(model->modelName) : std::string();
}

std::string DefaultProfilePath(int kind) {
    const std::string name = KindFolderName(kind);
    return name.empty() ? std::string() : DefaultDataDir() + name + ".Json";
}

}  // namespace nx
