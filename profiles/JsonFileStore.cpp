/*
 * Reads and writes whole JSON files for the stores. Reading goes through ReadWholeFile and then
 * ParseJsonText, which uses one shared reader configuration, and every failure becomes a null
 * value. Writing renders the value with StyledText, which copies the library's styled layout and
 * falls back to Json::StyledWriter when a string holds a NUL. It then hands the bytes to
 * WriteFileAtomically, which fills a temporary file beside the target and renames it over the
 * target. FileIdentity values built from stat let callers tell whether a file changed since they
 * last read or wrote it.
 */
#include "profiles/JsonFileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Diagnostics.h"

namespace nx {

namespace {

// Keeps calling write until every byte is out, because write may accept only part of the buffer.
// An interrupted call (EINTR) is retried. Any other error gives false and leaves the file partly
// written.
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

// Built once on first use and shared; each parse asks it for a new CharReader. Comments and a
// leading BOM are accepted, text after the root value is ignored (failIfExtra false), and nesting
// deeper than kMaxJsonDepth makes the reader fail.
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

// Copies the fields that change when a file is replaced or edited. exists is set here because a
// default FileIdentity, all zero with exists false, stands for a missing file.
FileIdentity IdentityOf(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = static_cast<unsigned long long>(st.st_size);
    id.modifySec = st.st_mtim.tv_sec;
    id.modifyNsec = st.st_mtim.tv_nsec;
    return id;
}

FileIdentity IdentifyFile(const std::string& path) {
    struct stat st {};
    // A path that cannot be stat'ed yields the default identity, so two missing files compare
    // equal.
    if (::stat(path.c_str(), &st) != 0) return FileIdentity{};
    return IdentityOf(st);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    // Non-blocking, so that a FIFO in place of a file cannot stall the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // Only regular files are read: a directory, device or FIFO fails here even though open
    // succeeded. The size cap keeps a huge file from being loaded whole.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > kMaxJsonFileSize) {
        ::close(fd);
        return false;
    }
    const size_t expected = static_cast<size_t>(st.st_size);
    bytes.resize(expected);
    size_t got = 0;
    // Reads up to the size fstat reported. A read of 0 means the file shrank since fstat and ends
    // the loop short; bytes added after fstat are not read. An empty file skips the loop and
    // returns true with empty bytes.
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

bool WriteFileAtomically(const std::string& path, const std::string& bytes, FileIdentity* written) {
    if (path.empty()) return false;
    // The temporary file sits in the target's folder, e.g. "a/b.json.tmp" plus six random
    // characters, so the rename stays on one file system and swaps the target in one step.
    std::string tmpl = path + ".tmpXXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;

    // Keep the mode of the file being replaced; a new file gets the usual
    // mode for user data.
    struct stat old {};
    mode_t mode = 0644;
    // mkostemp creates the file with mode 0600. Only the permission bits of an existing target are
    // carried over, otherwise 0644. The result of fchmod is not checked.
    if (::stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;
    ::fchmod(fd, mode);
    // The fsync comes before the rename, so the name never points at contents that are not yet on
    // disk.
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    struct stat mine {};
    // The identity is read from the open descriptor before the rename. The rename keeps the inode,
    // so it still describes the file that ends up at path.
    if (ok && written) ok = ::fstat(fd, &mine) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) ok = false;
    // On any failure the temporary file is removed, and the target is untouched because the rename
    // did not take place.
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    if (written) *written = IdentityOf(mine);
    // The folder is not flushed: after a crash the rename may be undone and
    // the file read in its previous version, but never half written.
    return true;
}

bool CopyFileBytes(const std::string& source, const std::string& target) {
    std::string bytes;
    // The read's result is not checked: an unreadable source leaves bytes empty, so the target
    // becomes an empty file.
    ReadWholeFile(source, bytes);
    return WriteFileAtomically(target, bytes);
}

namespace {

// The styled layout of Json::StyledWriter (three-space indentation, members in
// key order, arrays of scalars on one line while they fit in 74 columns),
// written straight into one buffer. Profiles are saved on every change, and
// the library's writer spends most of its time on temporary strings.
class StyledText {
public:
    explicit StyledText(std::string& out) : doc_(out) {}

    // False when a string value holds a NUL byte; the caller then leaves the
    // whole document to the library's writer, which quotes those its own way.
    bool Write(const Json::Value& root) {
        // This line end closes the styled layout; StyledJsonText then appends the extra one.
        WriteValue(root);
        doc_ += '\n';
        return !sawNul_;
    }

private:
    static constexpr size_t kRightMargin = 74;

    // While an array's one-line form is being measured, scalar texts go into childValues_ instead
    // of the document. They can then be placed either on one line or one per line.
    void Push(std::string_view text) {
        if (addChildValues_)
            childValues_.emplace_back(text);
        else
            doc_ += text;
    }

    // A trailing space means a line is already started, such as after " : " or after an array
    // element's indent. A nested "{" or "[" then opens on that same line.
    void WriteIndent() {
        if (!doc_.empty()) {
            const char last = doc_.back();
            if (last == ' ') return;  // already indented
            if (last != '\n') doc_ += '\n';
        }
        doc_ += indent_;
    }

    void WriteWithIndent(std::string_view text) {
        WriteIndent();
        doc_ += text;
    }

    // Printable ASCII without quote or backslash is quoted directly, e.g. abc becomes "abc".
    // Anything else goes to the library's quoting, so escapes match StyledWriter. That call takes
    // a C string and would stop at a NUL, which is why sawNul_ sends the whole document to the
    // fallback writer.
    void PushString(const char* begin, const char* end) {
        bool plain = true;
        for (const char* p = begin; p < end; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == 0) sawNul_ = true;
            if (c < 0x20 || c > 0x7F || c == '"' || c == '\\') plain = false;
        }
        if (plain) {
            scratch_.assign(1, '"');
            scratch_.append(begin, end);
            scratch_ += '"';
            Push(scratch_);
        } else {
            Push(Json::valueToQuotedString(std::string(begin, end).c_str()));
        }
    }

