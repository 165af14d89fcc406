// "vidsyn timing NAME": one mode's timing as the mode programming would see it: the base
// record from the profile files, the record with the stored and the monitor's adjustments,
// the scale factors, the frequencies, and how the adjusted record fares against the
// monitor's limits.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "tool/base/frequency_text.h"
#include "tool/base/limit_text.h"
#include "tool/base/mode_text.h"
#include "tool/base/tool_context.h"
#include "tool/exchange/modeline_commands.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/profile/text_helpers.h"

namespace vidsyn_tool {

namespace {

using vidsyn::DisplayProfile;
using vidsyn::LibraryState;
using vidsyn::TimingParams;
using vidsyn::TimingScale;

// Picks one row of a profile's mode table and reports the timing that results, as a text table, as
// JSON or through an exchange format. The command callback passes its parsed options to RunTiming,
// which opens a machine session, chooses the TV or monitor profile and lets SelectMode mark the
// row as current. The library readers work from that current mode, so the selection has to come
// before either the report or the exchange output. ReadReport gathers the library's answers in one
// TimingReport, from which both PrintReport and the JSON branch draw.
struct TimingField {
    const char* key;   // the TIMING.INI key
    const char* name;  // the record field
    // A pointer to member lets one loop read the same field from the base and the adjusted record;
    // only 16-bit signed fields fit.
    std::int16_t TimingParams::*field;
};

// The row order is the output order of both the text table and the JSON object, so a row added
// here appears in both. The refresh field hz has no row because the text table scales it; each
// output adds it after its loop.
const TimingField kTimingFields[] = {
    {"H_TOTAL", "h_total", &TimingParams::h_total},
    {"H_DISP", "h_disp", &TimingParams::h_disp},
    {"H_FP", "h_fp", &TimingParams::h_fp},
    {"H_SYNC", "h_sync", &TimingParams::h_sync},
    {"H_SYNC_DELAY", "h_sync_delay", &TimingParams::h_sync_delay},
    {"H_BP", "h_bp", &TimingParams::h_bp},
    {"H_SYNC_POL", "h_sync_pol", &TimingParams::h_sync_pol},
    {"V_TOTAL", "v_total", &TimingParams::v_total},
    {"V_DISP", "v_disp", &TimingParams::v_disp},
    {"V_FP", "v_fp", &TimingParams::v_fp},
    {"V_SYNC", "v_sync", &TimingParams::v_sync},
    {"V_BP", "v_bp", &TimingParams::v_bp},
    {"V_SYNC_POL", "v_sync_pol", &TimingParams::v_sync_pol},
    {"DISP_SKEW", "disp_skew", &TimingParams::disp_skew},
    {"HOR_SKEW", "hor_skew", &TimingParams::hor_skew},
};

nlohmann::ordered_json TimingJson(const TimingParams& timing) {
    nlohmann::ordered_json fields;
    for (const TimingField& f : kTimingFields) fields[f.name] = timing.*f.field;
    // The stored number goes out unscaled, whereas the text table divides it by 1000: a stored
    // 60000 stays 60000 here and stands for 60 Hz there.
    fields["hz"] = timing.hz;
    return fields;
}

// Makes the named row of the profile's table the current mode, as selecting it for a mode
// set does. Returns false when the table has no row of that name.
bool SelectMode(DisplayProfile& profile, const std::string& name) {
    // 1024x768x16 names the first row of that size and depth, as a mode set finds it.
    const std::optional<ModeSize> size = ParseModeSize(name);
    // The first row that matches by size or by name wins, so table order decides between rows of
    // equal size and depth.
    for (int i = 0; i < profile.mode_count; ++i) {
        const auto& row = profile.modes[i];
        // Testing size first keeps the optional from being dereferenced when the name did not
        // parse as a size.
        const bool same_size =
            size && row.width == size->width && row.height == size->height && row.bpp == size->bpp;
        if (!same_size && !vidsyn::profile::EqualsIgnoreCase(row.name, name.c_str())) continue;
        // The index and the three copied values must describe the same row. They are written only
        // on a match, so a failed search leaves the profile's previous mode in place.
        profile.cur_mode = static_cast<std::int16_t>(i);
        profile.cur_width = row.width;
        profile.cur_height = row.height;
        profile.cur_bpp = row.bpp;
        return true;
    }
    return false;
}

struct TimingReport {
    TimingParams base, adjusted;
    TimingScale scale;
    std::uint32_t h_freq_hz = 0;
    std::uint32_t v_refresh_tenths = 0;
    std::uint16_t adjusted_code = 0;
    std::uint16_t base_code = 0;
};

// Expects SelectMode to have succeeded on this profile. The timing is read first because both
// limit checks need the records it fills; checking the base as well tells whether the fallback
// timing itself passes.
TimingReport ReadReport(LibraryState& lib, DisplayProfile& profile) {
    TimingReport r;
    vidsyn::config::ReadAdjustedTiming(lib, profile, r.adjusted, r.base, r.scale);
    vidsyn::config::ModeFrequencies(lib, profile, r.h_freq_hz, r.v_refresh_tenths);
    r.adjusted_code = vidsyn::config::CheckFrequencyLimits(lib, profile, r.adjusted);
    r.base_code = vidsyn::config::CheckFrequencyLimits(lib, profile, r.base);
    return r;
}

void PrintReport(const TimingReport& r, const std::string& mode, const char* profile_name,
                 const DisplayProfile& profile, std::ostream& out) {
    out << "Mode " << mode << " of the " << profile_name << " profile, monitor \""
        << profile.monitor_name << "\"\n";
    char line[128];
    std::snprintf(line, sizeof line, "  %-14s %9s %9s\n", "", "base", "adjusted");
    out << line;
    for (const TimingField& f : kTimingFields) {
        std::snprintf(line, sizeof line, "  %-14s %9d %9d\n", f.key, r.base.*f.field,
                      r.adjusted.*f.field);
        out << line;
    }
    std::snprintf(line, sizeof line, "  %-14s %9s %9s\n", "Hz",
                  FrequencyNumber(r.base.hz, 1000, FrequencyUnit::kHertz).c_str(),
                  FrequencyNumber(r.adjusted.hz, 1000, FrequencyUnit::kHertz).c_str());
    out << line;
    out << "  scale: V_MUL " << r.scale.v_mul << ", V_DIV " << r.scale.v_div << ", H_MUL "
        << r.scale.h_mul << ", H_DIV " << r.scale.h_div << "\n";
    // The refresh from the library's line frequency over the total, rounded once; the mode
    // table holds both cut down to its steps (when they are computed), which is what modes
    // shows.
    out << "  horizontal frequency: " << FrequencyText(r.h_freq_hz, 1, FrequencyUnit::kKilohertz)
        << " (the timing's nominal pixel clock over H_TOTAL; the mode table, and modes, hold "
        << FrequencyNumber(r.h_freq_hz / 100u * 100u, 1, FrequencyUnit::kKilohertz)
        << ", cut to 100 Hz steps)\n";
    out << "  vertical refresh: "
        << FrequencyText(r.h_freq_hz, r.adjusted.v_total > 0 ? r.adjusted.v_total : 0,
                         FrequencyUnit::kHertz)
        << " (over V_TOTAL; the mode table holds "
        << FrequencyNumber(r.v_refresh_tenths, 10, FrequencyUnit::kHertz) << ", cut to 0.1 Hz)\n";
    out << "  the card is programmed with the nearest clock it can make, so set's report shows "
           "slightly other frequencies\n";
    out << "  frequency limits: " << (r.adjusted_code == 0 ? "" : "outside: ")
        << LimitMeaning(r.adjusted_code) << "\n";
    if (r.adjusted_code != 0)
        out << "  the mode is programmed with the base timing (base: " << LimitMeaning(r.base_code)
            << ")\n";
}

int RunTiming(const ToolOptions& options, const std::string& mode, const std::string& output,
              ExchangeFormat format) {
    auto session = MachineSession::Open(options, std::cerr);
    if (!session) return kExitNotFound;
    LibraryState& lib = session->lib();
    const bool tv = output.empty() ? lib.tv_active : output == "tv";
    DisplayProfile& profile = tv ? lib.tv_profile : lib.monitor_profile;
    const char* profile_name = tv ? "TV" : "monitor";
    if (!SelectMode(profile, mode)) {
        const std::string message =
            "mode " + mode + " is not in the " + profile_name + " profile's mode table";
        if (options.json)
            std::cerr
                << nlohmann::ordered_json{{"error", message}, {"modes", ModeNames(profile)}}.dump()
                << "\n";
        else
            std::cerr << "vidsyn: " << message << "; its modes: " << ModeNames(profile) << "\n";
        return kExitNotFound;
    }
    if (format != ExchangeFormat::kReport)
        return PrintTimingExchange(lib, profile, format, options.json, std::cout, std::cerr);
    const TimingReport r = ReadReport(lib, profile);
    if (!options.json) {
        PrintReport(r, mode, profile_name, profile, std::cout);
        return kExitOk;
    }
    nlohmann::ordered_json result = {
        {"name", vidsyn::CurrentModeName(profile)},
        {"profile", tv ? "tv" : "monitor"},
        {"monitor_name", profile.monitor_name},
        {"base", TimingJson(r.base)},
        {"adjusted", TimingJson(r.adjusted)},
        {"scale",
         {{"v_mul", r.scale.v_mul},
          {"v_div", r.scale.v_div},
          {"h_mul", r.scale.h_mul},
          {"h_div", r.scale.h_div}}},
        {"h_freq_hz", r.h_freq_hz},
        {"v_refresh_tenths", r.v_refresh_tenths},
        {"limit_code", r.adjusted_code},
        {"limit_meaning", LimitMeaning(r.adjusted_code)},
        {"base_limit_code", r.base_code},
    };
    std::cout << result.dump(2) << "\n";
    return kExitOk;
}

}  // namespace

void DefineTimingCommand(CLI::App& timing, ToolOptions& options, int* exit_code) {
    auto mode = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    timing.add_option("NAME", *mode, "the mode's name, for example 640,480,8");
    timing
        .add_option("--profile", *output,
                    "the profile whose table holds the mode "
                    "(default: the active one)")
        ->check(CLI::IsMember({"monitor", "tv"}));
    timing.add_flag("--json", options.json, "print the timing as JSON");
    auto format = std::make_shared<ExchangeFormat>(ExchangeFormat::kReport);
    AddExchangeOptions(timing, format.get());
    timing.callback([&timing, &options, exit_code, mode, output, format] {
        if (!timing.get_subcommands().empty()) return;  // "timing import" does its own work
        if (mode->empty()) {
            PrintToolError(options, "timing: NAME is required (vidsyn modes lists the modes)");
            *exit_code = kExitUsage;
            return;
        }
        *exit_code = RunTiming(options, *mode, *output, *format);
    });
}

}  // namespace vidsyn_tool
