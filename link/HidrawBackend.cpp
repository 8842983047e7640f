/*
 * Implements the Linux HID back end over hidraw nodes. Enumerate lists the hidraw class through
 * ListClass: libudev when the sysfs root is exactly /sys, a folder read otherwise. Under mutex_ it
 * reads each new or replaced node through ReadNode into the nodes_ cache and turns each cached
 * node into one path per top-level collection. Describe prefers that cache, falls back to sysfs,
 * and lets the open node's ioctls override both. The change notifier is a separate libudev monitor
 * guarded by monitorMutex_, set up on the first request and emptied by DrainChangeNotifier.
 */
#include "link/HidrawBackend.h"

#include <dirent.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/HidPath.h"
#include "link/HidReportDescriptor.h"

namespace nx::link {
namespace {

// Returns false only when the file cannot be opened or a read fails. Reading stops once out holds
// more than limit bytes, so the result can pass limit by up to one chunk and still counts as
// success: with limit 4097, a 6000-byte file is read in two chunks, since 4096 is not over the
// limit and 6000 is.
bool ReadWholeFile(const std::string& file, std::string& out, size_t limit = 16384) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
        if (out.size() > limit) break;
    }
    ::close(fd);
    return true;
}

// Gives the link's target, or an empty string when the path is not a link or cannot be read; a
// target of 1023 bytes or more is cut to 1023.
std::string ReadLink(const std::string& link) {
    char buf[1024];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// HID_ID=0003:0000320F:0000221C in the HID device's uevent.
bool ParseHidId(const std::string& uevent, uint16_t& vendor, uint16_t& product) {
    const size_t at = uevent.find("HID_ID=");
    if (at == std::string::npos) return false;
    unsigned bus = 0, v = 0, p = 0;
    // The +7 skips "HID_ID=". All three fields are read as hex; the bus is dropped and the 32-bit
    // ids are cut to 16 bits, so 0000320F gives vendor 0x320F.
    if (std::sscanf(uevent.c_str() + at + 7, "%x:%x:%x", &bus, &v, &p) != 3) return false;
    vendor = uint16_t(v);
    product = uint16_t(p);
    return true;
}

}  // namespace

HidrawBackend::HidrawBackend() : HidrawBackend(Options()) {}

// useUdev_ is true only for a sysRoot of exactly "/sys"; any other root is read as plain folders
// and gets no monitor.
HidrawBackend::HidrawBackend(Options options)
    : options_(std::move(options)), useUdev_(options_.sysRoot == "/sys") {}

// Frees only what ChangeNotifierFd left set up; a failed setup has already cleared both pointers.
HidrawBackend::~HidrawBackend() {
    if (monitor_) udev_monitor_unref(monitor_);
    if (monitorUdev_) udev_unref(monitorUdev_);
}

int HidrawBackend::ChangeNotifierFd() {
    std::lock_guard lock(monitorMutex_);
    // Setup is tried at most once: later calls return the live monitor's descriptor, or -1 even if
    // only the first attempt failed.
    if (monitorTried_) return monitor_ ? udev_monitor_get_fd(monitor_) : -1;
    monitorTried_ = true;
    if (!useUdev_) return -1;
    // An empty udevControl counts as a running daemon; otherwise the existence of the socket
    // decides whether the monitor hears "udev" events or the kernel's own.
    const bool daemon = options_.udevControl.empty() || ::access(options_.udevControl.c_str(), F_OK) == 0;
    monitorUdev_ = udev_new();
    if (!monitorUdev_) return -1;
    monitor_ = udev_monitor_new_from_netlink(monitorUdev_, daemon ? "udev" : "kernel");
    // Any failing step tears down both objects, so the pointers are both valid or both null.
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0 || udev_monitor_get_fd(monitor_) < 0) {
        if (monitor_) udev_monitor_unref(monitor_);
        monitor_ = nullptr;
        udev_unref(monitorUdev_);
        monitorUdev_ = nullptr;
        return -1;
    }
    return udev_monitor_get_fd(monitor_);
}

void HidrawBackend::DrainChangeNotifier() {
    std::lock_guard lock(monitorMutex_);
    if (!monitor_) return;
    // Every queued event; what they say is read again by the enumeration.
    // Bounded, so that a flood of events cannot hold the caller here.
    pollfd p{udev_monitor_get_fd(monitor_), POLLIN, 0};
    // A zero poll timeout never blocks: the loop ends as soon as nothing is queued, or after 4096
    // events.
    for (int i = 0; i < 4096 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN); ++i) {
        // Events are only consumed; each received device is released at once.
        udev_device* dev = udev_monitor_receive_device(monitor_);
        if (dev) udev_device_unref(dev);
    }
}

