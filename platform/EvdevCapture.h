// Capture of keyboards and mice through /dev/input while a macro is being
// recorded: input meant for every window of the session. Keyboards are
// taken with EVIOCGRAB so that no other program sees their keys; Caps Lock,
// Num Lock and Scroll Lock are re-sent through a /dev/uinput device (when
// /dev/uinput is writable) so that they keep working. Mice are read without
// a grab: the pointer keeps moving and the user can reach the stop button.
//
// One reader thread sleeps in poll() on the opened nodes and an eventfd that
// Stop() signals; it never wakes while no input arrives. The handler runs on
// that thread. A grab lives with its file descriptor: Stop() releases it,
// and the kernel drops it when the process ends in any way.
//
// When the kernel's buffer of a node overflowed (SYN_DROPPED), libevdev
// throws away what is left of the lost stretch, reads the keys' state and
// gives the difference as events: a key released meanwhile comes as one
// release, a key pressed meanwhile as one press, a key still held as
// nothing. So no key stays down in a recording and none is reported twice.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct input_event;
struct libevdev;

namespace nx::platform {

// One key or button event of a node: the evdev code (KEY_*, BTN_*), value
// 0 release, 1 press, 2 auto-repeat, and the event's time in milliseconds.
struct EvdevInput {
    uint16_t code = 0;
    int value = 0;
    uint32_t timeMs = 0;
    bool fromPointer = false;  // the node is a mouse (read without a grab)
};

// What a node is for recording.
enum EvdevNodeKind : int { kEvdevNone = 0, kEvdevKeyboard = 1, kEvdevPointer = 2 };

// The steps the capture takes on the system; the real ones by default,
// others in tests.
struct EvdevOps {
    std::function<std::vector<std::string>()> list;       // candidate nodes
    std::function<int(const std::string& path)> open;     // fd, or -1
    std::function<int(int fd)> probe;                     // EvdevNodeKind
    std::function<bool(int fd, bool take)> grab;          // EVIOCGRAB 1 / 0
    std::function<void(int fd)> close;
    // Re-sends a lock key (KEY_CAPSLOCK, KEY_NUMLOCK, KEY_SCROLLLOCK); made
    // at start, empty when no uinput device could be created.
    std::function<std::function<void(uint16_t code, int value)>()> makeLockForwarder;
};

// The real steps: nodes from libudev (input devices named event*), read
// only, classified with libevdev, EVIOCGRAB, a uinput device for the locks.
EvdevOps RealEvdevOps();

// The kind of a node from its capabilities: a keyboard has letter keys and
// space; a pointer has the left button and relative or absolute axes.
int ClassifyEvdevNode(int fd);

class EvdevCapture {
public:
    using Handler = std::function<void(const EvdevInput&)>;

    explicit EvdevCapture(EvdevOps ops = RealEvdevOps());
    ~EvdevCapture();
    EvdevCapture(const EvdevCapture&) = delete;
    EvdevCapture& operator=(const EvdevCapture&) = delete;

    // Opens every readable keyboard and mouse, grabs the keyboards and starts
    // the reader. Returns the number of nodes read; 0 means none could be
    // read and nothing runs. A keyboard whose grab fails is not read (its
    // keys still reach the window).
    int Start(Handler handler);
    // Releases the grabs, closes the nodes and ends the reader. Safe to call
    // more than once and from the destructor.
    void Stop();

    bool Running() const { return thread_.joinable(); }
    int Keyboards() const { return keyboards_; }
    int Pointers() const { return pointers_; }
    bool LocksForwarded() const { return static_cast<bool>(forwardLock_); }
    // How often the reader came back from poll(): input, stop or errors.
    uint64_t Wakes() const { return wakes_.load(); }

    // The number of keyboards and mice the user may read now (opened and
    // closed again), for telling which way recording uses.
    static int ReadableNodes(const EvdevOps& ops = RealEvdevOps());

private:
    struct Node {
        int fd = -1;
        int kind = kEvdevNone;
        bool grabbed = false;
        // libevdev's view of the node; null when libevdev cannot take the
        // descriptor (test stand-ins), which is then read as raw records.
        libevdev* dev = nullptr;
        // Raw reading only: after SYN_DROPPED, the rest of the torn packet is
        // skipped; the keys it reported down and not up yet.
        bool skipToReport = false;
        std::vector<uint16_t> down;
    };
    using Queue = std::vector<std::pair<uint64_t, EvdevInput>>;
    void Run();
    void CloseAll();
    // Reads what the node has; false when the node is gone.
    bool ReadNode(Node& node, Queue& out);
    bool ReadWithLibevdev(Node& node, Queue& out);
    bool ReadRaw(Node& node, Queue& out);
    void Take(Node& node, const input_event& ev, Queue& out);

    EvdevOps ops_;
    Handler handler_;
    std::vector<Node> nodes_;
    std::function<void(uint16_t, int)> forwardLock_;
    int stopFd_ = -1;
    int keyboards_ = 0;
    int pointers_ = 0;
    std::atomic<uint64_t> wakes_{0};
    std::thread thread_;
};

}  // namespace nx::platform
