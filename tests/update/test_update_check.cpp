// The update check without a window: app keys, request bodies, replies and
// statuses, the overall status, the service's address and updatetime.config.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestHttpServer.h"
#include "profiles/JsonFileStore.h"
#include "update/UpdateCheck.h"
#include "update/UpdateService.h"

namespace nx::update {
namespace {

using test::Answer;
using test::HttpReply;
using test::TestHttpServer;

// Copies a product table entry with a new installed version; the same helper as in the window
// tests.
UpdateProductRow Row(size_t index, int version) {
    UpdateProductRow row = kUpdateProducts[index];
    row.currentVersion = version;
    return row;
}
// The mouse firmware row, whose version is hexadecimal: 0x0105 prints as "V0105" and is sent as
// "105".
const UpdateProductRow kMouse0105 = Row(0, 0x0105);
// The application row, whose version is decimal: 105 prints as "V105".
const UpdateProductRow kApp105 = Row(3, 105);

// Records what a check reports, in order.
struct RecordingSink : UpdateCheckSink {
    // One entry per call, in call order, so a test can check the order of the check's steps and
    // not only its result.
    std::vector<std::string> events;
    std::vector<UpdateInfoRecord> filled;
    std::vector<bool> enabled;
    void SetOverallStatus(int code) override { events.push_back("overall " + std::to_string(code)); }
    void AddUpdateRow(const UpdateInfoRecord& r) override { events.push_back("add " + r.name); }
    // The index k is the position of the row in the list of rows given to the check.
    void FillUpdateRow(const UpdateInfoRecord& r, size_t k) override {
        events.push_back("fill " + std::to_string(k));
        filled.push_back(r);
    }
    // Keeps only the last call's list, one flag per row.
    void EnableRows(const std::vector<bool>& e) override { enabled = e; }
};

class UpdateCheckTest : public ::testing::Test {
protected:
    // Keeps requests to the local test server from going through a proxy set in the environment.
    void SetUp() override {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
    }
};

TEST_F(UpdateCheckTest, AppKeysAndBodies) {
    // A row with no key of its own gets the text "NULL" as its key, as the row at index 1 shows.
    EXPECT_EQ(BuildAppKey(kMouse0105), "nxrb31_2_M31_FW_1");
    EXPECT_EQ(BuildAppKey(kApp105), "nxrb31_0_NXAPP_AP_1");
    EXPECT_EQ(BuildAppKey(Row(1, 0)), "NULL");
    // Hexadecimal rows send their version as lowercase hex without leading zeros: 0x0105 gives
    // "105" and 0x1aF gives "1af".
    EXPECT_EQ(UpdateRequestBody(kMouse0105, "k"), "app_key=k&version=105");
    EXPECT_EQ(UpdateRequestBody(Row(1, 0x1aF), "k"), "app_key=k&version=1af");
    EXPECT_EQ(UpdateRequestBody(kApp105, "k"), "app_key=k&version=105");
    // The application row sends decimal, so 0x105, which is 261, goes out as "261".
    EXPECT_EQ(UpdateRequestBody(Row(3, 0x105), "k"), "app_key=k&version=261");
    // Hexadecimal rows pad to four digits and longer values are kept whole: 0x12345 gives
    // "V12345".
    EXPECT_EQ(InstalledVersionText(kMouse0105), "V0105");
    EXPECT_EQ(InstalledVersionText(Row(2, 0x12345)), "V12345");
    EXPECT_EQ(InstalledVersionText(kApp105), "V105");
    // The text shown for the application before any reply comes.
    EXPECT_EQ(InitialVersionText(kApp105), "NX-RB31 V.01");
    EXPECT_TRUE(IsApplicationRow(kApp105));
    UpdateProductRow lower = kApp105;
    // The application model code matches in any letter case.
    lower.modelCode = "nxapp";
    EXPECT_TRUE(IsApplicationRow(lower));
    EXPECT_FALSE(IsApplicationRow(kMouse0105));
}

TEST_F(UpdateCheckTest, VersionsFromText) {
    const std::pair<const char*, int> cases[] = {
        {"1.0.5", 105}, {"0.1.0", 10}, {"2.3.0.2", 2302}, {"", 0}, {"abc", 0}, {"12x", 12}, {"99999999999", 2147483647},
    };
    for (const auto& [text, version] : cases) EXPECT_EQ(VersionFromText(text), version) << text;
    // Reads the version of the running build, which must be above zero.
    EXPECT_GT(ReadInstalledAppVersion(), 0);
}

TEST_F(UpdateCheckTest, RowsHandedToACheck) {
    // Versions by device kind: kind 2 is the mouse, kind 3 the pad, any other kind reports 0.
    auto versions = [](uint16_t kind) { return kind == 2 ? 0x0107 : kind == 3 ? 0x0200 : 0; };
    const auto rows = ProductRowsToCheck(versions, 105);
    // Three rows: mouse, pad and application. The row without a key, whose kind reported 0, is
    // left out.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].displayName, kUpdateProducts[0].displayName);
    EXPECT_EQ(rows[0].currentVersion, 0x0107);
    EXPECT_EQ(rows[1].currentVersion, 0x0200);
    EXPECT_EQ(rows[2].currentVersion, 105);
    // Without a version source no rows are checked at all, not even the application.
    EXPECT_TRUE(ProductRowsToCheck(nullptr, 0).empty());
}

// One reply each, parsed for a hexadecimal row at 0x0105 and a decimal row at 105.
TEST_F(UpdateCheckTest, RepliesAndRowStatuses) {
    struct Case {
        const char* name;
        const UpdateProductRow& row;
        int result;
        const char* reply;
        UpdateInfoRecord expected;
    } cases[] = {
        {"newer firmware", kMouse0105, 1,
         R"({"name":"m","version":"0106","version_name":"v1.6","path":"p/f.bin","device_id":7})",
         {1, 7, "m", "V0105", "v1.6", "V0106", "p/f.bin"}},
        {"same firmware", kMouse0105, 1, R"({"name":"m","version":"0105"})", {7, 0, "m", "V0105", "", "V0105", ""}},
        {"older firmware", kMouse0105, 1, R"({"name":"m","version":"104"})", {7, 0, "m", "V0105", "", "V104", ""}},
        {"hex digits then junk", kMouse0105, 1, R"({"name":"m","version":"1a0zz"})",
         {1, 0, "m", "V0105", "", "V1a0zz", ""}},
        {"no digits", kMouse0105, 1, R"({"name":"m","version":"zz"})", {7, 0, "m", "V0105", "", "Vzz", ""}},
        {"newer application", kApp105, 1, R"({"name":"a","version":"106","version_name":"1.0.6"})",
         {1, 0, "a", "V105", "1.0.6", "1.0.6", ""}},
        {"same application", kApp105, 1, R"({"name":"a","version":"105","version_name":"1.0.5"})",
         {7, 0, "a", "V105", "1.0.5", "1.0.5", ""}},
        {"no name", kMouse0105, 1, R"({"version":"0999"})", {1, 0, "", "V0105", "", "V0999", ""}},
        {"members of other types", kMouse0105, 1,
         R"({"name":["x"],"version":262,"version_name":{"a":1},"path":true,"device_id":"9"})",
         {1, 0, "", "V0105", "", "V262", "true"}},
        {"fractional device id", kMouse0105, 1, R"({"name":"m","version":"1","device_id":3.5})",
         {7, 3, "m", "V0105", "", "V1", ""}},
        {"huge device id", kMouse0105, 1, R"({"name":"m","version":"1","device_id":1e300})",
         {7, 0, "m", "V0105", "", "V1", ""}},
        {"not an object", kMouse0105, 1, R"([1,2,3])", {7, 0, "", "V0105", "", "V", ""}},
        {"comments", kMouse0105, 1, "// c\n{\"name\":\"m\", /* v */ \"version\":\"0200\"}",
         {1, 0, "m", "V0105", "", "V0200", ""}},
        {"unparsable", kMouse0105, 5, "<html>", {7, 0, "", "", "", "", ""}},
        {"unreachable", kMouse0105, 0, "NO_LINK_SERVER", {7, 0, "NO_LINK_SERVER", "", "", "", ""}},
        {"empty reply", kMouse0105, 0, "", {7, 0, "", "", "", "", ""}},
    };
    // In the table, status 1 is "Update available" and 7 is "Up to date"; the result argument 5 or
    // 0 marks a reply that is not a normal answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A hexadecimal row reads the reply version as hex: "1a0zz" reads as 0x1a0, 416, above
        // 0x0105, 261, so it is an update; "104" reads as 0x104 and is older. The new version text
        // is "V" plus the raw text, or the display name for the application. A non-string path is
        // kept as its text, "true", while a non-string name is left empty; a fractional device id
        // is cut to 3 and a huge one reads as 0.
        const UpdateInfoRecord r = ParseUpdateReply(c.row, c.result, c.reply);
        EXPECT_EQ(r.status, c.expected.status);
        EXPECT_EQ(r.deviceId, c.expected.deviceId);
        EXPECT_EQ(r.name, c.expected.name);
        EXPECT_EQ(r.installedText, c.expected.installedText);
        EXPECT_EQ(r.versionName, c.expected.versionName);
        EXPECT_EQ(r.newVersionText, c.expected.newVersionText);
        EXPECT_EQ(r.path, c.expected.path);
    }
}

TEST_F(UpdateCheckTest, RequestGoesToUpdatesWithTheZeroCounted) {
    // Both rows' hex versions meet here: 0x0106 is newer than 0x0105.
    TestHttpServer server([](const std::string&) { return Answer(200, R"({"name":"m","version":"0106"})"); });
    const UpdateInfoRecord r = RequestUpdateInfo(server.BaseUrl(), kMouse0105, BuildAppKey(kMouse0105));
    EXPECT_EQ(r.status, kRowNeedUpdate);
    EXPECT_EQ(r.newVersionText, "V0106");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("POST /api/updates HTTP/1.1\r\n", 0), 0u);
    // 37 visible characters plus a terminating zero make 38 bytes, and the zero is counted in the
    // Content-Length below.
    const std::string body("app_key=nxrb31_2_M31_FW_1&version=105\0", 38);
    // The header must match the body as sent, zero included.
    EXPECT_NE(requests[0].find("\r\nContent-Length: 38\r\n"), std::string::npos);
    EXPECT_EQ(TestHttpServer::BodyOf(requests[0]), body);
}

