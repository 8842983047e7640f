#include "platform/EvdevCapture.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <libudev.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Diagnostics.h"
#include "platform/ThreadName.h"

namespace nx::platform {
namespace {

bool IsLockKey(uint16_t code) { return code == KEY_CAPSLOCK || code == KEY_NUMLOCK || code == KEY_SCROLLLOCK; }

std::vector<std::string> ListFromUdev() {
    std::vector<std::string> out;
    udev* u = udev_new();
    if (!u) return out;
    udev_enumerate* e = udev_enumerate_new(u);
    if (e) {
        udev_enumerate_add_match_subsystem(e, "input");
        udev_enumerate_add_match_sysname(e, "event*");
        udev_enumerate_scan_devices(e);
        for (udev_list_entry* it = udev_enumerate_get_list_entry(e); it; it = udev_list_entry_get_next(it)) {
            udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(it));
            if (!d) continue;
            if (const char* node = udev_device_get_devnode(d)) out.emplace_back(node);
            udev_device_unref(d);
        }
        udev_enumerate_unref(e);
    }
    udev_unref(u);
    return out;
}

// Without udev's database (a container, a minimal system) the nodes are
// found by name and classified by their capabilities alone.
std::vector<std::string> ListFromDev() {
    std::vector<std::string> out;
    DIR* dir = opendir("/dev/input");
    if (!dir) return out;
    while (dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, "event", 5) == 0) out.push_back(std::string("/dev/input/") + entry->d_name);
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

std::function<void(uint16_t, int)> MakeUinputLockForwarder() {
    if (access("/dev/uinput", W_OK) != 0) return {};
    libevdev* dev = libevdev_new();
    if (!dev) return {};
    libevdev_set_name(dev, "NX-RB31 lock keys");
    libevdev_enable_event_type(dev, EV_KEY);
    for (uint16_t code : {uint16_t(KEY_CAPSLOCK), uint16_t(KEY_NUMLOCK), uint16_t(KEY_SCROLLLOCK)})
        libevdev_enable_event_code(dev, EV_KEY, code, nullptr);
    libevdev_uinput* ui = nullptr;
    const int rc = libevdev_uinput_create_from_device(dev, LIBEVDEV_UINPUT_OPEN_MANAGED, &ui);
    libevdev_free(dev);
    if (rc != 0 || !ui) return {};
    std::shared_ptr<libevdev_uinput> owner(ui, libevdev_uinput_destroy);
    return [owner](uint16_t code, int value) {
        libevdev_uinput_write_event(owner.get(), EV_KEY, code, value);
        libevdev_uinput_write_event(owner.get(), EV_SYN, SYN_REPORT, 0);
    };
}

}  // namespace

int ClassifyEvdevNode(int fd) {
    libevdev* dev = nullptr;
    if (libevdev_new_from_fd(fd, &dev) != 0 || !dev) return kEvdevNone;
    int kind = kEvdevNone;
    if (libevdev_has_event_code(dev, EV_KEY, BTN_LEFT) &&
        (libevdev_has_event_type(dev, EV_REL) || libevdev_has_event_type(dev, EV_ABS)))
        kind |= kEvdevPointer;
    else if (libevdev_has_event_code(dev, EV_KEY, KEY_A) && libevdev_has_event_code(dev, EV_KEY, KEY_Z) &&
             libevdev_has_event_code(dev, EV_KEY, KEY_SPACE))
        kind |= kEvdevKeyboard;
    libevdev_free(dev);
    return kind;
}

EvdevOps RealEvdevOps() {
    EvdevOps ops;
    ops.list = [] {
        std::vector<std::string> nodes = ListFromUdev();
        return nodes.empty() ? ListFromDev() : nodes;
    };
    ops.open = [](const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); };
    ops.probe = ClassifyEvdevNode;
    ops.grab = [](int fd, bool take) { return ::ioctl(fd, EVIOCGRAB, take ? 1 : 0) == 0; };
    ops.close = [](int fd) { ::close(fd); };
    ops.makeLockForwarder = MakeUinputLockForwarder;
    return ops;
}

