// CVT reduced blanking v2 and GTF worked out here; CVT with normal and reduced blanking v1
// come from libxcvt.
#include "tool/exchange/timing_generator.h"

#include <algorithm>
#include <cmath>

#include "tool/exchange/cvt_timing.h"
#include "tool/exchange/timing_words.h"

namespace vidsyn_tool {

namespace {

// A floating-point product that stands for a whole number (a pixel clock in kHz) may come
// out a hair below it; this much is taken as the same number before rounding down.
constexpr double kWholeSlack = 1e-6;

std::optional<ExchangeTiming> Checked(const ExchangeTiming& t) {
    if (t.h_total > kLargestTimingField || t.v_total > kLargestTimingField || t.pixel_khz == 0)
        return std::nullopt;
    if (!ModelineFault(t).empty()) return std::nullopt;
    return t;
}

std::optional<ExchangeTiming> CvtReducedV2(int width, int height, double refresh_hz) {
    constexpr double kMinVerticalBlankUs = 460;
    constexpr int kHorizontalBlank = 80, kHorizontalSync = 32, kHorizontalFront = 8;
    constexpr int kVerticalSync = 8, kVerticalBack = 6, kMinVerticalFront = 1;
    const double line_us_estimate = (1e6 / refresh_hz - kMinVerticalBlankUs) / height;
    if (line_us_estimate <= 0) return std::nullopt;
    const int blank_lines =
        std::max(static_cast<int>(std::floor(kMinVerticalBlankUs / line_us_estimate)) + 1,
                 kMinVerticalFront + kVerticalSync + kVerticalBack);
    ExchangeTiming t;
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

std::optional<ExchangeTiming> Gtf(int width, int height, double refresh_hz) {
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
    ExchangeTiming t;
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

std::optional<ExchangeTiming> GenerateTiming(int width, int height, double refresh_hz,
                                             TimingMethod method) {
    if (width <= 0 || height <= 0 || width > kLargestTimingField || height > kLargestTimingField ||
        !(refresh_hz > 0) || !std::isfinite(refresh_hz))
        return std::nullopt;
    switch (method) {
        case TimingMethod::kCvt:
        case TimingMethod::kCvtRb: {
            const auto t = CvtTiming(width, height, refresh_hz, method == TimingMethod::kCvtRb);
            return t ? Checked(*t) : std::nullopt;
        }
        case TimingMethod::kCvtRb2:
            return CvtReducedV2(width, height, refresh_hz);
        case TimingMethod::kGtf:
            return Gtf(width, height, refresh_hz);
    }
    return std::nullopt;
}

}  // namespace vidsyn_tool
