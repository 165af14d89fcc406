// The global library state and the exported VIDSYN entry, which dispatches every driver call
// to the service tables filled at start-up.
#include "vidsyn/service/library.h"

#include "vidsyn/library_host.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/library_init.h"
#include "vidsyn/service/service_table.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn::service {

namespace {
LibraryState global_library;
}

LibraryState& GlobalLibrary() {
    return global_library;
}

std::int16_t LoadGlobalLibrary(PlatformLinks platform,
                               profile::ProfileLookupObserver* lookup_observer) {
    global_library = LibraryState{};
    global_library.platform = platform;
    global_library.lookup_observer = lookup_observer;
    return LibraryInit(global_library, 0, 0, kLocalHeapSize, nullptr);
}

}  // namespace vidsyn::service

std::int16_t vidsyn::StartLibrary(PlatformLinks platform,
                                  profile::ProfileLookupObserver* lookup_observer) {
    return service::LoadGlobalLibrary(platform, lookup_observer);
}

extern "C" int16_t VIDSYN_WINAPI VIDSYN(uint16_t code, uint16_t argument, void* data) {
    return vidsyn::service::Dispatch(vidsyn::service::GlobalLibrary(), code, argument, data);
}