EvdevCapture::EvdevCapture(EvdevOps ops) : ops_(std::move(ops)) {}

EvdevCapture::~EvdevCapture() { Stop(); }

int EvdevCapture::ReadableNodes(const EvdevOps& ops) {
    int count = 0;
    for (const std::string& path : ops.list()) {
        const int fd = ops.open(path);
        if (fd < 0) continue;
        if (ops.probe(fd) != kEvdevNone) ++count;
        ops.close(fd);
    }
    return count;
}

int EvdevCapture::Start(Handler handler) {
    Stop();
    handler_ = std::move(handler);
    for (const std::string& path : ops_.list()) {
        const int fd = ops_.open(path);
        if (fd < 0) continue;
        Node node{fd, ops_.probe(fd), false};
        if (node.kind == kEvdevKeyboard) {
            node.grabbed = ops_.grab(fd, true);
            if (!node.grabbed) node.kind = kEvdevNone;  // someone else holds it
        }
        if (node.kind == kEvdevNone) {
            ops_.close(fd);
            continue;
        }
        (node.kind == kEvdevKeyboard ? keyboards_ : pointers_)++;
        if (libevdev_new_from_fd(fd, &node.dev) != 0) node.dev = nullptr;
        nodes_.push_back(node);
    }
    if (nodes_.empty()) return 0;
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) {
        CloseAll();
        return 0;
    }
    if (keyboards_ > 0 && ops_.makeLockForwarder) forwardLock_ = ops_.makeLockForwarder();
    DebugLine("evdev: " + std::to_string(keyboards_) + " keyboards, " + std::to_string(pointers_) +
                " mice, lock keys " + (forwardLock_ ? "re-sent" : "swallowed"));
    thread_ = std::thread([this] { Run(); });
    return int(nodes_.size());
}

void EvdevCapture::Stop() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        (void)!::write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    CloseAll();
}

void EvdevCapture::CloseAll() {
    for (Node& node : nodes_) {
        if (node.grabbed) ops_.grab(node.fd, false);
        if (node.dev) libevdev_free(node.dev);
        if (node.fd >= 0) ops_.close(node.fd);
    }
    nodes_.clear();
    if (stopFd_ >= 0) ::close(stopFd_);
    stopFd_ = -1;
    forwardLock_ = nullptr;
    keyboards_ = pointers_ = 0;
}

// One key event of a node for the handler; lock keys of a grabbed keyboard
// are re-sent at once.
void EvdevCapture::Take(Node& node, const input_event& ev, Queue& out) {
    if (ev.type != EV_KEY) return;
    if (node.grabbed && forwardLock_ && IsLockKey(ev.code) && ev.value != 2) forwardLock_(ev.code, ev.value);
    const uint64_t micros = uint64_t(ev.input_event_sec) * 1000000 + uint64_t(ev.input_event_usec);
    EvdevInput input;
    input.code = ev.code;
    input.value = ev.value;
    input.timeMs = uint32_t(micros / 1000);
    input.fromPointer = node.kind == kEvdevPointer;
    out.emplace_back(micros, input);
}

bool EvdevCapture::ReadNode(Node& node, Queue& out) {
    return node.dev ? ReadWithLibevdev(node, out) : ReadRaw(node, out);
}