bool HidrawBackend::ListClass(std::vector<ClassEntry>& entries) {
    entries.clear();
    // On the real /sys a failed context, enumeration or scan returns false; a device without a
    // node or sysname is left out.
    if (useUdev_) {
        udev* u = udev_new();
        if (!u) return false;
        udev_enumerate* e = udev_enumerate_new(u);
        bool ok = e && udev_enumerate_add_match_subsystem(e, "hidraw") >= 0 &&
                  udev_enumerate_scan_devices(e) >= 0;
        if (ok) {
            udev_list_entry* item;
            udev_list_entry_foreach(item, udev_enumerate_get_list_entry(e)) {
                const char* syspath = udev_list_entry_get_name(item);
                udev_device* dev = udev_device_new_from_syspath(u, syspath);
                if (!dev) continue;
                const char* node = udev_device_get_devnode(dev);
                const char* name = udev_device_get_sysname(dev);
                if (node && name) entries.push_back({name, syspath, node});
                udev_device_unref(dev);
            }
        }
        if (e) udev_enumerate_unref(e);
        udev_unref(u);
        return ok;
    }
    const std::string classDir = options_.sysRoot + "/class/hidraw";
    DIR* dir = ::opendir(classDir.c_str());
    if (!dir) return true;  // no hidraw class: nothing present
    while (dirent* d = ::readdir(dir)) {
        // The prefix test also drops the "." and ".." entries; the node is taken as devRoot plus
        // the same name.
        if (std::strncmp(d->d_name, "hidraw", 6) != 0) continue;
        entries.push_back({d->d_name, classDir + "/" + d->d_name, options_.devRoot + "/" + d->d_name});
    }
    ::closedir(dir);
    return true;
}

bool HidrawBackend::ReadNode(const ClassEntry& entry, NodeInfo& info) {
    info.node = entry.devnode;
    std::string text;
    // The uevent and the report descriptor are required; failing either makes the node unreadable
    // for this pass.
    if (!ReadWholeFile(entry.syspath + "/device/uevent", text)) return false;
    HidAttributes& a = info.description.attributes;
    if (!ParseHidId(text, a.vendorId, a.productId)) return false;
    std::string descriptor;
    if (!ReadWholeFile(entry.syspath + "/device/report_descriptor", descriptor, 4096 + 1))
        return false;
    info.description.reportDescriptor.assign(descriptor.begin(), descriptor.end());
    // The HID device sits in its USB interface, which sits in the USB device;
    // a HID device on another bus has neither and counts as interface 0.
    info.interfaceNumber = 0;
    // Read as hex, so "0a" gives interface 10; a missing file leaves 0.
    if (ReadWholeFile(entry.syspath + "/device/../bInterfaceNumber", text))
        info.interfaceNumber = uint16_t(std::strtoul(text.c_str(), nullptr, 16));
    a.versionNumber = 0;
    // Also hex, so "0110" becomes 0x0110; this file is the only source of the version number.
    if (ReadWholeFile(entry.syspath + "/device/../../bcdDevice", text))
        a.versionNumber = uint16_t(std::strtoul(text.c_str(), nullptr, 16));
    const auto parsed = ParseReportDescriptor(info.description.reportDescriptor.data(),
                                              info.description.reportDescriptor.size());
    // A descriptor that does not parse gives a count of 0. Enumerate then makes no path for the
    // node, though the node stays cached.
    info.collectionCount = parsed ? parsed->collections.size() : 0;
    return true;
}

