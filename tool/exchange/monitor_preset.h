// Monitors without an EDID: the classes people still drive, each as the profile an EDID
// import would give (its description, MaxResolution, Mode1 and timings), so that
// "vidsyn monitor preset NAME --install" installs it as monitor import --install does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tool/exchange/fit_timing.h"
#include "tool/exchange/monitor_profile.h"

namespace vidsyn_tool {

struct MonitorPreset {
    std::string word;  // what the command takes: "tv-ntsc"
    std::string name;  // the monitor's description and MONITOR.INI section
    std::string what;  // one line for --list
    MonitorRange range;
    // The MONITOR.INI section of the same name lists the modes already (the multi-frequency
    // classes the library names monitors by): no timings of the preset's own.
    bool listed = false;
};

// Every preset, in the order --list shows them: the TV lines, medium resolution, VGA, then
// the library's classes by highest line frequency.
const std::vector<MonitorPreset>& MonitorPresets();
const MonitorPreset* FindMonitorPreset(const std::string& word);

// The preset's profile. largest_listed ("W,H") is MaxResolution for a listed class: the
// largest width and height its MONITOR.INI section lists; empty leaves it out.
MonitorProfile PresetProfile(const MonitorPreset& preset, const std::string& largest_listed);

}  // namespace vidsyn_tool
