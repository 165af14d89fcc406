// The two records that nearly every library operation takes, declared for headers that only
// pass them by reference.
#pragma once

namespace vidsyn {
struct LibraryState;
struct DisplayProfile;
}  // namespace vidsyn