bool EvdevCapture::ReadWithLibevdev(Node& node, Queue& out) {
    // Everything the node has now: libevdev keeps what it read ahead in its
    // own queue, which poll() does not see.
    for (;;) {
        input_event ev;
        int rc = libevdev_next_event(node.dev, LIBEVDEV_READ_FLAG_NORMAL, &ev);
        if (rc == LIBEVDEV_READ_STATUS_SYNC) {
            // ev is the SYN_DROPPED itself. The events that bring the keys
            // back in step follow, until -EAGAIN.
            while ((rc = libevdev_next_event(node.dev, LIBEVDEV_READ_FLAG_SYNC, &ev)) == LIBEVDEV_READ_STATUS_SYNC)
                Take(node, ev, out);
            if (rc == -EAGAIN) continue;
        }
        if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
            Take(node, ev, out);
            continue;
        }
        if (rc == -EAGAIN || rc == -EINTR) {
            // A hang-up with nothing left to read: the device is gone.
            pollfd p{node.fd, POLLIN, 0};
            return !(::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN));
        }
        return false;  // -ENODEV and other errors
    }
}

bool EvdevCapture::ReadRaw(Node& node, Queue& out) {
    input_event events[64];
    const ssize_t n = ::read(node.fd, events, sizeof events);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (n <= 0) return false;
    const size_t count = size_t(n) / sizeof(input_event);
    for (size_t k = 0; k < count; ++k) {
        const input_event& ev = events[k];
        if (ev.type == EV_SYN && ev.code == SYN_DROPPED) {
            // Without libevdev the keys' state cannot be read back: what the
            // lost stretch left is skipped, and every key still down is
            // released, so that none stays down.
            node.skipToReport = true;
            for (uint16_t code : node.down) {
                input_event up = ev;
                up.type = EV_KEY;
                up.code = code;
                up.value = 0;
                Take(node, up, out);
            }
            node.down.clear();
            continue;
        }
        if (node.skipToReport) {
            if (ev.type == EV_SYN && ev.code == SYN_REPORT) node.skipToReport = false;
            continue;
        }
        if (ev.type != EV_KEY) continue;
        const auto held = std::find(node.down.begin(), node.down.end(), ev.code);
        if (ev.value == 0 && held != node.down.end()) node.down.erase(held);
        if (ev.value == 1 && held == node.down.end()) node.down.push_back(ev.code);
        Take(node, ev, out);
    }
    return true;
}

void EvdevCapture::Run() {
    SetCurrentThreadName("nx-evdev");
    std::vector<pollfd> fds;
    std::vector<size_t> owner;  // node index of each pollfd after the first
    auto rebuild = [&] {
        fds.assign(1, pollfd{stopFd_, POLLIN, 0});
        owner.clear();
        for (size_t i = 0; i < nodes_.size(); ++i) {
            if (nodes_[i].fd < 0) continue;
            fds.push_back(pollfd{nodes_[i].fd, POLLIN, 0});
            owner.push_back(i);
        }
    };
    rebuild();
    std::vector<Queue> batch;  // per pollfd
    std::vector<size_t> heads;
    for (;;) {
        const int ready = ::poll(fds.data(), fds.size(), -1);
        wakes_.fetch_add(1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) return;
        bool lost = false;
        // Events of several nodes read in one wake go out in the order they
        // happened; each node's own events keep their order.
        for (auto& queue : batch) queue.clear();
        batch.resize(fds.size());
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Node& node = nodes_[owner[i - 1]];
            if (!ReadNode(node, batch[i])) {
                // Unplugged or closed: the node leaves the set; its grab went
                // with the device.
                if (node.dev) libevdev_free(node.dev);
                node.dev = nullptr;
                ops_.close(node.fd);
                node.fd = -1;
                node.grabbed = false;
                lost = true;
            }
        }
        heads.assign(batch.size(), 0);
        for (;;) {
            size_t next = batch.size();
            for (size_t q = 0; q < batch.size(); ++q)
                if (heads[q] < batch[q].size() &&
                    (next == batch.size() || batch[q][heads[q]].first < batch[next][heads[next]].first))
                    next = q;
            if (next == batch.size()) break;
            if (handler_) handler_(batch[next][heads[next]].second);
            ++heads[next];
        }
        if (lost) {
            nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(), [](const Node& n) { return n.fd < 0; }),
                         nodes_.end());
            rebuild();
        }
    }
}

}  // namespace nx::platform
