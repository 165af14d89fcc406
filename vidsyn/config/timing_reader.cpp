// Timing parameters of the current mode. The base record comes from the mode's section of
// TIMING.INI, its scale factors and sync delay from the card file; on top of it go the
// user's stored adjustment (ADJUST.INI) and the monitor's own (MONITOR.INI). Every value is
// read afresh, so an adjustment written to ADJUST.INI is in force at the next read.
#include "vidsyn/config/timing_reader.h"

#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn::config {

namespace {

using profile::ProfileFile;

constexpr int kAdjustmentSize = 40;
constexpr std::int16_t kLargestTotal = 0x7FFF;  // the largest total a timing field holds
constexpr std::int16_t kSmallestTotal = 1;

// Reads key from section of file into the common value buffer; -> characters read.
std::uint16_t ReadValue(LibraryState& lib, DisplayProfile& profile, ProfileFile file,
                        const char* section, const char* key, const char* default_text) {
    const char* path = profile::ProfileFilePath(lib, profile, file, nullptr);
    return profile::ProfileGetString(lib, section, key, default_text, lib.profile.value_buffer,
                                     sizeof lib.profile.value_buffer, path);
}

std::int32_t ReadNumber(LibraryState& lib, DisplayProfile& profile, ProfileFile file,
                        const char* section, const char* key, const char* default_text,
                        std::int32_t default_value) {
    ReadValue(lib, profile, file, section, key, default_text);
    return profile::ParseNumber(lib, lib.profile.value_buffer, default_value);
}

std::int16_t ReadSyncDelay(LibraryState& lib, DisplayProfile& profile) {
    std::int16_t delay = 0;
    const char* depth = profile::PixelDepthName(profile.cur_bpp);
    if (depth && *depth &&
        ReadValue(lib, profile, ProfileFile::kCardFile, depth, "H_SYNC_DELAY", nullptr) > 0)
        delay = static_cast<std::int16_t>(profile::ParseNumber(lib, lib.profile.value_buffer, 0));
    if (ReadValue(lib, profile, ProfileFile::kCardFile, CurrentModeName(profile), "H_SYNC_DELAY",
                  nullptr) > 0)
        delay =
            static_cast<std::int16_t>(profile::ParseNumber(lib, lib.profile.value_buffer, delay));
    return delay;
}

// Refresh in thousandths of a hertz for a horizontal frequency in Hz; 0 without lines.
std::uint32_t RefreshMillihertz(std::uint32_t hfreq_hz, std::int16_t v_total) {
    if (v_total <= 0) return 0;
    return hfreq_hz * 1000u / static_cast<std::uint32_t>(v_total);
}

// Reads "maxKHz" or "minKHz" of the monitor's section; false when it is not given.
bool ReadKhzLimit(LibraryState& lib, DisplayProfile& profile, const char* key, std::uint32_t& khz) {
    if (ReadValue(lib, profile, ProfileFile::kMonitorFile, profile.monitor_name, key, nullptr) == 0)
        return false;
    khz = static_cast<std::uint32_t>(profile::ParseNumber(lib, lib.profile.value_buffer, 0));
    return true;
}

}  // namespace

std::int16_t ReadTimingParams(LibraryState& lib, DisplayProfile& profile, TimingParams& timing,
                              TimingScale& scale) {
    const char* name = CurrentModeName(profile);
    auto scale_factor = [&](const char* key) {
        return static_cast<std::uint16_t>(
            ReadNumber(lib, profile, ProfileFile::kCardFile, name, key, "1", 1));
    };
    scale.v_mul = scale_factor("V_MUL");
    scale.v_div = scale_factor("V_DIV");
    scale.h_mul = scale_factor("H_MUL");
    scale.h_div = scale_factor("H_DIV");
    timing.h_sync_delay = ReadSyncDelay(lib, profile);

    struct Field {
        const char* key;
        std::int16_t TimingParams::*field;
    };
    static constexpr Field kFields[] = {
        {"H_TOTAL", &TimingParams::h_total},
        {"H_DISP", &TimingParams::h_disp},
        {"H_FP", &TimingParams::h_fp},
        {"H_SYNC", &TimingParams::h_sync},
        {"H_BP", &TimingParams::h_bp},
        {"DISP_SKEW", &TimingParams::disp_skew},
        {"HOR_SKEW", &TimingParams::hor_skew},
        {"V_TOTAL", &TimingParams::v_total},
        {"V_DISP", &TimingParams::v_disp},
        {"V_FP", &TimingParams::v_fp},
        {"V_SYNC", &TimingParams::v_sync},
        {"V_BP", &TimingParams::v_bp},
        {"H_SYNC_POL", &TimingParams::h_sync_pol},
        {"V_SYNC_POL", &TimingParams::v_sync_pol},
    };
    for (const Field& f : kFields)
        timing.*f.field = static_cast<std::int16_t>(
            ReadNumber(lib, profile, ProfileFile::kTimingFile, name, f.key, "0", 0));
    timing.hz = static_cast<std::uint32_t>(
        ReadNumber(lib, profile, ProfileFile::kTimingFile, name, "Hz", "0", 0));
    return 0;
}

