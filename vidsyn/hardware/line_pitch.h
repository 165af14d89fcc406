// The scan-line pitch: the CRT controller offset with its overflow bits, the drawing
// engine's three stride registers and, while the streams registers are on, the streams
// stride.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::hardware {

// Programs a scan line of pixels pixels at the profile's cur_bpp and stores pixels in
// line_pitch.
void SetLinePitch(LibraryState& lib, DisplayProfile& profile, std::uint16_t pixels);

}  // namespace vidsyn::hardware
