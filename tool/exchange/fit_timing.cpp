// Fitting a size and a refresh into a monitor's line frequency and refresh ranges.
#include "tool/exchange/fit_timing.h"

#include <algorithm>
#include <cmath>

#include "tool/exchange/exchange_text.h"

namespace vidsyn_tool {

namespace {

struct Blanking {
    double h_fp_us, h_sync_us, h_bp_us;  // horizontal, in microseconds
    int v_fp, v_sync, v_bp;              // vertical, in lines: the least the monitor needs
};

Blanking BlankingAt(double khz) {
    const double line_us = 1000.0 / khz;
    if (khz < 28) {
        const int back = static_cast<int>(std::ceil(1.0 * khz));  // 1 ms of lines
        if (khz < 20) return {1.65, 4.7, 5.7, 3, 3, back};
        return {0.8, 4.0, 3.2, 3, 3, back};
    }
    const int sync_and_back = static_cast<int>(std::ceil(0.55 * khz));
    return {line_us * 0.02, line_us * 0.12, line_us * 0.06, 1, 3, std::max(1, sync_and_back - 3)};
}

int BlankLines(double khz) {
    const Blanking b = BlankingAt(khz);
    return b.v_fp + b.v_sync + b.v_bp;
}

// A time as whole characters of 8 pixels at the clock, at least one.
int Characters(double us, double clock_mhz) {
    return std::max(1, static_cast<int>(std::lround(us * clock_mhz / 8))) * 8;
}

}  // namespace

FitResult FitTiming(int width, int height, double refresh_hz, const MonitorRange& range) {
    FitResult result;
    if (width < 8 || height < 1 || !(refresh_hz > 0) || !(range.h_min_khz > 0) ||
        range.h_max_khz < range.h_min_khz || !(range.v_min_hz > 0) ||
        range.v_max_hz < range.v_min_hz) {
        result.why = "no size, refresh or ranges to fit";
        return result;
    }
    // The line frequency first: the one that carries the picture and its blanking at the
    // wished refresh, moved into the monitor's range.
    double khz = refresh_hz * (height + 25) / 1000.0;
    for (int i = 0; i < 3; ++i) khz = refresh_hz * (height + BlankLines(khz)) / 1000.0;
    khz = std::clamp(khz, range.h_min_khz, range.h_max_khz);
    // Then the refresh: the lines closest to the wish, within what the refresh range allows
    // and no fewer than the picture and its blanking.
    const int least = height + BlankLines(khz);
    const int fewest_for_range = static_cast<int>(std::ceil(khz * 1000.0 / range.v_max_hz - 1e-9));
    const int most_for_range = static_cast<int>(std::floor(khz * 1000.0 / range.v_min_hz + 1e-9));
    if (least > most_for_range) {
        result.why = Format(
            "%d lines do not fit: at %.3f kHz the monitor's lowest refresh of %g Hz allows %d "
            "lines, and the picture with its blanking takes %d",
            height, khz, range.v_min_hz, most_for_range, least);
        return result;
    }
    int lines = static_cast<int>(std::lround(khz * 1000.0 / refresh_hz));
    lines = std::clamp(lines, std::max(least, fewest_for_range), most_for_range);
    const Blanking b = BlankingAt(khz);
    const int extra = lines - least;
    display_standards::Timing t;
    t.v_disp = height;
    t.v_fp = b.v_fp + extra / 2;
    t.v_sync = b.v_sync;
    t.v_bp = b.v_bp + extra - extra / 2;
    t.v_total = lines;
    // The horizontal blanking at that line frequency; the clock draws the picture in the rest.
    const double line_us = 1000.0 / khz;
    const double active_us = line_us - b.h_fp_us - b.h_sync_us - b.h_bp_us;
    const double clock_mhz = width / active_us;
    t.h_disp = width;
    t.h_fp = Characters(b.h_fp_us, clock_mhz);
    t.h_sync = Characters(b.h_sync_us, clock_mhz);
    t.h_bp = Characters(b.h_bp_us, clock_mhz);
    t.h_total = width + t.h_fp + t.h_sync + t.h_bp;
    t.h_negative = t.v_negative = true;
    // The clock in whole kHz, nudged so that the line frequency stays inside the range.
    long pixel_khz = std::lround(t.h_total * khz);
    if (pixel_khz < range.h_min_khz * t.h_total) ++pixel_khz;
    if (pixel_khz > range.h_max_khz * t.h_total) --pixel_khz;
    t.pixel_khz = static_cast<std::uint32_t>(pixel_khz);
    if (t.h_total > display_standards::kLargestTimingValue ||
        t.v_total > display_standards::kLargestTimingValue) {
        result.why = "the timing's totals are beyond what a TIMING.INI section holds";
        return result;
    }
    result.timing = t;
    return result;
}

}  // namespace vidsyn_tool
