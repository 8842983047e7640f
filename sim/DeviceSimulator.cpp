/*
 * Simulates USB HID products for the host code: each Product owns a thread that polls its ends of
 * Unix sequenced-packet socket pairs plus an eventfd, hands vendor command reports to the shared
 * SimFirmware or to the receiver logic, and queues replies and notifications as input reports.
 * Open gives the host the other socket end and records its inode, so SetOutputReport can later
 * find the product behind a descriptor. When usbTiming is on, commands and output reports claim 1
 * ms OUT frames from one counter, and input reports leave at most one per frame. Plug and wireless
 * changes are signalled on changeFd_, and InstallSimulator makes one instance the default HID
 * backend.
 */
#include "sim/DeviceSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "kinds/DeviceKinds.h"
#include "link/HidPath.h"
#include "platform/ThreadName.h"
#include "sim/SimDescriptors.h"

namespace nx::sim {
namespace {

using Clock = std::chrono::steady_clock;
using link::CommandReportLayout;
// Length of one bus frame. FrameOf, FrameStart and SetOutputReport's end-of-transfer wait all
// divide or step by it.
constexpr auto kUsbFrame = std::chrono::microseconds(1000);
// Largest report the simulator buffers. SendInput cuts longer data to this length, and Run's recv
// buffer has the same size.
constexpr size_t kMaxReport = 256;

// One USB interface of a product. With collections above 1, Enumerate lists one path per
// collection 1..N; with 1 it lists a single path whose collection is -1.
struct InterfaceSpec {
    uint16_t number;
    // Points at one of the shared descriptors from the sim descriptor functions; Describe copies
    // it out.
    const std::vector<uint8_t>* descriptor;
    size_t collections;
    bool vendor;  // carries commands and notifications
};

struct ProductSpec {
    // Index of the model in models_, not the device family. Several products can carry the same
    // index and then share one SimFirmware.
    SimDevice device;
    SimLink link;
    uint16_t vendorId;
    uint16_t productId;
    std::string node;  // without the interface number
    std::vector<InterfaceSpec> interfaces;
};

// The simulated device behind a product: the firmware model of its device kind.
bool DeviceOfProduct(const std::vector<SimModel>& models, const ProductRow& product, SimDevice* device) {
    // Picks the first model whose kind matches, so a later model of the same kind never gets this
    // product. Returning false makes BuildProductSpecs skip the product row.
    for (size_t d = 0; d < models.size(); ++d)
        if (models[d].kind == product.modelKind) {
            *device = SimDevice(d);
            return true;
        }
    return false;
}

// The products, in the order of the product table.
std::vector<ProductSpec> BuildProductSpecs(const std::vector<SimModel>& models) {
    std::vector<ProductSpec> specs;
    // A row whose model kind has no model yields no spec. For example, a model named "mouse"
    // behind a receiver gets the node "sim:mouse-receiver".
    for (const ProductRow& product : Kinds().products) {
        ProductSpec spec;
        if (!DeviceOfProduct(models, product, &spec.device)) continue;
        // The model's family, not its index, decides whether a boot interface is added in front of
        // the vendor one.
        const SimDevice family = models[size_t(spec.device)].device;
        // Any link other than kReceiver is treated as a cable.
        spec.link = product.link == ProductLink::kReceiver ? SimLink::kReceiver : SimLink::kCable;
        spec.vendorId = product.id.vendorId;
        spec.productId = product.id.productId;
        spec.node = std::string("sim:") + models[size_t(spec.device)].name +
                    (spec.link == SimLink::kReceiver ? "-receiver" : "");
        // The boot interface in front of the vendor one.
        if (family == SimDevice::kMouse) spec.interfaces.push_back({0, &BootMouseDescriptor(), 1, false});
        if (family == SimDevice::kKeyboard)
            spec.interfaces.push_back({0, &BootKeyboardDescriptor(), 1, false});
        // One vendor interface carries commands and notifications: four
        // top-level collections, or the headset's single one.
        if (product.command.collection == 0)
            spec.interfaces.push_back({product.command.interfaceNumber, &HeadsetInterfaceDescriptor(), 1, true});
        else
            spec.interfaces.push_back({product.command.interfaceNumber, &VendorInterfaceDescriptor(), 4, true});
        specs.push_back(spec);
    }
    return specs;
}

// The bus runs in 1 ms frames; an endpoint moves at most one report per frame
// and direction. Frame boundaries are fixed, so late wake-ups do not add up.
int64_t FrameOf(Clock::time_point t) {
    // Integer division of microseconds since the clock's epoch. For example, 2500 µs falls in
    // frame 2, and so does 2999 µs.
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count() /
           kUsbFrame.count();
}
Clock::time_point FrameStart(int64_t frame) {
    // Inverse of FrameOf for a frame's first instant: frame 2 starts at 2000 µs.
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(frame * kUsbFrame));
}

// Loops until the clock has passed t, so the caller never continues before t.
void SleepUntil(Clock::time_point t) {
    while (Clock::now() < t) std::this_thread::sleep_until(t);
}

// Names and values of the simulator's small enumerations, for scripts.
template <typename T>
struct NamedValue {
    const char* name;
    T value;
};
// Script names of the links. LinkFromName and LinkName search this table in both directions.
constexpr NamedValue<SimLink> kLinkNames[] = {
    {"cable", SimLink::kCable},
    {"receiver", SimLink::kReceiver},
};
constexpr NamedValue<SimFaultKind> kFaultKindNames[] = {
    {"no-reply", SimFaultKind::kNoReply},     {"late-reply", SimFaultKind::kLateReply},
    {"status-ff", SimFaultKind::kStatusFF},   {"status-fe", SimFaultKind::kStatusFE},
    {"lost-write", SimFaultKind::kLostWrite},
};
constexpr NamedValue<ChargeState> kChargeStateNames[] = {
    {"on-battery", ChargeState::kOnBattery},
    {"charging", ChargeState::kCharging},
    {"full", ChargeState::kFull},
};

// Exact, case-sensitive match on the first row with that name. On a miss it returns false and
// leaves *value unchanged.
template <typename T, size_t N>
bool ValueOfName(const NamedValue<T> (&table)[N], const std::string& name, T* value) {
    for (const NamedValue<T>& row : table) {
        if (name == row.name) {
            *value = row.value;
            return true;
        }
    }
    return false;
}

// Returns the first row's name for the value, or an empty name when the table has no such value.
template <typename T, size_t N>
const char* NameOfValue(const NamedValue<T> (&table)[N], T value) {
    for (const NamedValue<T>& row : table)
        if (row.value == value) return row.name;
    return "";
}

// Guards g_installed only. InstallSimulator replaces it, and InstalledSimulator hands out a shared
// copy.
std::mutex g_installedMutex;
std::shared_ptr<DeviceSimulator> g_installed;

}  // namespace

