// The library instance behind the exported entries. VIDSYN (and VSC) work on one global
// library state; a program that hosts the library (the tool, a test) attaches it to a
// platform and starts it here, as the system does when it loads the library.
#pragma once

#include <cstdint>

#include "vidsyn/platform/platform.h"

namespace vidsyn {
struct LibraryState;
}  // namespace vidsyn
namespace vidsyn::profile {
class ProfileLookupObserver;
}  // namespace vidsyn::profile

namespace vidsyn::service {

// The heap size the system passes at load time: the library has a small local heap.
constexpr std::uint16_t kLocalHeapSize = 1024;

// The global library state of the exported entries.
LibraryState& GlobalLibrary();

// Starts the global library afresh on platform, with the lookup observer when given: every
// field back to its load-time value, then LibraryInit. Returns LibraryInit's result (always 1).
std::int16_t LoadGlobalLibrary(PlatformLinks platform,
                               profile::ProfileLookupObserver* lookup_observer = nullptr);

}  // namespace vidsyn::service
