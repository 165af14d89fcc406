// "vidsyn monitor import --install": a monitor's derived entries written into a machine
// folder, into registry.reg for the monitor devnode that machine.ini names and into the
// TIMING.INI the library reads there.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tool/exchange/mode_install.h"
#include "tool/exchange/monitor_profile.h"
#include "tool/exchange/monitor_report.h"
#include "tool/machine/machine_session.h"

namespace vidsyn_tool {

// The monitor devnode's identifier from machine.ini and its "Driver" value from the
// registry; without one, the first driver key MONITOR\NNNN that the registry does not hold.
// nullopt, with error set, when machine.ini gives the devnode no identifier.
std::optional<MonitorRegistryPlace> FindMonitorPlace(const simpc::SimulatedPc& pc,
                                                     std::string& error);

// The monitor's values in the machine's registry at place: "DeviceDesc" under its devnode,
// "MaxResolution" under its driver key and the "Mode1" under that key's
// Modes\<MaxResolution>; each nullopt when the registry lacks it.
struct MonitorRegistryEntries {
    std::optional<std::string> device_desc, max_resolution, mode1;
};
MonitorRegistryEntries ReadMonitorEntries(const simpc::SimulatedPc& pc,
                                          const MonitorRegistryPlace& place);

// Under the machine folder's lock: adds to TIMING.INI the sections it lacks (an existing
// section is never changed), then sets the monitor's values in registry.reg, replacing its
// old values and the keys under its driver key's Modes, every other line kept. Each file is
// either its old bytes or its complete new bytes. Prints what it wrote; returns the tool's
// exit code (1 when a write failed).
int InstallMonitor(MachineSession& session, const MonitorProfile& profile,
                   const MonitorRegistryPlace& place, std::ostream& out, std::ostream& errors,
                   InstallOutcome& outcome);

// A TIMING.INI section to add: its name and its lines, each ending in '\n'.
struct TimingSectionText {
    std::string name;
    std::string text;
};
// The text of TIMING.INI with the sections it lacks appended, each after a blank line, in the
// file's own line ends; a section of a name the file has (in any case) is left out. The names
// go to added or to kept, in the order given.
std::string WithSections(const std::string& file, const std::vector<TimingSectionText>& sections,
                         std::vector<std::string>& added, std::vector<std::string>& kept);

// The TIMING.INI the library reads on the session's machine: its DOS path and its host file.
struct TimingFilePlace {
    std::string dos_path;
    std::filesystem::path host;
};
// nullopt, after saying on errors (as command, "monitor import") that nothing was written,
// when that path is not on the machine's drives.
std::optional<TimingFilePlace> FindTimingFile(MachineSession& session, const char* command,
                                              std::ostream& errors);

}  // namespace vidsyn_tool
