// Whether the library, started on a machine, reaches the modes of a monitor's imported
// timings: its mode table holds the mode, the video memory holds it, the card file's clock
// for it is the timing's, and the monitor's limits take it.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool/exchange/monitor_profile.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

struct TimingReach {
    std::string name;    // the mode, "1280,1024,8"
    std::string source;  // the timing's source
    bool reached = false;
    std::string why;  // why not, or what holds back a reached one; empty when nothing does
};

// Whether the machine's TIMING.INI section of the timing's name holds that timing: its sizes,
// porches, syncs and clock.
bool TimingFileHolds(vidsyn::LibraryState& lib, vidsyn::DisplayProfile& p, const MonitorTiming& t);

// One entry per timing that has a section, asked of the library on the session's machine
// (started after the timings and the monitor's values were written).
// A mode the install left out is not reached for the reason left_out gives it.
std::vector<TimingReach> ReachOfTimings(MachineSession& session, const MonitorProfile& profile,
                                        const std::map<std::string, std::string>& left_out = {});

// One line per timing: "  1280,1024,8 (detailed timing 1 (preferred)): set reaches it", or
// "...: not reached: WHY", after a heading line.
std::string ReachText(const std::vector<TimingReach>& reach);
// [{"name", "source", "reached", "why"}], why null when nothing holds the timing back.
nlohmann::ordered_json ReachJson(const std::vector<TimingReach>& reach);

}  // namespace vidsyn_tool
