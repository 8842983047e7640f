// Blocks from the audio capture program (and the colour block it gets) of
// every size and content: the first byte chooses the kind, the rest is the
// block. Spectrum and level blocks go through the band computation (bands
// never exceed what four 32-bit differences can give, the hand-over is
// never negative); every input is also read as an "AudioFile.json".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/AudioBlocks.h"
#include "audio/AudioBands.h"
#include "audio/AudioStyleSet.h"
#include "profiles/JsonFileStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static nx::audio::AudioBands bands;  // state carries over, as in a run
    if (size == 0) return 0;
    const uint8_t kind = data[0] % 4;
    const uint8_t* block = data + 1;
    const size_t n = size - 1;
    switch (kind) {
        case 0:
        case 1:
            static_cast<void>(bands.ProcessAudioSpectrum(block, n));
            for (size_t j = 0; j < nx::audio::kBandCount; ++j)
                if (bands.Handover()[j] < 0) std::abort();
            break;
        case 2:
            bands.ProcessAudioLevels(block, n);
            break;
        case 3: {
            std::array<int32_t, 3> rgb{};
            nx::audio::DecodeValues(block, n, rgb);
            const auto out = nx::audio::EncodeColourBlock(rgb[0], rgb[1], rgb[2]);
            if (nx::audio::ReadLe32(out.data() + 4) == 0) std::abort();
            break;
        }
    }
    const Json::Value root = nx::ParseJsonText(std::string(reinterpret_cast<const char*>(data), size));
    if (root.isObject() && root["Device"].isObject()) {
        const nx::audio::AudioStyleSet set = nx::audio::AudioStylesFromJson(root["Device"]["AudioLightInfo"]);
        if (nx::audio::AudioStylesFromJson(nx::audio::AudioStylesToJson(set)) != set) std::abort();
        static_cast<void>(set.CurrentLevels());
    }
    return 0;
}
