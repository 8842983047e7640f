// Load a keyboard profile (the installed default: 170 key assignments and two
// custom colour groups of 126 colours), change one record, save it. The save
// is the real whole-file write (temporary file, fsync, rename), once into a
// folder on disk and once on tmpfs, where the flush costs nothing and what is
// left is the program's own work.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "profiles/JsonFileStore.h"
#include "profiles/KeyboardProfileData.h"

namespace {

std::string MakeFolder(bool onTmpfs) {
    const char* base = getenv("TMPDIR");
    std::string root = base && base[0] ? base : "/tmp";
    if (onTmpfs && access("/dev/shm", W_OK) == 0) root = "/dev/shm";
    std::string tmpl = root + "/nx-bench-XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl + "/" : std::string();
}

void LoadChangeSave(benchmark::State& state, bool onTmpfs) {
    const std::string folder = MakeFolder(onTmpfs);
    const std::string defaults = std::string(NXRB31_SOURCE_DIR) + "/DefaultData/keyboard.Json";
    const std::string path = folder + "bench.Json";
    nx::CopyFileBytes(defaults, path);
    int round = 0;
    for (auto _ : state) {
        nx::CKeyboardProfiledata data;
        data.SetDefaultPath(defaults);
        data.SetProfilePath(path);
        data.LoadDeviceSection(path);
        benchmark::DoNotOptimize(data.GetKeyList());
        benchmark::DoNotOptimize(data.GetGroupColors(data.GetGroupIndex(), 126));
        nx::LightSetting li = data.GetLightInfo();
        li.red = static_cast<uint8_t>(++round);
        data.SetLightInfo(li);
        if (!data.Save()) state.SkipWithError("save failed");
    }
    unlink(path.c_str());
    rmdir(folder.c_str());
}

void BM_KeyboardProfileLoadChangeSave(benchmark::State& state) { LoadChangeSave(state, false); }
void BM_KeyboardProfileLoadChangeSaveTmpfs(benchmark::State& state) { LoadChangeSave(state, true); }

BENCHMARK(BM_KeyboardProfileLoadChangeSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyboardProfileLoadChangeSaveTmpfs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
