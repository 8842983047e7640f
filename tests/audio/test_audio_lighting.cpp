// Audio-reactive lighting without the bus: the band computation and its
// hand-over rhythm, the colour block, the style file, the panel's record
// edits and the capture program's spectrum analysis on generated sound.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "audio/AudioBlocks.h"
#include "audio/AudioLightEdit.h"
#include "audio/AudioBands.h"
#include "audio/AudioStyleSet.h"
#include "audio/capture/FrequencyAnalyser.h"
#include "profiles/JsonFileStore.h"

namespace nx::audio {
namespace {

// Packs each value into four bytes at offset 4*i with WriteLe32, so a block of n values is 4n
// bytes long, the size ProcessAudioSpectrum is handed below.
std::vector<uint8_t> SpectrumBlock(const std::vector<int32_t>& values) {
    std::vector<uint8_t> block(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i) WriteLe32(block.data() + 4 * i, values[i]);
    return block;
}
// A whole spectrum of kSpectrumValues copies of v, used as silence (0) or as a uniform level.
std::vector<int32_t> Flat(int32_t v) { return std::vector<int32_t>(kSpectrumValues, v); }

// --- Bands -------------------------------------------------------------------------

TEST(AudioBands, EveryThirdBlockIsHandedOverWithTheBandsAfterIt) {
    AudioBands bands;
    std::vector<bool> due;
    // Block 1: positions 0..3 rise to 100 -> band 0 = (0 + 400) / 4 = 100.
    // Block 2: unchanged -> 25. Block 3: back to 0 -> (25 + 400) / 4 = 106.
    std::vector<int32_t> loud = Flat(0);
    for (int i = 0; i < 4; ++i) loud[i] = 100;
    for (const auto& values : {loud, loud, Flat(0), Flat(0), Flat(0), Flat(0)}) {
        const auto block = SpectrumBlock(values);
        due.push_back(bands.ProcessAudioSpectrum(block.data(), block.size()));
        // Checked right after the third block, which is the first one ProcessAudioSpectrum reports
        // as due: the hand-over then already holds that block's bands, and the counter has gone
        // back to 0 for the next round of three.
        if (due.size() == 3) {
            EXPECT_EQ(bands.Handover()[0], 106);
            EXPECT_EQ(bands.BlockCounter(), 0);
        }
    }
    EXPECT_EQ(due, (std::vector<bool>{false, false, true, false, false, true}));
    // Only the first kBandCount entries of the hand-over carry bands; the rest must stay 0.
    for (size_t i = kBandCount; i < kSpectrumValues; ++i) ASSERT_EQ(bands.Handover()[i], 0);
}

TEST(AudioBands, SilenceAfterLoudBlocksDecaysEveryBandByAQuarter) {
    AudioBands bands;
    std::vector<int32_t> loud(kSpectrumValues);
    // Each position gets its own value. By the rule in the first test, band 0 after one block is
    // (1000 + 1037 + 1074 + 1111) / 4 = 1055, and after the repeated block it is 1055 / 4 = 263.
    for (size_t i = 0; i < 125; ++i) loud[i] = int32_t(1000 + 37 * i);
    auto block = SpectrumBlock(loud);
    static_cast<void>(bands.ProcessAudioSpectrum(block.data(), block.size()));
    static_cast<void>(bands.ProcessAudioSpectrum(block.data(), block.size()));  // differences 0 from here
    auto before = bands.Bands();
    // With no differences left, each block only divides by 4 with integer truncation, so band 0
    // goes 263, 65, 16, 4, 1.
    for (int step = 0; step < 4; ++step) {
        static_cast<void>(bands.ProcessAudioSpectrum(block.data(), block.size()));
        for (size_t j = 0; j < kBandCount; ++j) ASSERT_EQ(bands.Bands()[j], before[j] / 4) << "band " << j;
        before = bands.Bands();
    }
}

TEST(AudioBands, PositionsOutsideTheFourOfEachBandChangeNoBand) {
    struct Case {
        const char* what;
        std::vector<size_t> positions;
    };
    std::vector<size_t> fifth, high;
    for (size_t j = 0; j < kBandCount; ++j) fifth.push_back(5 * j + 4);
    for (size_t i = 125; i < kSpectrumValues; ++i) high.push_back(i);
    // A value of 5000 at the fifth position of every group of five, or anywhere from 125 upward,
    // must leave every band at 0.
    for (const Case& c : {Case{"positions 5j+4", fifth}, Case{"positions 125..499", high}}) {
        AudioBands bands;
        std::vector<int32_t> values = Flat(0);
        for (size_t p : c.positions) values[p] = 5000;
        const auto block = SpectrumBlock(values);
        static_cast<void>(bands.ProcessAudioSpectrum(block.data(), block.size()));
        for (uint32_t b : bands.Bands()) EXPECT_EQ(b, 0u) << c.what;
    }
}

TEST(AudioBands, ExtremeValuesNeitherOverflowNorWrap) {
    AudioBands bands;
    std::vector<int32_t> a = Flat(INT32_MIN), b = Flat(INT32_MAX);
    // Alternating INT32_MIN and INT32_MAX makes every difference 2^32 - 1, too big for 32 bits.
    // From the second block on, each band must stay at or above 0x7fffffff, and no handed-over
    // value may turn negative. The first block may give any value.
    for (int i = 0; i < 6; ++i) {
        const auto block = SpectrumBlock(i % 2 ? b : a);
        static_cast<void>(bands.ProcessAudioSpectrum(block.data(), block.size()));
        for (uint32_t v : bands.Bands()) ASSERT_GE(v, i == 0 ? 0u : 0x7fffffffu);
        for (size_t j = 0; j < kBandCount; ++j) ASSERT_GE(bands.Handover()[j], 0);
    }
}

TEST(AudioBands, ShortAndOddSizedBlocksOnlyTouchTheValuesTheyHold) {
    AudioBands bands;
    const auto full = SpectrumBlock(Flat(40));
    static_cast<void>(bands.ProcessAudioSpectrum(full.data(), full.size()));  // band j = 40
    // 6 bytes: one whole value (position 0 = 440), half a value ignored.
    std::vector<uint8_t> shortBlock = SpectrumBlock({440, 7});
    shortBlock.resize(6);
    // The earlier full block set every band to 40. Only position 0 changes, so band 0 becomes (40
    // + |440 - 40|) / 4 = 110, while band 1 just decays to 10.
    static_cast<void>(bands.ProcessAudioSpectrum(shortBlock.data(), shortBlock.size()));
    EXPECT_EQ(bands.Bands()[0], (40u + 400u) / 4);
    EXPECT_EQ(bands.Bands()[1], 40u / 4);
    // An empty block compares no values, but the bands still decay: band 0 goes from 110 to 27.
    static_cast<void>(bands.ProcessAudioSpectrum(nullptr, 0));
    EXPECT_EQ(bands.Bands()[0], 110u / 4);

    std::vector<uint8_t> levels = SpectrumBlock({1, 2, 3, 4, 5, 6, 7, 8});
    // Of the eight values sent, only the first six are kept as levels.
    bands.ProcessAudioLevels(levels.data(), levels.size());
    EXPECT_EQ(bands.Levels(), (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
}

// --- Colour block --------------------------------------------------------------------

TEST(AudioColourBlock, GreenZeroGoesOutAsOneRedAndBlueStayZero) {
    struct Case {
        int r, g, b;
        std::array<int32_t, 3> sent;
    };
    // Only green is lifted from 0 to 1: black goes out as {0, 1, 0}, and a zero red or blue is
    // sent unchanged.
    for (const Case& c : {Case{0, 0, 0, {0, 1, 0}}, Case{9, 0, 4, {9, 1, 4}}, Case{3, 7, 0, {3, 7, 0}}}) {
        const auto block = EncodeColourBlock(c.r, c.g, c.b);
        ASSERT_EQ(block.size(), 40u);
        std::array<int32_t, 3> got{};
        DecodeValues(block.data(), block.size(), got);
        EXPECT_EQ(got, c.sent);
        // Past the three four-byte colour values, bytes 12 to 39 of the 40-byte block must all be
        // zero.
        for (size_t i = 12; i < 40; ++i) ASSERT_EQ(block[i], 0);
    }
}

// --- Style file ------------------------------------------------------------------------

class AudioStyleFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nx-audio-XXXXXX";
        // mkdtemp rewrites the Xs in pattern in place, so pattern then names the new directory.
        // Each test gets its own directory, which TearDown deletes.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = std::string(pattern) + "/";
        defaultPath_ = dir_ + "default.json";
        userPath_ = dir_ + "AudioFile.json";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // Load reads it.
    void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    Json::Value Read(const std::string& path) { return JsonFileStore().ParseJsonFile(path); }

    std::string dir_, defaultPath_, userPath_;
};

TEST_F(AudioStyleFile, AUserFileWithoutDeviceIsReplacedByTheDefault) {
    Write(defaultPath_, R"({"Device":{"AudioLightInfo":{"nAudioStyle":3,"nStyleName4":"Blau","nStyleR3":1,
        "nStyleG3":2,"nStyleB3":9,"nStyleR0":5}},"Other":7})");
    // An empty file, text that is not JSON, and an object without Device must each make Load fall
    // back to the default file.
    for (const char* user : {"", "not json", R"({"NoDevice":1})"}) {
        Write(userPath_, user);
        AudioStyleStore store;
        store.Load(defaultPath_, userPath_);
        const AudioStyleSet set = store.ReadAudioStyles();
        EXPECT_EQ(set.current, 3);
        // Name keys count groups from 1, so "nStyleName4" is names[3], while level keys such as
        // "nStyleR3" count from 0.
        EXPECT_EQ(set.names[3], "Blau");
        EXPECT_EQ(set.levels[3], (std::array<uint8_t, 3>{1, 2, 9}));  // the fourth group's own levels
        EXPECT_EQ(set.CurrentLevels(), (std::array<uint8_t, 3>{1, 2, 9}));
        // Other sits outside Device, so finding it in the user file shows that the whole default
        // file was copied there.
        EXPECT_EQ(Read(userPath_)["Other"].asInt(), 7) << "the default file is written as it is";
    }
}

