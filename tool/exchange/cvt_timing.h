// The VESA CVT timing of a mode, worked out by libxcvt, for the standard timings of an EDID
// that are not DMT modes.
#pragma once

#include <optional>

#include "tool/exchange/modeline.h"

namespace vidsyn_tool {

// The CVT timing (normal blanking) of width x height at refresh_hz; nullopt when libxcvt
// gives none.
std::optional<ExchangeTiming> CvtTiming(int width, int height, int refresh_hz);

}  // namespace vidsyn_tool
