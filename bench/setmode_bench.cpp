// The driver's road on the bundled example machine: a full SetMode (host time per call against
// the virtual time the simulated card says it lasted), FindMode, and library start-up. Each
// also counts the profile files the library opened through the platform, and for SetMode the
// distinct profile sections it read; the reader's one-section cache should keep the two
// close.
//
// Counters, per call: virtual_ms (what the mode set takes on the simulated card),
// host_per_virtual (host time, the CPU time of the thread, over virtual time; the target is at
// most 1/2000 = 0.0005),
// opens (profile files opened), sections (distinct file and section pairs read),
// accesses (what the trace counts: port and memory-mapped accesses, and system events),
// allocations (heap allocations of the whole program during the call).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "bench/allocation_counter.h"
#include "bench/host_clock.h"
#include "simpc/simulated_pc.h"
#include "tests/support/fault_platform.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/library_init.h"
#include "vidsyn/service/service_table.h"
#include "vidsyn/vidsyn.h"

namespace {

namespace fs = std::filesystem;
using vidsyn::LibraryState;

// Forwards to the simulated PC and counts the files the library opens. At each open, the
// reader's cache names the section its previous miss read; the distinct names are kept in
// fixed arrays, so that counting allocates nothing in the calls it measures.
class CountingPlatform : public vidsyn_test::FaultPlatform {
  public:
    CountingPlatform(vidsyn::SystemServices& inner, const LibraryState& lib)
        : FaultPlatform(inner), lib_(lib) {}

    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override {
        ++opens;
        NoteCachedSection();
        return FaultPlatform::Lopen(path, mode);
    }
    void Reset() {
        opens = 0;
        sections = 0;
        skip_next_ = true;
    }
    // Adds the section the last miss read; call after the operation.
    void Finish() {
        skip_next_ = false;
        NoteCachedSection();
    }

    int opens = 0;
    int sections = 0;  // distinct file and section pairs

  private:
    using Name = std::array<char, vidsyn::kNameSize>;
    void NoteCachedSection() {
        const auto& reader = lib_.profile.reader;
        const bool note = !skip_next_ && !reader.cache_stale;
        skip_next_ = false;
        if (!note) return;
        for (int i = 0; i < sections; ++i) {
            if (std::strcmp(files_[i].data(), reader.cached_file) == 0 &&
                std::strcmp(names_[i].data(), reader.cached_section) == 0)
                return;
        }
        if (sections == kMaxSections) return;
        std::memcpy(files_[sections].data(), reader.cached_file, sizeof reader.cached_file);
        std::memcpy(names_[sections].data(), reader.cached_section, sizeof reader.cached_section);
        ++sections;
    }
    static constexpr int kMaxSections = 64;
    const LibraryState& lib_;
    bool skip_next_ = true;
    std::array<Name, kMaxSections> files_{};
    std::array<Name, kMaxSections> names_{};
};

// A private copy of the example machine folder, removed again at the end.
struct ExampleFolder {
    fs::path path;
    ExampleFolder() {
        std::random_device random;
        path = fs::temp_directory_path() / ("vidsyn-bench-" + std::to_string(random()));
        fs::copy(VIDSYN_SOURCE_DIR "/examples/machine", path, fs::copy_options::recursive);
    }
    ~ExampleFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The simulated PC of a machine folder with the library started on it, resources handed
// over and the driver enabled.
struct ExampleMachine {
    std::unique_ptr<simpc::SimulatedPc> pc;
    std::unique_ptr<LibraryState> lib = std::make_unique<LibraryState>();
    std::unique_ptr<CountingPlatform> counting;

    ExampleMachine(const fs::path& folder, bool trace) {
        simpc::LoadErrors errors;
        pc = simpc::SimulatedPc::Load(folder, errors);
        if (!pc) return;
        pc->set_trace_enabled(trace);
        counting = std::make_unique<CountingPlatform>(*pc, *lib);
        lib->platform = {counting.get(), pc.get()};
        lib->lookup_observer = pc.get();
        vidsyn::service::LibraryInit(*lib, 0, 0, 1024, nullptr);
        DriverResources resources = {};
        resources.mmio_selector = pc->config().mmio_selector;
        Call(VIDSYN_SET_RESOURCES, 0, &resources);
        Call(VIDSYN_ENABLE, 0, nullptr);
    }
    std::int16_t Call(std::uint16_t code, std::uint16_t argument, void* data) {
        return vidsyn::service::Dispatch(*lib, code, argument, data);
    }
};

ModeRequest Request(std::uint16_t width, std::uint16_t height, std::uint16_t bpp) {
    ModeRequest request = {};
    request.width = width;
    request.height = height;
    request.bpp = bpp;
    return request;
}

// What the mode sets of one benchmark added up to.
struct ModeSetTotals {
    double accesses = 0, host_ns = 0, virtual_ns = 0, opens = 0, sections = 0, allocations = 0;
    std::int64_t calls = 0;

