// Timings worked out from the VESA formulas for a size and a refresh: CVT with normal
// blanking, with reduced blanking version 1 and version 2, and GTF.
#pragma once

#include <optional>

#include "display_standards/timing.h"

namespace display_standards {

enum class TimingMethod { kCvt, kCvtRb, kCvtRb2, kGtf };

// "CVT", "CVT reduced blanking", "CVT reduced blanking v2", "GTF".
const char* TimingMethodName(TimingMethod method);

// The progressive timing of width x height at refresh_hz (frames per second) by method;
// nullopt when the formula gives none (a size or a refresh of 0 or less, a refresh so high
// that no line is left for the picture).
// - CVT (normal blanking): the blanking from the duty-cycle curve (C' 30 %, M' 300 %/kHz, at
//   least 20 %), a horizontal sync of 8 % of the line rounded down to a cell, at least 550 us
//   of vertical sync and back porch after a front porch of 3 lines; a vertical sync of 4 to
//   10 lines by the aspect ratio; negative horizontal and positive vertical sync.
// - CVT reduced blanking (v1): 160 pixels of horizontal blanking (sync 32, back porch 80), a
//   vertical front porch of 3 lines, at least 460 us of vertical blanking; positive
//   horizontal and negative vertical sync; at least 7 lines of vertical back porch.
// - Both: worked out for the width rounded down to whole cells of 8 pixels, the pixel clock
//   rounded down to a multiple of 0.25 MHz; the pixels past the last whole cell (1366 is
//   1360 and 6) are then added to the display and the total, the porches, sync and clock
//   kept.
// - CVT reduced blanking v2: 80 pixels of horizontal blanking (front porch 8, sync 32), a
//   vertical sync of 8 lines after a front porch of at least 1 line and before a back porch of
//   6, at least 460 us of vertical blanking; the pixel clock rounded down to a whole kHz; the
//   width kept as given.
// - GTF: the default curve (C 40 %, M 600 %/kHz, K 128, J 20 %), 550 us of sync and back
//   porch, a vertical front porch of 1 line and sync of 3, a horizontal sync of 8 % of the
//   line; the width and the horizontal blanking in whole character cells of 8 pixels, the
//   pixel clock rounded to the nearest kHz.
std::optional<Timing> GenerateTiming(int width, int height, double refresh_hz, TimingMethod method);

}  // namespace display_standards
