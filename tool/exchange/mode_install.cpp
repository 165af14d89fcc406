// Adding modes to the card file and to the monitor's list in MONITOR.INI.
#include "tool/exchange/mode_install.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

#include "display_standards/timing.h"
#include "simpc/ini_lines.h"
#include "simpc/machine_config.h"
#include "tool/exchange/card_drive.h"
#include "tool/exchange/exchange_text.h"
#include "tool/exchange/machine_folder_write.h"
#include "tool/exchange/mode1_value.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

namespace {

using vidsyn::profile::ProfileFile;

// The library lists at most this many modes of a monitor.
constexpr std::size_t kMostModes = 50;

std::string ProfileValue(MachineSession& session, ProfileFile file, const std::string& section,
                         const std::string& key) {
    vidsyn::LibraryState& lib = session.lib();
    char value[128];
    const char* path = vidsyn::profile::ProfileFilePath(lib, lib.monitor_profile, file, nullptr);
    vidsyn::profile::ProfileGetString(lib, section.c_str(), key.c_str(), "", value, sizeof value,
                                      path);
    return value;
}

std::string ListSection(MachineSession& session, const std::string& monitor) {
    const std::string alias = ProfileValue(session, ProfileFile::kMonitorFile, "MONITOR", monitor);
    return alias.empty() ? monitor : alias;
}

struct ProfileFilePlace {
    std::string dos_path;
    std::filesystem::path host;
    bool found = false;
};

ProfileFilePlace FindFile(MachineSession& session, ProfileFile file) {
    vidsyn::LibraryState& lib = session.lib();
    ProfileFilePlace place;
    place.dos_path = vidsyn::profile::ProfileFilePath(lib, lib.monitor_profile, file, nullptr);
    if (const auto host = session.pc().drives().HostPath(place.dos_path.c_str(), true)) {
        place.host = *host;
        place.found = true;
    }
    return place;
}

struct ModeLeftOut {
    std::string name, source, why;
};

std::string List(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text.empty() ? "none" : text;
}

// Replaces one file by its new text, when it changed; false after saying what failed.
bool Publish(const ProfileFilePlace& file, const std::string& old_text, const std::string& new_text,
             const char* command, std::ostream& errors, std::vector<std::string>& written) {
    if (new_text == old_text) return true;
    std::string error;
    if (ReplaceFileContent(file.host, new_text, error) != Replacement::kReplaced) {
        errors << "vidsyn: " << command << ": " << error << "\n";
        return false;
    }
    written.push_back(file.dos_path);
    return true;
}

}  // namespace

ModeListPlace MonitorListPlace(MachineSession& session, const MonitorProfile& profile) {
    ModeListPlace place;
    place.own_section = profile.device_desc;
    place.list_section = ListSection(session, profile.device_desc);
    // MONITOR.INI's limits are whole kHz: the ones that take in the whole range.
    int low = 0, high = 0;
    const std::string mode1 = profile.mode1.value_or("");
    if (const auto range = ReadMode1Range(mode1.substr(0, mode1.find(',')));
        profile.mode1 && range) {
        low = static_cast<int>(std::floor(range->low));
        high = static_cast<int>(std::ceil(range->high));
    } else {
        // Without the monitor's ranges, the ones its timings span.
        double least = 0, most = 0;
        for (const MonitorTiming& t : profile.timings) {
            const double khz = display_standards::LineFrequencyHz(t.timing) / 1000.0;
            if (khz <= 0) continue;
            least = least == 0 ? khz : std::min(least, khz);
            most = std::max(most, khz);
        }
        low = static_cast<int>(std::floor(least));
        high = static_cast<int>(std::ceil(most));
    }
    place.own_entries.push_back({"monitor_id", "1"});
    if (high > 0) {
        place.own_entries.push_back({"maxKHz", std::to_string(high)});
        place.own_entries.push_back({"minKHz", std::to_string(low)});
    }
    return place;
}

ModeListPlace CurrentMonitorListPlace(MachineSession& session) {
    ModeListPlace place;
    place.list_section = ListSection(session, session.lib().monitor_profile.monitor_name);
    return place;
}

