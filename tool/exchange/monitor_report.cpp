// Writing a monitor's derived profile entries as REGEDIT4 lines, TIMING.INI sections and JSON.
#include "tool/exchange/monitor_report.h"

#include <sstream>

#include "display_standards/modeline.h"
#include "tool/exchange/exchange_text.h"
#include "tool/exchange/timing_section.h"

namespace vidsyn_tool {

// Turns a monitor profile and its registry place into the values to set, the TIMING.INI text and
// the JSON object. MonitorRegistryValues is the single source of the registry entries: the
// installer writes its list and MonitorJson prints it, so the two agree. Both timing outputs are
// built on FormatTimingSection in the same way. The functions only read their arguments.
std::string DriverKey(const MonitorRegistryPlace& place) {
    return "System\\CurrentControlSet\\Services\\Class\\" + place.driver;
}

// With driver MONITOR\0000 and a largest size of "1280,1024", Mode1 goes under the driver key's
// Modes\1280,1024. The order of the list is the order in which the values are set and reported.
std::vector<RegistryTextValue> MonitorRegistryValues(const MonitorProfile& profile,
                                                     const MonitorRegistryPlace& place) {
    std::vector<RegistryTextValue> values;
    const std::string devnode_key = "ENUM\\" + place.devnode;
    values.push_back({devnode_key, "DeviceDesc", profile.device_desc});
    if (place.driver_new) values.push_back({devnode_key, "Driver", place.driver});
    // Without a largest size there is no name for the key below Modes, so a range-limits text in
    // mode1 is not written either.
    if (profile.max_resolution.empty()) return values;
    values.push_back({DriverKey(place), "MaxResolution", profile.max_resolution});
    if (profile.mode1)
        values.push_back(
            {DriverKey(place) + "\\Modes\\" + profile.max_resolution, "Mode1", *profile.mode1});
    return values;
}

// A blank line goes before each section but not before the first text, nor before the one-line
// comment for a name already taken.
std::string MonitorTimingText(const MonitorProfile& profile) {
    std::string text;
    for (const MonitorTiming& t : profile.timings) {
        if (!t.section) {
            text += "; " + t.source + ": the section " + t.name + " is taken above\n";
            continue;
        }
        text += (text.empty() ? "; " : "\n; ") + t.source + "\n";
        text += FormatTimingSection(t.name, t.timing);
    }
    return text;
}

// Reads the keys back from the formatted section instead of listing them again, so a key added to
// the format shows up here by itself.
nlohmann::ordered_json TimingSectionJson(const MonitorTiming& timing) {
    nlohmann::ordered_json object = {
        {"name", timing.name}, {"source", timing.source}, {"section", timing.section}};
    std::istringstream lines(FormatTimingSection(timing.name, timing.timing));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;  // the section header
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        // Any other key is converted with std::stol, which throws on text that is not a number. A
        // new key with a text value must therefore be added to this test.
        if (key == "Hz" || key == "MHz")
            object[key] = value;
        else
            object[key] = std::stol(value);
    }
    return object;
}

nlohmann::ordered_json MonitorProfileJson(nlohmann::ordered_json leading,
                                          const MonitorProfile& profile,
                                          const MonitorRegistryPlace& place) {
    nlohmann::ordered_json timings = nlohmann::ordered_json::array();
    for (const MonitorTiming& t : profile.timings) timings.push_back(TimingSectionJson(t));
    nlohmann::ordered_json registry = nlohmann::ordered_json::array();
    for (const RegistryTextValue& v : MonitorRegistryValues(profile, place))
        registry.push_back(
            {{"key", "HKEY_LOCAL_MACHINE\\" + v.key}, {"name", v.name}, {"value", v.text}});
    leading["device_desc"] = profile.device_desc;
    leading["max_resolution"] = profile.max_resolution.empty()
                                    ? nlohmann::ordered_json()
                                    : nlohmann::ordered_json(profile.max_resolution);
    leading["mode1"] =
        profile.mode1 ? nlohmann::ordered_json(*profile.mode1) : nlohmann::ordered_json();
    leading["timings"] = timings;
    leading["registry"] = registry;
    leading["notes"] = profile.notes;
    return leading;
}

nlohmann::ordered_json MonitorJson(const display_standards::Edid& edid,
                                   const MonitorProfile& profile,
                                   const MonitorRegistryPlace& place) {
    return MonitorProfileJson({{"manufacturer", edid.manufacturer},
                               {"product", Format("%04X", edid.product)},
                               {"edid_version", Format("%d.%d", edid.version, edid.revision)}},
                              profile, place);
}

}  // namespace vidsyn_tool
