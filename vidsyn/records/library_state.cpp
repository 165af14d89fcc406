// The library-state record is plain data: these checks keep it so, since the exported entries
// rely on a global instance that is ready before any code runs.
#include "vidsyn/records/library_state.h"

#include <type_traits>

#include "vidsyn/records/system_calls.h"

namespace vidsyn {

static_assert(std::is_trivially_destructible_v<LibraryState>,
              "the library state needs no clean-up when the library is unloaded");
static_assert(sizeof(ModeEntry) == 3 * 2 + kModeNameSize + 2 * 2,
              "a mode-table row holds its fields in order, without gaps");

}  // namespace vidsyn
