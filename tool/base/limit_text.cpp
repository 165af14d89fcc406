// The frequency-limit check's answers in words.
#include "tool/base/limit_text.h"

#include "vidsyn/config/timing_reader.h"

namespace vidsyn_tool {

const char* LimitWords(std::uint16_t code) {
    switch (code) {
        case vidsyn::config::kWithinLimits:
            return "within limits";
        case vidsyn::config::kNoMonitorLimits:
            return "no maxKHz/minKHz";
        case vidsyn::config::kAboveMaxKhz:
            return "above maxKHz";
        case vidsyn::config::kBelowMinKhz:
            return "below minKHz";
        case vidsyn::config::kRefreshTooHigh:
            return "refresh over Hz +10 %";
        case vidsyn::config::kRefreshTooLow:
            return "refresh under Hz -10 %";
        default:
            return "unknown";
    }
}

const char* LimitMeaning(std::uint16_t code) {
    switch (code) {
        case vidsyn::config::kWithinLimits:
            return "within the monitor's limits";
        case vidsyn::config::kNoMonitorLimits:
            return "MONITOR.INI gives no maxKHz or no minKHz for the monitor";
        case vidsyn::config::kAboveMaxKhz:
            return "horizontal frequency above the monitor's maxKHz";
        case vidsyn::config::kBelowMinKhz:
            return "horizontal frequency below the monitor's minKHz";
        case vidsyn::config::kRefreshTooHigh:
            return "vertical refresh above 110 % of the nominal refresh (Hz)";
        case vidsyn::config::kRefreshTooLow:
            return "vertical refresh below 90 % of the nominal refresh (Hz)";
        default:
            return "unknown code";
    }
}

}  // namespace vidsyn_tool
