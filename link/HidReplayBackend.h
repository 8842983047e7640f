// A wire trace played back as a device: the HID back end of --replay-hid.
//
// The I lines of a trace (see HidTrace.h) give the interfaces: their paths
// are listed and opened, and described with the recorded attributes and
// report descriptor. A path that is not in the trace does not open.
//
// The W lines are what the program must write, in the recorded order over
// all paths. A write that differs from the next recorded one (or comes after
// the last one) ends the replay as an unplug would: every open path fails at
// once (a read under way returns, later writes fail), nothing is listed or
// opened any more, and the diagnostic sink gets the line number of the
// recorded write with what was written instead.
//
// Light frames are the exception: how many go out, and where among the
// commands, depends on time. They are kept out of that order: a written
// frame is checked for its form (a command report of the light-frame code,
// as long as a recorded frame of its path) and answered at once with the
// next recorded reply to a frame of its path (the last one again when more
// frames come than were recorded).
//
// The R lines are the answers: a read of a path returns the next R line of
// that path once every W line before it (on any path) has been written, so a
// reply comes after the request it answers and a notification recorded
// before any write arrives at once.
//
// As the simulator, every open path is one end of a SOCK_SEQPACKET socket
// pair served by a thread, so HidEndpoint works on it unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/HidBackend.h"
#include "link/HidTrace.h"

namespace nx::link {

class HidReplayBackend : public HidBackend {
  public:
    explicit HidReplayBackend(const std::vector<HidTraceLine>& trace);
    ~HidReplayBackend() override;
    HidReplayBackend(const HidReplayBackend&) = delete;
    HidReplayBackend& operator=(const HidReplayBackend&) = delete;

    // Reads a trace file. Null with a reason in error when the file cannot be
    // read or names no interface. Malformed lines are skipped (and counted on
    // the diagnostic sink).
    static std::unique_ptr<HidReplayBackend> FromFile(const std::string& file, std::string& error);

    bool Enumerate(std::vector<std::string>& paths) override;
    int Open(const std::string& path, bool forRead, bool forWrite, bool exclusive) override;
    bool Describe(int fd, const std::string& path, HidInterfaceDescription& out) override;

    // True once a write differed from the trace.
    bool Failed() const;
    // Recorded writes not made yet, and recorded reads not delivered yet.
    size_t WritesLeft() const;
    size_t ReadsLeft() const;

  private:
    struct Interface {
        HidInterfaceDescription description;
        bool bareReports = false;  // no report IDs: reads go out without byte 0
    };
    struct Write {
        size_t lineNumber;
        std::string path;
        std::vector<uint8_t> bytes;
    };
    struct Read {
        size_t lineNumber;
        size_t writesBefore;
        std::vector<uint8_t> bytes;
    };
    struct Connection {
        int fd;  // our end
        std::string path;
        bool blocked = false;  // its queue was full at the last send
    };

    const Interface* FindInterface(const std::string& path) const;
    void Wake();
    void Run();
    void DeliverReads();
    void CheckWrite(const std::string& path, const uint8_t* data, size_t length);
    // A written light frame of the right form: its reply queued at once.
    bool AnswerFrame(const std::string& path, const uint8_t* data, size_t length);
    void Unplug();
    void Drop(int fd);

    std::map<std::string, Interface> byPath_;
    std::map<std::string, Interface> byNode_;
    std::vector<std::string> paths_;  // listed, in order of first appearance
    std::vector<Write> writes_;
    std::map<std::string, std::deque<Read>> reads_;
    // Per path: the recorded frames' length and replies, and the last reply.
    struct Frames {
        size_t length = 0;
        std::deque<std::vector<uint8_t>> replies;
        std::vector<uint8_t> last;
    };
    std::map<std::string, Frames> frames_;

    mutable std::mutex mutex_;
    size_t writesDone_ = 0;
    bool failed_ = false;
    std::vector<Connection> connections_;  // in order of opening
    bool stop_ = false;
    int wakeFd_ = -1;
    std::thread thread_;
};

}  // namespace nx::link