// One USB product: its open paths, its pending input reports, its faults, and
// the thread that serves them.
class DeviceSimulator::Product {
  public:
    // The thread starts in the body, after every member (mutex_, stop_, connections_) is
    // constructed, because Run uses them at once.
    Product(DeviceSimulator& owner, ProductSpec spec, SimFirmware* firmware)
        : owner_(owner), spec_(std::move(spec)), firmware_(firmware),
          wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        thread_ = std::thread([this] { Run(); });
    }

    // stop_ is set before Wake so the woken ppoll loop sees it and exits. The join comes before
    // any close so the thread never polls a closed descriptor. Only the product's socket ends are
    // closed; the host keeps its own.
    ~Product() {
        stop_.store(true);
        Wake();
        thread_.join();
        for (const Connection& c : connections_) ::close(c.fd);
        ::close(wakeFd_);
    }

    const ProductSpec& Spec() const { return spec_; }
    SimFirmware* Firmware() const { return firmware_; }

    bool Plugged() const {
        std::lock_guard lock(mutex_);
        return plugged_;
    }

    // False when the product already was in that state.
    bool SetPlugged(bool plugged) {
        std::lock_guard lock(mutex_);
        if (plugged_ == plugged) return false;
        plugged_ = plugged;
        if (!plugged) {
            // Every open path fails at once; the thread closes our ends.
            for (const Connection& c : connections_) ::shutdown(c.fd, SHUT_RDWR);
            outgoing_.clear();
        }
        Wake();
        return true;
    }

    // Returns -1 when unplugged or when socketpair fails. interfaceIndex must be a valid index
    // into spec_.interfaces, as ProductOfNode gives. Sequenced packets keep report boundaries, so
    // each send or recv carries one report. Wake makes Run add the new end to its poll set.
    int Open(size_t interfaceIndex) {
        std::lock_guard lock(mutex_);
        if (!plugged_) return -1;
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sv) != 0)
            return -1;
        connections_.push_back({sv[1], spec_.interfaces[interfaceIndex].number});
        Wake();
        return sv[0];
    }

    // Queues an input report for every open path of an interface.
    void SendInput(uint16_t interfaceNumber, const uint8_t* data, size_t length) {
        // Reports queued while unplugged are dropped. readyAt is now, and FlushOutgoing adds the
        // frame pacing.
        std::lock_guard lock(mutex_);
        if (!plugged_) return;
        Outgoing o;
        o.interfaceNumber = interfaceNumber;
        o.length = std::min(length, kMaxReport);
        std::memcpy(o.bytes, data, o.length);
        o.readyAt = Clock::now();
        outgoing_.push_back(o);
        Wake();
    }

    // Faults are scanned in insertion order by TakeFault, so the oldest matching fault decides
    // each command.
    void AddFault(const SimFault& fault) {
        std::lock_guard lock(mutex_);
        faults_.push_back(fault);
    }

    void ClearFaults() {
        std::lock_guard lock(mutex_);
        faults_.clear();
    }

    uint64_t FaultHits() const {
        std::lock_guard lock(mutex_);
        return faultHits_;
    }

    // The OUT direction's next free bus frame, taken for one transfer; its
    // start (possibly already past: the transfer goes at once).
    Clock::time_point ClaimOutFrame() {
        // Two claims in one frame get consecutive frames. For example, with lastOutFrame_ at 10
        // and the clock inside frame 10, the claim is frame 11, whose start is still ahead. With
        // the clock in frame 15, the claim is 15, whose start has passed, so the transfer goes at
        // once.
        std::lock_guard lock(outMutex_);
        lastOutFrame_ = std::max(FrameOf(Clock::now()), lastOutFrame_ + 1);
        return FrameStart(lastOutFrame_);
    }

    // Number of the first vendor interface. BuildProductSpecs adds one to every product, so the
    // fallback 0 is not reached for built products.
    uint16_t VendorInterface() const {
        for (const InterfaceSpec& i : spec_.interfaces)
            if (i.vendor) return i.number;
        return 0;
    }

  private:
    // fd is the product's end of the pair; interfaceNumber routes input reports to it.
    struct Connection {
        int fd;
        uint16_t interfaceNumber;
    };
    // Holds its own copy of the bytes, so the sender's buffer need not outlive the call. readyAt
    // is the earliest time it may be sent.
    struct Outgoing {
        uint16_t interfaceNumber = 0;
        size_t length = 0;
        uint8_t bytes[kMaxReport];
        Clock::time_point readyAt;
    };

    // Adds 1 to the eventfd counter so a blocked ppoll in Run returns. A failed write is ignored.
    void Wake() {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }

    // Read on every use, so toggling usbTiming_ affects the next report without restarting
    // threads.
    bool Timing() const { return owner_.usbTiming_.load(std::memory_order_relaxed); }

    // Sends what is due; returns when the next report will be due.
    std::optional<Clock::time_point> FlushOutgoing() {
        // Strictly first in, first out: a report waiting for its time holds back everything behind
        // it, including a late reply ahead of a notification. Example with timing on: lastInFrame_
        // is 7, the report is ready at 7.3 ms, and now is 7.4 ms. at becomes 8.0 ms, which is
        // later than now, so 8.0 ms is returned as the next wake-up.
        std::lock_guard lock(mutex_);
        while (!outgoing_.empty()) {
            Outgoing& o = outgoing_.front();
            const auto now = Clock::now();
            auto at = o.readyAt;
            if (Timing()) at = std::max(at, FrameStart(lastInFrame_ + 1));
            if (at > now) return at;
            // Every open path on the interface gets a copy, including paths of different
            // collections, because they all map to the same interface.
            for (const Connection& c : connections_) {
                if (c.interfaceNumber != o.interfaceNumber) continue;
                // A reader that does not keep up loses reports, as on hidraw.
                [[maybe_unused]] ssize_t n =
                    ::send(c.fd, o.bytes, o.length, MSG_DONTWAIT | MSG_NOSIGNAL);
            }
            // Records the frame the report actually left in, which may be later than the frame it
            // was due in.
            lastInFrame_ = FrameOf(now);
            outgoing_.pop_front();
        }
        return std::nullopt;
    }

    // "sim-mouse", "sim-mouse-rx", ...
    std::string ThreadName() const {
        return std::string("sim-") + firmware_->Model().name + (spec_.link == SimLink::kReceiver ? "-rx" : "");
    }

    // Each pass sends what is due, snapshots the connections under the lock, and blocks in ppoll
    // until a descriptor is ready, Wake is called, or the next report is due (no timeout when
    // nothing is queued). fds[0] is the eventfd, so fds[i] belongs to polled[i - 1]. A ppoll error
    // other than EINTR ends the thread.
    void Run() {
        SetCurrentThreadName(ThreadName());
        std::vector<pollfd> fds;
        std::vector<Connection> polled;
        while (!stop_.load()) {
            const auto due = FlushOutgoing();
            fds.clear();
            polled.clear();
            fds.push_back({wakeFd_, POLLIN, 0});
            {
                std::lock_guard lock(mutex_);
                for (const Connection& c : connections_) {
                    fds.push_back({c.fd, POLLIN, 0});
                    polled.push_back(c);
                }
            }
            timespec ts{};
            timespec* timeout = nullptr;
            if (due) {
                // A report already overdue gives a zero timeout, so ppoll returns at once and the
                // next pass flushes it.
                const auto left = std::max(Clock::duration::zero(), *due - Clock::now());
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
                ts.tv_sec = time_t(ns / 1000000000);
                ts.tv_nsec = long(ns % 1000000000);
                timeout = &ts;
            }
            const int r = ::ppoll(fds.data(), fds.size(), timeout, nullptr);
            if (r < 0 && errno != EINTR) break;
            // A timeout (0) goes straight back to FlushOutgoing.
            if (r <= 0) continue;
            if (fds[0].revents & POLLIN) {
                uint64_t v;
                // Reading resets the eventfd counter, so it stops being readable until the next
                // Wake.
                [[maybe_unused]] ssize_t n = ::read(wakeFd_, &v, sizeof v);
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                uint8_t report[kMaxReport];
                // The snapshot's descriptors are still open here, because only this thread closes
                // them, in Drop. One report is read per ready path per pass.
                const ssize_t n = ::recv(polled[i - 1].fd, report, sizeof report, MSG_DONTWAIT);
                if (n > 0) {
                    HandleReport(polled[i - 1].interfaceNumber, report, size_t(n));
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    Drop(polled[i - 1].fd);  // the host closed it, or it was unplugged
                }
            }
        }
    }

    // A descriptor no longer in the list is ignored, so a second Drop of the same one does
    // nothing.
    void Drop(int fd) {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(connections_.begin(), connections_.end(),
                               [fd](const Connection& c) { return c.fd == fd; });
        if (it == connections_.end()) return;
        connections_.erase(it);
        ::close(fd);
    }

    // The fault that hits this command, if any.
    std::optional<SimFault> TakeFault(uint8_t code) {
        // onlyCode 0 matches any command. Only the first matching fault is consulted: while its
        // skip is positive, the command passes and skip drops by one. Example: skip 2, count 1
        // lets two matching commands through, hits the third, then removes the fault. Each hit
        // adds to faultHits_.
        std::lock_guard lock(mutex_);
        for (auto it = faults_.begin(); it != faults_.end(); ++it) {
            if (it->onlyCode != 0 && it->onlyCode != code) continue;
            if (it->skip > 0) {
                --it->skip;
                return std::nullopt;
            }
            SimFault hit = *it;
            if (--it->count == 0) faults_.erase(it);
            ++faultHits_;
            return hit;
        }
        return std::nullopt;
    }

    // Order of handling: find the interface, ignore non-vendor ones, route headset light reports,
    // ignore unknown report IDs, wait for an OUT frame, apply a fault, build the reply, and queue
    // it. The frame wait blocks this product's thread, so reports on its other paths wait too.
    void HandleReport(uint16_t interfaceNumber, const uint8_t* report, size_t length) {
        const InterfaceSpec* iface = nullptr;
        for (const InterfaceSpec& i : spec_.interfaces)
            if (i.number == interfaceNumber) iface = &i;
        if (!iface || !iface->vendor) return;  // boot interfaces: keyboard LEDs and such

        // The headset's lighting: paced by its sender (SetOutputReport).
        if (report[0] == HeadsetLightReportLayout::kReportId) {
            // Headset light reports reach the firmware only over the cable; through a receiver
            // they are ignored.
            if (spec_.link == SimLink::kCable) firmware_->HandleOutputReport(report, length);
            return;
        }
        if (report[0] != link::kCommandReportId) return;

        // One OUT transfer per frame.
        if (Timing()) SleepUntil(ClaimOutFrame());

        // A report too short to hold a code counts as code 0, which only onlyCode-0 faults match.
        const uint8_t code = length > CommandReportLayout::kCode ? report[CommandReportLayout::kCode] : 0;
        const std::optional<SimFault> fault = TakeFault(code);
        // lost-write drops the command before the firmware sees it, so no state changes and no
        // reply is sent.
        if (fault && fault->kind == SimFaultKind::kLostWrite) return;

        uint8_t reply[link::kCommandReportSize];
        // Status faults echo the request with an error status; the firmware is not called.
        if (fault && (fault->kind == SimFaultKind::kStatusFF || fault->kind == SimFaultKind::kStatusFE)) {
            std::memset(reply, 0, sizeof reply);
            std::memcpy(reply, report, std::min(length, sizeof reply));
            reply[CommandReportLayout::kStatus] =
                fault->kind == SimFaultKind::kStatusFF ? link::kStatusErrorFF : link::kStatusErrorFE;
            link::SealCommandReport(reply);
        } else if (spec_.link == SimLink::kReceiver) {
            AnswerThroughReceiver(report, length, reply);
        } else {
            firmware_->HandleCommand(report, length, reply, false);
        }
        // no-reply comes after the firmware has run, so the command takes effect and only its
        // answer is lost.
        if (fault && fault->kind == SimFaultKind::kNoReply) return;

        std::lock_guard lock(mutex_);
        // Checked again because the lock was not held while the firmware ran, and the product may
        // have been unplugged in between.
        if (!plugged_) return;
        Outgoing o;
        o.interfaceNumber = interfaceNumber;
        o.length = sizeof reply;
        std::memcpy(o.bytes, reply, sizeof reply);
        o.readyAt = Clock::now();
        if (fault && fault->kind == SimFaultKind::kLateReply)
            o.readyAt += std::chrono::milliseconds(fault->delayMs);
        outgoing_.push_back(o);
    }

    // The receiver answers the link query itself and forwards everything else
    // while its wireless device is switched on.
    void AnswerThroughReceiver(const uint8_t* report, size_t length,
                               uint8_t (&reply)[link::kCommandReportSize]) {
        // With the device switched off, every command gets a reply whose code is
        // kReceiverUnreachable and whose status is 0. The link query never reaches the firmware:
        // its reply carries that same code, with first data byte 0xFF when the device is on and
        // 0x00 when it is off.
        const bool on = owner_.WirelessOn(spec_.device);
        const uint8_t code = length > CommandReportLayout::kCode ? report[CommandReportLayout::kCode] : 0;
        if (code != link::CMD_LINK_QUERY && on) {
            firmware_->HandleCommand(report, length, reply, true);
            return;
        }
        std::memset(reply, 0, sizeof reply);
        std::memcpy(reply, report, std::min(length, sizeof reply));
        reply[CommandReportLayout::kCode] = link::kReceiverUnreachable;
        reply[CommandReportLayout::kStatus] = 0;
        if (code == link::CMD_LINK_QUERY) {
            std::memset(reply + CommandReportLayout::kData, 0, link::kCommandDataSize);
            reply[CommandReportLayout::kData] = on ? 0xFF : 0x00;
        }
        link::SealCommandReport(reply);
    }

    DeviceSimulator& owner_;
    const ProductSpec spec_;
    // Points into the owner's firmware_ list; products of the same model on cable and receiver
    // share it, so settings carry over between links.
    SimFirmware* const firmware_;
    const int wakeFd_;
    std::thread thread_;
    std::atomic<bool> stop_{false};

    // Guards plugged_, connections_, outgoing_, faults_, faultHits_ and lastInFrame_.
    mutable std::mutex mutex_;
    bool plugged_ = true;
    std::vector<Connection> connections_;
    std::deque<Outgoing> outgoing_;
    std::deque<SimFault> faults_;
    uint64_t faultHits_ = 0;
    // Starts at 0, far behind the current frame, so the first report waits for no frame.
    int64_t lastInFrame_ = 0;   // guarded by mutex_
    // Commands (the product's thread) and output reports (their senders)
    // take frames of the same OUT direction.
    std::mutex outMutex_;
    // Shared by the product thread's commands and SetOutputReport callers.
    int64_t lastOutFrame_ = 0;  // guarded by outMutex_
};