TEST_F(UpdateCheckTest, ReplyFillingTheWholeBufferStaysTerminated) {
    // A reply longer than the buffer: cut, read as text, not as JSON.
    const std::string huge = "{\"name\":\"" + std::string(kUpdateReplyBufferSize + 500, 'n') + "\"}";
    // The cut reply has no closing quote or brace, so it does not parse as JSON.
    TestHttpServer server([&](const std::string&) { return Answer(200, huge); });
    const UpdateInfoRecord r = RequestUpdateInfo(server.BaseUrl(), kMouse0105, "k");
    // A reply that does not parse gives "up to date" with no name, not an update.
    EXPECT_EQ(r.status, kRowUpToDate);
    EXPECT_TRUE(r.name.empty());
}

TEST_F(UpdateCheckTest, NoServiceAddressMeansUnreachableWithoutTraffic) {
    // No request is made; the marker name stands for an unreachable service.
    const UpdateInfoRecord r = RequestUpdateInfo("", kMouse0105, "k");
    EXPECT_EQ(r.name, "NO_LINK_SERVER");
}

TEST_F(UpdateCheckTest, WholeCheckStepsAndOverallStatus) {
    // The mouse has an update, the pad is up to date, the application gets junk.
    TestHttpServer server([](const std::string& request) {
        if (request.find("M31") != std::string::npos) return Answer(200, R"({"name":"m","version":"0106"})");
        if (request.find("P31") != std::string::npos) return Answer(200, R"({"name":"p","version":"0200"})");
        return Answer(500, "oops");
    });
    // The application's 500 reply is an answer, not a failure to reach the service, so failures
    // stays 0 below.
    const std::vector<UpdateProductRow> rows = {kMouse0105, Row(2, 0x0200), kApp105};
    RecordingSink sink;
    const UpdateCheckResult result = RunUpdateCheck(server.BaseUrl(), rows, sink);
    // The overall status is reported first, then every row is added before any row is filled, and
    // the final status comes last.
    const std::vector<std::string> expected = {
        "overall 0", "add NX-RB31 Mouse", "add NX-RB31 Mouse Pad", "add AP", "fill 0", "fill 1", "fill 2", "overall 1"};
    EXPECT_EQ(sink.events, expected);
    // Only the row with an update can be ticked; the up-to-date pad and the application with a
    // junk reply cannot.
    EXPECT_EQ(sink.enabled, (std::vector<bool>{true, false, false}));
    ASSERT_EQ(sink.filled.size(), 3u);
    EXPECT_EQ(sink.filled[0].name, "NX-RB31 Mouse");
    EXPECT_EQ(sink.filled[0].newVersionText, "V0106");
    EXPECT_EQ(sink.filled[1].status, kRowUpToDate);
    EXPECT_EQ(sink.filled[1].newVersionText, "");  // an up-to-date row hides the new version
    // A row without a usable reply keeps its initial text and takes its name from the product row.
    EXPECT_EQ(sink.filled[2].installedText, "NX-RB31 V.01");
    EXPECT_EQ(sink.filled[2].name, "NX-RB31 Device Center");
    EXPECT_EQ(result.overall, kOverallHaveUpdate);
    EXPECT_EQ(result.failures, 0);
}

