// The headset's audio start-up, defaults and state read against the
// simulated chip with its faults.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devices/headset/HeadsetAudio.h"

namespace {

using nx::HeadsetSettings;
using nx::audio::AudioConfLibrary;
using nx::audio::HeadsetAudio;

class HeadsetAudioTest : public ::testing::Test {
  protected:
    HeadsetAudio::StartUp Start(const char* faults = "") {
        ::setenv("NXRB31_AUDIOCONF", "sim", 1);
        ::setenv("NXRB31_AUDIOCONF_FAULTS", faults, 1);
        // A failed load is reported through EXPECT_TRUE rather than ASSERT_TRUE, because gtest's
        // ASSERT macros return void from the enclosing function and cannot be used in one that
        // returns a StartUp. The test therefore goes on with the result of Start.
        EXPECT_TRUE(lib.Load(NXRB31_AUDIOCONF_LIB)) << lib.LoadError();
        return audio.Start();
    }
    // The writes the simulated chip took since ConfLibInit, one per line.
    std::string Writes() {
        using LogFn = int32_t (*)(char*, int32_t);
        // RTLD_NOLOAD only returns a handle when the library is already loaded, so Writes must
        // come after a successful Load. The dlopen adds a reference and the dlclose below drops it
        // again, which leaves the library's state untouched.
        void* h = ::dlopen(NXRB31_AUDIOCONF_LIB, RTLD_NOW | RTLD_NOLOAD);
        auto fn = reinterpret_cast<LogFn>(::dlsym(h, "AudioConfSimWriteLog"));
        // The buffer is zero-filled, so it is terminated whenever the log is shorter than 8192
        // bytes. Returning c_str() then cuts the string at the first NUL, which gives "" when
        // nothing was written.
        std::string buf(8192, '\0');
        fn(buf.data(), static_cast<int32_t>(buf.size()));
        ::dlclose(h);
        return buf.c_str();
    }
    // The members are built in the order they are declared, so lib and messages exist before audio
    // takes a reference to lib and a lambda that pushes into messages.
    AudioConfLibrary lib;
    std::vector<std::string> messages;
    HeadsetAudio audio{lib, [this](const std::string& m) { messages.push_back(m); }};
};

// With no faults set, both devices are chosen, and Writes() comes back empty because no default is
// written when every property read succeeds. No message is shown either.
TEST_F(HeadsetAudioTest, ChoosesBothDevicesAndWritesNoDefaultWhenEveryReadWorks) {
    ASSERT_EQ(Start(), HeadsetAudio::StartUp::kReady);
    EXPECT_EQ(audio.Playback().record.type, 1);
    EXPECT_EQ(audio.Recording().record.type, 2);
    EXPECT_EQ(audio.Recording().features[0], 131073u);
    EXPECT_EQ(audio.Recording().features[1], 16u) << "item 4";
    EXPECT_EQ(audio.Recording().features[2], 3u) << "item 6";
    EXPECT_EQ(Writes(), "");
    EXPECT_TRUE(messages.empty());
}

// A fault string names several properties joined by '+'. Each expected log has one "letter
// property=0" line per property whose read failed, in the order the defaults are written, not the
// order they are listed in the fault string.
TEST_F(HeadsetAudioTest, DefaultsAreWrittenOnlyForPropertiesWhoseReadFailed) {
    struct Case {
        const char* faults;
        const char* writes;
    } cases[] = {
        {"unset=Enable_ENC_LFX", "R Enable_ENC_LFX=0\n"},
        {"unset=VirtualSurroundEffectControl+EQ_Slider4+RFX_ROOMSIZE",
         "P VirtualSurroundEffectControl=0\nP EQ_Slider4=0\nP RFX_ROOMSIZE=0\n"},
        {"fail-read=VolumeScalarControl+AAMuteControl+MagicVoice_Selection",
         "R VolumeScalarControl=0\nR AAMuteControl=0\nR MagicVoice_Selection=0\n"},
        // In the order of the table: the microphone volume comes before the
        // equaliser, the mute switch after it.
        {"unset=MuteControl+VolumeControl+Enable_EQ_GFX", "R VolumeControl=0\nP Enable_EQ_GFX=0\nR MuteControl=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        // Each case gets a fresh library and HeadsetAudio, so that Load and Start see only that
        // case's fault variable. The message callback is null because this test does not look at
        // messages.
        AudioConfLibrary l;
        HeadsetAudio a(l, nullptr);
        ::setenv("NXRB31_AUDIOCONF", "sim", 1);
        ::setenv("NXRB31_AUDIOCONF_FAULTS", c.faults, 1);
        ASSERT_TRUE(l.Load(NXRB31_AUDIOCONF_LIB));
        ASSERT_EQ(a.Start(), HeadsetAudio::StartUp::kReady);
        EXPECT_EQ(Writes(), c.writes);
    }
}

TEST_F(HeadsetAudioTest, FailedInitIsShownAndStartUpGoesOn) {
    // An "init" fault still ends in kReady. It shows exactly one message, the init text id, and
    // the recording device is still chosen.
    EXPECT_EQ(Start("init"), HeadsetAudio::StartUp::kReady);
    EXPECT_EQ(messages, std::vector<std::string>{"hs_conflib_init_failed_text"});
    EXPECT_TRUE(audio.Recording().Chosen());
}

TEST_F(HeadsetAudioTest, ShortFeatureListIsShownAndLeavesTheWordsZero) {
    ASSERT_EQ(Start("short-feature"), HeadsetAudio::StartUp::kReady);
    // The feature failure text is shown twice and the first feature word stays 0.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"hs_conflib_feature_failed_text", "hs_conflib_feature_failed_text"}));
    EXPECT_EQ(audio.Recording().features[0], 0u);
    // Without the voice-effect bit the effect's state is not taken.
    ASSERT_EQ(lib.WriteInt(audio.Recording().record, "Enable_MAGICVOICE", 1), 0);
    // magicEnable starts at 0 while the chip now holds 1, so a value left at 0 proves ReadState
    // skipped the effect's state instead of reading it.
    HeadsetSettings s;
    s.magicEnable = 0;
    audio.ReadState(s);
    EXPECT_EQ(s.magicEnable, 0);
}

TEST_F(HeadsetAudioTest, NoPlaybackDeviceStopsBeforeAnyWriteOrRead) {
    // kNoPlayback is returned before any default is written. ReadState afterwards leaves the
    // sentinel 42 in place, so it reads nothing.
    EXPECT_EQ(Start("no-devices"), HeadsetAudio::StartUp::kNoPlayback);
    EXPECT_FALSE(audio.Playback().Chosen());
    EXPECT_EQ(Writes(), "");
    HeadsetSettings s;
    s.micInValue = 42;
    audio.ReadState(s);
    EXPECT_EQ(s.micInValue, 42);
}

TEST_F(HeadsetAudioTest, MissingLibraryMeansNoSoundSettings) {
    AudioConfLibrary none;
    // The path does not exist, so Load fails. Start then returns kNoLibrary without showing a
    // message.
    ASSERT_FALSE(none.Load("/nonexistent/SDK/libnx-audioconf.so"));
    HeadsetAudio a(none, [this](const std::string& m) { messages.push_back(m); });
    EXPECT_EQ(a.Start(), HeadsetAudio::StartUp::kNoLibrary);
    EXPECT_TRUE(messages.empty());
}

TEST_F(HeadsetAudioTest, StateReadMapsMuteLevelsAndVoiceEffect) {
    ASSERT_EQ(Start(), HeadsetAudio::StartUp::kReady);
    // The loop writes each property straight to the recording record and then checks how ReadState
    // maps it. Mute 0 gives select 1, and mute 1 gives select 0. Levels scale by 100, so 0.75
    // gives 75. MagicVoice_Selection 0 gives magicType 1 and 3 gives 4, while 7 leaves the
    // starting 9. eqType and customEqSelectIndex are never touched.
    const auto R = audio.Recording().record;
    struct Case {
        int32_t mute;
        float level;
        int32_t monitorMute;
        float monitorLevel;
        int32_t magic, selection;
        HeadsetSettings expected;  // from a start of all 9
    } cases[] = {
        {0, 0.75f, 1, 0.3f, 1, 0, {1, 1, 9, 9, 1, 75, 0, 30}},
        {1, 0.29f, 0, 1.0f, 0, 3, {0, 4, 9, 9, 0, 29, 1, 100}},
        // A selection outside 0..3 leaves MagicType.
        {0, 0.0f, 0, 0.57f, 0, 7, {0, 9, 9, 9, 1, 0, 1, 57}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(lib.WriteInt(R, "MuteControl", c.mute), 0);
        ASSERT_EQ(lib.WriteFloat(R, "VolumeScalarControl", c.level, {-1}), 0);
        ASSERT_EQ(lib.WriteInt(R, "AAMuteControl", c.monitorMute), 0);
        ASSERT_EQ(lib.WriteFloat(R, "AAVolumeScalarControl", c.monitorLevel, {0}), 0);
        ASSERT_EQ(lib.WriteInt(R, "Enable_MAGICVOICE", c.magic), 0);
        ASSERT_EQ(lib.WriteInt(R, "MagicVoice_Selection", c.selection), 0);
        HeadsetSettings s{9, 9, 9, 9, 9, 9, 9, 9};
        audio.ReadState(s);
        // SCOPED_TRACE applies to every expectation after it in this iteration, so each failure
        // below is labelled with the case's level.
        SCOPED_TRACE(c.level);
        EXPECT_EQ(s.magicEnable, c.expected.magicEnable);
        EXPECT_EQ(s.magicType, c.expected.magicType);
        EXPECT_EQ(s.eqType, 9);
        EXPECT_EQ(s.customEqSelectIndex, 9);
        EXPECT_EQ(s.micInSelect, c.expected.micInSelect);
        EXPECT_EQ(s.micInValue, c.expected.micInValue);
        EXPECT_EQ(s.micMonitorSelect, c.expected.micMonitorSelect);
        EXPECT_EQ(s.micMonitorValue, c.expected.micMonitorValue);
    }
}

TEST_F(HeadsetAudioTest, WithoutAMonitorRangeTheMonitorKeepsTheProfilesValues) {
    // When the monitor range read fails, ReadState keeps the caller's monitor select and value (1
    // and 64). The microphone level is still read, and the simulated chip's half level gives 50.
    ASSERT_EQ(Start("fail-read=GetAAMaxVol"), HeadsetAudio::StartUp::kReady);
    HeadsetSettings s{};
    s.micMonitorSelect = 1;
    s.micMonitorValue = 64;
    audio.ReadState(s);
    EXPECT_EQ(s.micMonitorSelect, 1);
    EXPECT_EQ(s.micMonitorValue, 64);
    EXPECT_EQ(s.micInValue, 50) << "the microphone is still read";
}

TEST(LevelOfScalar, WholeLevelsSurviveTheFloatText) {
    for (int level = 0; level <= 100; ++level) {
        const float f = static_cast<float>(level) / 100.0f;
        // What the program parses: the float's shortest decimal text.
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", f);
        EXPECT_EQ(nx::audio::LevelOfScalar(std::strtod(text, nullptr)), level) << text;
        EXPECT_EQ(nx::audio::LevelOfScalar(static_cast<double>(f)), level);
    }
    // 0.756 gives 75, not 76, so values that are not whole levels are truncated rather than
    // rounded.
    EXPECT_EQ(nx::audio::LevelOfScalar(0.756), 75) << "still truncated";
}

}  // namespace

namespace {

// The value of a text id in a language file; empty when the id is missing.
std::string LanguageText(const char* file, const std::string& id) {
    // A missing file gives an empty stream, so find fails and the function returns "". If the
    // closing quote is missing, find returns npos, and substr clamps the length to the end of the
    // text.
    std::ifstream in(std::string(NXRB31_SOURCE_DIR) + "/skin/" + file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const std::string key = "id=\"" + id + "\" value=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos) return {};
    const size_t start = at + key.size();
    return text.substr(start, text.find('"', start) - start);
}

// English must match the fixed texts exactly. The cn and tw files must each hold a non-empty text
// that differs from the English one.
TEST(HeadsetAudioMessages, EveryLanguageHasTheStartUpTextsAndEnglishKeepsThem) {
    const struct {
        const char* id;
        const char* english;
    } texts[] = {
        {HeadsetAudio::kInitFailedTextId, "ConfLibInit called failed!"},
        {HeadsetAudio::kFeatureFailedTextId, "UpdateAPOAvailable failed!"},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.id);
        EXPECT_EQ(LanguageText("lan_en.xml", t.id), t.english);
        for (const char* file : {"lan_cn.xml", "lan_tw.xml"}) {
            const std::string text = LanguageText(file, t.id);
            EXPECT_FALSE(text.empty()) << file;
            EXPECT_NE(text, t.english) << file << " is not translated";
        }
    }
}

}  // namespace
