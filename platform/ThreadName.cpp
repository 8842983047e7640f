#include "platform/ThreadName.h"

#include <pthread.h>

namespace nx {

bool SetCurrentThreadName(std::string_view name) {
    // pthread_setname_np refuses a name longer than the kernel keeps.
    const std::string cut(name.substr(0, kThreadNameMax));
    return ::pthread_setname_np(::pthread_self(), cut.c_str()) == 0;
}

std::string CurrentThreadName() {
    char buf[kThreadNameMax + 1] = {};
    if (::pthread_getname_np(::pthread_self(), buf, sizeof buf) != 0) return {};
    return buf;
}

}  // namespace nx