TEST_F(AudioStyleFile, SavingReplacesOnlyTheDeviceMemberAndKeepsUtf8Names) {
    Write(userPath_, R"({"Device":{"AudioLightInfo":{},"Keep":"yes"},"Top":[1,2]})");
    AudioStyleStore store;
    store.Load(defaultPath_, userPath_);
    AudioStyleSet set = store.ReadAudioStyles();
    // An empty AudioLightInfo reads as a default-constructed set.
    EXPECT_EQ(set, AudioStyleSet{}) << "missing members read as 0 and empty";
    set.current = 2;
    set.names = {"第一组", "b", "第三组", "d"};
    set.levels[2] = {9, 0, 4};
    store.StoreAudioStyles(set);
    ASSERT_TRUE(store.SaveAudioFile());
    const Json::Value root = Read(userPath_);
    EXPECT_EQ(root["Top"].size(), 2u);
    EXPECT_EQ(root["Device"]["Keep"].asString(), "yes");
    EXPECT_EQ(root["Device"]["AudioLightInfo"]["nStyleName3"].asString(), "第三组");
    EXPECT_EQ(root["Device"]["AudioLightInfo"]["nStyleR2"].asInt(), 9);
    // The current index, 4 names and 4 groups of R, G and B give 1 + 4 + 12 = 17 members. Keep and
    // Top surviving shows that only AudioLightInfo was rewritten.
    EXPECT_EQ(root["Device"]["AudioLightInfo"].size(), 17u);

    // A fresh store loading the saved file must give back the same set, including the UTF-8 names.
    AudioStyleStore again;
    again.Load(defaultPath_, userPath_);
    EXPECT_EQ(again.ReadAudioStyles(), set);
}

