#include "profiles/JsonFileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/Diagnostics.h"

namespace nx {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

const Json::CharReaderBuilder& ReaderBuilder() {
    static const Json::CharReaderBuilder builder = [] {
        Json::CharReaderBuilder b;
        b["collectComments"] = false;
        b["allowComments"] = true;
        b["strictRoot"] = false;
        b["allowDroppedNullPlaceholders"] = false;
        b["allowNumericKeys"] = false;
        b["allowSingleQuotes"] = false;
        b["failIfExtra"] = false;
        b["rejectDupKeys"] = false;
        b["allowSpecialFloats"] = false;
        b["skipBom"] = true;
        b["stackLimit"] = kMaxJsonDepth;
        return b;
    }();
    return builder;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > kMaxJsonFileSize) {
        ::close(fd);
        return false;
    }
    const size_t expected = static_cast<size_t>(st.st_size);
    bytes.resize(expected);
    size_t got = 0;
    while (got < expected) {
        const ssize_t n = ::read(fd, bytes.data() + got, expected - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // Fewer bytes than the file's size counts as unreadable.
    if (got != expected) {
        bytes.clear();
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    std::string tmpl = path + ".tmpXXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;

    // Keep the mode of the file being replaced; a new file gets the usual
    // mode for user data.
    struct stat old {};
    mode_t mode = 0644;
    if (::stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;
    ::fchmod(fd, mode);
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool CopyFileBytes(const std::string& source, const std::string& target) {
    std::string bytes;
    ReadWholeFile(source, bytes);
    return WriteFileAtomically(target, bytes);
}

std::string StyledJsonText(const Json::Value& value) {
    Json::StyledWriter writer;
    std::string text = writer.write(value);
    text += '\n';
    return text;
}

Json::Value ParseJsonText(const std::string& text) {
    if (text.empty()) return Json::Value();
    Json::Value root;
    try {
        std::unique_ptr<Json::CharReader> reader(ReaderBuilder().newCharReader());
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
            return Json::Value();
    } catch (const std::exception&) {
        return Json::Value();
    }
    return root;
}

Json::Value JsonFileStore::ParseJsonFile(const std::string& path) const {
    std::string bytes;
    errno = 0;
    const bool readable = ReadWholeFile(path, bytes);
    const int lastError = errno;
    if (DiagnosticsEnabled()) {
        char line[64];
        std::snprintf(line, sizeof line, "readjsonFile 错误吗：：%d", lastError);
        DebugLine(line);
        if (!readable) DebugLine(path);
    }
    if (!readable || bytes.empty()) return Json::Value();
    return ParseJsonText(bytes);
}

bool JsonFileStore::WriteJsonFile(const std::string& path, const Json::Value& value) const {
    return WriteFileAtomically(path, StyledJsonText(value));
}

}  // namespace nx
