// The Linux back end: hidraw nodes found through sysfs.
//
// Enumeration lists the hidraw class (through libudev on the real /sys, by
// reading the class folder on any other sysfs root), reads each node's report
// descriptor, vendor and product ids and USB interface number from sysfs, and
// makes one path per top-level collection (HidPath.h). What was read of a node
// is kept until the node goes away, so a pass over unchanged nodes reads one
// link per node.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/HidBackend.h"

namespace nx::link {

class HidrawBackend : public HidBackend {
  public:
    struct Options {
        std::string sysRoot = "/sys";
        std::string devRoot = "/dev";
        // Opens a node; the default is open(2). Tests put a socketpair end here.
        std::function<int(const std::string& node, int flags)> openNode;
    };

    HidrawBackend();
    explicit HidrawBackend(Options options);

    bool Enumerate(std::vector<std::string>& paths) override;
    int Open(const std::string& path, bool forRead, bool forWrite, bool exclusive) override;
    bool Describe(int fd, const std::string& path, HidInterfaceDescription& out) override;
    bool SetOutputReport(int fd, const uint8_t* report, size_t length) override;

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
    std::mutex mutex_;
    std::map<std::string, NodeInfo> nodes_;  // by hidraw name
};

}  // namespace nx::link