DeviceSimulator::DeviceSimulator() : DeviceSimulator(Options{}) {}

// Built-in models take indices 0..kSimDeviceCount-1 and added models follow. An empty device list
// means every model, added ones included. Indices beyond the models and duplicates are ignored.
// Wireless starts on for all models. A product is built only if its model has firmware, and it
// goes to the first model of its kind, so an added model gets products only for kinds no earlier
// model has.
DeviceSimulator::DeviceSimulator(Options options)
    : usbTiming_(options.usbTiming), changeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // A write on a path whose product was unplugged must fail, not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    for (size_t i = 0; i < kSimDeviceCount; ++i) models_.push_back(ModelOf(SimDevice(i)));
    std::vector<SimDevice> devices = options.devices;
    const bool every = devices.empty();
    if (every)
        for (size_t i = 0; i < kSimDeviceCount; ++i) devices.push_back(SimDevice(i));
    // The added models take the numbers after the built-in ones.
    for (const SimModel& model : options.extraModels) {
        if (every) devices.push_back(SimDevice(models_.size()));
        models_.push_back(model);
    }
    firmware_.resize(models_.size());
    wirelessOn_ = std::make_unique<std::atomic<bool>[]>(models_.size());
    for (size_t i = 0; i < models_.size(); ++i) wirelessOn_[i].store(true);
    for (SimDevice d : devices)
        if (size_t(d) < models_.size() && !firmware_[size_t(d)])
            firmware_[size_t(d)] = std::make_unique<SimFirmware>(models_[size_t(d)]);
    for (ProductSpec& spec : BuildProductSpecs(models_)) {
        SimFirmware* fw = firmware_[size_t(spec.device)].get();
        if (!fw) continue;
        products_.push_back(std::make_unique<Product>(*this, std::move(spec), fw));
    }
}

