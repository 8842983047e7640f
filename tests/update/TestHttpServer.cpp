/*
 * Runs the test HTTP server on a worker thread. The constructor binds a loopback socket on a port
 * the system picks and starts Serve, which accepts one connection at a time and passes it to
 * HandleConnection. HandleConnection reads a whole request, stores it under lock_ for Requests,
 * and sends the handler's reply pieces. The destructor sets stopping_ and writes a byte to
 * stopPipe_, which every poll in Serve and HandleConnection also watches, so any blocked wait ends
 * before the join and before the descriptors are closed.
 */
#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace nx::test {

namespace {

// Binding to port 0 lets the system choose a free port, which getsockname reads back into port.
// Returns -1 if bind or listen fails.
int ListenOn(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// Matching starts only after each "\r\n", so the request line is never taken for a header. The
// name is compared without regard to case. Returns 0 when the header is absent.
size_t ContentLength(const std::string& headers) {
    size_t pos = 0;
    while ((pos = headers.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        if (::strncasecmp(headers.c_str() + pos, "Content-Length:", 15) == 0)
            return std::strtoul(headers.c_str() + pos + 15, nullptr, 10);
    }
    return 0;
}

}  // namespace

std::string HttpResponseText(int status, const std::string& body) {
    // Any status other than 200 gets the "Not Found" reason phrase, whatever its number.
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

HttpReply Answer(int status, const std::string& body) { return HttpReply{{HttpResponseText(status, body)}}; }

TestHttpServer::TestHttpServer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = ListenOn(port_);
    // If the pipe cannot be made, no thread starts and the destructor has nothing to join.
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { Serve(); });
}

TestHttpServer::~TestHttpServer() {
    stopping_ = true;
    if (stopPipe_[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t n = ::write(stopPipe_[1], &c, 1);
    }
    if (thread_.joinable()) thread_.join();
    // Descriptors are closed only after the join, so the thread never polls a closed descriptor.
    for (int fd : {listenFd_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0) ::close(fd);
}

std::string TestHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/"; }

std::vector<std::string> TestHttpServer::Requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

std::string TestHttpServer::BodyOf(const std::string& request) {
    const size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

void TestHttpServer::Serve() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // A failed poll, such as one cut short by a signal, is simply retried.
        if (::poll(fds, 2, -1) < 0) continue;
        // The stop byte takes precedence over a waiting connection.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        HandleConnection(fd);
        ::close(fd);
    }
}

void TestHttpServer::HandleConnection(int fd) {
    std::string request;
    char buffer[4096];
    size_t wanted = std::string::npos;
    while (true) {
        const size_t headerEnd = request.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
            // The expected size is computed once: header end + 4 + Content-Length. For example, a
            // header block ending at offset 100 with Content-Length 22 waits for 126 bytes.
            if (wanted == std::string::npos) wanted = headerEnd + 4 + ContentLength(request.substr(0, headerEnd + 2));
            if (request.size() >= wanted) break;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // Five seconds without data, or a stop, abandons the connection without storing the
        // request or answering.
        if (::poll(fds, 2, 5000) <= 0 || fds[1].revents) return;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // If the peer closes, what has arrived so far is taken as the request.
        if (n <= 0) break;
        request.append(buffer, size_t(n));
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(request);
    }
    const HttpReply reply = handler_(request);
    // The reply is held back until stop. The stop byte is never read, so Serve's next poll sees it
    // too and returns.
    if (reply.never) {
        pollfd stop{stopPipe_[0], POLLIN, 0};
        ::poll(&stop, 1, -1);
        return;
    }
    for (size_t i = 0; i < reply.pieces.size(); ++i) {
        // The pause falls only between pieces, not before the first one.
        if (i && reply.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(reply.pauseMs));
        const std::string& piece = reply.pieces[i];
        for (size_t sent = 0; sent < piece.size();) {
            // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE.
            const ssize_t n = ::send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }
}

// Binds, reads the port and closes at once, which leaves a port where nothing listens.
int UnusedPort() {
    int port = 0;
    const int fd = ListenOn(port);
    ::close(fd);
    return port;
}

}  // namespace nx::test
