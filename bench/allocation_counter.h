// Counts the heap allocations of the benchmark program: the global operator new is replaced
// so that a benchmark can read how many allocations the code it times made.
#pragma once

#include <cstdint>

namespace vidsyn_bench {

// Allocations through operator new since the program started.
std::int64_t AllocationCount();

}  // namespace vidsyn_bench