TEST_F(AudioStyleFile, AnIndexAboveThreeNeverReadsBeyondTheGroups) {
    Write(userPath_, R"({"Device":{"AudioLightInfo":{"nAudioStyle":200,"nStyleR0":4,"nStyleG0":5,"nStyleB0":6}}})");
    AudioStyleStore store;
    store.Load(defaultPath_, userPath_);
    // The stored index stays 200, but CurrentLevels gives group 0's levels rather than reading
    // past the four groups.
    EXPECT_EQ(store.Styles().current, 200);
    EXPECT_EQ(store.Styles().CurrentLevels(), (std::array<uint8_t, 3>{4, 5, 6}));
}

TEST_F(AudioStyleFile, WithoutADefaultFileTheSetIsNewAndTheUserFileNull) {
    AudioStyleStore store;
    store.Load(defaultPath_, userPath_);
    EXPECT_EQ(store.ReadAudioStyles(), AudioStyleSet{});
    // With neither file present, the user path parses as null.
    EXPECT_TRUE(Read(userPath_).isNull());
}

TEST_F(AudioStyleFile, ResetTakesTheDefaultAgain) {
    Write(defaultPath_, R"({"Device":{"AudioLightInfo":{"nStyleName1":"x"}}})");
    Write(userPath_, R"({"Device":{"AudioLightInfo":{"nStyleName1":"mine"}}})");
    AudioStyleStore store;
    store.Load(defaultPath_, userPath_);
    EXPECT_EQ(store.Styles().names[0], "mine");
    // Reset reloads from the default and overwrites the user's own name in the user file as well.
    store.Reset(defaultPath_, userPath_);
    EXPECT_EQ(store.Styles().names[0], "x");
    EXPECT_EQ(Read(userPath_)["Device"]["AudioLightInfo"]["nStyleName1"].asString(), "x");
}

