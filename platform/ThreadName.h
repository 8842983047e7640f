// Names of the program's own threads, as tools show them (top -H, ps -L,
// /proc/PID/task/*/comm, a debugger's thread list). The kernel keeps 15
// characters; longer names are cut.
#pragma once

#include <string>
#include <string_view>

namespace nx {

inline constexpr size_t kThreadNameMax = 15;

// Names the calling thread. Returns false when the system refused the name.
bool SetCurrentThreadName(std::string_view name);

// The calling thread's name as the system keeps it.
std::string CurrentThreadName();

}  // namespace nx
