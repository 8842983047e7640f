// The Linux back end: hidraw nodes found through sysfs.
//
// Enumeration lists the hidraw class (through libudev on the real /sys, by
// reading the class folder on any other sysfs root), reads each node's report
// descriptor, vendor and product ids and USB interface number from sysfs, and
// makes one path per top-level collection (HidPath.h). What was read of a node
// is kept until the node goes away, so a pass over unchanged nodes reads one
// link per node.
//
// Hot-plug: on the real /sys a libudev monitor on the hidraw subsystem is the
// change notifier (HidBackend). While the udev daemon runs it hears the
// daemon's events, which come after udev has handled the device (node made
// and access given, or node gone), so a pass that follows one can open what
// it lists. Without the daemon (a container, a minimal system) it hears the
// kernel's own events; the kernel makes and removes the node before it sends
// them.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/HidBackend.h"

struct udev;
struct udev_monitor;

namespace nx::link {

class HidrawBackend : public HidBackend {
  public:
    struct Options {
        std::string sysRoot = "/sys";
        std::string devRoot = "/dev";
        // Opens a node; the default is open(2). Tests put a socketpair end here.
        std::function<int(const std::string& node, int flags)> openNode;
        // The udev daemon's control socket: while it exists the daemon runs
        // and the monitor listens to it, otherwise to the kernel (a monitor
        // on the daemon would open and hear nothing). Empty: the daemon.
        std::string udevControl = "/run/udev/control";
    };

    HidrawBackend();
    explicit HidrawBackend(Options options);
    ~HidrawBackend() override;
    HidrawBackend(const HidrawBackend&) = delete;
    HidrawBackend& operator=(const HidrawBackend&) = delete;

    bool Enumerate(std::vector<std::string>& paths) override;
    int Open(const std::string& path, bool forRead, bool forWrite, bool exclusive) override;
    bool Describe(int fd, const std::string& path, HidInterfaceDescription& out) override;
    bool SetOutputReport(int fd, const uint8_t* report, size_t length) override;
    // The monitor's socket; -1 on a sysfs root other than /sys or when
    // libudev could not open a monitor.
    int ChangeNotifierFd() override;
    void DrainChangeNotifier() override;

  private:
    struct NodeInfo {
        std::string identity;  // where the class link points: changes when the device is replaced
        std::string node;      // /dev/hidrawN
        HidInterfaceDescription description;
        uint16_t interfaceNumber = 0;
        size_t collectionCount = 0;
        bool seen = false;
    };
    struct ClassEntry {
        std::string name;     // hidrawN
        std::string syspath;  // its folder in sysfs
        std::string devnode;
    };

    bool ListClass(std::vector<ClassEntry>& entries);
    bool ReadNode(const ClassEntry& entry, NodeInfo& info);

    Options options_;
    bool useUdev_;

    std::mutex monitorMutex_;
    bool monitorTried_ = false;
    ::udev* monitorUdev_ = nullptr;
    ::udev_monitor* monitor_ = nullptr;

    std::mutex mutex_;
    std::map<std::string, NodeInfo> nodes_;  // by hidraw name
};

}  // namespace nx::link
