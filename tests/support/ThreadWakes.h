// The process's threads by name: how many times each slept and woke
// (voluntary context switches), summed over the threads of that name.
#pragma once

#include <dirent.h>

#include <fstream>
#include <map>
#include <string>

namespace nx::testing {

inline std::map<std::string, long> ThreadWakes() {
    std::map<std::string, long> wakes;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) return wakes;
    while (dirent* d = ::readdir(dir)) {
        if (d->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + d->d_name;
        std::string name;
        std::getline(std::ifstream(task + "/comm"), name);
        std::ifstream status(task + "/status");
        long count = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) count = std::stol(line.substr(24));
        if (!name.empty()) wakes[name] += count;
    }
    ::closedir(dir);
    return wakes;
}

}  // namespace nx::testing