// Products go first, so their threads are joined before the firmware they use is destroyed.
DeviceSimulator::~DeviceSimulator() {
    products_.clear();
    if (changeFd_ >= 0) ::close(changeFd_);
}

// Writes to one eventfd, so several changes before a drain show up as one readable event. It does
// nothing if eventfd creation failed.
void DeviceSimulator::SignalChange() {
    if (changeFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(changeFd_, &one, sizeof one);
}

// The single read resets the counter, however many changes were signalled.
void DeviceSimulator::DrainChangeNotifier() {
    if (changeFd_ < 0) return;
    uint64_t count;
    [[maybe_unused]] ssize_t n = ::read(changeFd_, &count, sizeof count);
}

// devices is cleared first and keeps the first occurrence of each name in order. It stops at the
// first unknown name, leaving the devices parsed so far.
bool DeviceSimulator::ParseDeviceList(const std::vector<std::string>& names,
                                      std::vector<SimDevice>& devices, std::string& error) {
    devices.clear();
    for (const std::string& name : names) {
        SimDevice d;
        if (!DeviceFromName(name, &d)) {
            error = "unknown simulated device '" + name + "' (use mouse, keyboard, pad, headset)";
            return false;
        }
        if (std::find(devices.begin(), devices.end(), d) == devices.end()) devices.push_back(d);
    }
    return true;
}

// Counts each call in enumerations_ and lists plugged products only. Example: node "sim:mouse/1"
// on an interface with four collections yields four paths, with collections 1 to 4. It never
// returns false.
bool DeviceSimulator::Enumerate(std::vector<std::string>& paths) {
    enumerations_.fetch_add(1);
    paths.clear();
    for (const auto& p : products_) {
        if (!p->Plugged()) continue;
        const ProductSpec& s = p->Spec();
        for (const InterfaceSpec& i : s.interfaces) {
            const std::string node = s.node + "/" + std::to_string(i.number);
            if (i.collections == 1) {
                paths.push_back(link::MakeHidPath(node, s.vendorId, s.productId, i.number, -1));
            } else {
                for (size_t c = 1; c <= i.collections; ++c)
                    paths.push_back(link::MakeHidPath(node, s.vendorId, s.productId, i.number, int(c)));
            }
        }
    }
    return true;
}

// The node carries no collection, so every collection path of an interface maps to the same index.
// interfaceIndex is written only on a match.
DeviceSimulator::Product* DeviceSimulator::ProductOfNode(const std::string& node,
                                                         size_t* interfaceIndex) const {
    for (const auto& p : products_) {
        const ProductSpec& s = p->Spec();
        for (size_t k = 0; k < s.interfaces.size(); ++k) {
            if (node == s.node + "/" + std::to_string(s.interfaces[k].number)) {
                *interfaceIndex = k;
                return p.get();
            }
        }
    }
    return nullptr;
}

// Access flags are ignored. errno is ENOENT for an unknown node and ENODEV for an unplugged
// product or a failed socketpair. The inode is recorded so a later call can tell whether the
// descriptor number has since been reused for another file.
int DeviceSimulator::Open(const std::string& path, bool, bool, bool) {
    size_t k;
    Product* p = ProductOfNode(std::string(link::HidPathNode(path)), &k);
    if (!p) {
        errno = ENOENT;
        return -1;
    }
    const int fd = p->Open(k);
    if (fd < 0) {
        errno = ENODEV;
        return fd;
    }
    struct stat st{};
    if (::fstat(fd, &st) == 0) {
        std::lock_guard lock(hostEndsMutex_);
        hostEnds_[fd] = {p, uint64_t(st.st_ino)};
    }
    return fd;
}

// Returns null when the descriptor was not opened here, or when its inode differs because the
// number was closed and reused.
DeviceSimulator::Product* DeviceSimulator::ProductOfDescriptor(int fd) const {
    uint64_t inode;
    Product* product;
    {
        std::lock_guard lock(hostEndsMutex_);
        const auto it = hostEnds_.find(fd);
        if (it == hostEnds_.end()) return nullptr;
        inode = it->second.inode;
        product = it->second.product;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_ino) != inode) return nullptr;
    return product;
}