TEST_F(UpdateCheckTest, OverallStatusFromFailures) {
    // Every row gets version 0, which is never newer, so each row ends up to date.
    TestHttpServer upToDate([](const std::string&) { return Answer(200, R"({"name":"x","version":"0"})"); });
    const std::vector<UpdateProductRow> two = {kMouse0105, kApp105};
    struct Case {
        const char* name;
        std::string url;
        std::vector<UpdateProductRow> rows;
        int overall;
        int failures;
    } cases[] = {
        {"every product unreachable", "http://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/api/", two, 2, 2},
        {"no address", "", two, 2, 2},
        {"no rows", upToDate.BaseUrl(), {}, 2, 0},
        {"all up to date", upToDate.BaseUrl(), two, 4, 0},
    };
    // The "no rows" case ends with the same overall status as the unreachable cases, yet with 0
    // failures.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        const UpdateCheckResult r = RunUpdateCheck(c.url, c.rows, sink);
        EXPECT_EQ(r.overall, c.overall);
        EXPECT_EQ(r.failures, c.failures);
        // A product the service could not be asked about is not known to
        // be up to date.
        for (const UpdateInfoRecord& rec : r.rows) {
            // With any failure every record is unknown, and no record ever carries a new version
            // text.
            EXPECT_EQ(rec.status, c.failures > 0 ? kRowUnknown : kRowUpToDate);
            EXPECT_TRUE(rec.newVersionText.empty());
        }
    }
}

