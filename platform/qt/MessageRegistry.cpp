#include "platform/qt/MessageRegistry.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace nx {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, uint32_t> numbers;
    std::vector<std::string> names;  // index = number - kFirstRegisteredMessage
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // lives until the process ends
    return *registry;
}

}  // namespace

uint32_t RegisterWindowMessage(std::string_view name) {
    if (name.empty()) return 0;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const std::string key(name);
    if (auto it = r.numbers.find(key); it != r.numbers.end()) return it->second;
    const uint32_t number = kFirstRegisteredMessage + static_cast<uint32_t>(r.names.size());
    if (number > kLastRegisteredMessage) return 0;
    r.names.push_back(key);
    r.numbers.emplace(key, number);
    return number;
}

uint32_t FindWindowMessage(std::string_view name) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.numbers.find(std::string(name));
    return it == r.numbers.end() ? 0 : it->second;
}

std::string RegisteredMessageName(uint32_t message) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (message < kFirstRegisteredMessage) return {};
    const size_t index = message - kFirstRegisteredMessage;
    return index < r.names.size() ? r.names[index] : std::string();
}

}  // namespace nx
