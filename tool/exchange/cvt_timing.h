// The VESA CVT timing of a mode, worked out by libxcvt: normal blanking (also for the
// standard timings of an EDID that are not DMT modes) and reduced blanking.
#pragma once

#include <optional>

#include "tool/exchange/modeline.h"

namespace vidsyn_tool {

// The CVT timing (normal blanking) of width x height at refresh_hz; nullopt when libxcvt
// gives none.
std::optional<ExchangeTiming> CvtTiming(int width, int height, int refresh_hz);

// The same at any refresh, with reduced blanking (version 1) when reduced is set.
std::optional<ExchangeTiming> CvtTiming(int width, int height, double refresh_hz, bool reduced);

}  // namespace vidsyn_tool