// A request that went out but got no reply is no information, not an
// unreachable service: the overall status stays "up to date".
TEST_F(UpdateCheckTest, SilentReplyIsNotAFailureToReachTheService) {
    TestHttpServer server([](const std::string& request) {
        if (request.find("M31") != std::string::npos) return Answer(200, R"({"name":"m","version":"0105"})");
        // An empty reply counts as an answer, so the overall status can still become "up to date".
        return HttpReply{};  // nothing back: not a failure to reach the service
    });
    RecordingSink sink;
    const auto r = RunUpdateCheck(server.BaseUrl(), {kMouse0105, kApp105}, sink);
    EXPECT_EQ(r.overall, kOverallUpToDate);
}

TEST_F(UpdateCheckTest, CancelledCheckEndsWithoutWaiting) {
    // The reply used here keeps the request waiting, so only cancelling can end it before the
    // time-out.
    TestHttpServer server([](const std::string&) { return HttpReply{{}, 0, true}; });
    HttpCancel cancel;
    RecordingSink sink;
    UpdateCheckResult result;
    std::thread check([&] { result = RunUpdateCheck(server.BaseUrl(), {kMouse0105, kApp105}, sink, &cancel); });
    while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    // The check is cancelled after its first request has reached the server.
    cancel.Cancel();
    check.join();
    // Cancelling has to end the waiting request, not just stop the rows that come after it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));  // not the 30 s time-out
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(server.Requests().size(), 1u);
    // All rows were added before the first request, and no row is filled once the check is
    // cancelled.
    EXPECT_EQ(sink.events.back(), "add AP");  // nothing filled after the cancel
}

