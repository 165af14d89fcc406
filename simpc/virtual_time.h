// Virtual time of the simulated PC: nanoseconds since power-on, advanced only by the
// machine's own accesses, never by the host's clock, so every run is the same.
#pragma once

#include <cstdint>

namespace simpc {

// What one port access (8 or 16 bits) or one memory-mapped access costs.
constexpr std::uint64_t kAccessCostNs = 1000;

}  // namespace simpc
