// The sound panels' operations: what reaches the simulated chip, what the
// panels show and what the profile keeps.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devices/headset/NadrelVI6533Device.h"
#include "profiles/DataFolders.h"

namespace nx::audio {
namespace {

class FakePanels : public SoundPanelView {
  public:
    // Any n outside 1 to 13 is stored as 0, so a test can tell a refused option from a chosen one.
    void SelectEqOption(int n) override { eqOption = (n >= 1 && n <= 13) ? n : 0; }
    void ShowCustomEqLayout(bool shown) override { customShown = shown; }
    void SetBandSlider(int band, int value) override { bands[size_t(band)] = value; }
    // A band outside 0 to 9 reads as -1 instead of indexing the array.
    int GetBandSlider(int band) const override { return band >= 0 && band < 10 ? bands[size_t(band)] : -1; }
    int CustomEqCount() const override { return int(names.size()); }
    int CustomEqSelection() const override { return selection; }
    std::string CustomEqText(int i) const override { return names[size_t(i)]; }
    void AddCustomEq(const std::string& name) override { names.push_back(name); }
    // Removing an entry resets the selection to -1, so whatever selection the panel shows
    // afterwards was set by the device through SelectCustomEq.
    void RemoveCustomEq(int i) override {
        names.erase(names.begin() + i);
        selection = -1;
    }
    // Selecting an entry also empties the typed name, the same as a panel whose name box follows
    // the list.
    void SelectCustomEq(int i) override {
        selection = i;
        nameEdit.clear();
    }
    std::string CustomEqNameEdit() const override { return nameEdit; }
    void SetMicInOption(bool on) override { micIn = on; }
    int GetMicInSlider() const override { return micInSlider; }
    void SetMicMonitorOption(bool on) override { monitor = on; }
    int GetMicMonitorSlider() const override { return monitorSlider; }
    // When true, the device keeps level moves pending and writes the profile file only on
    // SaveKeptLevel, a later LoadProfile, or its own destruction.
    bool DefersLevelSaves() const override { return defersLevelSaves; }
    bool VoiceEffectOption() const override { return voiceOption; }
    void ShowVoiceEffectChoices(bool shown) override { voiceShown = shown; }
    void SelectVoiceEffect(int n) override { voiceEffect = (n >= 1 && n <= 4) ? n : 0; }

