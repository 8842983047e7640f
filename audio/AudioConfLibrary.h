// The program's side of the audio chip configuration library: loads it with
// dlopen from the program folder's SDK/ and calls it with the buffers and
// conventions the library expects (1024-byte buffers cleared before each
// call, UTF-16 property names, decimal text back from reads, 32-bit integer
// or float values on writes, extra words for channel selectors).
// Used on the UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/conflib/AudioConfApi.h"

namespace nx::audio {

class AudioConfLibrary {
  public:
    AudioConfLibrary();
    ~AudioConfLibrary();
    AudioConfLibrary(const AudioConfLibrary&) = delete;
    AudioConfLibrary& operator=(const AudioConfLibrary&) = delete;

    // The library's path below a program folder ending in "/".
    static std::string PathIn(const std::string& programFolder);
    static constexpr const char* kRelativePath = "SDK/libnx-audioconf.so";

    // Loads the library and looks its calls up by name. False (and nothing
    // loaded) when the file does not load or lacks one of the five calls the
    // program makes.
    bool Load(const std::string& path);
    bool Present() const { return handle_ != nullptr; }
    const std::string& LoadError() const { return error_; }

    int32_t Init();
    int32_t CreateDeviceList();
    int32_t GetDeviceCount(int32_t flow, int32_t* count);
    int32_t GetDeviceById(int32_t flow, int32_t index, AudioConfDeviceRecord* record);

    // A read; text receives the decimal text the library wrote. extra: the
    // words put into the cleared extra buffer (none: no extra at all);
    // clearedExtra passes a cleared extra buffer with no words in it.
    int32_t Read(const AudioConfDeviceRecord& device, const std::string& name, std::string& text,
                 const std::vector<int32_t>& extra = {}, bool clearedExtra = false);
    // The value read as a number; nullopt when the read fails or the text is
    // not a number.
    std::optional<double> ReadNumber(const AudioConfDeviceRecord& device, const std::string& name,
                                     const std::vector<int32_t>& extra = {}, bool clearedExtra = false);
    int32_t WriteInt(const AudioConfDeviceRecord& device, const std::string& name, int32_t value,
                     const std::vector<int32_t>& extra = {});
    int32_t WriteFloat(const AudioConfDeviceRecord& device, const std::string& name, float value,
                       const std::vector<int32_t>& extra = {});

  private:
    int32_t Call(const AudioConfDeviceRecord& device, const std::string& name, const void* value, size_t valueSize,
                 const std::vector<int32_t>& extra, bool clearedExtra, int32_t set);

    void* handle_ = nullptr;
    std::string error_;
    AudioConfInitFn init_ = nullptr;
    AudioConfCreateDeviceListFn createDeviceList_ = nullptr;
    AudioConfGetDeviceCountFn getDeviceCount_ = nullptr;
    AudioConfGetDeviceByIdFn getDeviceById_ = nullptr;
    AudioConfPropertyControlFn propertyControl_ = nullptr;
    // value, extra and three spare buffers, allocated once.
    std::vector<std::vector<char>> buffers_;
};

// "1,2,3" -> {1, 2, 3}; stops at the first item that is not a number.
std::vector<int64_t> ParseFeatureList(const std::string& text);

}  // namespace nx::audio