// Without a simulated descriptor, or with timing off, it goes straight to the base backend.
// Otherwise it waits for a claimed OUT frame, sends, then waits to the frame's end: claiming frame
// 42 sends at 42 ms and returns at 43 ms. The claim shares lastOutFrame_ with commands, so the two
// never take the same frame.
bool DeviceSimulator::SetOutputReport(int fd, const uint8_t* report, size_t length) {
    Product* p = ProductOfDescriptor(fd);
    if (!p || !usbTiming_.load()) return HidBackend::SetOutputReport(fd, report, length);
    if (!p->Plugged()) {
        errno = ENODEV;
        return false;
    }
    const Clock::time_point frame = p->ClaimOutFrame();
    SleepUntil(frame);
    const bool ok = HidBackend::SetOutputReport(fd, report, length);
    // The call returns when the transfer is done, at the end of its frame.
    SleepUntil(frame + kUsbFrame);
    return ok;
}

// The descriptor argument is ignored; the path alone selects the interface, and the version number
// is the same for every product.
bool DeviceSimulator::Describe(int, const std::string& path, link::HidInterfaceDescription& out) {
    size_t k;
    Product* p = ProductOfNode(std::string(link::HidPathNode(path)), &k);
    if (!p) return false;
    const ProductSpec& s = p->Spec();
    out.attributes.vendorId = s.vendorId;
    out.attributes.productId = s.productId;
    out.attributes.versionNumber = 0x0107;
    out.reportDescriptor = *s.interfaces[k].descriptor;
    return true;
}