    int eqOption = 0;
    bool customShown = false;
    std::array<int, 10> bands{};
    std::vector<std::string> names;
    // -1 means no custom equaliser is selected.
    int selection = -1;
    std::string nameEdit;
    bool micIn = false, monitor = false, voiceOption = false, voiceShown = false;
    int micInSlider = 0, monitorSlider = 0, voiceEffect = 0;
    bool defersLevelSaves = false;
};

// Each test gets its own temporary data root and a device that has loaded Profile1 and started
// audio against the simulated library. Writes reads what the simulator received, and Reloaded
// reads what reached the profile file.
class HeadsetSound : public ::testing::Test {
  protected:
    void SetUp() override { Start(""); }
    // The order matters: the data root and names come before LoadProfile, and both variables are
    // set before StartAudio reads them. The faults string goes to NXRB31_AUDIOCONF_FAULTS. Tests
    // that need other faults reset the device, remove the root and call Start again.
    void Start(const char* faults) {
        // mkdtemp rewrites the XXXXXX in place, so pattern names the created directory afterwards.
        char pattern[] = "/tmp/nx-headset-sound-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        headset = std::make_unique<CNadrelVI6533Device>(&library);
        headset->SetDataRoot(root_);
        headset->SetLedCount(13);
        headset->SetProfileName("Profile1");
        headset->SetFolderName("HD");
        headset->SetDefaultLightIndex(3);
        headset->SetConfigName("zorat_light");
        // The test goes on whatever LoadProfile returns.
        static_cast<void>(headset->LoadProfile());
        ::setenv("NXRB31_AUDIOCONF", "sim", 1);
        ::setenv("NXRB31_AUDIOCONF_FAULTS", faults, 1);
        ASSERT_EQ(headset->StartAudio(NXRB31_AUDIOCONF_LIB, nullptr), HeadsetAudio::StartUp::kReady);
        // This drains the log and advances seen_, so that a test's first Writes() returns only its
        // own operations.
        Writes();  // start-up writes are not the operations'
    }
    void TearDown() override {
        // The device is destroyed before its folder is removed, because destruction can still
        // write a pending level to the profile file.
        headset.reset();
        // Clearing the override keeps the next test from inheriting it.
        SetProgramDataDirOverride("");
        std::filesystem::remove_all(root_);
    }
    // The writes since the last call.
    std::vector<std::string> Writes() {
        using LogFn = int32_t (*)(char*, int32_t);
        // RTLD_NOLOAD only returns a handle to the library that StartAudio already loaded. dlclose
        // then drops the extra reference that this dlopen took.
        void* h = ::dlopen(NXRB31_AUDIOCONF_LIB, RTLD_NOW | RTLD_NOLOAD);
        auto fn = reinterpret_cast<LogFn>(::dlsym(h, "AudioConfSimWriteLog"));
        // The whole log is read into 64 KiB on each call and split at newlines. Text after the
        // last newline is not returned.
        std::string buf(65536, '\0');
        fn(buf.data(), int32_t(buf.size()));
        ::dlclose(h);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t nl; (nl = buf.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(buf.substr(start, nl - start));
        std::vector<std::string> fresh(lines.begin() + long(std::min(seen_, lines.size())), lines.end());
        seen_ = lines.size();
        return fresh;
    }
    // The profile as a fresh object reads it from its file.
    CVi6533Profiledata Reloaded() {
        // This is a separate object read from disk, so checks see what was saved, not the device's
        // working copy.
        CVi6533Profiledata p;
        p.SetDefaultPath(headset->DefaultProfilePath());
        p.LoadDeviceSection(headset->UserDataDir() + "Profile1.Json");
        return p;
    }

    std::string root_;
    size_t seen_ = 0;
    AudioConfLibrary library;
    std::unique_ptr<CNadrelVI6533Device> headset;
    FakePanels panels;
};

// Preset 5 sends the switch and then all ten sliders at 0. The panel shows option 5 with the
// custom layout hidden, and the profile saves both the preset and its bands.
TEST_F(HeadsetSound, PresetWritesTheSwitchAndTenBandsAndKeepsThem) {
    headset->SelectEqPreset(5, panels);
    std::vector<std::string> expected = {"P Enable_EQ_GFX=1"};
    for (int i = 1; i <= 10; ++i) expected.push_back("P EQ_Slider" + std::to_string(i) + "=0");
    EXPECT_EQ(Writes(), expected);
    EXPECT_EQ(panels.eqOption, 5);
    EXPECT_FALSE(panels.customShown);
    auto p = Reloaded();
    EXPECT_EQ(p.GetHeadsetSettings().eqType, 5);
    EXPECT_EQ(p.GetEqBands(5), std::vector<int>(10, 0));

    // w[0] is the switch, so w[i] carries EQ_Slider i, which is panel band i-1. w[5] is band 4
    // (-11), and bands[9] is slider 10 (13).
    headset->SelectEqPreset(2, panels);
    const auto w = Writes();
    ASSERT_EQ(w.size(), 11u);
    EXPECT_EQ(w[5], "P EQ_Slider5=-11");
    EXPECT_EQ(panels.bands[9], 13);
    EXPECT_EQ(Reloaded().GetEqBands(2), (std::vector<int>{7, 11, 6, -3, -11, -1, 6, 13, 6, 13}));

    // Numbers outside 1 to 13 write nothing to the chip.
    for (int n : {0, 14, -1}) headset->SelectEqPreset(n, panels);
    EXPECT_TRUE(Writes().empty());
}

// Band 4 goes out as EQ_Slider5, because chip slider numbers are one-based. The panel moves to
// option 13, the custom layout is shown, and the selection and typed name are cleared. The profile
// keeps preset 3 until the equaliser is saved.
TEST_F(HeadsetSound, MovingABandDuringAPresetSwitchesToCustomAndWritesOnlyThatBand) {
    headset->SelectEqPreset(3, panels);
    Writes();
    panels.selection = 0;
    panels.nameEdit = "typed";
    panels.bands[4] = 9;
    headset->SetEqBand(4, panels);
    EXPECT_EQ(Writes(), std::vector<std::string>{"P EQ_Slider5=9"});
    EXPECT_EQ(panels.eqOption, 13);
    EXPECT_EQ(panels.selection, -1);
    EXPECT_TRUE(panels.nameEdit.empty());
    EXPECT_TRUE(panels.customShown);
    EXPECT_EQ(Reloaded().GetHeadsetSettings().eqType, 3) << "not saved until SaveCustomEq";
}

// SaveCustomEq returns 1 when an entry is added, 0 when the name is already taken (compared
// without case) and -1 when nothing can be saved.
TEST_F(HeadsetSound, CustomEqualisersSaveApplyRefuseAndDelete) {
    // An empty name with nothing selected: nothing happens.
    EXPECT_EQ(headset->SaveCustomEq(panels), -1);
    EXPECT_TRUE(panels.names.empty());

    panels.bands = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    panels.nameEdit = "Bass";
    EXPECT_EQ(headset->SaveCustomEq(panels), 1);
    // The new entry becomes the selection.
    EXPECT_EQ(panels.selection, 0);
    panels.bands = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10};
    panels.nameEdit = "Voice";
    EXPECT_EQ(headset->SaveCustomEq(panels), 1);
    panels.nameEdit = "BASS";
    EXPECT_EQ(headset->SaveCustomEq(panels), 0) << "the same name in other case";
    EXPECT_EQ(panels.names.size(), 2u);
    auto p = Reloaded();
    EXPECT_EQ(p.GetCustomEqNames(), (std::vector<std::string>{"Bass", "Voice"}));
    EXPECT_EQ(p.GetCustomEqBands(1), (std::vector<int>{-1, -2, -3, -4, -5, -6, -7, -8, -9, -10}));

