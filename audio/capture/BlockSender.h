// Sends the capture program's data blocks over a session bus connection of
// its own, from the thread that computes them. The message bus of the
// program hands every send to a connection thread of its own, which then
// wakes for each block; this connection writes straight into its socket on
// the calling thread, so a hop costs no wake but the capture thread's.
//
// The messages are the interface's CopyData calls, sent without asking for a
// reply; the receiver sees no difference but the sending connection's
// unique name. Not thread-safe: one thread at a time (the capture thread,
// and the owner after that thread was joined).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DBusConnection;

namespace nx::audio {

class BlockSender {
public:
    BlockSender() = default;
    ~BlockSender();
    BlockSender(const BlockSender&) = delete;
    BlockSender& operator=(const BlockSender&) = delete;

    // Connects to the session bus (a round trip to the bus); false without one.
    bool Open();
    void Close();
    bool IsOpen() const { return connection_ != nullptr; }

    // CopyData(title, kind, data) to the connection with this bus name (unique
    // or well-known); the message is written before the call returns unless
    // the socket is full, when it leaves with the next send or Flush. False
    // when not open, the bus connection broke or the arguments are invalid.
    bool CopyData(const std::string& busName, const std::string& title, uint64_t kind, const uint8_t* data,
                  size_t size);
    // Waits until every message sent has been written.
    void Flush();

private:
    DBusConnection* connection_ = nullptr;
};

}  // namespace nx::audio
