// The replaced global operator new and delete of the benchmark program. Every form of new
// that the standard library routes through the plain one (arrays, nothrow) is counted too.
#include "bench/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::int64_t> allocations{0};
}

namespace vidsyn_bench {
std::int64_t AllocationCount() {
    return allocations.load(std::memory_order_relaxed);
}
}  // namespace vidsyn_bench

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
