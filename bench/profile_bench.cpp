// The profile reader on a 1 MB file of 5,000 sections of 10 keys: a cold read of a key in the
// last section (block-wise header search, the cache stale every time), a cached read of a
// second key of that section, and, as the baseline, inih parsing the same bytes whole to
// find the same key. Then the cold read through a real file on the host's disk against a
// plain scan of the same file in blocks of the reader's size, as its baseline.
#include <benchmark/benchmark.h>
#include <ini.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "bench/host_clock.h"
#include "simpc/simulated_pc.h"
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

// The same file on the host's disk, read through the simulated PC's file functions in host
// mode (one read call per block, as the tool's `profile get` without a machine does).
struct RealFile {
    std::string bytes = TimingFile();
    std::filesystem::path path;
    std::unique_ptr<simpc::SimulatedPc> pc = simpc::SimulatedPc::ForHostFiles();
    std::unique_ptr<LibraryState> lib = std::make_unique<LibraryState>();
    RealFile() {
        std::random_device random;
        path = std::filesystem::temp_directory_path() /
               ("vidsyn-bench-" + std::to_string(random()) + ".ini");
        std::ofstream(path, std::ios::binary) << bytes;
        lib->platform = pc.get();
        lib->lookup_observer = pc.get();
    }
    ~RealFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

// Reads the file in blocks of the reader's size until the header text turns up; the bytes
// before a block's end that could start a header cut by it are carried into the next block.
bool BlockScan(vidsyn::SystemServices& platform, const char* path, std::string_view header) {
    constexpr std::uint16_t kBlock = vidsyn::kSectionBufferSize - 1;
    char block[kBlock];
    const HFILE file = platform.Lopen(path, OF_READ);
    if (file == HFILE_ERROR) return false;
    std::size_t kept = 0;
    bool found = false;
    for (;;) {
        const std::uint16_t got =
            platform.Lread(file, block + kept, static_cast<std::uint16_t>(kBlock - kept));
        if (got == kLreadError) break;
        const std::size_t length = kept + got;
        if (std::string_view(block, length).find(header) != std::string_view::npos) {
            found = true;
            break;
        }
        if (got < kBlock - kept) break;
        kept = std::min(header.size() - 1, length);
        std::memmove(block, block + length - kept, kept);
    }
    platform.Lclose(file);
    return found;
}

// The cold read of the last section's key and the block scan, timed in turn in each iteration
// so that both see the same machine; reader_per_block_scan is the ratio of their host times.
void RealFileColdRead(benchmark::State& state) {
    static RealFile f;
    const std::string path = f.path.string();
    char value[64] = {};
    double reader_ns = 0, scan_ns = 0;
    bool scan_found = true;
    for (auto _ : state) {
        const double start = vidsyn_bench::ThreadCpuNanoseconds();
        profile::InvalidateSectionCache(*f.lib);
        benchmark::DoNotOptimize(profile::ProfileGetString(*f.lib, kLastSection, "H_TOTAL", "",
                                                           value, 64, path.c_str()));
        const double middle = vidsyn_bench::ThreadCpuNanoseconds();
        scan_found = BlockScan(*f.pc, path.c_str(), "[MODE4999]") && scan_found;
        const double end = vidsyn_bench::ThreadCpuNanoseconds();
        reader_ns += middle - start;
        scan_ns += end - middle;
    }
    if (std::strcmp(value, "149990,+,0") != 0) state.SkipWithError("wrong value read");
    if (!scan_found) state.SkipWithError("the block scan missed the header");
    const auto n = static_cast<double>(state.iterations());
    state.counters["reader_us"] = reader_ns / n / 1e3;
    state.counters["block_scan_us"] = scan_ns / n / 1e3;
    state.counters["reader_per_block_scan"] = scan_ns > 0 ? reader_ns / scan_ns : 0;
}
BENCHMARK(RealFileColdRead)->Unit(benchmark::kMicrosecond);

}  // namespace
