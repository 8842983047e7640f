// libFuzzer target for what the audio configuration side reads from outside:
// the library's state file, the feature list text a library returns, and
// property names and values arriving at the library's calls.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/AudioConfLibrary.h"
#include "audio/conflib/Properties.h"
#include "audio/conflib/SimChip.h"
#include "audio/conflib/StateStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode == 0) {
        static const std::string path = "/tmp/nx-fuzz-audioconf-" + std::to_string(::getpid()) + ".state";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        nx::audioconf::StateStore store(path);
        store.Load();
        static_cast<void>(store.Get(0, "EQ_Slider1"));
    } else if (mode == 1) {
        static_cast<void>(nx::audio::ParseFeatureList(text));
    } else {
        // A UTF-16 name (ended by the fuzzer's data or a 0) and a value.
        std::u16string name;
        for (size_t i = 1; i + 1 < size && name.size() < 300; i += 2) name.push_back(char16_t(data[i] | (data[i + 1] << 8)));
        const std::string narrow = nx::audioconf::NarrowName(name.c_str());
        nx::audioconf::SimChip chip("");
        static_cast<void>(chip.CreateDeviceList());
        for (int32_t flow = 0; flow < 2; ++flow) {
            const auto devices = chip.Devices(flow);
            std::string out;
            static_cast<void>(chip.Read(devices[0], narrow, {}, out));
            static_cast<void>(chip.Write(devices[0], narrow, {}, double(size) - 500.0));
        }
    }
    return 0;
}