bool DeviceSimulator::Simulates(SimDevice device) const { return Firmware(device) != nullptr; }

bool DeviceSimulator::HasLink(SimDevice device, SimLink link) const {
    return FindProduct(device, link) != nullptr;
}

// Null for an out-of-range device or a model not simulated.
SimFirmware* DeviceSimulator::Firmware(SimDevice device) const {
    return size_t(device) < firmware_.size() ? firmware_[size_t(device)].get() : nullptr;
}

// First product of that device and link, plugged or not.
DeviceSimulator::Product* DeviceSimulator::FindProduct(SimDevice device, SimLink link) const {
    for (const auto& p : products_)
        if (p->Spec().device == device && p->Spec().link == link) return p.get();
    return nullptr;
}

// Empty when there is no such product. It uses the first vendor interface and its command
// collection, or -1 for a single-collection interface. Plug state is not checked.
std::string DeviceSimulator::CommandPath(SimDevice device, SimLink link) const {
    const Product* p = FindProduct(device, link);
    if (!p) return {};
    const ProductSpec& s = p->Spec();
    for (const InterfaceSpec& i : s.interfaces) {
        if (!i.vendor) continue;
        const std::string node = s.node + "/" + std::to_string(i.number);
        return link::MakeHidPath(node, s.vendorId, s.productId, i.number,
                                 i.collections == 1 ? -1 : int(kCommandCollection));
    }
    return {};
}