    // Choosing "Bass" sends its bands.
    panels.selection = 0;
    // This drains the saves' writes, so w holds only what ApplyCustomEq sent.
    Writes();
    headset->ApplyCustomEq(panels);
    const auto w = Writes();
    ASSERT_EQ(w.size(), 11u);
    EXPECT_EQ(w[0], "P Enable_EQ_GFX=1");
    // The last write carries Bass's tenth band, 10.
    EXPECT_EQ(w[10], "P EQ_Slider10=10");
    EXPECT_EQ(panels.bands[0], 1);

    // Deleting sends nothing; the last one gone switches to preset 1.
    headset->DeleteCustomEq(panels);
    EXPECT_EQ(panels.names, std::vector<std::string>{"Voice"});
    EXPECT_EQ(panels.selection, 0);
    panels.selection = 0;
    headset->DeleteCustomEq(panels);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(panels.eqOption, 1);
    EXPECT_FALSE(panels.customShown);
    EXPECT_EQ(panels.bands[0], 7) << "preset 1's bands shown";
    EXPECT_EQ(Reloaded().GetHeadsetSettings().eqType, 1);
    EXPECT_TRUE(Reloaded().GetCustomEqNames().empty());
}

// The twenty-first save returns -1 and leaves the list at 20 entries.
TEST_F(HeadsetSound, TwentyCustomEqualisersAtMost) {
    for (int i = 0; i < 20; ++i) {
        panels.nameEdit = "eq" + std::to_string(i);
        ASSERT_EQ(headset->SaveCustomEq(panels), 1);
    }
    panels.nameEdit = "one more";
    EXPECT_EQ(headset->SaveCustomEq(panels), -1);
    EXPECT_EQ(panels.names.size(), 20u);
}

// Microphone controls go out with an "R" prefix and equaliser controls with "P". A slider level is
// written divided by 100, so 75 becomes 0.75. The profile keeps each switch as 0 or 1 and each
// level as the slider value.
TEST_F(HeadsetSound, MicrophoneAndMonitorLevelsAndSwitches) {
    // The chip starts unmuted: the first toggle mutes.
    headset->ToggleMicIn(panels);
    EXPECT_FALSE(panels.micIn);
    panels.micInSlider = 75;
    headset->SetMicInLevel(panels);
    panels.monitorSlider = 40;
    headset->SetMicMonitorLevel(panels);
    headset->ToggleMicMonitor(panels);  // the monitor starts muted: this unmutes
    EXPECT_TRUE(panels.monitor);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"R MuteControl=1", "R VolumeScalarControl=0.75",
                                                  "R AAVolumeScalarControl=0.4", "R AAMuteControl=0"}));
    const auto s = Reloaded().GetHeadsetSettings();
    EXPECT_EQ(s.micInSelect, 0);
    EXPECT_EQ(s.micInValue, 75);
    EXPECT_EQ(s.micMonitorValue, 40);
    EXPECT_EQ(s.micMonitorSelect, 1);
}

