/*
 * Plays a parsed trace back as a HID device. The constructor indexes interface lines by path and
 * by node, splits write lines into one ordered list plus per-path light-frame tables, and files
 * read lines in per-path queues tagged with how many writes must come first. It then starts a
 * thread running Run. Open gives the caller one end of a socket pair. Run polls the wake eventfd
 * and the kept ends, delivers reads that are due, and passes each received report to CheckWrite,
 * where a mismatch unplugs everything. All shared state is guarded by mutex_, and Wake makes Run
 * rebuild its poll set.
 */
#include "link/HidReplayBackend.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "link/CommandReport.h"
#include "link/HidPath.h"
#include "link/HidReportDescriptor.h"
#include "platform/Diagnostics.h"
#include "platform/ThreadName.h"

namespace nx::link {
namespace {

constexpr size_t kMaxMessage = kMaxTracedReport;
constexpr size_t kShownBytes = 64;  // of a differing write, on the diagnostic sink

// A command report of the light-frame code (report ID in byte 0).
bool IsLightFrame(const std::vector<uint8_t>& bytes) {
    // The size check guards the index of the command code byte.
    return bytes.size() > CommandReportLayout::kCode && bytes[0] == kCommandReportId &&
           bytes[CommandReportLayout::kCode] == CMD_LIGHT_FRAME;
}

std::string Hex(const uint8_t* data, size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Shows at most kShownBytes bytes, two lowercase digits each, so {0x0a, 0xff} becomes "0aff",
    // with "..." added when bytes were cut.
    for (size_t i = 0; i < std::min(length, kShownBytes); ++i) {
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
    }
    if (length > kShownBytes) out += "...";
    return out;
}

}  // namespace

// The eventfd is a counter: every Wake adds to it and Run drains it, so several wakes before one
// poll merge into a single wake-up.
HidReplayBackend::HidReplayBackend(const std::vector<HidTraceLine>& trace)
    : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // A write on a path the replay has ended must fail, not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    for (const HidTraceLine& line : trace) {
        if (line.kind != 'I') continue;
        Interface i;
        i.description.attributes = line.attributes;
        i.description.reportDescriptor = line.bytes;
        const auto parsed = ParseReportDescriptor(line.bytes.data(), line.bytes.size());
        // A descriptor that fails to parse leaves bareReports false, so its reads are sent whole.
        i.bareReports = parsed && !parsed->usesReportIds;
        // The first description of a path counts; a node's serves its other
        // collections that were used without an I line of their own.
        byPath_.emplace(line.path, i);
        byNode_.emplace(std::string(HidPathNode(line.path)), i);
    }
    // Per path: whether its last write was a light frame, whose reply the
    // next read of the path is.
    std::map<std::string, bool> frameAsked;
    // Second pass: a line whose path resolves to no interface, by path or by node, is ignored
    // entirely, so it is never listed, expected or delivered.
    for (const HidTraceLine& line : trace) {
        if (!FindInterface(line.path)) continue;
        if (std::find(paths_.begin(), paths_.end(), line.path) == paths_.end())
            paths_.push_back(line.path);
        if (line.kind == 'W') {
            const bool frame = IsLightFrame(line.bytes);
            frameAsked[line.path] = frame;
            if (frame)
                frames_[line.path].length = line.bytes.size();
            else
                writes_.push_back({line.lineNumber, line.path, line.bytes});
        }
        if (line.kind == 'R') {
            if (frameAsked[line.path]) {
                frames_[line.path].replies.push_back(line.bytes);
                frameAsked[line.path] = false;
            } else {
                // writesBefore counts the ordinary writes filed so far: an R line after three such
                // W lines is held until writesDone_ reaches 3.
                reads_[line.path].push_back({line.lineNumber, writes_.size(), line.bytes});
            }
        }
    }
    // Started only after every table is built, since Run reads them.
    thread_ = std::thread([this] {
        SetCurrentThreadName("nx-replay");
        Run();
    });
}

