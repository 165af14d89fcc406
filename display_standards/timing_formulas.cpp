// The CVT 1.2 and GTF formulas, step by step as the standards give them. libxcvt's CVT is not
// used: it narrows the horizontal sync by a cell when the front porch falls on a cell edge,
// and works out the reduced-blanking pixel clock from the estimated line period instead of
// the frame's totals, so it differs from the standard's values for many sizes.
#include "display_standards/timing_formulas.h"

#include <algorithm>
#include <cmath>

#include "display_standards/modeline.h"

namespace display_standards {

namespace {

// A floating-point product that stands for a whole number (a pixel clock in kHz) may come
// out a hair below it; this much is taken as the same number before rounding down.
constexpr double kWholeSlack = 1e-6;

std::optional<Timing> Checked(const Timing& t) {
    if (t.h_total > kLargestTimingValue || t.v_total > kLargestTimingValue || t.pixel_khz == 0)
        return std::nullopt;
    if (!ModelineFault(t).empty()) return std::nullopt;
    return t;
}

// The vertical sync of CVT's normal blanking and reduced blanking v1 tells the aspect ratio:
// 4 lines for 4:3, 5 for 16:9, 6 for 16:10, 7 for 5:4 and 15:9, 10 for any other.
int CvtVerticalSync(int pixels, int lines) {
    struct Aspect {
        int w, h, sync;
    };
    const Aspect kAspects[] = {{4, 3, 4}, {16, 9, 5}, {16, 10, 6}, {5, 4, 7}, {15, 9, 7}};
    for (const Aspect& a : kAspects)
        if (lines % a.h == 0 && lines * a.w / a.h == pixels) return a.sync;
    return 10;
}

// A pixel clock in kHz rounded down to the 0.25 MHz steps of CVT.
std::uint32_t CvtClockKhz(double mhz) {
    return static_cast<std::uint32_t>(std::floor(mhz * 4 + kWholeSlack)) * 250;
}

std::optional<Timing> Cvt(int width, int height, double refresh_hz) {
    constexpr int kCell = 8;
    constexpr double kMinSyncAndBackUs = 550;
    constexpr int kFrontPorch = 3, kMinBackPorch = 6;
    constexpr double kCPrime = 30, kMPrime = 300, kMinDuty = 20, kSyncShare = 8;
    const int pixels = width / kCell * kCell;
    const int sync = CvtVerticalSync(pixels, height);
    const double line_us =
        (1.0 / refresh_hz - kMinSyncAndBackUs / 1e6) / (height + kFrontPorch) * 1e6;
    if (line_us <= 0 || pixels == 0) return std::nullopt;
    const int sync_and_back = std::max(
        static_cast<int>(std::floor(kMinSyncAndBackUs / line_us)) + 1, sync + kMinBackPorch);
    const double duty = std::max(kCPrime - kMPrime * line_us / 1000, kMinDuty);
    if (duty >= 100) return std::nullopt;
    const int blank =
        static_cast<int>(std::floor(pixels * duty / (100 - duty) / (2 * kCell) + kWholeSlack)) * 2 *
        kCell;
    const int total = pixels + blank;
    const int h_sync =
        static_cast<int>(std::floor(kSyncShare / 100 * total / kCell + kWholeSlack)) * kCell;
    Timing t;
    t.h_disp = width;  // the pixels past the last whole cell widen the line
    t.h_bp = blank / 2;
    t.h_sync = h_sync;
    t.h_fp = blank - h_sync - blank / 2;
    t.h_total = total + width - pixels;
    t.v_disp = height;
    t.v_fp = kFrontPorch;
    t.v_sync = sync;
    t.v_bp = sync_and_back - sync;
    t.v_total = height + sync_and_back + kFrontPorch;
    t.h_negative = true;
    t.v_negative = false;
    t.pixel_khz = CvtClockKhz(total / line_us);
    return Checked(t);
}

std::optional<Timing> CvtReducedV1(int width, int height, double refresh_hz) {
    constexpr int kCell = 8;
    constexpr double kMinVerticalBlankUs = 460;
    constexpr int kHorizontalBlank = 160, kHorizontalSync = 32, kHorizontalBack = 80;
    constexpr int kVerticalFront = 3, kMinVerticalBack = 7;
    const int pixels = width / kCell * kCell;
    const int sync = CvtVerticalSync(pixels, height);
    const double line_us_estimate = (1e6 / refresh_hz - kMinVerticalBlankUs) / height;
    if (line_us_estimate <= 0 || pixels == 0) return std::nullopt;
    const int blank_lines =
        std::max(static_cast<int>(std::floor(kMinVerticalBlankUs / line_us_estimate)) + 1,
                 kVerticalFront + sync + kMinVerticalBack);
    Timing t;
    t.h_disp = width;
    t.h_sync = kHorizontalSync;
    t.h_bp = kHorizontalBack;
    t.h_fp = kHorizontalBlank - kHorizontalSync - kHorizontalBack;
    t.h_total = width + kHorizontalBlank;
    t.v_disp = height;
    t.v_fp = kVerticalFront;
    t.v_sync = sync;
    t.v_bp = blank_lines - kVerticalFront - sync;
    t.v_total = height + blank_lines;
    t.h_negative = false;
    t.v_negative = true;
    t.pixel_khz = CvtClockKhz(refresh_hz * t.v_total * (pixels + kHorizontalBlank) / 1e6);
    return Checked(t);
}

std::optional<Timing> CvtReducedV2(int width, int height, double refresh_hz) {
    constexpr double kMinVerticalBlankUs = 460;
    constexpr int kHorizontalBlank = 80, kHorizontalSync = 32, kHorizontalFront = 8;
    constexpr int kVerticalSync = 8, kVerticalBack = 6, kMinVerticalFront = 1;
    const double line_us_estimate = (1e6 / refresh_hz - kMinVerticalBlankUs) / height;
    if (line_us_estimate <= 0) return std::nullopt;
    const int blank_lines =
        std::max(static_cast<int>(std::floor(kMinVerticalBlankUs / line_us_estimate)) + 1,
                 kMinVerticalFront + kVerticalSync + kVerticalBack);
    Timing t;
    t.h_disp = width;
    t.h_fp = kHorizontalFront;
    t.h_sync = kHorizontalSync;
    t.h_bp = kHorizontalBlank - kHorizontalFront - kHorizontalSync;
    t.h_total = width + kHorizontalBlank;
    t.v_disp = height;
    t.v_sync = kVerticalSync;
    t.v_bp = kVerticalBack;
    t.v_fp = blank_lines - kVerticalSync - kVerticalBack;
    t.v_total = height + blank_lines;
    t.h_negative = false;
    t.v_negative = true;
    const double khz = refresh_hz * t.v_total * t.h_total / 1000.0;
    t.pixel_khz = static_cast<std::uint32_t>(std::floor(khz + kWholeSlack));
    return Checked(t);
}

std::optional<Timing> Gtf(int width, int height, double refresh_hz) {
    constexpr double kCellPixels = 8;
    constexpr double kMinSyncAndBackUs = 550;
    constexpr int kVerticalFront = 1, kVerticalSync = 3;
    constexpr double kSyncShare = 8;  // % of the line
    // The blanking curve C' = (C - J) x K / 256 + J and M' = K / 256 x M.
    constexpr double kC = 40, kM = 600, kK = 128, kJ = 20;
    constexpr double kCPrime = (kC - kJ) * kK / 256 + kJ;
    constexpr double kMPrime = kK / 256 * kM;
    const double pixels = std::round(width / kCellPixels) * kCellPixels;
    const double line_us_estimate =
        (1.0 / refresh_hz - kMinSyncAndBackUs / 1e6) / (height + kVerticalFront) * 1e6;
    if (line_us_estimate <= 0) return std::nullopt;
    const int sync_and_back = static_cast<int>(std::round(kMinSyncAndBackUs / line_us_estimate));
    const int total_lines = height + sync_and_back + kVerticalFront;
    const double refresh_estimate = 1e6 / line_us_estimate / total_lines;
    const double line_us = line_us_estimate / (refresh_hz / refresh_estimate);
    const double duty = kCPrime - kMPrime * line_us / 1000;
    if (duty <= 0 || duty >= 100) return std::nullopt;
    const double blank =
        std::round(pixels * duty / (100 - duty) / (2 * kCellPixels)) * 2 * kCellPixels;
    const double total = pixels + blank;
    const double sync = std::round(kSyncShare / 100 * total / kCellPixels) * kCellPixels;
    Timing t;
    t.h_disp = static_cast<int>(pixels);
    t.h_sync = static_cast<int>(sync);
    t.h_bp = static_cast<int>(blank / 2);
    t.h_fp = static_cast<int>(blank / 2 - sync);
    t.h_total = static_cast<int>(total);
    t.v_disp = height;
    t.v_fp = kVerticalFront;
    t.v_sync = kVerticalSync;
    t.v_bp = sync_and_back - kVerticalSync;
    t.v_total = total_lines;
    t.h_negative = true;
    t.v_negative = false;
    t.pixel_khz = static_cast<std::uint32_t>(std::round(total / line_us * 1000));
    if (t.v_bp < 0) return std::nullopt;
    return Checked(t);
}

}  // namespace

const char* TimingMethodName(TimingMethod method) {
    switch (method) {
        case TimingMethod::kCvt:
            return "CVT";
        case TimingMethod::kCvtRb:
            return "CVT reduced blanking";
        case TimingMethod::kCvtRb2:
            return "CVT reduced blanking v2";
        case TimingMethod::kGtf:
            return "GTF";
    }
    return "";
}

std::optional<Timing> GenerateTiming(int width, int height, double refresh_hz,
                                     TimingMethod method) {
    if (width <= 0 || height <= 0 || width > kLargestTimingValue || height > kLargestTimingValue ||
        !(refresh_hz > 0) || !std::isfinite(refresh_hz))
        return std::nullopt;
    switch (method) {
        case TimingMethod::kCvt:
            return Cvt(width, height, refresh_hz);
        case TimingMethod::kCvtRb:
            return CvtReducedV1(width, height, refresh_hz);
        case TimingMethod::kCvtRb2:
            return CvtReducedV2(width, height, refresh_hz);
        case TimingMethod::kGtf:
            return Gtf(width, height, refresh_hz);
    }
    return std::nullopt;
}

}  // namespace display_standards
