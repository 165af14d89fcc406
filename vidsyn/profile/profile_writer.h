// The INI writer: sets one key of one section, rebuilding the file through a temporary copy.
#pragma once

#include <cstdint>

namespace vidsyn {
struct LibraryState;
}

namespace vidsyn::profile {

// Returns 1 when the key was written, 0 when a step failed (the file is then unchanged).
int ProfilePutString(LibraryState& lib, const char* section, const char* key, const char* value,
                     const char* path);
void InvalidateSectionCache(LibraryState& lib);

}  // namespace vidsyn::profile
