// The library's own view of a section after an install: its start-up, mode table, memory fit,
// clock values and limit check on the machine.
#include "tool/exchange/timing_reach.h"

#include <cmath>
#include <ostream>

#include "simpc/clock_synth.h"
#include "tool/exchange/exchange_text.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/records/profile_state.h"
#include "vidsyn/service/mode_services.h"

namespace vidsyn_tool {

namespace {

using vidsyn::LibraryState;
using vidsyn::config::DisplayProfile;
namespace profile_files = vidsyn::profile;

constexpr double kClockTolerancePercent = 0.5;

struct ModeName {
    std::uint16_t width = 0, height = 0, bpp = 0;
};

ModeName ReadName(LibraryState& lib, const std::string& name) {
    ModeName n;
    n.width = static_cast<std::uint16_t>(profile_files::ParseNumber(lib, name.c_str(), 0));
    n.height = static_cast<std::uint16_t>(profile_files::ParseNumber(lib, nullptr, 0));
    n.bpp = static_cast<std::uint16_t>(profile_files::ParseNumber(lib, nullptr, 0));
    return n;
}

std::string Read(LibraryState& lib, DisplayProfile& profile, profile_files::ProfileFile file,
                 const char* section, const char* key) {
    char value[profile_files::kSectionBufferSize];
    const std::string path = profile_files::ProfileFilePath(lib, profile, file, nullptr);
    if (profile_files::ProfileGetString(lib, section, key, "", value, sizeof value, path.c_str()) ==
        0)
        return "";
    return value;
}

// The section of MONITOR.INI that lists the monitor's modes: its alias, or its own name.
std::string MonitorSection(LibraryState& lib, DisplayProfile& profile) {
    const std::string alias = Read(lib, profile, profile_files::ProfileFile::kMonitorFile,
                                   "MONITOR", profile.monitor_name);
    return alias.empty() ? profile.monitor_name : alias;
}

bool FitsInMemory(const DisplayProfile& profile, const ModeName& n) {
    const auto lines = vidsyn::service::LinesThatFit(profile.card_memory,
                                                     vidsyn::service::LineSizeFor(n.bpp, n.width));
    return lines >= n.height && lines != 0;
}

void WhyNotInTable(LibraryState& lib, DisplayProfile& profile, const std::string& name,
                   const ModeName& n, TimingReach& r) {
    using profile_files::ProfileFile;
    const std::string offered =
        Read(lib, profile, ProfileFile::kCardFile, "RESOLUTIONS", name.c_str());
    if (offered.empty() || profile_files::ParseNumber(lib, offered.c_str(), 0) != 1)
        r.why.push_back(
            Format("not in the card file's resolution list ([RESOLUTIONS] of %s "
                   "has no %s=1)",
                   profile.card_file, name.c_str()));
    const std::string section = MonitorSection(lib, profile);
    if (Read(lib, profile, ProfileFile::kMonitorFile, section.c_str(), name.c_str()).empty())
        r.why.push_back("not listed in MONITOR.INI's section [" + section + "]");
    if (n.width > profile.max_width || n.height > profile.max_height)
        r.why.push_back(
            Format("outside the monitor's limits: larger than its MaxResolution "
                   "%u x %u",
                   profile.max_width, profile.max_height));
    if (!FitsInMemory(profile, n))
        r.why.push_back(
            Format("more than the video memory holds (%u KiB)", profile.card_memory / 1024));
    if (r.why.empty() && profile.mode_count >= vidsyn::config::kMaxModes)
        r.why.push_back("the mode table is full (50 modes)");
}

// A mode the table holds: its clock values and its timing against the monitor's limits.
void CheckTableRow(LibraryState& lib, DisplayProfile& profile, int row, const ModeName& n,
                   TimingReach& r) {
    using profile_files::ProfileFile;
    if (!FitsInMemory(profile, n)) {
        r.reached = false;
        r.why.push_back(
            Format("more than the video memory holds (%u KiB)", profile.card_memory / 1024));
        return;
    }
    vidsyn::service::SelectModeRow(profile, row);
    const char* name = profile.modes[row].name;
    const std::string pll = Read(lib, profile, ProfileFile::kCardFile, name, "pll");
    const std::string mhz = Read(lib, profile, ProfileFile::kTimingFile, name, "MHz");
    const double wanted = profile_files::ParseNumber(lib, mhz.c_str(), 0) / 1000.0;
    if (pll.empty()) {
        r.why.push_back(std::string("beyond the card's clock: the card file's [") + name +
                        "] has no pll values, so the mode runs on the clock the mode before "
                        "it left");
    } else if (wanted > 0) {
        profile_files::ParseNumber(lib, pll.c_str(), 0);  // the MHz written for the reader
        const auto sr13 = static_cast<std::uint8_t>(profile_files::ParseNumber(lib, nullptr, 0));
        const auto sr12 = static_cast<std::uint8_t>(profile_files::ParseNumber(lib, nullptr, 0));
        const double programmed = simpc::SynthesizerMhz(sr13, sr12);
        const double off = (programmed / wanted - 1.0) * 100.0;
        if (std::fabs(off) >= kClockTolerancePercent)
            r.why.push_back(
                Format("beyond the card's clock: its pll values program %.3f MHz, "
                       "%+.2f %% from the %.3f MHz of the timing",
                       programmed, off, wanted));
    }
    vidsyn::hardware::TimingParams adjusted, base;
    vidsyn::hardware::TimingScale scale;
    vidsyn::config::ReadAdjustedTiming(lib, profile, adjusted, base, scale);
    if (const auto code = vidsyn::config::CheckFrequencyLimits(lib, profile, adjusted);
        code != vidsyn::config::kWithinLimits && code != vidsyn::config::kNoMonitorLimits)
        r.why.push_back(Format("outside the monitor's limits (limit check %u: %s)", code,
                               code == vidsyn::config::kAboveMaxKhz ? "line frequency above maxKHz"
                               : code == vidsyn::config::kBelowMinKhz
                                   ? "line frequency below minKHz"
                                   : "refresh far from its Hz"));
}

}  // namespace

std::vector<TimingReach> ReachOfTimings(const ToolOptions& options,
                                        const std::vector<std::string>& names,
                                        std::ostream& errors) {
    std::vector<TimingReach> reach;
    auto session = MachineSession::Open(options, errors);
    if (!session) return reach;
    LibraryState& lib = session->lib();
    DisplayProfile& profile = lib.monitor_profile;
    const int saved_mode = profile.cur_mode;
    for (const std::string& name : names) {
        TimingReach r;
        r.name = name;
        const ModeName n = ReadName(lib, name);
        int row = vidsyn::service::kNoRow;
        for (int i = 0; i < profile.mode_count; ++i)
            if (profile_files::EqualsIgnoreCase(profile.modes[i].name, name.c_str())) {
                row = i;
                break;
            }
        r.reached = row != vidsyn::service::kNoRow;
        if (r.reached)
            CheckTableRow(lib, profile, row, n, r);
        else
            WhyNotInTable(lib, profile, name, n, r);
        reach.push_back(r);
    }
    profile.cur_mode = static_cast<std::int16_t>(saved_mode);
    return reach;
}

std::string ReachText(const std::vector<TimingReach>& reach) {
    std::string text;
    for (const TimingReach& r : reach) {
        text += r.name + (r.reached ? ": reached by the mode table" : ": not reached");
        for (std::size_t i = 0; i < r.why.size(); ++i)
            text += (i == 0 ? (r.reached ? "; but " : ": ") : "; ") + r.why[i];
        if (r.reached && r.why.empty()) text += "; set programs it";
        text += "\n";
    }
    return text;
}

}  // namespace vidsyn_tool