int InstallModes(MachineSession& session, const std::vector<MonitorTiming>& timings,
                 const ModeListPlace& place, const char* command, std::ostream& out,
                 std::ostream& errors, InstallOutcome& outcome) {
    vidsyn::LibraryState& lib = session.lib();
    vidsyn::DisplayProfile& p = lib.monitor_profile;
    const ProfileFilePlace card = FindFile(session, ProfileFile::kCardFile);
    const ProfileFilePlace monitors = FindFile(session, ProfileFile::kMonitorFile);
    for (const ProfileFilePlace* f : {&card, &monitors})
        if (!f->found) {
            errors << "vidsyn: " << command << ": " << f->dos_path
                   << " is not on the machine's drives; no mode was added\n";
            return kExitNotFound;
        }
    std::string card_text, monitor_text;
    simpc::ReadWholeFile(card.host, card_text);
    simpc::ReadWholeFile(monitors.host, monitor_text);
    std::vector<ModeLeftOut> left_out;
    std::vector<const MonitorTiming*> driven;
    std::vector<CardDrive> clocks;
    const bool listable = CanBeSectionName(place.list_section) &&
                          (place.own_section.empty() || CanBeSectionName(place.own_section));
    for (const MonitorTiming& t : timings) {
        CardDrive drive = CardDrivesTiming(lib, p, t.timing, 8);
        if (drive.why_not.empty() && !listable)
            drive.why_not =
                "the monitor's description \"" +
                (CanBeSectionName(place.list_section) ? place.own_section : place.list_section) +
                "\" cannot name a MONITOR.INI section";
        if (!drive.why_not.empty()) {
            left_out.push_back({t.name, t.source, drive.why_not});
            continue;
        }
        driven.push_back(&t);
        clocks.push_back(drive);
    }
    // The card file: the mode offered, and its section with the clock.
    std::string new_card = card_text;
    std::vector<std::string> offered, already_offered;
    for (std::size_t i = 0; i < driven.size(); ++i) {
        std::vector<std::string> added, kept;
        new_card = WithEntries(new_card, "RESOLUTIONS", {{driven[i]->name, "1"}}, added, kept);
        new_card = WithEntries(new_card, driven[i]->name, {{"pll", clocks[i].pll}}, added, kept);
        (added.empty() ? already_offered : offered).push_back(driven[i]->name);
    }
    // MONITOR.INI: the monitor's own entries, then the list, up to the most the library reads.
    std::string new_monitors = monitor_text;
    std::vector<std::string> own_added, own_kept, listed, already_listed;
    if (!place.own_section.empty() && listable)
        new_monitors =
            WithEntries(new_monitors, place.own_section, place.own_entries, own_added, own_kept);
    std::set<std::string> present;
    for (const simpc::IniLine& line : simpc::SectionEntries(new_monitors, place.list_section))
        present.insert(UpperText(line.key));
    std::size_t count = std::count_if(present.begin(), present.end(), [](const std::string& key) {
        return key.find(',') != std::string::npos;
    });
    for (const MonitorTiming* t : driven) {
        if (present.count(UpperText(t->name))) {
            already_listed.push_back(t->name);
            continue;
        }
        if (count >= kMostModes) {
            left_out.push_back({t->name, t->source,
                                Format("MONITOR.INI's [%s] lists %zu modes, the most the "
                                       "library's mode table holds",
                                       place.list_section.c_str(), kMostModes)});
            continue;
        }
        std::vector<std::string> added, kept;
        new_monitors =
            WithEntries(new_monitors, place.list_section, {{t->name, "0,0,0,0"}}, added, kept);
        present.insert(UpperText(t->name));
        ++count;
        listed.push_back(t->name);
    }
    // The card file first: a listed mode the card file does not offer would stay out of the
    // table, an offered one that no monitor lists is harmless.
    for (const ModeLeftOut& l : left_out) outcome.left_out.emplace(l.name, l.why);
    if (!Publish(card, card_text, new_card, command, errors, outcome.written) ||
        !Publish(monitors, monitor_text, new_monitors, command, errors, outcome.written))
        return kExitNotFound;
    out << card.dos_path << ": offered, each with its clock: " << List(offered)
        << "; already there, left as they are: " << List(already_offered) << "\n";
    if (listable)
        out << monitors.dos_path << ": [" << place.list_section << "] lists " << List(listed)
            << "; already there: " << List(already_listed) << "\n";
    if (!own_added.empty() || !own_kept.empty()) {
        std::string entries;
        for (const ProfileEntryText& e : place.own_entries) {
            const bool kept = std::find(own_kept.begin(), own_kept.end(), e.key) != own_kept.end();
            entries +=
                (entries.empty() ? "" : ", ") + e.key + "=" +
                (kept ? ProfileValue(session, ProfileFile::kMonitorFile, place.own_section, e.key) +
                            " (as it was)"
                      : e.value);
        }
        out << monitors.dos_path << ": [" << place.own_section << "] " << entries << "\n";
    }
    if (!left_out.empty()) {
        out << "left out of the card file and MONITOR.INI:\n";
        for (const ModeLeftOut& l : left_out)
            out << "  " << l.name << " (" << l.source << "): " << l.why << "\n";
    }
    return kExitOk;
}

}  // namespace vidsyn_tool
