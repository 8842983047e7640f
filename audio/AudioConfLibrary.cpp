/*
 * Loads the audio configuration library with dlopen, looks up the five calls the program makes,
 * and wraps each one so that without a loaded library it returns kAudioConfFailed instead of
 * calling through a null pointer. Reads and writes all go through Call. Call zeroes the five owned
 * buffers, copies the value into buffer 0 and the extra words into buffer 1, widens the property
 * name to UTF-16, and passes the addresses of the buffer pointers. Read takes the text back from
 * buffer 0, and ReadNumber and ParseFeatureList turn such text into numbers. Nothing reaches the
 * library until Load has succeeded.
 */
#include "audio/AudioConfLibrary.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace nx::audio {
namespace {

// Looked up as the library offers them; the program never calls these.
constexpr const char* kUnusedCalls[] = {"RegisterCallbackFunction", "ConfLibUnInit", "ShowAsioPanel",
                                        "PlayTestSound", "StopTestSound", "CloseTestSound"};

// Each byte becomes one UTF-16 unit with no decoding, which gives the right text only for ASCII
// property names.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

// The five buffers of kAudioConfBufferSize zero bytes are made once and reused by every Call, so
// no allocation happens per property access.
AudioConfLibrary::AudioConfLibrary() : buffers_(5, std::vector<char>(kAudioConfBufferSize, 0)) {}

AudioConfLibrary::~AudioConfLibrary() {
    // The library stays loaded for the program's life: its state is the
    // chip's, and unloading a library that may hold threads is unsafe.
}

std::string AudioConfLibrary::PathIn(const std::string& programFolder) { return programFolder + kRelativePath; }

bool AudioConfLibrary::Load(const std::string& path) {
    // Once a load has succeeded, later calls return true at once and ignore the path they are
    // given.
    if (handle_) return true;
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = ::dlerror();
        error_ = e ? e : "dlopen failed";
        return false;
    }
    // All five calls must resolve, or nothing is kept.
    init_ = reinterpret_cast<AudioConfInitFn>(::dlsym(h, "ConfLibInit"));
    createDeviceList_ = reinterpret_cast<AudioConfCreateDeviceListFn>(::dlsym(h, "CreateDeviceList"));
    getDeviceCount_ = reinterpret_cast<AudioConfGetDeviceCountFn>(::dlsym(h, "GetDeviceCount"));
    getDeviceById_ = reinterpret_cast<AudioConfGetDeviceByIdFn>(::dlsym(h, "GetDeviceById"));
    propertyControl_ = reinterpret_cast<AudioConfPropertyControlFn>(::dlsym(h, "PropertyControl"));
    for (const char* name : kUnusedCalls) (void)::dlsym(h, name);
    // On any missing call the handle is closed and every pointer reset, so Present stays false and
    // each wrapper keeps returning kAudioConfFailed.
    if (!init_ || !createDeviceList_ || !getDeviceCount_ || !getDeviceById_ || !propertyControl_) {
        error_ = "a call of the library is missing";
        ::dlclose(h);
        init_ = nullptr;
        createDeviceList_ = nullptr;
        getDeviceCount_ = nullptr;
        getDeviceById_ = nullptr;
        propertyControl_ = nullptr;
        return false;
    }
    handle_ = h;
    return true;
}

int32_t AudioConfLibrary::Init() { return init_ ? init_() : kAudioConfFailed; }
int32_t AudioConfLibrary::CreateDeviceList() { return createDeviceList_ ? createDeviceList_() : kAudioConfFailed; }

int32_t AudioConfLibrary::GetDeviceCount(int32_t flow, int32_t* count) {
    return getDeviceCount_ ? getDeviceCount_(flow, count) : kAudioConfFailed;
}

int32_t AudioConfLibrary::GetDeviceById(int32_t flow, int32_t index, AudioConfDeviceRecord* record) {
    return getDeviceById_ ? getDeviceById_(flow, index, record) : kAudioConfFailed;
}

int32_t AudioConfLibrary::Call(const AudioConfDeviceRecord& device, const std::string& name, const void* value,
                               size_t valueSize, const std::vector<int32_t>& extra, bool clearedExtra, int32_t set) {
    if (!propertyControl_) return kAudioConfFailed;
    // Every buffer is zeroed before each call, spares included, so a read's text ends at the first
    // zero after whatever the library wrote.
    for (auto& b : buffers_) std::memset(b.data(), 0, b.size());
    if (value) std::memcpy(buffers_[0].data(), value, valueSize);
    // Extra words are capped at the buffer's capacity; with a 1024-byte buffer at most 256 words
    // are copied and the rest are dropped.
    const size_t words = std::min(extra.size(), kAudioConfBufferSize / sizeof(int32_t));
    std::memcpy(buffers_[1].data(), extra.data(), words * sizeof(int32_t));
    void* valuePtr = buffers_[0].data();
    void* extraPtr = buffers_[1].data();
    const std::u16string wide = Wide(name);
    // The extra pointer is passed only when words are given or clearedExtra asks for an empty,
    // zeroed buffer; otherwise the library gets null.
    const bool withExtra = !extra.empty() || clearedExtra;
    // The library receives the address of each buffer pointer, not the buffer itself; set is 0 for
    // reads and 1 for writes.
    return propertyControl_(device, wide.c_str(), &valuePtr, withExtra ? &extraPtr : nullptr, set);
}

int32_t AudioConfLibrary::Read(const AudioConfDeviceRecord& device, const std::string& name, std::string& text,
                               const std::vector<int32_t>& extra, bool clearedExtra) {
    const int32_t status = Call(device, name, nullptr, 0, extra, clearedExtra, 0);
    // The buffer is cleared before the call and its last byte never written
    // by a well-behaved library; end it anyway.
    buffers_[0].back() = 0;
    // On a failed read the text is emptied, so a caller never sees output from a call that did not
    // succeed.
    text = status == 0 ? std::string(buffers_[0].data()) : std::string();
    return status;
}

std::optional<double> AudioConfLibrary::ReadNumber(const AudioConfDeviceRecord& device, const std::string& name,
                                                   const std::vector<int32_t>& extra, bool clearedExtra) {
    std::string text;
    if (Read(device, name, text, extra, clearedExtra) != 0) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // Nullopt when no number was consumed (empty text, for example) or the value is out of range;
    // text after the number is ignored, so "3.5dB" gives 3.5.
    if (end == text.c_str() || errno == ERANGE) return std::nullopt;
    return v;
}

int32_t AudioConfLibrary::WriteInt(const AudioConfDeviceRecord& device, const std::string& name, int32_t value,
                                   const std::vector<int32_t>& extra) {
    // The four bytes of the value travel in buffer 0 with set 1; an extra buffer is passed only
    // when words are given.
    return Call(device, name, &value, sizeof value, extra, false, 1);
}

int32_t AudioConfLibrary::WriteFloat(const AudioConfDeviceRecord& device, const std::string& name, float value,
                                     const std::vector<int32_t>& extra) {
    return Call(device, name, &value, sizeof value, extra, false, 1);
}

// Trace: "1 ,2,x" gives 1, the space is skipped, the comma is passed, then 2, the comma is passed,
// and "x" stops the loop with {1, 2}. Input "1;2" gives {1}, and empty text gives {}.
std::vector<int64_t> ParseFeatureList(const std::string& text) {
    std::vector<int64_t> out;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(p, &end, 10);
        if (end == p || errno == ERANGE) break;
        out.push_back(v);
        p = end;
        while (*p == ' ') ++p;
        if (*p != ',') break;
        ++p;
    }
    return out;
}

}  // namespace nx::audio
