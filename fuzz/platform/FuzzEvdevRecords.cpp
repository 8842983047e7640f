// The /dev/input reader on whatever a node hands over: the input is written
// to a stand-in keyboard node (a pipe, read as raw records) which then
// closes; the reader must take it all, dropped stretches included, without
// reading past its buffers, and close the node at its end.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <thread>

#include "platform/EvdevCapture.h"
#include "tests/support/FakeEvdev.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 32768) return 0;  // within one pipe buffer
    nx::test::FakeEvdev fake;
    const std::string node = "/dev/input/event3";
    fake.Add(node, nx::platform::kEvdevKeyboard);
    fake.withForwarder = false;
    std::map<uint16_t, int> seen;  // the last value of each code (reader thread only)
    nx::platform::EvdevCapture capture(fake.Ops());
    if (capture.Start([&seen](const nx::platform::EvdevInput& in) { seen[in.code] = in.value; }) != 1) std::abort();
    fake.Write(node, data, size);
    fake.Unplug(node);
    // The reader closes the node once it has read everything to the end.
    for (int i = 0; i < 5000 && fake.OpenFds() != 0; ++i) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (fake.OpenFds() != 0) std::abort();
    capture.Stop();
    return 0;
}