void ApplyAdjustment(LibraryState& lib, const char* text, TimingParams& timing) {
    // An empty text reads as four zeros; it must not let the later numbers continue an
    // earlier scan.
    if (!text || !*text) text = "0";
    const auto a = static_cast<std::int16_t>(profile::ParseNumber(lib, text, 0));
    const auto b = static_cast<std::int16_t>(profile::ParseNumber(lib, nullptr, 0));
    const auto c = static_cast<std::int16_t>(profile::ParseNumber(lib, nullptr, 0));
    const auto d = static_cast<std::int16_t>(profile::ParseNumber(lib, nullptr, 0));
    auto wrap = [](int value) { return static_cast<std::int16_t>(value); };
    timing.h_total = wrap(timing.h_total - a);
    timing.v_total = wrap(timing.v_total - b);

    // Moving a sync earlier takes pixels (lines) from the front porch and gives them to the
    // back porch; a move that would leave either porch below 1 is not made.
    std::int16_t rest = wrap(timing.h_total - timing.h_disp - timing.h_fp - timing.h_sync);
    if (wrap(timing.h_fp - c) >= 1 && wrap(rest + c) >= 1) {
        timing.h_fp = wrap(timing.h_fp - c);
        timing.h_bp = wrap(timing.h_bp + c);
    }
    rest = wrap(timing.v_total - timing.v_disp - timing.v_fp - timing.v_sync);
    if (wrap(timing.v_fp - d) >= 1 && wrap(rest + d) >= 1) {
        timing.v_bp = wrap(rest + d);
        timing.v_fp = wrap(timing.v_fp - d);
    }
}

void ApplyStoredAdjustment(LibraryState& lib, DisplayProfile& profile, TimingParams& timing) {
    char section[kNameSize];
    profile::JoinText(section, "CARD1 & ", profile.monitor_name);
    char adjustment[kAdjustmentSize];
    const char* path = profile::ProfileFilePath(lib, profile, ProfileFile::kAdjustFile, nullptr);
    profile::ProfileGetString(lib, section, CurrentModeName(profile), "+0,+0,+0,+0", adjustment,
                              sizeof adjustment, path);
    ApplyAdjustment(lib, adjustment, timing);
}

void ReadAdjustedTiming(LibraryState& lib, DisplayProfile& profile, TimingParams& adjusted,
                        TimingParams& base, TimingScale& scale) {
    ReadTimingParams(lib, profile, base, scale);
    adjusted = base;
    ApplyStoredAdjustment(lib, profile, adjusted);
    ReadValue(lib, profile, ProfileFile::kMonitorFile, profile.monitor_name,
              CurrentModeName(profile), "0,0,0,0");
    ApplyAdjustment(lib, lib.profile.value_buffer, adjusted);
}

std::uint32_t HorizontalFrequency(LibraryState& lib, DisplayProfile& profile,
                                  const TimingParams& timing) {
    if (ReadValue(lib, profile, ProfileFile::kTimingFile, CurrentModeName(profile), "MHz",
                  nullptr) == 0)
        return 0;
    // A total of 0 or below has no frequency.
    if (timing.h_total <= 0) return 0;
    const auto clock_khz =
        static_cast<std::uint32_t>(profile::ParseNumber(lib, lib.profile.value_buffer, 0));
    return clock_khz * 1000u / static_cast<std::uint32_t>(timing.h_total);
}