HidReplayBackend::~HidReplayBackend() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Wake pulls Run out of its poll so it sees stop_, and the join comes before the descriptors
    // it polls are closed.
    Wake();
    thread_.join();
    for (const Connection& c : connections_) ::close(c.fd);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::unique_ptr<HidReplayBackend> HidReplayBackend::FromFile(const std::string& file,
                                                             std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read HID trace '" + file + "'";
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    size_t skipped = 0;
    const std::vector<HidTraceLine> trace = ParseHidTrace(text.str(), &skipped);
    if (skipped) DebugLine("HID replay: " + std::to_string(skipped) + " malformed lines skipped in " + file);
    const bool anyInterface = std::any_of(trace.begin(), trace.end(),
                                          [](const HidTraceLine& l) { return l.kind == 'I'; });
    if (!anyInterface) {
        error = "HID trace '" + file + "' describes no interface (no I lines)";
        return nullptr;
    }
    return std::make_unique<HidReplayBackend>(trace);
}

const HidReplayBackend::Interface* HidReplayBackend::FindInterface(const std::string& path) const {
    if (auto it = byPath_.find(path); it != byPath_.end()) return &it->second;
    if (auto it = byNode_.find(std::string(HidPathNode(path))); it != byNode_.end()) return &it->second;
    return nullptr;
}

bool HidReplayBackend::Enumerate(std::vector<std::string>& paths) {
    std::lock_guard lock(mutex_);
    paths.clear();
    // Enumeration still succeeds after an unplug; it just lists nothing.
    if (!failed_) paths = paths_;  // an ended replay is an unplugged device
    return true;
}

int HidReplayBackend::Open(const std::string& path, bool, bool, bool) {
    // paths_ is only written by the constructor, so it is read here before the lock is taken.
    if (std::find(paths_.begin(), paths_.end(), path) == paths_.end()) {
        errno = ENOENT;
        return -1;
    }
    std::lock_guard lock(mutex_);
    if (failed_) {
        errno = ENODEV;
        return -1;
    }
    int sv[2];
    // SEQPACKET keeps each report a separate message. Non-blocking ends keep Run from stalling on
    // a full or empty socket. The caller owns sv[0].
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sv) != 0) return -1;
    connections_.push_back({sv[1], path});
    // Run must add the new end to its poll set, and reads held for this path may now go out.
    Wake();
    return sv[0];
}

bool HidReplayBackend::Describe(int, const std::string& path, HidInterfaceDescription& out) {
    const Interface* i = FindInterface(path);
    if (!i) return false;
    out = i->description;
    return true;
}

bool HidReplayBackend::Failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

size_t HidReplayBackend::WritesLeft() const {
    std::lock_guard lock(mutex_);
    return writes_.size() - writesDone_;
}

size_t HidReplayBackend::ReadsLeft() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& [path, queue] : reads_) n += queue.size();
    return n;
}

void HidReplayBackend::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// Sends every recorded read that is due to the newest open connection of its
// path; a read whose path is not open waits for it.
void HidReplayBackend::DeliverReads() {
    for (auto& entry : reads_) {
        const std::string& path = entry.first;
        std::deque<Read>& queue = entry.second;
        while (!queue.empty() && queue.front().writesBefore <= writesDone_ && !failed_) {
            auto c = std::find_if(connections_.rbegin(), connections_.rend(),
                                  [&](const Connection& k) { return k.path == path; });
            if (c == connections_.rend()) break;
            const Read& r = queue.front();
            const Interface* i = FindInterface(path);
            // On an interface without report IDs the recorded byte 0 is stripped, so a recorded
            // 65-byte read is sent as 64 bytes.
            const size_t skip = (i && i->bareReports && !r.bytes.empty()) ? 1 : 0;
            const ssize_t n = ::send(c->fd, r.bytes.data() + skip, r.bytes.size() - skip,
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            // With the socket buffer full, blocked makes Run poll for POLLOUT, and the loop
            // resumes once the reader has made room.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                c->blocked = true;  // sent when the reader has made room
                break;
            }
            if (n < 0) {
                // The loop then looks for an older open connection of the same path, or stops when
                // there is none.
                Drop(c->fd);  // closed by the program; the read waits for the next open
                continue;
            }
            c->blocked = false;
            queue.pop_front();
        }
    }
}

