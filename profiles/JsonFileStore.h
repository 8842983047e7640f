// Whole-file JSON reading and writing for every store of the program
// (profiles, the profile list, the macro library, light and colour
// configuration). Reading never fails loudly: an unreadable or unparsable file
// is a null document. Writing replaces the file through a temporary file in
// the same folder, so a crash, a kill or a full disk never leaves a truncated
// file and the old file survives a failed write.
#pragma once

#include <json/json.h>

#include <string>

namespace nx {

// Files larger than this read as unreadable; no store of ours comes near it.
inline constexpr size_t kMaxJsonFileSize = 64u * 1024u * 1024u;
// Deepest nesting the reader accepts; deeper documents read as null.
inline constexpr int kMaxJsonDepth = 200;

// What tells one version of a file from another: every write of ours
// replaces the file by a new one (a new inode), other changes move its
// modification time or size.
struct FileIdentity {
    bool exists = false;
    unsigned long long device = 0, inode = 0, size = 0;
    long long modifySec = 0, modifyNsec = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentifyFile(const std::string& path);

class JsonFileStore {
public:
    // The whole file parsed as JSON (comments allowed); null when the file is
    // missing, empty, unreadable, too large or not JSON.
    Json::Value ParseJsonFile(const std::string& path) const;
    // Replaces the file with the value's styled text and one more line end.
    // False when the file could not be written (the old file is then intact).
    // written, when given, receives the identity of the new file.
    bool WriteJsonFile(const std::string& path, const Json::Value& value,
                       FileIdentity* written = nullptr) const;
};

// The value as the store writes it: styled text plus one more line end.
std::string StyledJsonText(const Json::Value& value);
// The same text made by the JSON library's own styled writer (the reference
// StyledJsonText is checked against).
std::string LibraryStyledJsonText(const Json::Value& value);
// Parses text; null on any error (and for documents nested too deeply).
Json::Value ParseJsonText(const std::string& text);

// Reads the whole file; false when it is missing, unreadable or too large.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Temporary file in the same folder, fsync, rename over path.
bool WriteFileAtomically(const std::string& path, const std::string& bytes,
                         FileIdentity* written = nullptr);
// Copies source byte for byte onto target (atomically); a missing source
// gives an empty target. False when the target could not be written.
bool CopyFileBytes(const std::string& source, const std::string& target);

}  // namespace nx
