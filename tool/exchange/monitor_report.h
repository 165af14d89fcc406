// "vidsyn monitor import" output: the registry entries of a monitor derived from its EDID, as
// REGEDIT4 lines for the monitor devnode of a machine, the TIMING.INI sections of its
// timings, and the same as one JSON object.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "display_standards/edid.h"
#include "tool/exchange/monitor_profile.h"
#include "tool/exchange/registry_text_edit.h"

namespace vidsyn_tool {

// Where the library reads the monitor's values on a machine: the devnode's key under ENUM
// and the driver key its "Driver" value names under the monitor class.
struct MonitorRegistryPlace {
    std::string devnode;      // "MONITOR\EXAMPLE17\0001"
    std::string driver;       // "MONITOR\0000"
    bool driver_new = false;  // the devnode gives no "Driver"; it gets this one
};

// "System\CurrentControlSet\Services\Class\" + driver.
std::string DriverKey(const MonitorRegistryPlace& place);

// The values to set: "DeviceDesc" (and "Driver" when new) under ENUM\devnode,
// "MaxResolution" under the driver key, "Mode1" under its Modes\<MaxResolution>.
std::vector<RegistryTextValue> MonitorRegistryValues(const MonitorProfile& profile,
                                                     const MonitorRegistryPlace& place);

// The TIMING.INI sections, each after a comment line naming its source; a timing whose name
// an earlier one took is named in a comment only.
std::string MonitorTimingText(const MonitorProfile& profile);

// The keys and values of a TIMING.INI section as JSON: whole numbers as numbers, "Hz" and
// "MHz" as the text the section holds.
nlohmann::ordered_json TimingSectionJson(const MonitorTiming& timing);

// A monitor profile as JSON: the leading fields given, then its DeviceDesc, MaxResolution,
// Mode1, TIMING.INI sections, registry values and notes.
nlohmann::ordered_json MonitorProfileJson(nlohmann::ordered_json leading,
                                          const MonitorProfile& profile,
                                          const MonitorRegistryPlace& place);

nlohmann::ordered_json MonitorJson(const display_standards::Edid& edid,
                                   const MonitorProfile& profile,
                                   const MonitorRegistryPlace& place);

}  // namespace vidsyn_tool
