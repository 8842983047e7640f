#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/Autostart.h"
#include "app/CommandLine.h"
#include "kinds/DeviceKinds.h"

namespace nx {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The value of a key of a desktop entry ("" when missing).
std::string EntryValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return std::string();
}

// A software centre offers the program for exactly the products of the table:
// one modalias each, in the kernel's upper-case hex.
TEST(Metainfo, HasOneModaliasPerProductOfTheTable) {
    const std::string metainfo = ReadAll(NXRB31_METAINFO);
    ASSERT_FALSE(metainfo.empty());
    std::multiset<std::string> listed, expected;
    const std::regex alias("<modalias>([^<]*)</modalias>");
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), alias); it != std::sregex_iterator(); ++it)
        listed.insert((*it)[1]);
    for (const ProductRow& product : kProducts) {
        char text[32];
        std::snprintf(text, sizeof text, "usb:v%04Xp%04X*", product.id.vendorId, product.id.productId);
        expected.insert(text);
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(metainfo.find("@"), std::string::npos) << "a placeholder was left in";
}

// The desktop entry, the metainfo, the icon and the autostart entry share
// one id, and the entry names the window's class.
TEST(DesktopEntry, IsNamedAfterTheIdTheMetainfoLaunches) {
    const std::string id = autostart::kAppId;
    const std::string entry = ReadAll(std::string(NXRB31_DESKTOP_DIR) + "/" + id + ".desktop");
    ASSERT_FALSE(entry.empty()) << "no " << id << ".desktop";
    EXPECT_EQ(EntryValue(entry, "Icon"), id);
    EXPECT_EQ(EntryValue(entry, "Exec"), "nx-rb31");
    EXPECT_EQ(EntryValue(entry, "StartupWMClass"), "nx-rb31");
    const std::string metainfo = ReadAll(NXRB31_METAINFO);
    EXPECT_NE(metainfo.find("<id>" + id + "</id>"), std::string::npos);
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"), std::string::npos);
    EXPECT_TRUE(fs::exists(std::string(NXRB31_DESKTOP_DIR) + "/" + id + ".svg"));
    EXPECT_TRUE(fs::exists(std::string(NXRB31_DESKTOP_DIR) + "/" + id + "-symbolic.svg"));
}

// A program path stays one argument of the Exec line whatever it holds.
TEST(Autostart, ExecArgumentKeepsAnyPathOneArgument) {
    const struct {
        std::string path;
        std::string exec;
    } cases[] = {
        {"/usr/bin/nx-rb31", "/usr/bin/nx-rb31"},
        {"/opt/NX RB31/nx-rb31", "\"/opt/NX RB31/nx-rb31\""},
        {"/home/a$b/nx-rb31", "\"/home/a\\\\$b/nx-rb31\""},
        {"/home/say \"hi\"/x", "\"/home/say \\\\\"hi\\\\\"/x\""},
        {"/back\\slash/x", "\"/back\\\\\\\\slash/x\""},
        {"/100%/nx-rb31", "/100%%/nx-rb31"},
        {"/it's/x", "\"/it's/x\""},
    };
    for (const auto& c : cases) EXPECT_EQ(autostart::ExecArgument(c.path), c.exec) << c.path;
}

CommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "nx-rb31");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseCommandLine(int(argv.size()), argv.data());
}

// A command word counts only first on the line; autostart takes the words
// after it as its own, show the program's options.
TEST(CommandWords, ShowAutostartAndBackgroundAreParsed) {
    const struct {
        std::vector<std::string> args;
        std::string command;
        std::vector<std::string> commandArgs;
        bool background, simulate, error;
    } cases[] = {
        {{"show"}, "show", {}, false, false, false},
        {{"show", "--simulate"}, "show", {}, false, true, false},
        {{"--background", "--simulate"}, "", {}, true, true, false},
        {{"autostart", "enable"}, "autostart", {"enable"}, false, false, false},
        {{"autostart", "--simulate"}, "autostart", {"--simulate"}, false, false, false},
        {{"autostart"}, "autostart", {}, false, false, false},
        {{"--simulate", "show"}, "", {}, false, true, false},
        {{"show", "--background"}, "show", {}, true, false, true},
    };
    for (const auto& c : cases) {
        const CommandLine cl = Parse(c.args);
        const std::string line = c.args.empty() ? "" : c.args[0] + " ...";
        EXPECT_EQ(cl.command, c.command) << line;
        EXPECT_EQ(cl.commandArgs, c.commandArgs) << line;
        EXPECT_EQ(cl.background, c.background) << line;
        EXPECT_EQ(cl.simulate, c.simulate) << line;
        EXPECT_EQ(!cl.error.empty(), c.error) << line << ": " << cl.error;
    }
}

