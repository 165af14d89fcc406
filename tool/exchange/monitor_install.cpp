// Writing a monitor's registry values and timings into a machine folder.
#include "tool/exchange/monitor_install.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <set>
#include <sstream>

#include "display_standards/modeline.h"
#include "simpc/folder_lock.h"
#include "simpc/machine_config.h"
#include "simpc/registry.h"
#include "tool/exchange/exchange_text.h"
#include "tool/exchange/kept_edid.h"
#include "tool/exchange/machine_folder_write.h"
#include "tool/exchange/mode_install.h"
#include "tool/exchange/monitor_reach.h"
#include "tool/exchange/registry_text_edit.h"
#include "tool/exchange/timing_section.h"
#include "vidsyn/profile/profile_locations.h"

namespace vidsyn_tool {

namespace fs = std::filesystem;

namespace {

// The file's bytes; empty when it cannot be read (a file still to be made).
std::string FileText(const fs::path& file) {
    std::string text;
    simpc::ReadWholeFile(file, text);
    return text;
}

// The section names of an INI text, in upper case.
std::set<std::string> SectionNames(const std::string& text) {
    // Only a line whose first character after blanks is "[" counts, so a comment that mentions a
    // section is not taken for one. " [1280,1024,8]" has "[" at 1 and "]" at 13, which gives the
    // 11 characters between them. A CR left at the line's end lies behind the "]" and does no
    // harm.
    std::set<std::string> names;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] != '[') continue;
        const std::size_t close = line.find(']', first);
        if (close != std::string::npos)
            names.insert(UpperText(line.substr(first + 1, close - first - 1)));
    }
    return names;
}

std::string List(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text.empty() ? "none" : text;
}

// Adds the sections TIMING.INI lacks; holding gets the timings whose section, new or old,
// is the timing itself.
int InstallTimings(MachineSession& session, const MonitorProfile& profile, std::ostream& out,
                   std::ostream& errors, std::vector<MonitorTiming>& holding) {
    const auto place = FindTimingFile(session, "monitor import", errors);
    if (!place) return kExitNotFound;
    const std::string& dos_path = place->dos_path;
    const std::filesystem::path& host = place->host;
    const std::string old_text = FileText(host);
    std::vector<TimingSectionText> sections;
    for (const MonitorTiming& t : profile.timings)
        if (t.section) sections.push_back({t.name, FormatTimingSection(t.name, t.timing)});
    std::vector<std::string> added, kept;
    const std::string new_text = WithSections(old_text, sections, added, kept);
    std::string error;
    const Replacement replaced =
        added.empty() ? Replacement::kReplaced : ReplaceFileContent(host, new_text, error);
    if (replaced != Replacement::kReplaced) {
        errors << "vidsyn: monitor import: " << error
               << (replaced == Replacement::kUnchanged ? "; nothing was written\n"
                                                       : "; registry.reg was not written\n");
        return kExitNotFound;
    }
    out << dos_path << ": added " << List(added)
        << "; already there, left as they are: " << List(kept) << "\n";
    vidsyn::LibraryState& lib = session.lib();
    for (const MonitorTiming& t : profile.timings) {
        if (!t.section) continue;
        const bool is_new = std::find(added.begin(), added.end(), t.name) != added.end();
        // The library read the file before the write: a kept section is as it read it.
        if (is_new || TimingFileHolds(lib, lib.monitor_profile, t)) holding.push_back(t);
    }
    return kExitOk;
}

// The EDID itself and its identity, kept beside the derived values for an export to start
// from; told in the report by size, not byte for byte. They come first, so that the Modes key
// (taken out and written again at the end on every install) stays last and a second install
// writes the same file.
std::vector<RegistryTextValue> WithKeptEdid(const std::vector<RegistryTextValue>& values,
                                            const MonitorProfile& profile,
                                            const MonitorRegistryPlace& place) {
    std::vector<RegistryTextValue> all =
        KeptEdidValues(profile.edid, profile.manufacturer, profile.product, place);
    all.insert(all.end(), values.begin(), values.end());
    return all;
}

void PrintKeptEdid(const MonitorProfile& profile, const MonitorRegistryPlace& place,
                   std::ostream& out) {
    for (const RegistryTextValue& v :
         KeptEdidValues(profile.edid, profile.manufacturer, profile.product, place))
        out << "\n  [HKEY_LOCAL_MACHINE\\" << v.key << "] "
            << (v.name == "EDID" ? "\"EDID\": the monitor's EDID, " +
                                       std::to_string(v.text.size() / 2) + " bytes"
                                 : RegistryValueLine(v.name, v.text));
}

int InstallRegistry(MachineSession& session, const MonitorProfile& profile,
                    const MonitorRegistryPlace& place, std::ostream& out, std::ostream& errors) {
    const fs::path file = session.folder() / "registry.reg";
    const std::vector<RegistryTextValue> values =
        WithKeptEdid(MonitorRegistryValues(profile, place), profile, place);
    const std::string new_text =
        EditRegistryText(FileText(file), {DriverKey(place) + "\\Modes"}, values);
    // The machine must load what is written, with the values read back as set.
    simpc::LoadErrors load_errors;
    const simpc::Registry check = simpc::Registry::Parse(new_text, "registry.reg", load_errors);
    bool as_set = load_errors.empty();
    for (const RegistryTextValue& v : values) {
        const auto read = check.GetValue(v.key, v.name);
        as_set = as_set && read && read->data == v.text;
    }
    if (!as_set) {
        errors << "vidsyn: monitor import: registry.reg would not load with the monitor's "
                  "values; it was not changed\n";
        return kExitNotFound;
    }
    std::string error;
    if (ReplaceFileContent(file, new_text, error) != Replacement::kReplaced) {
        errors << "vidsyn: monitor import: " << error << "\n";
        return kExitNotFound;
    }
    out << "registry.reg:";
    for (const RegistryTextValue& v : MonitorRegistryValues(profile, place))
        out << "\n  [HKEY_LOCAL_MACHINE\\" << v.key << "] " << RegistryValueLine(v.name, v.text);
    PrintKeptEdid(profile, place, out);
    out << "\n";
    return kExitOk;
}

}  // namespace

