// The ranges of a monitor's "Mode1" registry value, "hmin-hmax,vmin-vmax[,hpol,vpol]":
// horizontal in kHz, vertical in Hz, a value above 1000 read as thousandths (Hz written for
// kHz, or a decimal point the library reads as thousandths), as the library reads them.
#pragma once

#include <optional>
#include <string>

#include "display_standards/monitor_ranges.h"

namespace vidsyn_tool {

// One range ("31.5-64"; a lone number is a range of one), blanks around it ignored. nullopt
// unless both ends are numbers above 0 and the low end is not above the high one.
struct Mode1Range {
    double low = 0, high = 0;
};
std::optional<Mode1Range> ReadMode1Range(const std::string& field);

// Both ranges as whole numbers, each within the 1 to 510 an EDID's range limits can hold,
// rounded outwards (31.5-64.4 is 31-65) so that they cover every frequency Mode1's ranges
// take. nullopt when Mode1 holds no two such ranges.
struct MonitorRanges {
    int h_min_khz = 0, h_max_khz = 0, v_min_hz = 0, v_max_hz = 0;
};
std::optional<MonitorRanges> ReadMode1Ranges(const std::string& mode1);

// Mode1's ranges as the frequencies the monitor takes, exactly (31.5 kHz is 31500 Hz), for
// display_standards::CheckRanges; a range Mode1 does not give, or gives unreadably, is open.
struct Mode1Frequencies {
    display_standards::FrequencyRanges ranges;
    std::optional<Mode1Range> horizontal, vertical;  // as read, when read
};
Mode1Frequencies ReadMode1Frequencies(const std::string& mode1);

}  // namespace vidsyn_tool