class AutostartEntry : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nx-autostart-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/config/autostart/" + autostart::kAppId + ".desktop";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_, path_;
};

// Enable makes the folder and the entry, the desktop may switch it off in
// the file, and disable leaves nothing behind (twice over too).
TEST_F(AutostartEntry, EnableStatusAndDisableFollowTheFile) {
    EXPECT_FALSE(autostart::IsEnabled(path_));
    ASSERT_TRUE(autostart::Enable(path_, "/opt/NX RB31/nx-rb31"));
    EXPECT_TRUE(autostart::IsEnabled(path_));
    const std::string text = ReadAll(path_);
    EXPECT_EQ(EntryValue(text, "Exec"), "\"/opt/NX RB31/nx-rb31\" --background");
    EXPECT_EQ(EntryValue(text, "Type"), "Application");
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);

    for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        std::string edited = text;
        edited.replace(edited.find("X-GNOME-Autostart-enabled=true"), 30, off);
        std::ofstream(path_) << edited;
        EXPECT_FALSE(autostart::IsEnabled(path_)) << off;
    }
    // Enabling again replaces the switched-off entry.
    ASSERT_TRUE(autostart::Enable(path_, "/usr/bin/nx-rb31"));
    EXPECT_TRUE(autostart::IsEnabled(path_));
    EXPECT_EQ(EntryValue(ReadAll(path_), "Exec"), "/usr/bin/nx-rb31 --background");

    EXPECT_TRUE(autostart::Disable(path_));
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_FALSE(autostart::IsEnabled(path_));
    EXPECT_TRUE(autostart::Disable(path_));
}

// What cannot be written is reported, and a good entry is not lost to it.
TEST_F(AutostartEntry, FailuresAreReportedAndKeepTheOldEntry) {
    EXPECT_FALSE(autostart::Enable(path_, "/tmp/odd\nname"));
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_FALSE(autostart::Enable(path_, ""));

    ASSERT_TRUE(autostart::Enable(path_, "/usr/bin/nx-rb31"));
    const std::string before = ReadAll(path_);
    EXPECT_FALSE(autostart::Enable(path_, "/tmp/odd\nname"));
    EXPECT_EQ(ReadAll(path_), before);

    // A file where the folder should be.
    const std::string blocked = dir_ + "/blocked/autostart/x.desktop";
    std::ofstream(dir_ + "/blocked") << "not a folder";
    EXPECT_FALSE(autostart::Enable(blocked, "/usr/bin/nx-rb31"));

    // A folder that cannot be written to (root may write anywhere).
    if (::geteuid() != 0) {
        ::chmod((dir_ + "/config/autostart").c_str(), 0500);
        EXPECT_FALSE(autostart::Disable(path_));
        EXPECT_EQ(ReadAll(path_), before);
        ::chmod((dir_ + "/config/autostart").c_str(), 0700);
    }
}

TEST(Autostart, EntryPathFollowsTheXdgConfigFolder) {
    const std::string savedXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string file = std::string("/autostart/") + autostart::kAppId + ".desktop";
    const struct {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/x/conf", "/home/u", "/x/conf" + file},
        {"relative/conf", "/home/u", "/home/u/.config" + file},  // only absolute paths count
        {"", "/home/u", "/home/u/.config" + file},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(autostart::EntryPath(), c.expected) << c.xdg << " | " << c.home;
    }
    ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace nx
