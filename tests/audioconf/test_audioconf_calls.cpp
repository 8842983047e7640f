// The library as the program meets it: dlopen of the built file, the calls
// looked up by name, buffers and values in the agreed forms.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "audio/AudioConfLibrary.h"

namespace {

using nx::audio::AudioConfLibrary;
using nx::audio::ParseFeatureList;

// The library keeps one chip per process; every test starts it again with
// its own faults.
class SimulatedChip : public ::testing::Test {
  protected:
    // The simulator and its fault list are chosen through the environment before Load and Init.
    // initStatus is kept rather than asserted, because InjectedFaults expects Init to fail and the
    // chip to go on answering. Types 0 and 1 are the playback and recording flows. A record is
    // only fetched when its count call succeeds with at least one device, so otherwise it stays
    // zeroed.
    void Start(const char* faults = "") {
        ::setenv("NXRB31_AUDIOCONF", "sim", 1);
        ::setenv("NXRB31_AUDIOCONF_FAULTS", faults, 1);
        ASSERT_TRUE(lib.Load(NXRB31_AUDIOCONF_LIB)) << lib.LoadError();
        initStatus = lib.Init();
        ASSERT_EQ(lib.CreateDeviceList(), 0);
        int32_t n = 0;
        if (lib.GetDeviceCount(0, &n) == 0 && n > 0) {
            ASSERT_EQ(lib.GetDeviceById(0, 0, &playback), 0);
        }
        if (lib.GetDeviceCount(1, &n) == 0 && n > 0) {
            ASSERT_EQ(lib.GetDeviceById(1, 0, &recording), 0);
        }
    }
    // RTLD_NOLOAD gives a handle only to the library Start already loaded, so nothing new is
    // loaded, and dlclose drops the extra reference. The zeroed buffer keeps the result terminated
    // when the log is shorter than 4096 bytes.
    std::string WriteLog() {
        using LogFn = int32_t (*)(char*, int32_t);
        void* h = ::dlopen(NXRB31_AUDIOCONF_LIB, RTLD_NOW | RTLD_NOLOAD);
        auto fn = reinterpret_cast<LogFn>(::dlsym(h, "AudioConfSimWriteLog"));
        char buf[4096] = {};
        fn(buf, sizeof buf);
        ::dlclose(h);
        return buf;
    }
    AudioConfLibrary lib;
    AudioConfDeviceRecord playback{}, recording{};
    int32_t initStatus = -1;
};

// Each flow has one device, so index 1 of the playback flow does not exist, and 5 is no flow type.
TEST_F(SimulatedChip, ListsOnePlaybackAndOneRecordingDeviceTheProgramMayChoose) {
    Start();
    EXPECT_EQ(initStatus, 0);
    EXPECT_EQ(playback.type, 1);
    EXPECT_EQ(playback.flag, 1);
    EXPECT_EQ(recording.type, 2);
    EXPECT_EQ(recording.flag, 1);
    AudioConfDeviceRecord none{7, 7, 7, 7};
    EXPECT_NE(lib.GetDeviceById(0, 1, &none), 0);
    EXPECT_EQ(none.handle, 0) << "a failed lookup leaves a cleared record";
    int32_t n = -1;
    EXPECT_NE(lib.GetDeviceCount(5, &n), 0);
}

// Scalars travel as float and ints as int32. Reads return the shortest decimal text, so a float
// written from 0.3 reads back as "0.3". The extra words vary per property: none, one or three.
TEST_F(SimulatedChip, WritesTravelAsIntegersOrFloatsAndReadsComeBackAsDecimalText) {
    Start();
    struct Case {
        const char* name;
        bool scalar;
        double written;
        std::vector<int32_t> extra;
        const char* text;
    } cases[] = {
        {"VolumeScalarControl", true, 0.75, {-1}, "0.75"},
        {"AAVolumeScalarControl", true, 0.3, {0}, "0.3"},
        {"MuteControl", false, 1, {}, "1"},
        {"MagicVoice_Selection", false, 2, {}, "2"},
        {"VolumeControl", false, -12, {-1}, "-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t st = c.scalar ? lib.WriteFloat(recording, c.name, static_cast<float>(c.written), c.extra)
                                    : lib.WriteInt(recording, c.name, static_cast<int32_t>(c.written), c.extra);
        ASSERT_EQ(st, 0);
        std::string text;
        ASSERT_EQ(lib.Read(recording, c.name, text, c.extra), 0);
        EXPECT_EQ(text, c.text);
    }
    // Band values, negative ones included, on the playback device.
    ASSERT_EQ(lib.WriteInt(playback, "EQ_Slider10", -13), 0);
    EXPECT_EQ(lib.ReadNumber(playback, "EQ_Slider10"), -13);
    // The surround property with its three extra words.
    EXPECT_EQ(lib.WriteInt(playback, "VirtualSurroundEffectControl", 0, {4, -1, 0}), 0);
}

// MuteControl belongs only to the recording device, and a zeroed record was never listed.
// GetSupportFeature can only be read. None of the failed reads writes into text.
TEST_F(SimulatedChip, RefusesWhatTheChipDoesNotHave) {
    Start();
    std::string text;
    // A property of the other device, an unknown name, a device no list gave.
    EXPECT_NE(lib.Read(playback, "MuteControl", text), 0);
    EXPECT_NE(lib.Read(recording, "NoSuchProperty", text), 0);
    EXPECT_NE(lib.WriteInt(AudioConfDeviceRecord{}, "MuteControl", 0), 0);
    EXPECT_NE(lib.WriteInt(recording, "GetSupportFeature", 1), 0);
    EXPECT_TRUE(text.empty());
}

// Bit 0x20000 is 131072; FeatureList.Parsing uses 131073 as its first item, which has it set.
TEST_F(SimulatedChip, FeatureListHasSevenItemsWithTheVoiceEffectBitOnTheRecordingDevice) {
    Start();
    std::string text;
    ASSERT_EQ(lib.Read(recording, "GetSupportFeature", text), 0);
    const auto items = ParseFeatureList(text);
    ASSERT_GE(items.size(), 7u);
    EXPECT_TRUE(items[0] & 0x20000);
}

// Faults are separated by semicolons. Init fails, the feature list is shortened, one read and one
// write fail, and Enable_ENC_LFX is unset. With the last argument true, a read of an unset
// property fails until that property is first written.
TEST_F(SimulatedChip, InjectedFaults) {
    Start("init;short-feature;fail-read=MuteControl;fail-write=AAMuteControl;unset=Enable_ENC_LFX");
    EXPECT_NE(initStatus, 0) << "the chip answers after a failed init, as the program goes on";
    std::string text;
    ASSERT_EQ(lib.Read(recording, "GetSupportFeature", text), 0);
    EXPECT_LT(ParseFeatureList(text).size(), 7u);
    EXPECT_NE(lib.Read(recording, "MuteControl", text), 0);
    EXPECT_NE(lib.WriteInt(recording, "AAMuteControl", 0), 0);
    EXPECT_NE(lib.Read(recording, "Enable_ENC_LFX", text, {}, true), 0);
    ASSERT_EQ(lib.WriteInt(recording, "Enable_ENC_LFX", 0), 0);
    EXPECT_EQ(lib.Read(recording, "Enable_ENC_LFX", text, {}, true), 0) << "set once written";
    // The log holds only successful writes, so the refused AAMuteControl write does not appear.
    EXPECT_EQ(WriteLog(), "R Enable_ENC_LFX=0\n") << "a failed write is not logged";
}

TEST_F(SimulatedChip, NoDevicesListed) {
    Start("no-devices");
    int32_t n = -1;
    EXPECT_EQ(lib.GetDeviceCount(0, &n), 0);
    EXPECT_EQ(n, 0);
}

// A missing file and a library without the expected calls both leave Load false and Present false.
TEST(AudioConfLoad, MissingFileOrMissingCallsLeaveTheLibraryAbsent) {
    AudioConfLibrary lib;
    EXPECT_FALSE(lib.Load("/nonexistent/SDK/libnx-audioconf.so"));
    EXPECT_FALSE(lib.Present());
    EXPECT_NE(lib.Init(), 0) << "no call reaches a library that is not there";
    // A shared library without the calls (the C library itself).
    AudioConfLibrary other;
    EXPECT_FALSE(other.Load("libc.so.6"));
    EXPECT_FALSE(other.Present());
}

// With NXRB31_AUDIOCONF unset the library uses ALSA, and card 999 is absent. Init and the device
// list still succeed, with zero devices.
TEST(AudioConfLoad, AlsaBackEndWithoutTheCardListsNoDevice) {
    ::unsetenv("NXRB31_AUDIOCONF");
    ::setenv("NXRB31_AUDIOCONF_CARD", "999", 1);
    AudioConfLibrary lib;
    ASSERT_TRUE(lib.Load(NXRB31_AUDIOCONF_LIB));
    EXPECT_EQ(lib.Init(), 0);
    EXPECT_EQ(lib.CreateDeviceList(), 0);
    int32_t n = -1;
    EXPECT_EQ(lib.GetDeviceCount(0, &n), 0);
    EXPECT_EQ(n, 0);
    std::string text;
    EXPECT_NE(lib.Read(AudioConfDeviceRecord{}, "MuteControl", text), 0);
    ::unsetenv("NXRB31_AUDIOCONF_CARD");
}

// Parsing stops at the first item that is not a number: "1, 2,x,4" gives {1, 2}, with the space
// before 2 accepted. Empty text gives an empty list.
TEST(FeatureList, Parsing) {
    EXPECT_EQ(ParseFeatureList("131073,0,0,0,16,0,3"), (std::vector<int64_t>{131073, 0, 0, 0, 16, 0, 3}));
    EXPECT_EQ(ParseFeatureList("1, 2,x,4"), (std::vector<int64_t>{1, 2}));
    EXPECT_TRUE(ParseFeatureList("").empty());
}

}  // namespace