    // Sets one mode, measuring the host time and the allocations of the call only.
    bool Set(ExampleMachine& machine, ModeRequest request, bool trace) {
        machine.counting->Reset();
        const std::uint64_t start_virtual = machine.pc->time_ns();
        const std::int64_t start_allocations = vidsyn_bench::AllocationCount();
        const double start = vidsyn_bench::ThreadCpuNanoseconds();
        const std::uint64_t start_seq = machine.pc->trace().next_seq();
        const std::int16_t result = machine.Call(VIDSYN_SET_MODE, 0, &request);
        accesses += static_cast<double>(machine.pc->trace().next_seq() - start_seq);
        const double host = vidsyn_bench::ThreadCpuNanoseconds() - start;
        allocations += static_cast<double>(vidsyn_bench::AllocationCount() - start_allocations);
        host_ns += host;
        virtual_ns += static_cast<double>(machine.pc->time_ns() - start_virtual);
        machine.counting->Finish();
        opens += machine.counting->opens;
        sections += machine.counting->sections;
        ++calls;
        if (trace) machine.pc->TakeTraceText();
        last_host_seconds = host / 1e9;
        return result == 0;
    }
    void Report(benchmark::State& state) const {
        if (calls == 0) return;
        const auto n = static_cast<double>(calls);
        state.counters["virtual_ms"] = virtual_ns / 1e6 / n;
        state.counters["host_per_virtual"] = host_ns / virtual_ns;
        state.counters["opens"] = opens / n;
        state.counters["accesses"] = accesses / n;
        state.counters["sections"] = sections / n;
        state.counters["allocations"] = allocations / n;
        state.SetItemsProcessed(calls);
    }
    double last_host_seconds = 0;
};

// Sets the modes in turn on one machine.
void RunModeSets(benchmark::State& state, bool trace, std::initializer_list<ModeRequest> modes) {
    ExampleFolder folder;
    ExampleMachine machine(folder.path, trace);
    if (!machine.pc) {
        state.SkipWithError("the example machine does not load");
        return;
    }
    ModeSetTotals totals;
    for (auto _ : state) {
        for (const ModeRequest& mode : modes) {
            if (!totals.Set(machine, mode, trace)) state.SkipWithError("the mode set failed");
        }
    }
    totals.Report(state);
}

void SetModeSameDepth(benchmark::State& state) {
    RunModeSets(state, false, {Request(1024, 768, 16)});
}
BENCHMARK(SetModeSameDepth)->Unit(benchmark::kMillisecond);

// 8, 16 and 24 bits in turn: every set runs the depth-change preparation too.
void SetModeEachDepth(benchmark::State& state) {
    RunModeSets(state, false,
                {Request(1024, 768, 8), Request(800, 600, 16), Request(640, 480, 24)});
}
BENCHMARK(SetModeEachDepth)->Unit(benchmark::kMillisecond);

// As the vidsyn tool runs it, with the simulated PC's trace recording every access.
void SetModeWithTrace(benchmark::State& state) {
    RunModeSets(state, true, {Request(1024, 768, 16)});
}
BENCHMARK(SetModeWithTrace)->Unit(benchmark::kMillisecond);

// The first mode set of a process, as `vidsyn set` runs it: each iteration starts the
// simulated PC and the library afresh (not timed) and times the one set that follows.
void SetModeFirstOfProcess(benchmark::State& state) {
    ExampleFolder folder;
    ModeSetTotals totals;
    for (auto _ : state) {
        ExampleMachine machine(folder.path, true);
        if (!machine.pc) {
            state.SkipWithError("the example machine does not load");
            return;
        }
        if (!totals.Set(machine, Request(1024, 768, 16), true))
            state.SkipWithError("the mode set failed");
        state.SetIterationTime(totals.last_host_seconds);
    }
    totals.Report(state);
}
BENCHMARK(SetModeFirstOfProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

void FindMode(benchmark::State& state) {
    ExampleFolder folder;
    ExampleMachine machine(folder.path, false);
    if (!machine.pc) {
        state.SkipWithError("the example machine does not load");
        return;
    }
    double opens = 0;
    for (auto _ : state) {
        ModeRequest request = Request(1000, 700, 16);
        machine.counting->Reset();
        benchmark::DoNotOptimize(machine.Call(VIDSYN_FIND_MODE, 0, &request));
        opens += machine.counting->opens;
    }
    state.counters["opens"] = opens / static_cast<double>(state.iterations());
}
BENCHMARK(FindMode)->Unit(benchmark::kMicrosecond);

void StartUp(benchmark::State& state) {
    ExampleFolder folder;
    ExampleMachine machine(folder.path, false);
    if (!machine.pc) {
        state.SkipWithError("the example machine does not load");
        return;
    }
    double opens = 0;
    for (auto _ : state) {
        *machine.lib = LibraryState{};
        machine.lib->platform = {machine.counting.get(), machine.pc.get()};
        machine.lib->lookup_observer = machine.pc.get();
        machine.counting->Reset();
        benchmark::DoNotOptimize(vidsyn::service::LibraryInit(*machine.lib, 0, 0, 1024, nullptr));
        opens += machine.counting->opens;
    }
    state.counters["opens"] = opens / static_cast<double>(state.iterations());
}
BENCHMARK(StartUp)->Unit(benchmark::kMicrosecond);

}  // namespace