// The fault list makes the MuteControl and AAVolumeScalarControl writes fail. The panel keeps the
// toggle, but neither the profile file nor the device's working settings take the failed values.
TEST_F(HeadsetSound, AFailedMicrophoneWriteLeavesTheProfile) {
    headset.reset();
    std::filesystem::remove_all(root_);
    Start("fail-write=MuteControl+AAVolumeScalarControl");
    const auto before = Reloaded().GetHeadsetSettings();
    const auto working = headset->GetHeadsetSettings();
    headset->ToggleMicIn(panels);
    EXPECT_FALSE(panels.micIn) << "the control keeps the user's change";
    panels.monitorSlider = 90;
    headset->SetMicMonitorLevel(panels);
    const auto after = Reloaded().GetHeadsetSettings();
    EXPECT_EQ(after.micInSelect, before.micInSelect);
    EXPECT_EQ(after.micMonitorValue, before.micMonitorValue);
    EXPECT_EQ(headset->GetHeadsetSettings().micMonitorValue, working.micMonitorValue);
    EXPECT_EQ(headset->GetHeadsetSettings().micInSelect, working.micInSelect);
}

// Turning the effect on also writes Enable_MICECHO=0, and turning it off writes only the enable.
// Effect 3 reaches the chip as 2, one less than the panel number. Effect 0 is refused with no
// write, and the profile keeps the last effect and the off state.
TEST_F(HeadsetSound, VoiceEffect) {
    panels.voiceOption = true;
    headset->ToggleVoiceEffect(panels);
    EXPECT_TRUE(panels.voiceShown);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"R Enable_MAGICVOICE=1", "R Enable_MICECHO=0"}));
    panels.voiceOption = false;
    headset->ToggleVoiceEffect(panels);
    EXPECT_FALSE(panels.voiceShown);
    EXPECT_EQ(Writes(), std::vector<std::string>{"R Enable_MAGICVOICE=0"});
    headset->SelectVoiceEffect(3, panels);
    EXPECT_EQ(Writes(), std::vector<std::string>{"R MagicVoice_Selection=2"});
    EXPECT_EQ(panels.voiceEffect, 3);
    headset->SelectVoiceEffect(0, panels);
    EXPECT_TRUE(Writes().empty());
    const auto s = Reloaded().GetHeadsetSettings();
    EXPECT_EQ(s.magicType, 3);
    EXPECT_EQ(s.magicEnable, 0);
}

