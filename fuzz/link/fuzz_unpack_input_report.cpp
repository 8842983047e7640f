// Opens an endpoint on a descriptor made of the fuzzer's bytes (through a
// back end that serves them) and unpacks the rest as an input report.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/HidBackend.h"
#include "link/HidEndpoint.h"

using namespace nx::link;

namespace {

class BytesBackend : public HidBackend {
  public:
    std::vector<uint8_t> descriptor;
    bool Enumerate(std::vector<std::string>& paths) override {
        paths.assign(1, "fuzz#vid_320f&pid_221c&mi_01&col01");
        return true;
    }
    int Open(const std::string&, bool, bool, bool) override {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return -1;
        ::close(sv[1]);
        return sv[0];
    }
    bool Describe(int, const std::string&, HidInterfaceDescription& out) override {
        out.attributes.vendorId = 0x320F;
        out.attributes.productId = 0x221C;
        out.reportDescriptor = descriptor;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t split = 1 + (size_t(data[0]) * (size - 1)) / 255;
    BytesBackend backend;
    backend.descriptor.assign(data + 1, data + split);
    HidEndpoint endpoint(&backend);
    // Collection 1, or the single collection when the path has none.
    for (const char* path : {"fuzz#vid_320f&pid_221c&mi_01&col01", "fuzz#vid_320f&pid_221c&mi_01"}) {
        if (!endpoint.OpenEndpoint(path, true, true, true, false)) continue;
        std::vector<uint8_t> report(data + split, data + size);
        endpoint.UnpackInputReport(report.data(), report.size());
        for (const HidData& d : endpoint.InputData())
            if (d.isButton && d.usageList.size() != d.maxUsageListLength) __builtin_trap();
        endpoint.CloseEndpoint();
    }
    return 0;
}
