/*
 * Checks the JSON file layer and the timestamp namer against real files in a throwaway folder.
 * Parsing accepts comments and CR LF line ends. Writing must produce the library's styled text
 * with LF line ends and one extra line end, replace files without leaving temporary files, and
 * keep the file's permissions. A forked child running under a file size limit shows that a failed
 * write reports failure and leaves the old file intact. Timestamp names must follow a fixed
 * pattern and stay distinct even when several are made in the same millisecond.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <regex>
#include <set>

#include "platform/Diagnostics.h"
#include "profiles/JsonFileStore.h"
#include "profiles/TimestampName.h"
#include "TempFolder.h"

namespace nx {
namespace {

using test::ReadText;
using test::TempFolder;
using test::WriteText;

// The input mixes a line comment, a block comment and CR LF line ends, and the parser must still
// yield both members.
TEST(JsonFileStore, ReadsCommentsAndCrLfFiles) {
    TempFolder dir;
    WriteText(dir / "a.json",
              "// made elsewhere\r\n{\r\n   \"x\" : 1, /* inline */\r\n   \"s\" : \"t\"\r\n}\r\n");
    const Json::Value v = JsonFileStore().ParseJsonFile(dir / "a.json");
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(v["x"].asInt(), 1);
    EXPECT_EQ(v["s"].asString(), "t");
}

TEST(JsonFileStore, WritesStyledTextWithLinuxLineEndsAndAnExtraLineEnd) {
    TempFolder dir;
    Json::Value v(Json::objectValue);
    v["b"] = 2;
    v["a"] = "x";
    ASSERT_TRUE(JsonFileStore().WriteJsonFile(dir / "o.json", v));
    const std::string text = ReadText(dir / "o.json");
    // Members come out sorted by key, so "a" precedes "b" although "b" was set first. Indentation
    // is three spaces, and the text ends with two line feeds.
    EXPECT_EQ(text, "{\n   \"a\" : \"x\",\n   \"b\" : 2\n}\n\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // Parsing the written file must give back exactly the value that was written.
    EXPECT_EQ(JsonFileStore().ParseJsonFile(dir / "o.json"), v);
}

// Our writer must produce exactly the text of the library's styled writer.
TEST(JsonFileStore, StyledTextMatchesTheLibrarysWriter) {
    std::vector<std::string> texts = {
        "null", "0", "-12", "18446744073709551615", "1.5", "1e300", "-0.0", "true", "\"\"",
        "[]", "{}", "[[]]", "[{}]", "[[], {}, 1]", "[1, [2]]", "{\"a\": []}",
        R"({"b": 1, "a": {"y": [1, 2, 3], "x": null}, "c": [{"k": "v"}, [], "s"]})",
        R"(["\"quoted\" \\ back", "tab\there", "line\nend", "\u0001", "del\u007f"])",
        R"({"名前": "简体中文", "e": "caf\u00e9", "emoji": "\ud83d\ude00", "k\"q": 1})",
        R"({"x": [1.25, 2, "three", true, null, -4e-7]})",
    };
    // Arrays around the one-line limit of 74 columns and the 25-element rule.
    for (int n : {1, 5, 12, 13, 14, 24, 25, 26}) {
        std::string a = "[";
        // Builds [100, 101, ...] from n three-digit numbers, so the printed length grows by a
        // fixed step per element.
        for (int i = 0; i < n; ++i) a += (i ? ", " : "") + std::to_string(100 + i);
        texts.push_back(a + "]");
        std::string w = "{\"k\": [\"";
        // A string of 3n characters widens the array it sits in without adding elements.
        w += std::string(size_t(n * 3), 'w');
        texts.push_back(w + "\", 1]}");
    }
    std::string deep;
    // Forty nested array-and-object pairs check indentation at depth.
    for (int i = 0; i < 40; ++i) deep += "[{\"d\": ";
    deep += "1";
    for (int i = 0; i < 40; ++i) deep += "}]";
    texts.push_back(deep);
    for (const char* f : {"keyboard.Json", "mouse.Json", "HD.Json", "default_light.json", "Language.config"}) {
        std::string bytes;
        // Shipped default files from the source tree add real-world inputs, parsed byte for byte
        // as stored.
        ReadWholeFile(std::string(NXRB31_SOURCE_DIR) + "/DefaultData/" + f, bytes);
        texts.push_back(bytes);
    }
    for (const std::string& text : texts) {
        const Json::Value v = ParseJsonText(text);
        // A parse failure yields null, so only the literal text null may produce a null value.
        ASSERT_TRUE(!v.isNull() || text == "null") << text;
        EXPECT_EQ(StyledJsonText(v), LibraryStyledJsonText(v)) << text;
    }
    // Strings holding NUL bytes are left to the library's writer.
    Json::Value nul(std::string("a\0b", 3));
    EXPECT_EQ(StyledJsonText(nul), LibraryStyledJsonText(nul));
}