TEST_F(UpdateCheckTest, IniValues) {
    // Section and key names match in any letter case, with spaces trimmed inside brackets and
    // around "=" and values; lines starting with ";" or "#" are skipped.
    const std::string text = "; comment\n[Other]\nBaseUrl=wrong\n[ update ]\n  baseurl =  http://h/api/  \n# x\n";
    EXPECT_EQ(IniValue(text, "Update", "BaseUrl"), "http://h/api/");
    EXPECT_EQ(IniValue(text, "Update", "Missing"), "");
    // A key that comes before any section belongs to no section and is not found.
    EXPECT_EQ(IniValue("BaseUrl=top\n", "Update", "BaseUrl"), "");
}

class ServiceAddressTest : public ::testing::Test {
protected:
    // Named by process id so that parallel runs of the test do not share the folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("nx-update-" + std::to_string(::getpid()));
    void SetUp() override {
        // The settings file is looked for in this subfolder of the config folder.
        std::filesystem::create_directories(dir / "NX-RB31");
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        ::unsetenv(kUpdateUrlVariable);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv(kUpdateUrlVariable);
        // Runs after the variables are unset so that no later test sees this folder.
        std::filesystem::remove_all(dir);
    }
};

TEST_F(ServiceAddressTest, EnvironmentBeforeSettingsFile) {
    // The settings path is built from XDG_CONFIG_HOME as set in SetUp.
    EXPECT_EQ(SettingsFilePath(), (dir / "NX-RB31" / "NX-RB31.ini").string());
    // With neither the variable nor the file there is no service address, so checks send nothing.
    EXPECT_EQ(UpdateServiceBaseUrl(), "");
    std::ofstream(dir / "NX-RB31" / "NX-RB31.ini") << "[Update]\nBaseUrl=http://ini/api/\n";
    EXPECT_EQ(UpdateServiceBaseUrl(), "http://ini/api/");
    ::setenv(kUpdateUrlVariable, "http://env/api/", 1);
    // The environment variable is used before the settings file.
    EXPECT_EQ(UpdateServiceBaseUrl(), "http://env/api/");
}

TEST_F(ServiceAddressTest, LastCheckDate) {
    std::tm date{};
    // tm_year counts from 1900 and tm_mon from 0, so the month printed is tm_mon plus 1; month and
    // day have no leading zeros.
    date.tm_year = 124;
    date.tm_mon = 2;
    date.tm_mday = 7;
    EXPECT_EQ(FormatCheckDate(date), "2024-3-7");
    date.tm_mon = 11;
    date.tm_mday = 31;
    EXPECT_EQ(FormatCheckDate(date), "2024-12-31");

    const std::string folder = dir.string() + "/";
    const std::string file = folder + "updatetime.config";
    // First opening: today is stored and shown.
    EXPECT_EQ(ReadLastCheckText(folder, "2024-3-7"), "2024-3-7");
    // When nothing is stored, the date passed in is stored under updatelasttime.value and
    // returned.
    EXPECT_EQ(JsonFileStore().ParseJsonFile(file)["updatelasttime"]["value"].asString(), "2024-3-7");
    // Later openings show what is stored.
    EXPECT_EQ(ReadLastCheckText(folder, "2025-1-1"), "2024-3-7");
    // A null value counts as absent; junk reads as absent too.
    std::ofstream(file) << R"({"updatelasttime":{"value":null},"other":1})";
    // A null value and a file that is not JSON are both treated as nothing stored, so the given
    // date is returned.
    EXPECT_EQ(ReadLastCheckText(folder, "2025-1-2"), "2025-1-2");
    std::ofstream(file) << "not json";
    EXPECT_EQ(ReadLastCheckText(folder, "2025-1-3"), "2025-1-3");
    // A write replaces the whole document.
    std::ofstream(file) << R"({"updatelasttime":{"value":"x"},"other":1})";
    // Writing drops every other member of the file; only updatelasttime is left.
    ASSERT_TRUE(WriteLastCheckDate(folder, "2025-2-2"));
    const Json::Value root = JsonFileStore().ParseJsonFile(file);
    EXPECT_EQ(root.getMemberNames(), std::vector<std::string>{"updatelasttime"});
    EXPECT_EQ(root["updatelasttime"]["value"].asString(), "2025-2-2");
}

}  // namespace
}  // namespace nx::update
