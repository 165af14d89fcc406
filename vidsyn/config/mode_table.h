// The mode table of a display profile: the modes the monitor's section of MONITOR.INI lists
// and the card file's "RESOLUTIONS" section offers, within the monitor's largest resolution.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::config {

constexpr std::uint16_t kFrequenciesComputed = 2;  // freq_state: every build computes them

// -> 0 when the table was built; 1 when the monitor's section lists no entries or lists more
// than 50 usable modes (the first 50 are kept, without frequencies).
std::int16_t BuildModeTable(LibraryState& lib, DisplayProfile& profile);

// Reads a mode's width, height and bits per pixel from the first three numbers of text (a
// mode name such as "640,480,8" or "640*480*8", or a whole MONITOR.INI entry line).
void ParseModeName(LibraryState& lib, const char* text, std::uint16_t& width, std::uint16_t& height,
                   std::uint16_t& bpp);

}  // namespace vidsyn::config