TEST(AudioStyleDefaults, TheShippedDefaultFileHasFourNamedGroups) {
    AudioStyleStore store;
    const std::string path = AudioFilePath(std::string(NXRB31_SOURCE_DIR) + "/DefaultData/");
    // The process id keeps this path apart from other runs. The file is removed straight after
    // Load because Load writes there.
    const std::string user = "/tmp/nx-audio-default-" + std::to_string(getpid()) + ".json";
    store.Load(path, user);
    std::filesystem::remove(user);
    EXPECT_EQ(store.Styles().names[2], "第三组");
    for (const auto& g : store.Styles().levels)
        for (uint8_t v : g) EXPECT_LE(v, 9);
}

// --- Panel record edits -----------------------------------------------------------------

TEST(AudioLightEdits, ForegroundFromPresetOrEditClearsSevenColourPaletteKeepsIt) {
    // colorType 1 sends colour edits to the foreground, while bk's default 0 sends them to the
    // background. Both records start with the seven-colour flag set.
    AudioLightSetting fg{};
    fg.colorType = 1;
    fg.sevenColor = 1;
    AudioLightSetting bk{};
    bk.sevenColor = 1;
    const Rgb8 c{10, 20, 30};

    AudioLightSetting r = ApplyAudioPresetColour(fg, c);
    EXPECT_EQ(std::tie(r.fgRed, r.fgGreen, r.fgBlue, r.sevenColor), std::make_tuple(10, 20, 30, 0));
    r = ApplyAudioPaletteColour(fg, c);
    EXPECT_EQ(std::tie(r.fgRed, r.fgGreen, r.fgBlue, r.sevenColor), std::make_tuple(10, 20, 30, 1));
    // Index 1 is green. Typing a value clears the seven-colour flag just as a preset swatch does,
    // while a palette pick keeps it.
    r = ApplyAudioEditText(fg, 1, "77");
    EXPECT_EQ(std::tie(r.fgGreen, r.sevenColor), std::make_tuple(77, 0));
    // Without the colour-type flag the background changes and the flag stays.
    r = ApplyAudioPresetColour(bk, c);
    EXPECT_EQ(std::tie(r.bkRed, r.bkGreen, r.bkBlue, r.sevenColor, r.fgRed), std::make_tuple(10, 20, 30, 1, 0));
    // Only the three background bytes are zeroed, so the flag and the foreground survive.
    r = ClearAudioBackground(r);
    EXPECT_EQ(std::tie(r.bkRed, r.bkGreen, r.bkBlue), std::make_tuple(0, 0, 0));
}