void ModeFrequencies(LibraryState& lib, DisplayProfile& profile, std::uint32_t& hfreq,
                     std::uint32_t& vrefresh) {
    TimingParams adjusted, base;
    TimingScale scale;
    ReadAdjustedTiming(lib, profile, adjusted, base, scale);
    hfreq = HorizontalFrequency(lib, profile, adjusted);
    vrefresh =
        adjusted.v_total > 0 ? hfreq * 10u / static_cast<std::uint32_t>(adjusted.v_total) : 0;
}

std::uint16_t CheckFrequencyLimits(LibraryState& lib, DisplayProfile& profile,
                                   const TimingParams& timing) {
    const std::uint32_t h = HorizontalFrequency(lib, profile, timing);
    const std::uint32_t v = RefreshMillihertz(h, timing.v_total);
    if (v < timing.hz * 9u / 10u) return kRefreshTooLow;
    if (v > timing.hz * 11u / 10u) return kRefreshTooHigh;
    // Both kHz limits are widened by 1 %: the value times 1010 Hz.
    std::uint32_t khz = 0;
    if (!ReadKhzLimit(lib, profile, "maxKHz", khz)) return kNoMonitorLimits;
    if (h > khz * 1010u) return kAboveMaxKhz;
    if (!ReadKhzLimit(lib, profile, "minKHz", khz)) return kNoMonitorLimits;
    if (h < khz * 1010u) return kBelowMinKhz;
    return kWithinLimits;
}

namespace {

// One resize search: from the base value, steps of step until stop() holds for the new
// value. The search never leaves the totals' range: it ends at the last value from 1 to
// 32767, which also ends it when the stop test can never hold (a refresh of 0 Hz, or a
// frequency of 0 because the pixel clock is missing).
template <typename StopTest>
std::int16_t SearchTotal(std::int16_t base, int step, StopTest stop) {
    int total = base < kSmallestTotal ? kSmallestTotal : base;
    while (true) {
        const int next = total + step;
        if (next < kSmallestTotal || next > kLargestTotal) break;
        total = next;
        if (stop(static_cast<std::int16_t>(total))) break;
    }
    return static_cast<std::int16_t>(total);
}

}  // namespace

std::int16_t FindAdjustmentLimits(LibraryState& lib, DisplayProfile& profile,
                                  std::uint16_t& h_total_max, std::uint16_t& h_total_min,
                                  std::uint16_t& v_total_max, std::uint16_t& v_total_min) {
    if (profile.cur_mode < 0 || profile.cur_mode >= static_cast<int>(profile.mode_count)) return 0;
    const std::uint32_t max_hz =
        static_cast<std::uint32_t>(ReadNumber(lib, profile, ProfileFile::kMonitorFile,
                                              profile.monitor_name, "maxKHz", "0", 0)) *
        1000u;
    TimingParams timing;
    TimingScale scale;
    ReadTimingParams(lib, profile, timing, scale);
    const std::uint32_t lowest = timing.hz * 9u / 10u;
    const std::uint32_t highest = timing.hz * 11u / 10u;
    const int porches = timing.h_disp + timing.h_fp + timing.h_sync + timing.h_bp;

    TimingParams trial = timing;
    auto hfreq_at = [&](std::int16_t h_total) {
        trial.h_total = h_total;
        return HorizontalFrequency(lib, profile, trial);
    };
    h_total_min = static_cast<std::uint16_t>(SearchTotal(
        timing.h_total, -8, [&](std::int16_t h) { return hfreq_at(h) >= max_hz || porches >= h; }));
    // The line grows until the refresh drops below 90 % of the nominal one; the monitor's
    // "minKHz" does not bound it here. A resize step past it is caught by the limit check of
    // CheckFrequencyLimits, which the geometry adjustment applies to every step.
    h_total_max = static_cast<std::uint16_t>(SearchTotal(timing.h_total, 8, [&](std::int16_t h) {
        return RefreshMillihertz(hfreq_at(h), timing.v_total) <= lowest;
    }));

    // The horizontal frequency does not change while only the vertical total moves.
    const std::uint32_t hfreq = hfreq_at(timing.h_total);
    v_total_min = static_cast<std::uint16_t>(SearchTotal(timing.v_total, -1, [&](std::int16_t v) {
        return RefreshMillihertz(hfreq, v) >= highest;
    }));
    v_total_max = static_cast<std::uint16_t>(SearchTotal(
        timing.v_total, 1, [&](std::int16_t v) { return RefreshMillihertz(hfreq, v) <= lowest; }));
    return 1;
}

}  // namespace vidsyn::config
