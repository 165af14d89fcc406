// Where each profile file lies under the installation directory.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::profile {

enum class ProfileFile : std::uint16_t {
    kCardFile = 0,
    kMonitorFile = 1,
    kTimingFile = 2,
    kInstallFile = 3,
    kFontFile = 4,
    kAdjustFile = 5,
    kNamedFile = 6,
};

// The full path, in a shared text valid until the next call.
const char* ProfileFilePath(LibraryState& lib, DisplayProfile& profile, ProfileFile file,
                            const char* name);
const char* InstallDirectory(LibraryState& lib, DisplayProfile& profile);
std::int16_t WindowsVersionCode(LibraryState& lib);

}  // namespace vidsyn::profile
