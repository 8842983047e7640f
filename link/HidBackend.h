// The one transport under the protocol. A back end lists interface paths (one
// per top-level collection, see HidPath.h), describes an interface and opens
// it as a file descriptor on which every read() yields one whole input report
// and every write() sends one whole report. HidEndpoint does everything else
// (time-outs, release from another thread, report routing, decoding), so the
// hidraw back end and the device simulator behave the same above this line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nx::link {

struct HidAttributes {
    uint32_t size = sizeof(HidAttributes);
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;
};

// What a back end knows of an interface: its attributes and its whole report
// descriptor (all top-level collections of the USB interface).
struct HidInterfaceDescription {
    HidAttributes attributes;
    std::vector<uint8_t> reportDescriptor;
};

class HidBackend {
  public:
    virtual ~HidBackend() = default;

    // Fills paths with every present interface collection. False when the
    // listing itself failed (paths is then empty).
    virtual bool Enumerate(std::vector<std::string>& paths) = 0;

    // Opens the node of a path; returns a file descriptor or -1.
    virtual int Open(const std::string& path, bool forRead, bool forWrite, bool exclusive) = 0;

    // Describes the interface behind an open descriptor of the given path.
    virtual bool Describe(int fd, const std::string& path, HidInterfaceDescription& out) = 0;

    // Sends an output report over the control pipe when the back end can
    // (the headset takes its lighting that way); the default writes it.
    virtual bool SetOutputReport(int fd, const uint8_t* report, size_t length);

    // Hot-plug. A back end that learns when the set of interfaces may have
    // changed (an interface came or went, a path stopped or started to open)
    // gives a descriptor that polls readable from then on, until
    // DrainChangeNotifier; -1 when it has none, and whoever watches for
    // changes must then look for them periodically. The descriptor belongs to
    // the back end and lives as long as it does; the first call may make it.
    //
    // A watcher drains before it enumerates, never after: a change that comes
    // during its pass leaves the descriptor readable for the next one. One
    // watcher per back end; the defaults have no notifier.
    virtual int ChangeNotifierFd();
    virtual void DrainChangeNotifier();
};

// The back end that endpoints use unless they are given one. It is chosen once
// at start-up (hidraw, or the simulator) before any endpoint exists.
HidBackend& DefaultHidBackend();
void SetDefaultHidBackend(std::shared_ptr<HidBackend> backend);

}  // namespace nx::link