bool HidReplayBackend::AnswerFrame(const std::string& path, const uint8_t* data, size_t length) {
    auto it = frames_.find(path);
    // The frame must match a recorded frame's length for this path as well as the light-frame
    // form; otherwise it is checked as an ordinary write.
    if (it == frames_.end() || it->second.length != length || !IsLightFrame({data, data + length})) return false;
    Frames& f = it->second;
    // Once the recorded replies run out, last keeps the final one, so later frames get it again.
    if (!f.replies.empty()) {
        f.last = std::move(f.replies.front());
        f.replies.pop_front();
    }
    // No reply recorded at all: the device does not answer frames.
    if (!f.last.empty()) reads_[path].push_front({0, 0, f.last});
    return true;
}

void HidReplayBackend::CheckWrite(const std::string& path, const uint8_t* data, size_t length) {
    if (failed_) return;
    if (AnswerFrame(path, data, length)) return;
    // writesDone_ never passes writes_.size(), which keeps WritesLeft from underflowing.
    if (writesDone_ >= writes_.size()) {
        DebugLine("HID replay: write on " + path + " after the last recorded write" +
                  (writes_.empty() ? std::string()
                                   : " (line " + std::to_string(writes_.back().lineNumber) + ")") +
                  ": " + Hex(data, length));
        Unplug();
        return;
    }
    const Write& w = writes_[writesDone_];
    // Path, length and every byte must match. Advancing writesDone_ can make held reads due at
    // Run's next pass.
    if (w.path == path && w.bytes.size() == length && std::equal(w.bytes.begin(), w.bytes.end(), data)) {
        ++writesDone_;
        return;
    }
    DebugLine("HID replay: line " + std::to_string(w.lineNumber) + ": recorded W " + w.path + " " +
              Hex(w.bytes.data(), w.bytes.size()) + ", written W " + path + " " + Hex(data, length));
    Unplug();
}

// Every open path fails at once, as when the device is pulled out.
void HidReplayBackend::Unplug() {
    failed_ = true;
    // Shutting down our end first makes the program's end read end-of-stream and fail on write;
    // SIGPIPE is ignored, so that write fails instead of killing the process.
    for (const Connection& c : connections_) {
        ::shutdown(c.fd, SHUT_RDWR);
        ::close(c.fd);
    }
    connections_.clear();
}

void HidReplayBackend::Drop(int fd) {
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [fd](const Connection& c) { return c.fd == fd; });
    if (it == connections_.end()) return;
    ::close(it->fd);
    connections_.erase(it);
}

void HidReplayBackend::Run() {
    std::vector<pollfd> fds;
    std::vector<int> polled;
    // One byte beyond kMaxMessage, so a longer report is not received cut to exactly the limit.
    std::vector<uint8_t> message(kMaxMessage + 1);
    for (;;) {
        fds.clear();
        polled.clear();
        // The wake eventfd is always entry 0, so entry k maps to polled[k - 1].
        fds.push_back({wakeFd_, POLLIN, 0});
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            // The lock is held while reads are delivered and the poll set is built, then released
            // across the poll so Open and the destructor can proceed.
            DeliverReads();
            for (const Connection& c : connections_) {
                fds.push_back({c.fd, short(POLLIN | (c.blocked ? POLLOUT : 0)), 0});
                polled.push_back(c.fd);
            }
        }
        const int r = ::poll(fds.data(), fds.size(), -1);
        // A poll error other than EINTR ends the thread.
        if (r < 0 && errno != EINTR) return;
        if (r <= 0) continue;
        if (fds[0].revents & POLLIN) {
            uint64_t v;
            // Draining the counter lets the next poll sleep again.
            [[maybe_unused]] ssize_t n = ::read(wakeFd_, &v, sizeof v);
        }
        std::lock_guard lock(mutex_);
        for (size_t k = 1; k < fds.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const int fd = polled[k - 1];
            auto c = std::find_if(connections_.begin(), connections_.end(),
                                  [fd](const Connection& x) { return x.fd == fd; });
            if (c == connections_.end()) continue;  // gone with an unplug meanwhile
            // One report per pass, so that a reply due after it goes out first.
            const ssize_t n = ::recv(fd, message.data(), message.size(), MSG_DONTWAIT);
            if (n > 0) {
                // The path is copied because CheckWrite may unplug, which clears connections_ and
                // leaves c dangling.
                const std::string path = c->path;
                CheckWrite(path, message.data(), size_t(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                Drop(fd);  // the program closed it
            }
        }
    }
}

}  // namespace nx::link
