// A timing that puts a size and a refresh inside a monitor's ranges, worked out as modeline
// generators for TV, arcade and fixed-frequency monitors work one out: the line frequency
// first (the one the wish needs, moved into the monitor's range), then the refresh (the
// number of lines at that line frequency closest to the wish, inside the refresh range), and
// the porches and syncs those monitors expect at that line frequency. Unlike CVT and GTF it
// goes down to the 15 kHz of a TV. Progressive timings only.
#pragma once

#include <optional>
#include <string>

#include "display_standards/timing.h"

namespace vidsyn_tool {

struct MonitorRange {
    double h_min_khz = 0, h_max_khz = 0;  // line frequency
    double v_min_hz = 0, v_max_hz = 0;    // refresh
};

struct FitResult {
    std::optional<display_standards::Timing> timing;
    std::string why;  // why there is none
};

// The porches and syncs by line frequency:
//   below 20 kHz (TV):    horizontal 1.65 us front porch, 4.7 us sync, 5.7 us back porch;
//                         vertical 3 lines front porch, 3 lines sync, a back porch of 1 ms
//   20 to 28 kHz:         horizontal 0.8, 4.0 and 3.2 us; vertical as a TV
//   28 kHz and above:     horizontal 2 %, 12 % and 6 % of the line (VGA's shares); vertical 1
//                         line front porch, 3 lines sync, sync and back porch 550 us
// Horizontal values are whole characters of 8 pixels, at least one each; the lines that the
// refresh adds beyond the blanking go half before, half after the picture. Both syncs are
// negative. The pixel clock is the total times the line frequency, in kHz.
FitResult FitTiming(int width, int height, double refresh_hz, const MonitorRange& range);

}  // namespace vidsyn_tool
