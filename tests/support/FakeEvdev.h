// Keyboards and mice for the /dev/input capture without a kernel device:
// each node is a pipe whose write end the test feeds with input_event
// records; the grab and the lock-key forwarding are recorded.
#pragma once

#include <linux/input.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/EvdevCapture.h"

namespace nx::test {

// Stands in for evdev nodes behind platform::EvdevOps. Add declares a path; the capture opens it
// through Ops and gets a pipe's read end, and the test writes input_event records into the write
// end. The capture's grab, close and forwarder calls are recorded under mutex_ for the getters.
class FakeEvdev {
public:
    // readFd and writeFd stay -1 until the capture opens the node. grabs counts granted takes
    // only.
    struct Node {
        int kind = platform::kEvdevNone;
        bool readable = true;
        bool grabRefused = false;
        int readFd = -1;
        int writeFd = -1;
        bool grabbed = false;
        int grabs = 0;
    };

    // Only write ends are closed here; the capture releases read ends through ops.close.
    ~FakeEvdev() {
        for (auto& [path, node] : nodes_) {
            if (node.writeFd >= 0) ::close(node.writeFd);
        }
    }

    void Add(const std::string& path, int kind, bool readable = true, bool grabRefused = false) {
        Node node;
        node.kind = kind;
        node.readable = readable;
        node.grabRefused = grabRefused;
        nodes_[path] = node;
    }

    // Writes one key event and its SYN_REPORT.
    void Key(const std::string& path, uint16_t code, int value, uint32_t ms = 0) {
        // Both records go in one write, and only the key record gets a time: 1500 ms gives 1 s and
        // 500000 µs. Writing before the node is opened hits writeFd -1 and aborts.
        input_event ev[2] = {};
        ev[0].input_event_sec = ms / 1000;
        ev[0].input_event_usec = (ms % 1000) * 1000;
        ev[0].type = EV_KEY;
        ev[0].code = code;
        ev[0].value = value;
        ev[1].type = EV_SYN;
        ev[1].code = SYN_REPORT;
        ASSERT_WRITE(nodes_.at(path).writeFd, ev, sizeof ev);
    }
    // Records as the kernel hands them over, (type, code, value) each, in
    // one read.
    void Raw(const std::string& path, const std::vector<std::array<int, 3>>& records) {
        std::vector<input_event> ev(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            ev[i].type = uint16_t(records[i][0]);
            ev[i].code = uint16_t(records[i][1]);
            ev[i].value = records[i][2];
        }
        ASSERT_WRITE(nodes_.at(path).writeFd, ev.data(), ev.size() * sizeof(input_event));
    }
    // Bytes as they stand.
    void Write(const std::string& path, const void* data, size_t size) {
        // The size check means a zero size writes nothing and cannot abort, even on a node that is
        // not open.
        if (size) ASSERT_WRITE(nodes_.at(path).writeFd, data, size);
    }
    // The device goes away: its reader sees the end of the pipe.
    void Unplug(const std::string& path) {
        Node& node = nodes_.at(path);
        ::close(node.writeFd);
        // Set to -1 so the destructor skips it; a later Key or Raw on this path aborts.
        node.writeFd = -1;
    }

    bool Grabbed(const std::string& path) {
        std::lock_guard lock(mutex_);
        return nodes_.at(path).grabbed;
    }
    int Grabs(const std::string& path) {
        std::lock_guard lock(mutex_);
        return nodes_.at(path).grabs;
    }
    int OpenFds() {
        std::lock_guard lock(mutex_);
        return open_;
    }
    // A copy of the (code, value) pairs the forwarder received, in call order.
    std::vector<std::pair<uint16_t, int>> Forwarded() {
        std::lock_guard lock(mutex_);
        return forwarded_;
    }
    // Read when the capture asks for a forwarder; false hands back an empty function.
    bool withForwarder = true;

    platform::EvdevOps Ops() {
        platform::EvdevOps ops;
        ops.list = [this] {
            std::vector<std::string> out;
            for (auto& [path, node] : nodes_) out.push_back(path);
            return out;
        };
        // Each open makes a new pipe and closes the previous write end, so a reader still holding
        // the old read end sees its end. open_ counts opens not yet closed.
        ops.open = [this](const std::string& path) {
            Node& node = nodes_.at(path);
            if (!node.readable) return -1;
            int p[2];
            if (::pipe(p) != 0) return -1;
            if (node.writeFd >= 0) ::close(node.writeFd);
            node.readFd = p[0];
            node.writeFd = p[1];
            std::lock_guard lock(mutex_);
            ++open_;
            return p[0];
        };
        // Returns kEvdevNone for an fd that is no node's current read end.
        ops.probe = [this](int fd) {
            for (auto& [path, node] : nodes_)
                if (node.readFd == fd) return node.kind;
            return int(platform::kEvdevNone);
        };
        // A take on a grabRefused node fails, while a release succeeds for any known fd. An
        // unknown fd returns false.
        ops.grab = [this](int fd, bool take) {
            std::lock_guard lock(mutex_);
            for (auto& [path, node] : nodes_) {
                if (node.readFd != fd) continue;
                if (take && node.grabRefused) return false;
                node.grabbed = take;
                if (take) ++node.grabs;
                return true;
            }
            return false;
        };
        // Clearing readFd stops probe and grab from matching this fd again.
        ops.close = [this](int fd) {
            ::close(fd);
            std::lock_guard lock(mutex_);
            for (auto& [path, node] : nodes_)
                if (node.readFd == fd) node.readFd = -1;
            --open_;
        };
        ops.makeLockForwarder = [this]() -> std::function<void(uint16_t, int)> {
            if (!withForwarder) return {};
            return [this](uint16_t code, int value) {
                std::lock_guard lock(mutex_);
                forwarded_.emplace_back(code, value);
            };
        };
        return ops;
    }

private:
    // A short or failed write aborts the test process at once.
    static void ASSERT_WRITE(int fd, const void* data, size_t size) {
        if (::write(fd, data, size) != ssize_t(size)) std::abort();
    }
    std::map<std::string, Node> nodes_;
    std::mutex mutex_;
    int open_ = 0;
    std::vector<std::pair<uint16_t, int>> forwarded_;
};

}  // namespace nx::test