    void WriteValue(const Json::Value& value) {
        switch (value.type()) {
        case Json::nullValue:
            Push("null");
            break;
        case Json::intValue:
            Push(std::to_string(value.asLargestInt()));
            break;
        case Json::uintValue:
            Push(std::to_string(value.asLargestUInt()));
            break;
        case Json::realValue:
            Push(Json::valueToString(value.asDouble()));
            break;
        case Json::booleanValue:
            Push(value.asBool() ? "true" : "false");
            break;
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            if (value.getString(&begin, &end))
                PushString(begin, end);
            else
                Push("");
            break;
        }
        case Json::arrayValue:
            WriteArray(value);
            break;
        case Json::objectValue:
            // An empty object stays inline as "{}". Otherwise members come in iterator order,
            // which for an object is sorted key order, each member on a new indented line. The
            // comma follows the value, so nested containers close before it.
            if (value.empty()) {
                Push("{}");
                break;
            }
            WriteWithIndent("{");
            indent_.append(3, ' ');
            for (auto it = value.begin(); it != value.end();) {
                const Json::Value& child = *it;
                const std::string name = it.name();
                WriteWithIndent(Json::valueToQuotedString(name.c_str()));
                doc_ += " : ";
                WriteValue(child);
                if (++it != value.end()) doc_ += ',';
            }
            indent_.resize(indent_.size() - 3);
            WriteWithIndent("}");
            break;
        }
    }

    // Arrays of 25 or more elements (25 * 3 = 75 >= 74), or with a non-empty array or object
    // inside, are multiline and leave childValues_ empty. Otherwise every element is rendered into
    // childValues_. The length is 4 for the brackets plus 2 per ", " plus the element texts: [1,
    // 2, 3] gives 4 + 4 + 3 = 11, which fits on one line.
    bool IsMultilineArray(const Json::Value& value) {
        const Json::ArrayIndex size = value.size();
        bool multiLine = size * 3 >= kRightMargin;
        childValues_.clear();
        for (Json::ArrayIndex i = 0; i < size && !multiLine; ++i) {
            const Json::Value& child = value[i];
            multiLine = (child.isArray() || child.isObject()) && !child.empty();
        }
        if (!multiLine) {
            childValues_.reserve(size);
            addChildValues_ = true;
            size_t lineLength = 4 + (size - 1) * 2;
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                WriteValue(value[i]);
                lineLength += childValues_[i].length();
            }
            addChildValues_ = false;
            multiLine = lineLength >= kRightMargin;
        }
        return multiLine;
    }

    void WriteArray(const Json::Value& value) {
        const Json::ArrayIndex size = value.size();
        if (size == 0) {
            Push("[]");
            return;
        }
        if (IsMultilineArray(value)) {
            WriteWithIndent("[");
            indent_.append(3, ' ');
            // childValues_ is moved into a local first, because writing nested elements calls
            // IsMultilineArray again, which clears and refills the member. Texts already rendered
            // are reused; otherwise each element is rendered after its indent.
            const bool hasChildValues = !childValues_.empty();
            std::vector<std::string> children;
            children.swap(childValues_);
            for (Json::ArrayIndex i = 0;;) {
                if (hasChildValues) {
                    WriteWithIndent(children[i]);
                } else {
                    WriteIndent();
                    WriteValue(value[i]);
                }
                if (++i == size) break;
                doc_ += ',';
            }
            indent_.resize(indent_.size() - 3);
            WriteWithIndent("]");
        } else {
            // The one-line form uses the texts IsMultilineArray just collected; no other array was
            // written in between.
            doc_ += "[ ";
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                if (i > 0) doc_ += ", ";
                doc_ += childValues_[i];
            }
            doc_ += " ]";
        }
    }

    std::string& doc_;
    std::string indent_;
    std::vector<std::string> childValues_;
    std::string scratch_;
    bool addChildValues_ = false;
    bool sawNul_ = false;
};

}  // namespace

// The fast writer runs first, and the whole document is redone with Json::StyledWriter only when a
// NUL byte was seen. The output matches the library's in both cases.
std::string StyledJsonText(const Json::Value& value) {
    std::string text;
    if (!StyledText(text).Write(value)) {
        Json::StyledWriter writer;
        text = writer.write(value);
    }
    text += '\n';
    return text;
}

std::string LibraryStyledJsonText(const Json::Value& value) {
    Json::StyledWriter writer;
    std::string text = writer.write(value);
    text += '\n';
    return text;
}

// Empty text returns null without creating a reader. A parse error, or any exception the reader
// throws, also gives null and never a partial document.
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
    // errno is cleared first, so the logged number is 0 after a good read and otherwise comes from
    // this read only.
    errno = 0;
    const bool readable = ReadWholeFile(path, bytes);
    const int lastError = errno;
    if (DiagnosticsEnabled()) {
        char line[64];
        // The diagnostic line carries the errno value; the path is logged only when the read
        // failed.
        std::snprintf(line, sizeof line, "readjsonFile 错误吗：：%d", lastError);
        DebugLine(line);
        if (!readable) DebugLine(path);
    }
    // An empty file gives null without parsing.
    if (!readable || bytes.empty()) return Json::Value();
    return ParseJsonText(bytes);
}

bool JsonFileStore::WriteJsonFile(const std::string& path, const Json::Value& value,
                                  FileIdentity* written) const {
    return WriteFileAtomically(path, StyledJsonText(value), written);
}

}  // namespace nx
