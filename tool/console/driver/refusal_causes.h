// Why a VIDSYN call is refused: the cause that applies to a call in the library's present
// state, worked out before the call, so that the console can name it next to the result.
#pragma once

#include <cstdint>
#include <string>

#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

// The cause a refusal of the call would have, or "" when the call would not be refused
// (or the result needs no cause: a count, a level). The record is what the caller passes:
// null for none. For a mode search the request's depth is read from it.
std::string RefusalCause(const vidsyn::LibraryState& lib, std::uint16_t code,
                         std::uint16_t argument, const void* record);

}  // namespace vidsyn_tool
