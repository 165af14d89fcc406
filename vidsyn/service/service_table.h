// The service tables behind the exported VIDSYN entry: the standard table for codes 0 to 11,
// the extended table for codes 0x1000 to 0x1002, and the dispatch between them.
#pragma once

#include <cstdint>

namespace vidsyn {
struct LibraryState;
}

namespace vidsyn::service {

// Calls the service installed for code with (argument, data) and returns its result; -1 for
// a code outside both tables, and for an entry that holds no service yet.
std::int16_t Dispatch(LibraryState& lib, std::uint16_t code, std::uint16_t argument, void* data);

// Fills every entry of both tables with NotSupported, then installs the services: codes 0 to
// 8 and 11 and the three extended codes; codes 9 and 10 keep NotSupported.
void InstallServices(LibraryState& lib);

}  // namespace vidsyn::service
