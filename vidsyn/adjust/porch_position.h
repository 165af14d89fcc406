// The picture's position as a percentage: where the back porch lies within the blanking that
// display and sync leave over, and setting both porches from such a percentage.
#pragma once

#include <cstdint>

#include "vidsyn/records/timing_params.h"

namespace vidsyn::adjust {

// (bp - 1) x 100 / (total - disp - sync - 2), from the fields as unsigned 16-bit numbers in
// signed 32-bit arithmetic, truncated toward zero, low 16 bits returned. A timing whose
// blanking is exactly the sync and two pixels (or lines) has no room to move: it reports 0 %.
std::uint16_t PorchPercent(const TimingParams& timing, bool vertical);

// bp = span x percent / 100 + 1 and fp = total - disp - sync - bp, the total kept: 0 % gives
// a back porch of 1, 100 % a front porch of 1.
void SetPorchPercent(TimingParams& timing, std::uint16_t percent, bool vertical);

}  // namespace vidsyn::adjust