// With the saves left to the panels' owner, every move reaches the chip at
// once and the profile file is written when the owner says so, or before
// anything reads the profile again, or when the headset goes, so that no
// level set by the user is lost.
TEST_F(HeadsetSound, AKeptLevelReachesTheChipAtOnceAndTheProfileWhenSaved) {
    // end is the action expected to write the pending level. A null end means destroying the
    // headset.
    struct Case {
        const char* name;
        bool monitor;
        void (*end)(CNadrelVI6533Device&);
    };
    const Case cases[] = {
        {"microphone, saved", false, [](CNadrelVI6533Device& h) { h.SaveKeptLevel(); }},
        {"monitor, saved", true, [](CNadrelVI6533Device& h) { h.SaveKeptLevel(); }},
        {"microphone, profile read again", false, [](CNadrelVI6533Device& h) { static_cast<void>(h.LoadProfile()); }},
        {"monitor, the headset goes", true, nullptr},
    };
    // The path and file are captured before the loop because the last case destroys the headset.
    const std::string defaultPath = headset->DefaultProfilePath();
    const std::string file = headset->UserDataDir() + "Profile1.Json";
    // This reads the saved level straight from the file, independent of the headset object.
    const auto saved = [&](bool monitor) {
        CVi6533Profiledata p;
        p.SetDefaultPath(defaultPath);
        p.LoadDeviceSection(file);
        return monitor ? p.GetHeadsetSettings().micMonitorValue : p.GetHeadsetSettings().micInValue;
    };
    // The loop itself does not restore panels.defersLevelSaves, so every case runs with deferred
    // saves.
    panels.defersLevelSaves = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = saved(c.monitor);
        // last stays 3 away from before, on the side that stays in range. With before 60 the moves
        // are 58, 59 and 57. With before 50 they are 51, 51 and 53: a repeated level is still
        // written.
        const int last = before > 50 ? before - 3 : before + 3;
        for (int level : {(before + last) / 2, before + (last - before) / 3, last}) {
            (c.monitor ? panels.monitorSlider : panels.micInSlider) = level;
            if (c.monitor) headset->SetMicMonitorLevel(panels);
            else headset->SetMicInLevel(panels);
        }
        // Each of the three moves counts as one chip write, so three are expected.
        EXPECT_EQ(Writes().size(), 3u) << "every move reaches the chip";
        EXPECT_EQ(saved(c.monitor), before) << "no file write per move";
        EXPECT_TRUE(headset->LevelSavePending());
        if (c.end) {
            c.end(*headset);
            EXPECT_FALSE(headset->LevelSavePending());
        } else {
            headset.reset();
        }
        EXPECT_EQ(saved(c.monitor), last);
        // Once the headset is gone no further case can run, so the destruction case must be the
        // last one.
        if (!headset) break;
    }
}

// Without deferral each move writes the file at once. Deleting the file and then calling
// SaveKeptLevel shows that a save with nothing pending creates no file.
TEST_F(HeadsetSound, ALevelNotDeferredIsSavedAtOnceAndASaveWithNothingKeptWritesNothing) {
    const auto path = headset->UserDataDir() + "Profile1.Json";
    panels.micInSlider = 33;
    headset->SetMicInLevel(panels);
    EXPECT_EQ(Reloaded().GetHeadsetSettings().micInValue, 33);
    std::filesystem::remove(path);
    headset->SaveKeptLevel();
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing was pending";
}

// Each fault name changes what the simulated chip reports at start-up. Every case restarts from a
// fresh root and checks both availability flags.
TEST_F(HeadsetSound, TheFeatureWordsTellWhichSettingsTheChipCarriesOut) {
    const struct {
        const char* faults;
        bool equaliser, voiceEffect;
    } cases[] = {
        {"", true, true},
        {"no-voice-effect", true, false},
        {"no-processing", false, true},
        {"short-feature", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        headset.reset();
        std::filesystem::remove_all(root_);
        Start(c.faults);
        ASSERT_NE(headset->Audio(), nullptr);
        EXPECT_EQ(headset->Audio()->EqualiserAvailable(), c.equaliser);
        EXPECT_EQ(headset->Audio()->VoiceEffectAvailable(), c.voiceEffect);
    }
}

}  // namespace
}  // namespace nx::audio