bool HidrawBackend::Enumerate(std::vector<std::string>& paths) {
    paths.clear();
    std::vector<ClassEntry> entries;
    if (!ListClass(entries)) return false;
    // Node order (hidraw2 before hidraw10), whatever order the folder gives.
    std::sort(entries.begin(), entries.end(), [](const ClassEntry& a, const ClassEntry& b) {
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });

    std::lock_guard lock(mutex_);
    // Marks are cleared so that the sweep at the end removes every cached node not listed in this
    // pass.
    for (auto& [name, info] : nodes_) info.seen = false;
    for (const ClassEntry& entry : entries) {
        // The class link (or the udev syspath) names the HID device instance,
        // whose sequence number changes on every plug-in.
        std::string identity = useUdev_ ? entry.syspath : ReadLink(entry.syspath);
        // Without a readable link the syspath itself serves as identity.
        if (identity.empty()) identity = entry.syspath;
        auto it = nodes_.find(entry.name);
        // A node is reread only when it is new or its identity changed; otherwise the cached
        // description is reused with no sysfs read beyond the link.
        if (it == nodes_.end() || it->second.identity != identity) {
            NodeInfo info;
            info.identity = identity;
            if (!ReadNode(entry, info)) {
                if (it != nodes_.end()) nodes_.erase(it);
                continue;  // unreadable or vanished while we looked: try on the next pass
            }
            it = nodes_.insert_or_assign(entry.name, std::move(info)).first;
        }
        NodeInfo& info = it->second;
        info.seen = true;
        const HidAttributes& a = info.description.attributes;
        // A single collection gets one path with collection -1. Otherwise collections are numbered
        // from 1 and capped at 255, so a count of 3 gives paths for 1, 2 and 3, and a count of 0
        // gives none.
        if (info.collectionCount == 1) {
            paths.push_back(MakeHidPath(info.node, a.vendorId, a.productId, info.interfaceNumber, -1));
        } else {
            for (size_t c = 1; c <= info.collectionCount && c <= 255; ++c)
                paths.push_back(MakeHidPath(info.node, a.vendorId, a.productId, info.interfaceNumber,
                                            int(c)));
        }
    }
    // map::erase returns the next iterator, so the sweep stays valid while it removes.
    for (auto it = nodes_.begin(); it != nodes_.end();)
        it = it->second.seen ? std::next(it) : nodes_.erase(it);
    return true;
}

int HidrawBackend::Open(const std::string& path, bool forRead, bool forWrite, bool exclusive) {
    // Linux has no share modes on device nodes; an exclusive open is an
    // ordinary one (the program never asks for it).
    const std::string node(HidPathNode(path));
    // Nonblocking, so reads return at once when no report waits. Read-only is chosen when neither
    // reading nor writing is asked for.
    int flags = O_CLOEXEC | O_NONBLOCK;
    flags |= (forRead && forWrite) ? O_RDWR : forWrite ? O_WRONLY : O_RDONLY;
    if (options_.openNode) return options_.openNode(node, flags);
    return ::open(node.c_str(), flags);
}

bool HidrawBackend::Describe(int fd, const std::string& path, HidInterfaceDescription& out) {
    const std::string node(HidPathNode(path));
    // The hidraw name is what follows the last '/'; a node with no '/' yields the whole string,
    // since npos + 1 wraps to 0.
    const std::string name = node.substr(node.rfind('/') + 1);

    // What sysfs told on enumeration (also the only source of the version).
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        auto it = nodes_.find(name);
        // The cache is used only when the name is known and was listed under the same node path.
        if (it != nodes_.end() && it->second.node == node) {
            out = it->second.description;
            known = true;
        }
    }
    if (!known) {
        NodeInfo info;
        // The class-folder syspath is built from sysRoot whether or not udev is in use.
        const std::string syspath = options_.sysRoot + "/class/hidraw/" + name;
        if (ReadNode({name, syspath, node}, info)) {
            out = info.description;
            known = true;
        }
    }
    // The open node itself is the authority when it answers the ioctls: the
    // device may have been replaced since the last enumeration.
    hidraw_devinfo devinfo{};
    int size = 0;
    // The descriptor size must be positive and within HID_MAX_DESCRIPTOR_SIZE before it is
    // fetched; any failed ioctl leaves the cached or sysfs answer as the result.
    if (::ioctl(fd, HIDIOCGRAWINFO, &devinfo) == 0 && ::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 &&
        size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
        hidraw_report_descriptor rd{};
        rd.size = uint32_t(size);
        if (::ioctl(fd, HIDIOCGRDESC, &rd) == 0) {
            // The version comes only from sysfs. It is zeroed when nothing was known or the node
            // now reports other ids, so it is not kept from a different device.
            if (!known || out.attributes.vendorId != uint16_t(devinfo.vendor) ||
                out.attributes.productId != uint16_t(devinfo.product))
                out.attributes.versionNumber = 0;
            out.attributes.vendorId = uint16_t(devinfo.vendor);
            out.attributes.productId = uint16_t(devinfo.product);
            out.reportDescriptor.assign(rd.value, rd.value + rd.size);
            return true;
        }
    }
    // False only when neither sysfs nor the ioctls answered.
    return known;
}

bool HidrawBackend::SetOutputReport(int fd, const uint8_t* report, size_t length) {
#ifdef HIDIOCSOUTPUT
    // HIDIOCSOUTPUT (Linux 5.11 and later) sends an output report as a
    // SET_REPORT over the control pipe; older kernels take a write().
    if (::ioctl(fd, HIDIOCSOUTPUT(length), report) >= 0) return true;
#endif
    // Without the ioctl, or when it fails, the base class's SetOutputReport sends the report.
    return HidBackend::SetOutputReport(fd, report, length);
}

}  // namespace nx::link
