// The blocks that travel between the main program and the audio capture
// program: data kinds, sizes and the commands of WM_AUDIO_HELPER_MSG.
// docs/dbus.md describes them for peers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <algorithm>

namespace nx::audio {

// Title of the capture program's window (its bus name follows from it).
inline constexpr char kAudioRecordTitle[] = "NX-RB31AUDIORECORD";
inline constexpr char kAudioRecordClass[] = "NX-RB31AudioRecord";

// Data kinds of the CopyData blocks.
inline constexpr uint64_t kSpectrumKind = 1;  // capture program -> main window
inline constexpr uint64_t kLevelsKind = 2;    // capture program -> main window
inline constexpr uint64_t kStatusKind = 3;    // capture program -> main window
inline constexpr uint64_t kColourKind = 10;   // main window -> capture program

inline constexpr size_t kSpectrumValues = 500;
inline constexpr size_t kLevelValues = 6;
inline constexpr size_t kSpectrumBytes = kSpectrumValues * 4;  // 2000
inline constexpr size_t kLevelBytes = kLevelValues * 4;        // 24
inline constexpr size_t kColourBytes = 40;
inline constexpr size_t kStatusBytes = 4;

// Commands (wParam of WM_AUDIO_HELPER_MSG).
enum AudioCommand : uint64_t {
    kCmdSetReceiver = 0,  // lParam: the main window's handle; answers go to the sender
    kCmdStartCapture = 1,
    kCmdStopCapture = 2,
    kCmdResetAnalysis = 3,
    kCmdForgetReceiver = 4,
    kCmdQuit = 5,
    kCmdRedSlider = 6,  // lParam: slider value
    kCmdGreenSlider = 7,
    kCmdBlueSlider = 8,
};

// Status values of a kind-3 block (one little-endian 32-bit value).
enum CaptureStatus : int32_t {
    kStatusCapturing = 0,
    kStatusNoAudioServer = 1,
    kStatusStopped = 2,
};

// Little-endian 32-bit values in and out of a block.
inline int32_t ReadLe32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
inline void WriteLe32(uint8_t* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

// The colour block: red, green, blue levels as three 32-bit values, then 28
// zero bytes. A green level of 0 goes out as 1.
inline std::array<uint8_t, kColourBytes> EncodeColourBlock(int red, int green, int blue) {
    std::array<uint8_t, kColourBytes> block{};
    WriteLe32(block.data(), red);
    WriteLe32(block.data() + 4, green == 0 ? 1 : green);
    WriteLe32(block.data() + 8, blue);
    return block;
}

// Up to n values of a received block into out (the rest of out is left as it
// is); returns how many whole values the block held. Never reads past size.
template <size_t N>
size_t DecodeValues(const uint8_t* data, size_t size, std::array<int32_t, N>& out) {
    const size_t n = data ? std::min(N, size / 4) : 0;
    for (size_t i = 0; i < n; ++i) out[i] = ReadLe32(data + 4 * i);
    return n;
}

}  // namespace nx::audio
