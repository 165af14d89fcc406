// Asking the library on a machine which imported timings its monitor mode table reaches.
#include "tool/exchange/monitor_reach.h"

#include <cstdlib>

#include "tool/base/limit_text.h"
#include "tool/exchange/exchange_text.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/mode_services.h"

namespace vidsyn_tool {

namespace {

using vidsyn::DisplayProfile;
using vidsyn::LibraryState;
using vidsyn::profile::ProfileFile;

std::string ProfileValue(LibraryState& lib, DisplayProfile& profile, ProfileFile file,
                         const std::string& section, const char* key) {
    char value[128];
    const char* path = vidsyn::profile::ProfileFilePath(lib, profile, file, nullptr);
    vidsyn::profile::ProfileGetString(lib, section.c_str(), key, "", value, sizeof value, path);
    return value;
}

// The section of MONITOR.INI that lists the monitor's modes: its alias, or its own name.
std::string MonitorSection(LibraryState& lib, DisplayProfile& p) {
    const std::string alias =
        ProfileValue(lib, p, ProfileFile::kMonitorFile, "MONITOR", p.monitor_name);
    return alias.empty() ? p.monitor_name : alias;
}

// Why BuildModeTable leaves the mode out, every reason that holds: larger than MaxResolution,
// not offered by the card file, not listed for the monitor; else the table is full.
std::string WhyNotInTable(LibraryState& lib, DisplayProfile& p, const MonitorTiming& t) {
    const int width = t.timing.h_disp, height = t.timing.v_disp;
    std::string why;
    const auto add = [&why](const std::string& reason) {
        why += (why.empty() ? "" : "; ") + reason;
    };
    if (static_cast<unsigned>(width) > p.max_width || static_cast<unsigned>(height) > p.max_height)
        add(Format("larger than the monitor's maximum %u x %u", p.max_width, p.max_height));
    const std::string offered =
        ProfileValue(lib, p, ProfileFile::kCardFile, "RESOLUTIONS", t.name.c_str());
    if (vidsyn::profile::ParseNumber(lib, offered.c_str(), 0) != 1 ||
        offered.find('.') != std::string::npos)
        add(Format("not in the card file's resolution list (card file %s, [RESOLUTIONS])",
                   p.card_file));
    const std::string section = MonitorSection(lib, p);
    if (ProfileValue(lib, p, ProfileFile::kMonitorFile, section, t.name.c_str()).empty())
        add("not listed in MONITOR.INI's section [" + section + "]");
    if (why.empty() && p.mode_count >= vidsyn::kMaxModes) add("the mode table is full");
    return why.empty() ? "left out of the mode table" : why;
}

std::string WhyNotInMemory(LibraryState& lib, DisplayProfile& p, const MonitorTiming& t) {
    const std::uint32_t reserved = lib.reservation.reserved_bytes;
    const std::uint32_t available = p.card_memory > reserved ? p.card_memory - reserved : 0;
    const auto line = vidsyn::service::LineSizeFor(8, static_cast<std::uint16_t>(t.timing.h_disp));
    const std::uint32_t needed =
        static_cast<std::uint32_t>(t.timing.v_disp) + lib.reservation.extra_lines;
    if (vidsyn::service::LinesThatFit(available, line) >= needed && needed != 0) return "";
    return Format("more than the video memory holds (%u KiB for %u lines of %u bytes)",
                  available / 1024, needed, line.line_bytes);
}

}  // namespace

bool TimingFileHolds(LibraryState& lib, DisplayProfile& p, const MonitorTiming& t) {
    const auto number = [&](const char* key) {
        const std::string text = ProfileValue(lib, p, ProfileFile::kTimingFile, t.name, key);
        return vidsyn::profile::ParseNumber(lib, text.c_str(), 0);
    };
    const display_standards::Timing& e = t.timing;
    return number("H_TOTAL") == e.h_total && number("H_DISP") == e.h_disp &&
           number("H_FP") == e.h_fp && number("H_SYNC") == e.h_sync &&
           number("V_TOTAL") == e.v_total && number("V_DISP") == e.v_disp &&
           number("V_FP") == e.v_fp && number("V_SYNC") == e.v_sync &&
           number("MHz") == static_cast<std::int32_t>(e.pixel_khz);
}

namespace {

// An existing section of the mode's name was left as it was: set programs that one.
std::string WhyAnotherTiming(LibraryState& lib, DisplayProfile& p, const MonitorTiming& t) {
    if (TimingFileHolds(lib, p, t)) return "";
    return "TIMING.INI keeps another timing of this name, which set programs instead";
}

// The card programs the pixel clock its card file gives the mode, whatever TIMING.INI says.
std::string WhyNotTheClock(LibraryState& lib, DisplayProfile& p, const MonitorTiming& t) {
    const std::string pll = ProfileValue(lib, p, ProfileFile::kCardFile, t.name, "pll");
    if (pll.empty()) return "beyond the card's clock: the card file gives the mode no pixel clock";
    const double card_mhz = std::atof(pll.c_str());
    const double wanted_mhz = t.timing.pixel_khz / 1000.0;
    if (card_mhz > 0 && std::abs(card_mhz - wanted_mhz) <= wanted_mhz * 0.005) return "";
    return Format(
        "beyond the card's clock: the card file sets %.3f MHz for the mode, the "
        "timing needs %.3f MHz",
        card_mhz, wanted_mhz);
}

std::string WhyOutsideLimits(LibraryState& lib, DisplayProfile& p, int row) {
    const std::int16_t cur_mode = p.cur_mode;
    p.cur_mode = static_cast<std::int16_t>(row);
    vidsyn::TimingParams timing;
    vidsyn::TimingScale scale;
    vidsyn::config::ReadTimingParams(lib, p, timing, scale);
    const std::uint16_t code = vidsyn::config::CheckFrequencyLimits(lib, p, timing);
    p.cur_mode = cur_mode;
    return code == vidsyn::config::kWithinLimits ? "" : LimitMeaning(code);
}

}  // namespace

std::vector<TimingReach> ReachOfTimings(MachineSession& session, const MonitorProfile& profile,
                                        const std::map<std::string, std::string>& left_out) {
    LibraryState& lib = session.lib();
    DisplayProfile& p = lib.monitor_profile;
    std::vector<TimingReach> reach;
    for (const MonitorTiming& t : profile.timings) {
        if (!t.section) continue;
        TimingReach r{t.name, t.source, false, {}};
        const int row =
            vidsyn::service::FindModeRow(p, static_cast<std::uint16_t>(t.timing.h_disp),
                                         static_cast<std::uint16_t>(t.timing.v_disp), 8);
        const auto out = left_out.find(t.name);
        if (row == vidsyn::service::kNoRow && out != left_out.end()) {
            r.why = out->second;
        } else if (row == vidsyn::service::kNoRow) {
            // An install adds no mode whose TIMING.INI section holds another timing.
            r.why = TimingFileHolds(lib, p, t)
                        ? WhyNotInTable(lib, p, t)
                        : "TIMING.INI keeps another timing of this name, so the mode was not "
                          "added to the card file and MONITOR.INI";
        } else if (r.why = WhyNotInMemory(lib, p, t); r.why.empty()) {
            r.why = WhyAnotherTiming(lib, p, t);
            if (r.why.empty()) r.why = WhyNotTheClock(lib, p, t);
            if (r.why.empty()) {
                // Outside the limits the library still programs the timing, without stored
                // adjustments.
                r.reached = true;
                r.why = WhyOutsideLimits(lib, p, row);
            }
        }
        reach.push_back(r);
    }
    return reach;
}

std::string ReachText(const std::vector<TimingReach>& reach) {
    std::string text = "the library's mode table on this machine, started afresh:\n";
    for (const TimingReach& r : reach) {
        text += "  " + r.name + " (" + r.source + "): ";
        if (!r.reached)
            text += "not reached: " + r.why;
        else
            text += "set reaches it" + (r.why.empty() ? "" : "; " + r.why);
        text += "\n";
    }
    return text;
}

nlohmann::ordered_json ReachJson(const std::vector<TimingReach>& reach) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TimingReach& r : reach)
        list.push_back(
            {{"name", r.name},
             {"source", r.source},
             {"reached", r.reached},
             {"why", r.why.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(r.why)}});
    return list;
}

}  // namespace vidsyn_tool