std::string DeviceSimulator::NotificationPath(SimDevice device, SimLink link) const {
    const Product* p = FindProduct(device, link);
    if (!p) return {};
    const ProductSpec& s = p->Spec();
    for (const InterfaceSpec& i : s.interfaces) {
        if (!i.vendor) continue;
        const std::string node = s.node + "/" + std::to_string(i.number);
        return link::MakeHidPath(node, s.vendorId, s.productId, i.number,
                                 i.collections == 1 ? -1 : int(kNotificationCollection));
    }
    return {};
}

// The cable wins while plugged. The receiver is used only when plugged with the device switched
// on; otherwise notifications are dropped.
DeviceSimulator::Product* DeviceSimulator::NotifyingProduct(SimDevice device) const {
    Product* cable = FindProduct(device, SimLink::kCable);
    if (cable && cable->Plugged()) return cable;
    Product* receiver = FindProduct(device, SimLink::kReceiver);
    if (receiver && receiver->Plugged() && WirelessOn(device)) return receiver;
    return nullptr;
}

void DeviceSimulator::SendNotification(SimDevice device, uint16_t code) {
    Product* p = NotifyingProduct(device);
    if (!p) return;
    // Bytes past the code are zero. For example, 0x0403 becomes the report ID followed by 0x03 and
    // 0x04.
    const uint8_t report[kNotificationReportSize] = {kNotificationReportId, uint8_t(code & 0xFF),
                                                     uint8_t(code >> 8)};
    p->SendInput(p->VendorInterface(), report, sizeof report);
}

