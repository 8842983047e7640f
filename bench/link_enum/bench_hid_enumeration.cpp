// One enumeration pass of the hidraw back end over 64 nodes, as discovery
// runs it every 100 ms while a device is missing; and the same pass followed
// by the matching that discovery does on the paths.
#include <benchmark/benchmark.h>

#include "kinds/DeviceKinds.h"
#include "link/HidEndpoint.h"
#include "link/HidPath.h"
#include "link/HidrawBackend.h"
#include "tests/support/HidFixtures.h"

namespace {

struct Machine {
    nx::test::FakeSysfs sys;
    std::unique_ptr<nx::link::HidrawBackend> backend;

    explicit Machine(int nodes) {
        for (int i = 0; i < nodes; ++i) {
            switch (i % 4) {
                case 0: sys.AddNode(0x320F, 0x221C, 1, nx::test::MouseInterfaceDescriptor()); break;
                case 1: sys.AddNode(0x0C76, 0x1630, 3, nx::test::HeadsetInterfaceDescriptor()); break;
                default: sys.AddNode(0x046D, uint16_t(0xC000 + i), 0, nx::test::PlainMouseDescriptor()); break;
            }
        }
        nx::link::HidrawBackend::Options o;
        o.sysRoot = sys.SysRoot();
        o.devRoot = sys.DevRoot();
        backend = std::make_unique<nx::link::HidrawBackend>(o);
    }
};

void BM_EnumeratePass(benchmark::State& state) {
    Machine m(int(state.range(0)));
    nx::link::HidEndpoint lister(m.backend.get());
    lister.EnumerateHidPaths();  // the first pass reads every node
    for (auto _ : state) {
        lister.EnumerateHidPaths();
        size_t matched = 0;
        while (const std::string* p = lister.NextHidPath())
            matched += nx::FindInterfaceRow(nx::link::VendorIdFromPath(*p), nx::link::ProductIdFromPath(*p),
                                            nx::link::InterfaceFromPath(*p),
                                            nx::link::CollectionFromPath(*p))
                           .has_value();
        benchmark::DoNotOptimize(matched);
    }
    state.counters["paths"] = double(lister.HidPathCount());
}
BENCHMARK(BM_EnumeratePass)->Arg(64)->Unit(benchmark::kMicrosecond);

// The first pass after start or after every node was replaced: each node's
// descriptor is read and parsed.
void BM_EnumerateColdPass(benchmark::State& state) {
    Machine m(int(state.range(0)));
    for (auto _ : state) {
        nx::link::HidrawBackend::Options o;
        o.sysRoot = m.sys.SysRoot();
        o.devRoot = m.sys.DevRoot();
        nx::link::HidrawBackend fresh(o);
        std::vector<std::string> paths;
        fresh.Enumerate(paths);
        benchmark::DoNotOptimize(paths.data());
    }
}
BENCHMARK(BM_EnumerateColdPass)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
