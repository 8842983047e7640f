// The HTTP client against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TestHttpServer.h"
#include "update/HttpClient.h"

namespace nx::update {
namespace {

using test::Answer;
using test::HttpReply;
using test::HttpResponseText;
using test::TestHttpServer;

class HttpClientTest : public ::testing::Test {
protected:
    // Client settings outlive a test, so ResetHttpClient puts the defaults back before each one.
    void SetUp() override {
        // The proxy comes from the environment; the tests talk to 127.0.0.1 directly.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        ResetHttpClient();
    }

    // The reply buffer, 1024 zero bytes. Text returns its first n bytes, and Post sends body as
    // raw bytes with the given method.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(1024, 0);
    std::string Text(int n) const { return std::string(buffer.begin(), buffer.begin() + n); }
    int Post(const std::string& url, const std::string& body, const char* method = "POST") {
        return PerformHttpRequest(method, url, reinterpret_cast<const uint8_t*>(body.data()), body.size(),
                                  buffer);
    }
};

TEST_F(HttpClientTest, HeaderBlockIsTheFixedText) {
    EXPECT_EQ(HttpHeaderBlock(12),
              "Content-Length: 12\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "\r\nAccept:application/prs.Zorat.v1+json\r\n");
}

TEST_F(HttpClientTest, ResetRestoresTheSettings) {
    // The arguments are deliberately odd values, so ResetHttpClient visibly brings back every
    // default and clears the last error.
    SetHttpClientSettings({"other", 1, 2, 3, 4});
    ResetHttpClient();
    const HttpClientSettings s = CurrentHttpClientSettings();
    EXPECT_EQ(s.userAgent, "WinHTTP Client/1.0");
    EXPECT_EQ(s.resolveTimeoutMs, 0);
    EXPECT_EQ(s.connectTimeoutMs, 60000);
    EXPECT_EQ(s.sendTimeoutMs, 30000);
    EXPECT_EQ(s.receiveTimeoutMs, 30000);
    EXPECT_EQ(HttpLastError(), 0);
}

TEST_F(HttpClientTest, RequestsThatCannotStartLeaveTheBufferAlone) {
    TestHttpServer server([](const std::string&) { return Answer(200, "x"); });
    struct Case {
        const char* method;
        std::string url;
        int lastError;
    } cases[] = {
        {"PUT", server.BaseUrl(), kHttpErrorBadMethod},
        {"DELETE", server.BaseUrl(), kHttpErrorBadMethod},
        {"POST", "", kHttpErrorEmptyUrl},
        {"", "", kHttpErrorEmptyUrl},
    };
    // Each case fails before any connection: -1 is returned, the case's error is set, the buffer
    // stays all zero, and the server records no request.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.url);
        ResetHttpClient();
        EXPECT_EQ(Post(c.url, "a=1", c.method), -1);
        EXPECT_EQ(HttpLastError(), c.lastError);
        EXPECT_EQ(buffer, std::vector<uint8_t>(1024, 0));
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpClientTest, MethodIsSentInUpperCase) {
    TestHttpServer server([](const std::string&) { return Answer(200, "ok"); });
    // Any casing of post or get goes out in upper case. The five requests arrive in the order they
    // were sent.
    for (const char* method : {"post", "Post", "POST", "get", "GET"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(Post(server.BaseUrl() + "updates", "a=1", method), 2);
        EXPECT_EQ(Text(2), "ok");
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(requests[i].rfind("POST /api/updates HTTP/1.1\r\n", 0), 0u);
    for (int i = 3; i < 5; ++i) EXPECT_EQ(requests[i].rfind("GET /api/updates HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HttpClientTest, RequestBytesAsTheServerReceivesThem) {
    TestHttpServer server([](const std::string&) { return Answer(200, "{}"); });
    // A trailing NUL makes the body 22 bytes (21 characters plus the NUL). It is counted in
    // Content-Length and sent as raw bytes.
    const std::string body("app_key=k&version=105\0", 22);
    ASSERT_EQ(Post(server.BaseUrl() + "updates", body), 2);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string expected = "POST /api/updates HTTP/1.1\r\n"
                                 "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"
                                 "User-Agent: WinHTTP Client/1.0\r\n"
                                 "Content-Length: 22\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\n"
                                 "Accept:application/prs.Zorat.v1+json\r\n"
                                 "\r\n" + body;
    // The request must match byte for byte, including Host with the port and the order of the
    // headers.
    EXPECT_EQ(requests[0], expected);
}

TEST_F(HttpClientTest, EmptyBodySendsLengthZero) {
    TestHttpServer server([](const std::string&) { return Answer(200, "z"); });
    // A null body of length 0 is allowed and announced as Content-Length: 0.
    EXPECT_EQ(PerformHttpRequest("POST", server.BaseUrl(), nullptr, 0, buffer), 1);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("\r\nContent-Length: 0\r\n"), std::string::npos);
    EXPECT_EQ(TestHttpServer::BodyOf(requests[0]), "");
}

// The body is collected whatever the status. The "several pieces" case sends with 60 ms pauses.
// Without a Content-Length, the client reads until the server closes.
TEST_F(HttpClientTest, RepliesOfAnyStatusAreCollected) {
    struct Case {
        const char* name;
        HttpReply reply;
        std::string expected;
    } cases[] = {
        {"200", Answer(200, "{\"name\":\"a\"}"), "{\"name\":\"a\"}"},
        {"404 with a body", Answer(404, "not here"), "not here"},
        {"empty body", Answer(200, ""), ""},
        {"in several pieces",
         HttpReply{{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\n", "abc", "def", "ghi"}, 60},
         "abcdefghi"},
        {"without a length, ended by closing",
         HttpReply{{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", "first ", "second"}, 40}, "first second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server([&](const std::string&) { return c.reply; });
        std::fill(buffer.begin(), buffer.end(), 0);
        const int n = Post(server.BaseUrl() + "updates", "a=1");
        EXPECT_EQ(n, int(c.expected.size()));
        EXPECT_EQ(Text(n), c.expected);
        // The buffer is cleared before each case, so the byte after the data shows that nothing
        // extra was written.
        EXPECT_EQ(buffer[n], 0);
    }
}

TEST_F(HttpClientTest, LongerReplyIsCutAtTheBufferEnd) {
    const std::string body(5000, 'q');
    TestHttpServer server([&](const std::string&) { return Answer(200, body); });
    std::vector<uint8_t> guarded(1000 + 16, 0xA5);
    // A 5000-byte reply meets a 1000-byte span. The 16 guard bytes after it, set to 0xA5, must
    // stay untouched.
    const int n = PerformHttpRequest("POST", server.BaseUrl(), nullptr, 0, std::span<uint8_t>(guarded.data(), 1000));
    EXPECT_EQ(n, 1000);
    EXPECT_EQ(std::string(guarded.begin(), guarded.begin() + 1000), std::string(1000, 'q'));
    for (size_t i = 1000; i < guarded.size(); ++i) EXPECT_EQ(guarded[i], 0xA5) << i;
}

TEST_F(HttpClientTest, NothingSentWritesTheMarker) {
    const int port = test::UnusedPort();
    // A port with no listener, a malformed address and an unsupported scheme all fail before
    // anything is sent. Each returns 0 and writes the marker.
    for (const std::string& url : {"http://127.0.0.1:" + std::to_string(port) + "/api/updates",
                                   std::string("http://[::1:bad/api/"), std::string("ftp://127.0.0.1/x")}) {
        SCOPED_TRACE(url);
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(Post(url, "a=1"), 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data()), "NO_LINK_SERVER");
        EXPECT_NE(HttpLastError(), 0);
    }
    // A buffer too small for the marker gets what fits.
    uint8_t tiny[4] = {0, 0, 0, 0};
    // A span of 3 bytes receives only "NO_". The fourth byte, outside the span, stays 0, so the
    // cut marker has no terminator inside the span.
    EXPECT_EQ(PerformHttpRequest("POST", "http://127.0.0.1:" + std::to_string(port) + "/", nullptr, 0,
                                 std::span<uint8_t>(tiny, 3)),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tiny), 4), std::string("NO_\0", 4));
}

TEST_F(HttpClientTest, SentWithoutReplyLeavesTheBufferAlone) {
    // The server reads the request and closes without a word.
    TestHttpServer server([](const std::string&) { return HttpReply{}; });
    // The request was sent but no reply came, so 0 is returned and no marker is written, unlike
    // when nothing could be sent.
    EXPECT_EQ(Post(server.BaseUrl(), "a=1"), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(1024, 0));
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpClientTest, ReceiveTimeOutEndsASilentServer) {
    TestHttpServer server([](const std::string&) { return HttpReply{{}, 0, true}; });
    HttpClientSettings settings;
    // The server never answers, so the 300 ms receive time-out is what ends the request. The 250
    // ms lower bound allows for timer slack.
    settings.receiveTimeoutMs = 300;
    SetHttpClientSettings(settings);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Post(server.BaseUrl(), "a=1"), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::seconds(10));  // a server that never answers otherwise holds it for good
    EXPECT_EQ(buffer, std::vector<uint8_t>(1024, 0));
}

TEST_F(HttpClientTest, CancelEndsAWaitingRequestAtOnce) {
    TestHttpServer server([](const std::string&) { return HttpReply{{}, 0, true}; });
    HttpCancel cancel;
    std::thread request(
        [&] { EXPECT_EQ(PerformHttpRequest("POST", server.BaseUrl(), nullptr, 0, buffer, &cancel), 0); });
    while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto cancelledAt = std::chrono::steady_clock::now();
    cancel.Cancel();
    request.join();
    // Within the client's 100 ms poll; a busy machine stretches that, never to
    // the 30 s of the receive time-out that would end it otherwise.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::seconds(2));
    EXPECT_EQ(buffer, std::vector<uint8_t>(1024, 0));
    // A cancelled object ends the next request before it starts.
    EXPECT_EQ(PerformHttpRequest("POST", server.BaseUrl(), nullptr, 0, buffer, &cancel), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(1024, 0));
}

}  // namespace
}  // namespace nx::update
