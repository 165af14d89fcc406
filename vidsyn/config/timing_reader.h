// Timing parameters of the current mode and the stored adjustments on top of them: reading
// the base record, applying adjustments, frequencies, limit checks and resize limits.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"
#include "vidsyn/records/timing_params.h"

namespace vidsyn::config {

// Results of CheckFrequencyLimits.
enum FrequencyLimitCode : std::uint16_t {
    kWithinLimits = 0,
    kNoMonitorLimits = 1,  // MONITOR.INI gives no "maxKHz" or no "minKHz"
    kAboveMaxKhz = 2,
    kBelowMinKhz = 3,
    kRefreshTooHigh = 4,  // above 110 % of hz
    kRefreshTooLow = 5,   // below 90 % of hz
};

std::int16_t ReadTimingParams(LibraryState& lib, DisplayProfile& profile, TimingParams& timing,
                              TimingScale& scale);
void ApplyAdjustment(LibraryState& lib, const char* text, TimingParams& timing);
void ApplyStoredAdjustment(LibraryState& lib, DisplayProfile& profile, TimingParams& timing);
void ReadAdjustedTiming(LibraryState& lib, DisplayProfile& profile, TimingParams& adjusted,
                        TimingParams& base, TimingScale& scale);
// Pixel clock / h_total in Hz; 0 when "MHz" is missing or h_total is 0.
std::uint32_t HorizontalFrequency(LibraryState& lib, DisplayProfile& profile,
                                  const TimingParams& timing);
// Horizontal frequency in Hz and vertical refresh in 0.1 Hz of the current mode's adjusted
// timing.
void ModeFrequencies(LibraryState& lib, DisplayProfile& profile, std::uint32_t& hfreq,
                     std::uint32_t& vrefresh);
std::uint16_t CheckFrequencyLimits(LibraryState& lib, DisplayProfile& profile,
                                   const TimingParams& timing);
// 1 when the four limits were found, 0 when cur_mode is not below mode_count.
std::int16_t FindAdjustmentLimits(LibraryState& lib, DisplayProfile& profile,
                                  std::uint16_t& h_total_max, std::uint16_t& h_total_min,
                                  std::uint16_t& v_total_max, std::uint16_t& v_total_min);

}  // namespace vidsyn::config