void DeviceSimulator::PressButton(SimDevice device) { SendNotification(device, 0x0403); }

void DeviceSimulator::RequestResync(SimDevice device) { SendNotification(device, 0x0401); }

// The firmware switches and returns the notification code even when no product can send it.
void DeviceSimulator::SwitchProfile(SimDevice device, uint8_t profile) {
    if (SimFirmware* fw = Firmware(device)) SendNotification(device, fw->SwitchProfile(profile));
}

void DeviceSimulator::SwitchDpiStage(SimDevice device, uint8_t stage) {
    if (SimFirmware* fw = Firmware(device)) SendNotification(device, fw->SwitchDpiStage(stage));
}

void DeviceSimulator::SetWirelessOn(SimDevice device, bool on) {
    // exchange returns the old value, so only a real change is signalled.
    if (size_t(device) < models_.size() && wirelessOn_[size_t(device)].exchange(on) != on) SignalChange();
}

bool DeviceSimulator::WirelessOn(SimDevice device) const {
    return size_t(device) < models_.size() && wirelessOn_[size_t(device)].load();
}

void DeviceSimulator::SetPlugged(SimDevice device, SimLink link, bool plugged) {
    Product* p = FindProduct(device, link);
    // SetPlugged returns false for no change, so repeats send no signal.
    if (p && p->SetPlugged(plugged)) SignalChange();
}

bool DeviceSimulator::Plugged(SimDevice device, SimLink link) const {
    const Product* p = FindProduct(device, link);
    return p && p->Plugged();
}

void DeviceSimulator::SetBattery(SimDevice device, uint8_t percent, ChargeState state) {
    if (SimFirmware* fw = Firmware(device)) fw->SetBattery(percent, state);
}

// Ignored when the device has no product on that link.
void DeviceSimulator::InjectFault(SimDevice device, SimLink link, const SimFault& fault) {
    if (Product* p = FindProduct(device, link)) p->AddFault(fault);
}

void DeviceSimulator::ClearFaults(SimDevice device, SimLink link) {
    if (Product* p = FindProduct(device, link)) p->ClearFaults();
}

uint64_t DeviceSimulator::FaultHits(SimDevice device, SimLink link) const {
    const Product* p = FindProduct(device, link);
    return p ? p->FaultHits() : 0;
}

bool LinkFromName(const std::string& name, SimLink* link) { return ValueOfName(kLinkNames, name, link); }

const char* LinkName(SimLink link) { return NameOfValue(kLinkNames, link); }

bool FaultKindFromName(const std::string& name, SimFaultKind* kind) {
    return ValueOfName(kFaultKindNames, name, kind);
}

const char* FaultKindName(SimFaultKind kind) { return NameOfValue(kFaultKindNames, kind); }

bool ChargeStateFromName(const std::string& name, ChargeState* state) {
    return ValueOfName(kChargeStateNames, name, state);
}

const char* ChargeStateName(ChargeState state) { return NameOfValue(kChargeStateNames, state); }

// Null until InstallSimulator has run.
std::shared_ptr<DeviceSimulator> InstalledSimulator() {
    std::lock_guard lock(g_installedMutex);
    return g_installed;
}

// Replaces any earlier instance both here and as the default HID backend.
std::shared_ptr<DeviceSimulator> InstallSimulator(DeviceSimulator::Options options) {
    auto simulator = std::make_shared<DeviceSimulator>(std::move(options));
    {
        std::lock_guard lock(g_installedMutex);
        g_installed = simulator;
    }
    link::SetDefaultHidBackend(simulator);
    return simulator;
}

}  // namespace nx::sim