TEST(AudioLightEdits, EditTextsAreClampedTo255) {
    struct Case {
        const char* text;
        uint8_t value;
    };
    // Numbers above 255, even ones with too many digits for any integer type, become 255; empty or
    // non-numeric text becomes 0.
    for (const Case& c : {Case{"300", 255}, Case{"", 0}, Case{"255", 255}, Case{"12", 12},
                          Case{"99999999999999999999", 255}, Case{"abc", 0}}) {
        EXPECT_EQ(AudioEditValue(c.text), c.value) << c.text;
    }
    // With colorType 0, index 1 edits bkGreen, and it is clamped in the same way.
    const AudioLightSetting r = ApplyAudioEditText(AudioLightSetting{}, 1, "300");
    EXPECT_EQ(r.bkGreen, 255);
}

// --- Spectrum analysis -------------------------------------------------------------------

std::vector<float> Tone(double hz, double amplitude, size_t frames, size_t start = 0) {
    // Interleaved stereo with the same sample on both channels. start continues the phase, so
    // consecutive hops join into one unbroken sine.
    std::vector<float> s(2 * frames);
    for (size_t f = 0; f < frames; ++f) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * hz * double(start + f) / kCaptureRate);
        s[2 * f] = s[2 * f + 1] = float(v);
    }
    return s;
}

TEST(SpectrumAnalysis, AToneLightsItsOwnBinAndTheLevels) {
    for (double hz : {375.0, 1500.0, 4687.5, 10000.0}) {
        FrequencyAnalyser a;
        // Three hops of the tone are fed in one after another, continuing the same sine, before
        // anything is checked.
        for (size_t hop = 0; hop < 3; ++hop) {
            const auto s = Tone(hz, 0.5, kHopFrames, hop * kHopFrames);
            a.Analyse(s.data(), kHopFrames);
        }
        // The loudest bin must be the one nearest the tone, that is, hz divided by the width of
        // one bin, rounded.
        const size_t expected = size_t(std::lround(hz / BinFrequency(1)));
        EXPECT_EQ(size_t(a.Levels()[kLevelLoudestBin]), expected) << hz;
        EXPECT_GT(a.Spectrum()[expected], 7000) << hz;  // about -6 dB
        EXPECT_LT(a.Spectrum()[expected + 20], a.Spectrum()[expected] / 2) << hz;
        // At amplitude 0.5 the peak level is half of 32768, and the RMS of a sine is the peak over
        // √2, about 11585.
        EXPECT_NEAR(a.Levels()[kLevelLeftPeak], 16384, 200);
        EXPECT_NEAR(a.Levels()[kLevelMonoRms], int(16384 / std::sqrt(2.0)), 300);
    }
}

TEST(SpectrumAnalysis, SilenceAndBrokenSamplesGiveZeros) {
    FrequencyAnalyser a;
    const auto loud = Tone(1000, 0.9, kHopFrames);
    a.Analyse(loud.data(), kHopFrames);
    std::vector<float> silence(2 * kHopFrames, 0.0f);
    silence[10] = std::nanf("");
    silence[11] = INFINITY;
    // Silence alone does not clear the analyser: the earlier tone still shapes the result, so
    // Reset is needed before expecting zeros.
    a.Analyse(silence.data(), kHopFrames);  // the tone is still in the window
    a.Reset();
    // The NaN and infinity among the silent samples must not show up in any spectrum value or
    // level.
    a.Analyse(silence.data(), kHopFrames);
    for (int32_t v : a.Spectrum()) ASSERT_EQ(v, 0);
    for (int32_t v : a.Levels()) ASSERT_EQ(v, 0);
    // A null sample pointer with a nonzero frame count must return without crashing.
    a.Analyse(nullptr, kHopFrames);
}

}  // namespace
}  // namespace nx::audio
