// A small HTTP server on 127.0.0.1 for the update tests: it takes one
// connection at a time, reads one request (headers and the body its
// Content-Length announces), keeps its bytes, and answers with what the
// test's handler returns: pieces sent one after another with a pause
// between, or nothing at all until the server stops.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nx::test {

struct HttpReply {
    std::vector<std::string> pieces;  // written in order
    int pauseMs = 0;                  // between two pieces
    bool never = false;               // hold the connection, answer nothing
};

// "HTTP/1.1 <status> ..." with the body and its length, connection closed after.
std::string HttpResponseText(int status, const std::string& body);
HttpReply Answer(int status, const std::string& body);

class TestHttpServer {
public:
    using Handler = std::function<HttpReply(const std::string& request)>;
    explicit TestHttpServer(Handler handler);
    ~TestHttpServer();

    int Port() const { return port_; }
    std::string BaseUrl() const;  // http://127.0.0.1:PORT/api/
    std::vector<std::string> Requests() const;
    // The body of a request (the bytes after the empty line).
    static std::string BodyOf(const std::string& request);

private:
    void Serve();
    void HandleConnection(int fd);

    Handler handler_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
int UnusedPort();

}  // namespace nx::test
