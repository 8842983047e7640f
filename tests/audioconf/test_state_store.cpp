// The values kept for properties without a card control.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "audio/conflib/StateStore.h"

namespace {

namespace fs = std::filesystem;
using nx::audioconf::StateStore;

// mkdtemp fills in the XXXXXX and creates the folder; the destructor removes it with everything
// inside.
struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/nx-audioconf-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

// The cfg/NX-RB31 folders do not exist yet, and Set creates them. Each Set rewrites the file
// through a .tmp file, which must be gone afterwards. A second Set of the same key replaces 5 with
// 12. Flows 0 and 1 are stored separately.
TEST(StateStore, ValuesSurviveARestartAndTheFileIsReplacedWhole) {
    TempDir dir;
    const std::string file = dir.path + "/cfg/NX-RB31/audioconf.state";
    {
        StateStore s(file);
        s.Load();
        EXPECT_FALSE(s.Get(0, "EQ_Slider3"));
        ASSERT_TRUE(s.Set(0, "EQ_Slider3", -7));
        ASSERT_TRUE(s.Set(1, "Enable_MAGICVOICE", 1));
        ASSERT_TRUE(s.Set(0, "EQ_Slider3", 12));
    }
    EXPECT_FALSE(fs::exists(file + ".tmp"));
    StateStore again(file);
    again.Load();
    EXPECT_EQ(again.Get(0, "EQ_Slider3"), 12);
    EXPECT_EQ(again.Get(1, "Enable_MAGICVOICE"), 1);
    EXPECT_FALSE(again.Get(1, "EQ_Slider3")) << "flows are kept apart";
}

// Each line holds a flow, a name and an integer. A one-word line, a name with path parts, nan and
// flow 7 are each skipped. The last line counts even without a newline.
TEST(StateStore, DamagedOrForeignLinesAreSkipped) {
    TempDir dir;
    const std::string file = dir.path + "/audioconf.state";
    std::ofstream(file) << "0 EQ_Slider1 5\n"
                           "garbage\n"
                           "0 ../../etc/passwd 1\n"
                           "1 MuteControl nan\n"
                           "7 EQ_Slider2 3\n"
                           "1 MagicVoice_Selection 2";  // no newline at the end
    StateStore s(file);
    s.Load();
    EXPECT_EQ(s.Get(0, "EQ_Slider1"), 5);
    EXPECT_EQ(s.Get(1, "MagicVoice_Selection"), 2);
    EXPECT_FALSE(s.Get(1, "MuteControl"));
    EXPECT_FALSE(s.Get(7, "EQ_Slider2"));
    EXPECT_FALSE(s.Get(0, "../../etc/passwd"));
}

// A folder named like the .tmp file makes the write fail. Set returns false but keeps 9 in memory,
// while the file still holds 5.
TEST(StateStore, AFailedWriteIsReportedAndTheOldFileStays) {
    TempDir dir;
    const std::string file = dir.path + "/audioconf.state";
    std::ofstream(file) << "0 EQ_Slider1 5\n";
    // The temporary file cannot be created (a folder holds its name; this
    // fails for root too).
    fs::create_directory(file + ".tmp");
    StateStore s(file);
    s.Load();
    EXPECT_FALSE(s.Set(0, "EQ_Slider1", 9));
    EXPECT_EQ(s.Get(0, "EQ_Slider1"), 9) << "kept in memory";
    StateStore again(file);
    again.Load();
    EXPECT_EQ(again.Get(0, "EQ_Slider1"), 5);
}

// An absolute XDG_CONFIG_HOME is used as is, while a relative one is ignored in favour of
// HOME/.config. Only XDG_CONFIG_HOME is restored at the end.
TEST(StateStore, DefaultPathFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
    EXPECT_EQ(StateStore::DefaultPath(), "/x/cfg/NX-RB31/audioconf.state");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(StateStore::DefaultPath(), "/home/u/.config/NX-RB31/audioconf.state");
    if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
