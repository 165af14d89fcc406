// The profile reader on a 1 MB file of 5,000 sections of 10 keys: a cold read of a key in the
// last section (block-wise header search, the cache stale every time), a cached read of a
// second key of that section, and, as the baseline, inih parsing the same bytes whole to
// find the same key.
#include <benchmark/benchmark.h>
#include <ini.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/support/memory_platform.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/profile_writer.h"
#include "vidsyn/records/library_state.h"

namespace {

using namespace vidsyn;

constexpr int kSections = 5000;
constexpr int kKeys = 10;
constexpr const char* kPath = "C:\\TAVK\\TIMING\\TIMING.INI";
constexpr const char* kLastSection = "MODE4999";

std::string TimingFile() {
    std::string file;
    file.reserve(1 << 20);
    static const char* const keys[kKeys] = {"H_TOTAL", "H_DISP", "H_FRONT", "H_SYNC", "H_BACK",
                                            "V_TOTAL", "V_DISP", "V_FRONT", "V_SYNC", "V_BACK"};
    for (int s = 0; s < kSections; ++s) {
        file += "[MODE" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < kKeys; ++k)
            file += std::string(keys[k]) + "=" + std::to_string(100000 + s * 10 + k) + ",+,0\r\n";
    }
    return file;
}

struct Fixture {
    std::string bytes = TimingFile();
    vidsyn_test::MemoryPlatform disk;
    std::unique_ptr<LibraryState> lib = std::make_unique<LibraryState>();
    Fixture() {
        disk.SetFile(kPath, bytes);
        lib->platform = &disk;
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void ColdRead(benchmark::State& state) {
    Fixture& f = Shared();
    char value[64];
    for (auto _ : state) {
        profile::InvalidateSectionCache(*f.lib);
        benchmark::DoNotOptimize(
            profile::ProfileGetString(*f.lib, kLastSection, "H_TOTAL", "", value, 64, kPath));
    }
    if (std::strcmp(value, "149990,+,0") != 0) state.SkipWithError("wrong value read");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(f.bytes.size());
}
BENCHMARK(ColdRead)->Unit(benchmark::kMicrosecond);

void CachedRead(benchmark::State& state) {
    Fixture& f = Shared();
    char value[64];
    profile::InvalidateSectionCache(*f.lib);
    profile::ProfileGetString(*f.lib, kLastSection, "H_TOTAL", "", value, 64, kPath);
    f.disk.ResetCounts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            profile::ProfileGetString(*f.lib, kLastSection, "V_BACK", "", value, 64, kPath));
    }
    if (std::strcmp(value, "149999,+,0") != 0) state.SkipWithError("wrong value read");
    if (f.disk.TotalOpens() != 0) state.SkipWithError("the cached read opened the file");
}
BENCHMARK(CachedRead)->Unit(benchmark::kNanosecond);

struct InihSearch {
    std::string value;
};

int InihHandler(void* user, const char* section, const char* name, const char* value) {
    auto* search = static_cast<InihSearch*>(user);
    if (search->value.empty() && std::strcmp(section, kLastSection) == 0 &&
        std::strcmp(name, "H_TOTAL") == 0)
        search->value = value;
    return 1;
}

void InihFullParse(benchmark::State& state) {
    Fixture& f = Shared();
    InihSearch search;
    for (auto _ : state) {
        search.value.clear();
        benchmark::DoNotOptimize(ini_parse_string(f.bytes.c_str(), InihHandler, &search));
    }
    if (search.value != "149990,+,0") state.SkipWithError("inih found another value");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
}
BENCHMARK(InihFullParse)->Unit(benchmark::kMicrosecond);

}  // namespace