std::optional<MonitorRegistryPlace> FindMonitorPlace(const simpc::SimulatedPc& pc,
                                                     std::string& error) {
    const auto& config = pc.config();
    const auto devnode = config.devnodes.find(config.monitor_devnode);
    if (devnode == config.devnodes.end()) {
        error = "machine.ini gives the monitor's devnode " +
                std::to_string(config.monitor_devnode) + " no device identifier ([devnodes] " +
                std::to_string(config.monitor_devnode) + "=...)";
        return std::nullopt;
    }
    MonitorRegistryPlace place;
    place.devnode = devnode->second;
    if (const auto driver = pc.registry().GetValue("ENUM\\" + place.devnode, "Driver");
        driver && !driver->data.empty()) {
        place.driver = driver->data;
        return place;
    }
    place.driver_new = true;
    for (int n = 0; n < 10000; ++n) {
        char key[24];  // room for any int, as the compiler cannot see n stay below 10000
        std::snprintf(key, sizeof key, "MONITOR\\%04d", n);
        place.driver = key;
        if (!pc.registry().HasKey(DriverKey(place))) break;
    }
    return place;
}

int InstallMonitor(MachineSession& session, const MonitorProfile& profile,
                   const MonitorRegistryPlace& place, std::ostream& out, std::ostream& errors,
                   InstallOutcome& outcome) {
    // The one write lock of the folder, which every other writing command (a profile put, a
    // store, the installer, a restart) also takes: a writer running at once waits for this
    // one, and this one for it.
    const simpc::FolderLock lock(session.folder(), simpc::kWriteLockFileName, /*wait=*/true);
    if (!lock.held()) {
        errors << "vidsyn: monitor import: " << lock.file().string() << " " << lock.problem()
               << "; nothing was written\n";
        return kExitNotFound;
    }
    // What the registry's monitor refers to is written first: the timings, the modes the card
    // offers, the monitor's list; the registry that names the monitor last.
    std::vector<MonitorTiming> holding;
    if (const int status = InstallTimings(session, profile, out, errors, holding);
        status != kExitOk)
        return status;
    if (InstallModes(session, holding, MonitorListPlace(session, profile), "monitor import", out,
                     errors, outcome) != kExitOk) {
        errors << "vidsyn: monitor import: registry.reg was not written\n";
        return kExitNotFound;
    }
    return InstallRegistry(session, profile, place, out, errors);
}

std::optional<TimingFilePlace> FindTimingFile(MachineSession& session, const char* command,
                                              std::ostream& errors) {
    vidsyn::LibraryState& lib = session.lib();
    TimingFilePlace place;
    place.dos_path = vidsyn::profile::ProfileFilePath(
        lib, lib.monitor_profile, vidsyn::profile::ProfileFile::kTimingFile, nullptr);
    const auto host = session.pc().drives().HostPath(place.dos_path.c_str(), true);
    if (!host) {
        errors << "vidsyn: " << command << ": TIMING.INI (" << place.dos_path
               << ") is not on the machine's drives; nothing was written\n";
        return std::nullopt;
    }
    place.host = *host;
    return place;
}

std::string WithSections(const std::string& file, const std::vector<TimingSectionText>& sections,
                         std::vector<std::string>& added, std::vector<std::string>& kept) {
    const std::set<std::string> present = SectionNames(file);
    const bool crlf = file.find("\r\n") != std::string::npos;
    std::string text = file;
    if (!text.empty() && text.back() != '\n') text += crlf ? "\r\n" : "\n";
    for (const TimingSectionText& section : sections) {
        if (present.count(UpperText(section.name))) {
            kept.push_back(section.name);
            continue;
        }
        added.push_back(section.name);
        std::string lines = section.text;
        if (crlf) {
            std::string converted;
            for (char c : lines) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
            lines = converted;
        }
        text += (text.empty() ? "" : crlf ? "\r\n" : "\n") + lines;
    }
    return text;
}

MonitorRegistryEntries ReadMonitorEntries(const simpc::SimulatedPc& pc,
                                          const MonitorRegistryPlace& place) {
    const auto value = [&pc](const std::string& key, const char* name) {
        const auto v = pc.registry().GetValue(key, name);
        return v ? std::optional<std::string>(v->data) : std::nullopt;
    };
    MonitorRegistryEntries entries;
    entries.device_desc = value("ENUM\\" + place.devnode, "DeviceDesc");
    entries.max_resolution = value(DriverKey(place), "MaxResolution");
    if (entries.max_resolution && !entries.max_resolution->empty())
        entries.mode1 = value(DriverKey(place) + "\\Modes\\" + *entries.max_resolution, "Mode1");
    return entries;
}

}  // namespace vidsyn_tool
