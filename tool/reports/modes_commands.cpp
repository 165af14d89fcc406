// "vidsyn modes": both display profiles as start-up left them: which one is active, the
// card, the monitor with its limits, and the mode table with each mode's frequencies.
//
// The frequencies are computed the way the adjustment interface asks for them: the profile
// is switched to computing them and its table built again.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool/base/frequency_text.h"
#include "tool/base/tool_context.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/config/card_identification.h"
#include "vidsyn/config/mode_table.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"

namespace vidsyn_tool {

namespace {

using vidsyn::DisplayProfile;
using vidsyn::LibraryState;
using vidsyn::profile::ProfileFile;

// A key of MONITOR.INI, read through the library's own reader; empty when missing.
std::string MonitorValue(LibraryState& lib, DisplayProfile& profile, const char* section,
                         const char* key) {
    // The return converts this local array to a std::string, so the caller gets a copy and no
    // pointer to the stack leaves the function.
    char value[128];
    const char* path =
        vidsyn::profile::ProfileFilePath(lib, profile, ProfileFile::kMonitorFile, nullptr);
    // The empty default makes a missing key come back as an empty string, which MonitorSection,
    // KhzJson and PrintProfile test for. A key that is present but has no value looks the same to
    // them.
    vidsyn::profile::ProfileGetString(lib, section, key, "", value, sizeof value, path);
    return value;
}

// The section of MONITOR.INI that lists the monitor's modes.
std::string MonitorSection(LibraryState& lib, DisplayProfile& profile) {
    // The [MONITOR] section is searched with the monitor's name as the key; the value found is the
    // name of another section.
    const std::string alias = MonitorValue(lib, profile, "MONITOR", profile.monitor_name);
    // Without such an entry the monitor's name is itself the section name.
    return alias.empty() ? profile.monitor_name : alias;
}

// Changes the profile in place, so RunModes calls it before either report reads the h_freq and
// v_freq of the rows.
void ComputeFrequencies(LibraryState& lib, DisplayProfile& profile) {
    // A profile without modes is left untouched, its freq_state included, since there is no table
    // to build again.
    if (profile.mode_count == 0) return;
    // The rebuild works on the whole profile, so the selected row is saved here and put back
    // afterwards; the report must not move the current mode.
    const std::int16_t cur_mode = profile.cur_mode;
    // The state has to be set before the rebuild, because the table is built according to it.
    profile.freq_state = vidsyn::config::kFrequenciesComputed;
    vidsyn::config::BuildModeTable(lib, profile);
    profile.cur_mode = cur_mode;
}

std::string CardIdText(std::int16_t card_id) {
    if (card_id == vidsyn::config::kNoCard) return "none (-1)";
    char text[16];
    // The id is a signed 16-bit number, and the mask drops the sign bits that widening adds. An id
    // of -30207 prints as 0x8A01; without the mask it would print as 0xFFFF8A01.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(card_id & 0xFFFF));
    return text;
}

// A kHz limit of the monitor's section as a number, or null when it is not given.
nlohmann::ordered_json KhzJson(LibraryState& lib, DisplayProfile& profile, const char* key) {
    // The limits are looked up under the monitor's own name, not under the section MonitorSection
    // finds for the modes.
    const std::string text = MonitorValue(lib, profile, profile.monitor_name, key);
    // The null pointer becomes a JSON null, which keeps a limit that is not given apart from a
    // limit of 0.
    if (text.empty()) return nullptr;
    return vidsyn::profile::ParseNumber(lib, text.c_str(), 0);
}

// Gives the values as the profile stores them, where PrintProfile converts: card_memory stays in
// bytes, tv_norm stays a number and the frequencies keep the table's own units. ordered_json keeps
// the keys in the order written here.
nlohmann::ordered_json ProfileJson(LibraryState& lib, DisplayProfile& profile) {
    nlohmann::ordered_json modes = nlohmann::ordered_json::array();
    for (int i = 0; i < profile.mode_count; ++i) {
        const auto& row = profile.modes[i];
        // The inner name and value pairs form one object, so each row of the table becomes one
        // element of the array.
        modes.push_back({{"name", row.name},
                         {"width", row.width},
                         {"height", row.height},
                         {"bpp", row.bpp},
                         {"h_freq", row.h_freq},
                         {"v_freq", row.v_freq}});
    }
    return {{"card_id", profile.card_id},
            {"card_file", profile.card_file},
            {"card_memory", profile.card_memory},
            {"dac_type", profile.dac_type},
            {"pll", profile.pll},
            {"processor", profile.processor},
            {"monitor_name", profile.monitor_name},
            {"monitor_section", MonitorSection(lib, profile)},
            {"max_width", profile.max_width},
            {"max_height", profile.max_height},
            {"max_khz", KhzJson(lib, profile, "maxKHz")},
            {"min_khz", KhzJson(lib, profile, "minKHz")},
            {"tv_norm", profile.tv_norm},
            {"install_dir", profile.install_dir},
            {"mode_count", profile.mode_count},
            {"modes", modes}};
}

// 0 and all values other than 1 and 2 read as "none", so an unexpected norm is not told apart from
// a missing one in the text report.
const char* TvNormText(std::uint16_t norm) {
    switch (norm) {
        case 1:
            return "PAL";
        case 2:
            return "NTSC";
        default:
            return "none";
    }
}

void PrintProfile(LibraryState& lib, DisplayProfile& profile, const char* title, bool active,
                  std::ostream& out) {
    out << title << (active ? " (active)" : "") << "\n";
    out << "  card:    " << CardIdText(profile.card_id) << ", card file " << profile.card_file
        << ", " << profile.card_memory / 1048576 << " MiB, DAC " << profile.dac_type
        << ", clock synthesizer " << profile.pll << ", processor " << profile.processor << "\n";
    const std::string max_khz = MonitorValue(lib, profile, profile.monitor_name, "maxKHz");
    const std::string min_khz = MonitorValue(lib, profile, profile.monitor_name, "minKHz");
    out << "  monitor: \"" << profile.monitor_name << "\", modes from section \""
        << MonitorSection(lib, profile) << "\"\n";
    out << "  limits:  " << profile.max_width << " x " << profile.max_height << ", horizontal "
        << (min_khz.empty() ? "?" : min_khz) << " to " << (max_khz.empty() ? "?" : max_khz)
        << " kHz";
    if (&profile == &lib.tv_profile) out << ", TV norm " << TvNormText(profile.tv_norm);
    out << "\n  modes:   " << profile.mode_count << "\n";
    if (profile.mode_count == 0) return;
    char line[128];
    std::snprintf(line, sizeof line, "    %-16s %6s %6s %5s %8s %11s\n", "name", "width", "height",
                  "bpp", "h kHz", "refresh Hz");
    out << line;
    for (int i = 0; i < profile.mode_count; ++i) {
        const auto& row = profile.modes[i];
        std::snprintf(line, sizeof line, "    %-16s %6u %6u %5u %8s %11s\n", row.name, row.width,
                      row.height, row.bpp,
                      FrequencyNumber(row.h_freq * 100u, 1, FrequencyUnit::kKilohertz).c_str(),
                      FrequencyNumber(row.v_freq, 10, FrequencyUnit::kHertz).c_str());
        out << line;
    }
    out << "    (the table's frequencies, from each mode's timing and nominal pixel clock, cut "
           "to 100 Hz and 0.1 Hz steps; timing NAME shows them unrounded)\n";
}

// The profile files the monitor profile is built from that are not on the machine's drives,
// one "TIMING\\name" each.
std::vector<std::string> MissingProfileFiles(MachineSession& session) {
    using vidsyn::profile::ProfileFile;
    LibraryState& lib = session.lib();
    std::vector<std::string> missing;
    for (ProfileFile file :
         {ProfileFile::kCardFile, ProfileFile::kMonitorFile, ProfileFile::kTimingFile}) {
        const std::string path =
            vidsyn::profile::ProfileFilePath(lib, lib.monitor_profile, file, nullptr);
        // The path is a path on the simulated machine; HostPath has to find a host file for it, or
        // the file counts as missing.
        if (!session.pc().drives().HostPath(path.c_str(), false)) missing.push_back(path);
    }
    return missing;
}

int RunModes(const ToolOptions& options) {
    // The session owns the library state and the simulated PC, so it has to outlive the references
    // taken from it below.
    auto session = MachineSession::Open(options, std::cerr);
    if (!session) return kExitNotFound;
    LibraryState& lib = session->lib();
    // Without its files the library still builds profiles, of defaults and no modes: say so
    // rather than show them as if they were the machine's.
    const std::vector<std::string> missing = MissingProfileFiles(*session);
    // Warnings go to the error stream, so the JSON on standard output can still be parsed.
    for (const std::string& path : missing)
        std::cerr << "vidsyn: " << path << " is missing, so the library sees defaults for it\n";
    ComputeFrequencies(lib, lib.monitor_profile);
    ComputeFrequencies(lib, lib.tv_profile);
    if (options.json) {
        nlohmann::ordered_json result = {{"active_profile", lib.tv_active ? "tv" : "monitor"},
                                         {"monitor_profile", ProfileJson(lib, lib.monitor_profile)},
                                         {"tv_profile", ProfileJson(lib, lib.tv_profile)}};
        std::cout << result.dump(2) << "\n";
        // The report is printed in full even when files are missing; the exit code is what tells a
        // script that it may consist of defaults.
        return missing.empty() ? kExitOk : kExitNotFound;
    }
    PrintProfile(lib, lib.monitor_profile, "Monitor profile", !lib.tv_active, std::cout);
    std::cout << "\n";
    PrintProfile(lib, lib.tv_profile, "TV profile", lib.tv_active, std::cout);
    return missing.empty() ? kExitOk : kExitNotFound;
}

}  // namespace

void DefineModesCommand(CLI::App& modes, ToolOptions& options, int* exit_code) {
    modes.add_flag("--json", options.json, "print the profiles as JSON");
    // The callback runs during parsing, after this function has returned, so options and the
    // target of exit_code must still exist then. It captures one by reference and the other as a
    // pointer.
    modes.callback([&options, exit_code] { *exit_code = RunModes(options); });
}

}  // namespace vidsyn_tool
