// Registered window messages: each name gets a number in 0xC000..0xFFFF that
// stays the same for the whole run of the process, whoever registers it
// first. Between processes messages travel by name (see MessageBus), so the
// numbers never leave the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nx {

inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;
inline constexpr uint32_t kLastRegisteredMessage = 0xFFFF;

// The number of a message name; 0 when the name is empty or the range is used
// up. Names are compared exactly (case matters). Thread-safe.
uint32_t RegisterWindowMessage(std::string_view name);

// The number of a name registered before, without registering it; 0 for a
// name nobody in this process registered (messages from other programs are
// looked up this way, so they cannot fill the registry).
uint32_t FindWindowMessage(std::string_view name);

// The name a number was registered under; empty for an unknown number.
std::string RegisteredMessageName(uint32_t message);

}  // namespace nx
