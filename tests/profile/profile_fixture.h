// A library state on an in-memory disk, shared by the profile engine's tests.
#pragma once

#include <memory>
#include <string>

#include "tests/support/fault_platform.h"
#include "tests/support/memory_platform.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_test {

struct ProfileFixture {
    MemoryPlatform disk;
    FaultPlatform faults{disk};
    std::unique_ptr<vidsyn::LibraryState> state = std::make_unique<vidsyn::LibraryState>();
    vidsyn::LibraryState& lib = *state;

    ProfileFixture() { lib.platform = {&faults, &disk}; }
};

}  // namespace vidsyn_test
