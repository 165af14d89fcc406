// Making installed timings reachable by set: each mode the card drives goes into the card
// file's [RESOLUTIONS] with the clock synthesizer's "pll" line in a section of its own, and
// into the monitor's list of modes in MONITOR.INI; a mode the card cannot drive stays out
// with its reason.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "tool/exchange/monitor_profile.h"
#include "tool/exchange/profile_text_edit.h"
#include "tool/machine/machine_session.h"

namespace vidsyn_tool {

// Where the monitor's modes are listed, and the entries its own section should have.
struct ModeListPlace {
    std::string list_section;  // the MONITOR.INI section the library lists the modes from
    // The monitor's own section (named by its description), for "monitor_id" and the
    // "maxKHz" / "minKHz" limits the library checks; empty to leave them as they are.
    std::string own_section;
    std::vector<ProfileEntryText> own_entries;
};

// The place for a monitor known by its description: its own section, or the one MONITOR.INI's
// [MONITOR] names for it, with monitor_id and the limits of the profile's Mode1 (else of its
// timings' line frequencies).
ModeListPlace MonitorListPlace(MachineSession& session, const MonitorProfile& profile);
// The place of the machine's current monitor: its list, its limits left alone.
ModeListPlace CurrentMonitorListPlace(MachineSession& session);

// What an install did: the DOS path of each file it replaced, and the modes it left out of
// the card file and MONITOR.INI with the reason of each.
struct InstallOutcome {
    std::vector<std::string> written;
    std::map<std::string, std::string> left_out;
};

// Under the folder's write lock, which the caller holds: for each timing (in the order given,
// the ones TIMING.INI holds as they are), adds to the card file and then to MONITOR.INI what
// they lack, never changing a line that stands; at most 50 modes are listed, the most the
// library's mode table holds. Prints each file changed and what stays out. Returns the tool's
// exit code (1 when a write failed).
int InstallModes(MachineSession& session, const std::vector<MonitorTiming>& timings,
                 const ModeListPlace& place, const char* command, std::ostream& out,
                 std::ostream& errors, InstallOutcome& outcome);

}  // namespace vidsyn_tool