// Setting the file to 0600 first shows that the replacement copies the old mode instead of taking
// the default for new files.
TEST(JsonFileStore, ReplacingAFileLeavesNoTemporaryFilesAndKeepsItsMode) {
    TempFolder dir;
    const std::string path = dir / "p.json";
    WriteText(path, "{}");
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(JsonFileStore().WriteJsonFile(path, Json::Value(5)));
    EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"p.json"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A write that fails half-way (here: the file size limit, as a full disk
// would) must leave the old file as it was.
TEST(JsonFileStore, OldFileSurvivesAWriteThatFailsHalfWay) {
    TempFolder dir;
    const std::string path = dir / "keep.json";
    WriteText(path, "{\"old\": true}\n");
    // Forking confines the file size limit and the ignored signal to the child, so the test
    // process is unaffected.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, writing past the limit makes the write call fail instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Json::Value big(Json::arrayValue);
        // Five thousand elements, styled one per line, exceed the 4096-byte limit.
        for (int i = 0; i < 5000; ++i) big.append(i);
        // The child leaves through _exit, which skips atexit handlers and the stdio buffers
        // inherited from the parent. Exit code 0 means the store reported the failure.
        const bool written = JsonFileStore().WriteJsonFile(path, big);
        ::_exit(written ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as success";
    EXPECT_EQ(ReadText(path), "{\"old\": true}\n");
    // Only the original file remains, so the half-written temporary file was removed.
    EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"keep.json"});
}

TEST(JsonFileStore, WriteIntoAMissingFolderFailsQuietly) {
    TempFolder dir;
    EXPECT_FALSE(JsonFileStore().WriteJsonFile(dir / "no/such/folder/x.json", Json::Value(1)));
    // An empty path is refused just like an unreachable one.
    EXPECT_FALSE(JsonFileStore().WriteJsonFile("", Json::Value(1)));
}

TEST(JsonFileStore, EveryReadLeavesItsTrace) {
    TempFolder dir;
    std::vector<std::string> lines;
    SetDiagnosticCapture([&](std::string_view l) { lines.emplace_back(l); });
    // A missing file still produces exactly two diagnostic lines: a message with a fixed prefix,
    // then the path.
    JsonFileStore().ParseJsonFile(dir / "missing.json");
    // Capture is cleared before the assertions, so a failing ASSERT cannot leave the lambda
    // referring to a destroyed vector.
    SetDiagnosticCapture(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("readjsonFile 错误吗：：", 0), 0u);
    EXPECT_EQ(lines[1], dir / "missing.json");
}

TEST(TimestampName, HasTheFixedFormat) {
    // The time is the epoch plus 42 ms. Only the millisecond field is checked by value; the date
    // and time fields are checked only by shape.
    const auto when = std::chrono::system_clock::from_time_t(0) + std::chrono::milliseconds(42);
    const std::string name = FormatTimestampName(when);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d_042)"))) << name;
    EXPECT_TRUE(std::regex_match(MakeTimestampName(),
                                 std::regex(R"(\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d_\d{3})")));
}

TEST(TimestampName, NamesMadeInTheSameMillisecondDiffer) {
    std::set<std::string> names;
    // Two thousand calls in a tight loop are likely to share milliseconds, and the set size shows
    // that each name is still distinct.
    for (int i = 0; i < 2000; ++i) names.insert(MakeTimestampName());
    EXPECT_EQ(names.size(), 2000u);
}

}  // namespace
}  // namespace nx
