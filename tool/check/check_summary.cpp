// The summary table: frequencies and limits from the library's timing operations, clocks
// from the simulated clock synthesizer, and a mode set of every mode through VIDSYN, as a
// display driver makes it (resources handed over, Enable, then SetMode; SelectOutput for the
// TV output).
#include "tool/check/check_summary.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>

#include "simpc/clock_synth.h"
#include "simpc/simulated_pc.h"
#include "simpc/text_format.h"
#include "tool/base/frequency_text.h"
#include "tool/base/limit_text.h"
#include "tool/check/check_consistency.h"
#include "vidsyn/config/mode_table.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/hardware/clock_dac.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn_tool {

namespace {

using vidsyn::DisplayProfile;
using vidsyn::LibraryState;
using vidsyn::profile::ProfileFile;
namespace profile = vidsyn::profile;

constexpr std::uint8_t kScreenOffBit = 0x20;  // SR01 bit 5: screen off
constexpr std::uint16_t kSelectTv = 0x0001;   // SelectOutput: the TV output

// The text is built in a fixed buffer, so anything past 255 characters is cut off. The arguments
// go through C varargs: a std::string must be passed as c_str().
std::string Printf(const char* format, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// A key of a profile file through the library's reader; empty when missing.
std::string Read(LibraryState& lib, DisplayProfile& p, ProfileFile file, const std::string& section,
                 const char* key, std::uint16_t size = vidsyn::kSectionBufferSize) {
    std::vector<char> value(size, '\0');
    const std::string path = profile::ProfileFilePath(lib, p, file, nullptr);
    profile::ProfileGetString(lib, section.c_str(), key, "", value.data(), size, path.c_str());
    return value.data();
}

// A section that is present but lists nothing counts as missing here.
bool HasSection(LibraryState& lib, DisplayProfile& p, ProfileFile file,
                const std::string& section) {
    return !ListSection(lib, section, profile::ProfileFilePath(lib, p, file, nullptr)).empty();
}

// The section of MONITOR.INI that lists the profile's modes.
std::string MonitorSection(LibraryState& lib, DisplayProfile& p) {
    // The [MONITOR] section can map the profile's monitor name to another section. Without such an
    // entry the monitor name itself is the section name.
    const std::string alias =
        Read(lib, p, ProfileFile::kMonitorFile, "MONITOR", p.monitor_name, 128);
    return alias.empty() ? std::string(p.monitor_name) : alias;
}

int TableRow(const DisplayProfile& p, const std::string& name) {
    for (int i = 0; i < p.mode_count && i < vidsyn::kMaxModes; ++i)
        if (profile::EqualsIgnoreCase(p.modes[i].name, name.c_str())) return i;
    return -1;
}

class SummaryBuilder {
  public:
    SummaryBuilder(LibraryState& lib, simpc::SimulatedPc& pc) : lib_(lib), pc_(pc) {}

    std::vector<SummaryRow> Build() {
        pc_.set_trace_enabled(false);
        DriverResources resources = {};
        resources.mmio_selector = pc_.mmio_selector();
        VIDSYN(VIDSYN_SET_RESOURCES, 0, &resources);
        VIDSYN(VIDSYN_ENABLE, 0, nullptr);
        // A mode set request does not name an output, so the monitor's modes have to be finished
        // before SelectOutput changes over to the TV.
        AddProfile("monitor");
        ModeRequest mode = {};
        const std::int16_t tv = VIDSYN(VIDSYN_SELECT_OUTPUT, kSelectTv, &mode);
        // Results 0 and 1 both count as success, as in SetMode below. With any other result the TV
        // rows are still described, but each carries the refusal as its outcome instead of a mode
        // set.
        AddProfile("TV", tv == 0 || tv == 1 ? "" : Printf("SelectOutput gave %d", tv));
        return std::move(rows_);
    }

  private:
    void AddProfile(const char* name, const std::string& refused = "") {
        // This is a reference to the library's own profile, not a copy, so the rows see the mode
        // table as the calls so far have left it.
        DisplayProfile& p = std::string(name) == "TV" ? lib_.tv_profile : lib_.monitor_profile;
        const std::string section = MonitorSection(lib_, p);
        const std::string path =
            profile::ProfileFilePath(lib_, p, ProfileFile::kMonitorFile, nullptr);
        for (const std::string& line : ListSection(lib_, section, path)) {
            const std::string mode = ListedModeName(line);
            // The section also holds keys that are not modes, such as maxKHz, so a name must begin
            // with a digit. The cast is needed because isdigit is undefined for negative char
            // values.
            if (mode.empty() || !std::isdigit(static_cast<unsigned char>(mode[0]))) continue;
            SummaryRow row;
            row.profile = name;
            row.section = section;
            row.mode = mode;
            // Describe must come first: it sets in_table, which SetMode tests before it calls
            // VIDSYN.
            Describe(p, row);
            if (!refused.empty())
                row.outcome = "no mode set: the TV output cannot be selected (" + refused + ")";
            else
                SetMode(p, row);
            rows_.push_back(row);
        }
    }

    // Timing, frequencies, limits and clocks of the mode, on a probe copy of the profile.
    void Describe(const DisplayProfile& p, SummaryRow& row) {
        auto probe = std::make_unique<DisplayProfile>(p);
        auto& entry = probe->modes[0];
        entry = {};
        profile::CopyText(entry.name, row.mode.c_str(), vidsyn::kModeNameSize);
        vidsyn::config::ParseModeName(lib_, entry.name, entry.width, entry.height, entry.bpp);
        probe->modes[1] = {};
        probe->mode_count = 1;
        probe->cur_mode = 0;
        probe->cur_width = entry.width, probe->cur_height = entry.height;
        probe->cur_bpp = entry.bpp;
        row.in_table = TableRow(p, row.mode) >= 0;
        if (HasSection(lib_, *probe, ProfileFile::kTimingFile, row.mode)) {
            vidsyn::TimingParams adjusted, base;
            vidsyn::TimingScale scale;
            vidsyn::config::ReadAdjustedTiming(lib_, *probe, adjusted, base, scale);
            vidsyn::config::ModeFrequencies(lib_, *probe, row.h_freq_hz, row.v_refresh_tenths);
            row.v_total = adjusted.v_total;
            // A divisor of 0 counts as 1, as the library runs it.
            if (scale.h_mul > 0) row.h_mul = scale.h_mul, row.h_div = scale.h_div ? scale.h_div : 1;
            row.limit_code = vidsyn::config::CheckFrequencyLimits(lib_, *probe, adjusted);
            // The totals of the timing the mode is set with, the user's adjustment applied, so
            // that they belong to the frequencies beside them; the base totals follow when the
            // adjustment changed them.
            row.timing = Printf("%dx%d of %dx%d", adjusted.h_disp, adjusted.v_disp,
                                adjusted.h_total, adjusted.v_total);
            if (adjusted.h_total != base.h_total || adjusted.v_total != base.v_total)
                row.timing += Printf(" (adjusted; base %dx%d)", base.h_total, base.v_total);
            const std::string mhz = Read(lib_, *probe, ProfileFile::kTimingFile, row.mode, "MHz");
            if (!mhz.empty())
                row.timing_clock_mhz = profile::ParseNumber(lib_, mhz.c_str(), 0) / 1000.0;
        }
        const std::string pll = Read(lib_, *probe, ProfileFile::kCardFile, row.mode, "pll");
        if (!pll.empty()) {
            profile::ParseNumber(lib_, pll.c_str(), 0);  // the clock in MHz, for the reader
            const auto sr13 = static_cast<std::uint8_t>(profile::ParseNumber(lib_, nullptr, 0));
            const auto sr12 = static_cast<std::uint8_t>(profile::ParseNumber(lib_, nullptr, 0));
            row.card_clock_mhz = simpc::SynthesizerMhz(sr13, sr12);
        }
    }

    void SetMode(DisplayProfile& p, SummaryRow& row) {
        if (!row.in_table) {
            row.outcome = "no mode set: " + WhyNotInTable(p, row.mode);
            return;
        }
        ModeRequest request = {};
        vidsyn::config::ParseModeName(lib_, row.mode.c_str(), request.width, request.height,
                                      request.bpp);
        // VIDSYN gets a pointer to the request and can put another mode into it, so the wanted
        // size is kept for comparison after the call.
        const ModeRequest wish = request;
        const std::int16_t result = VIDSYN(VIDSYN_SET_MODE, 0, &request);
        if (result != 0 && result != 1) {
            row.outcome = Printf("SetMode refused (%d)", result);
            return;
        }
        if (request.width != wish.width || request.height != wish.height) {
            row.outcome = Printf("SetMode chose %ux%ux%u instead (it does not fit in video memory)",
                                 request.width, request.height, request.bpp);
            return;
        }
        const simpc::CardRegisters& card = pc_.card();
        // A good result does not prove a picture, so the card itself is asked. The screen is dark
        // if the screen-off bit is set or the DAC's pixel mask is not 0xFF; the mask is ANDed with
        // each pixel value, so a smaller one loses colour bits.
        if ((card.sr[0x01] & kScreenOffBit) != 0 || card.dac_mask != 0xFF) {
            row.outcome = "dark: " + WhyDark(vidsyn::ActiveProfile(lib_));
            return;
        }
        row.screen_on = true;
        row.outcome = "screen on" + WhatTheMonitorGets(vidsyn::ActiveProfile(lib_));
    }

    std::string WhyNotInTable(DisplayProfile& p, const std::string& mode) {
        const std::string offered =
            Read(lib_, p, ProfileFile::kCardFile, "RESOLUTIONS", mode.c_str(), 128);
        // A missing key is read as 0, and a value other than 1 also means that the mode is not
        // offered.
        if (profile::ParseNumber(lib_, offered.empty() ? "0" : offered.c_str(), 0) != 1)
            return "the card file's RESOLUTIONS does not offer it";
        std::uint16_t w = 0, h = 0, bpp = 0;
        vidsyn::config::ParseModeName(lib_, mode.c_str(), w, h, bpp);
        // One side too large is enough: 1024x600 does not fit a monitor limit of 800x600.
        if (w > p.max_width || h > p.max_height)
            return Printf("larger than the monitor's %ux%u", p.max_width, p.max_height);
        return "not in the mode table";
    }

    // Why ProgramMode stopped with the screen dark: the first of its stopping points that the
    // profile files explain.
    std::string WhyDark(DisplayProfile& p) {
        const auto& row = p.modes[p.cur_mode];
        // The name can be null for a depth without one. It then becomes an empty string, which the
        // loop skips, since a std::string must not be built from null.
        const char* depth = profile::PixelDepthName(row.bpp);
        for (std::string section :
             {std::string("REGDEF"), std::string(depth ? depth : ""), std::string(row.name)})
            if (!section.empty() && !HasSection(lib_, p, ProfileFile::kCardFile, section))
                return "the card file has no [" + section + "] section";
        if (!vidsyn::hardware::FindHandler(vidsyn::hardware::PixelClockHandlerTable,
                                           static_cast<std::int16_t>(p.pll)))
            return Printf("the card's clock synthesizer %u is not one the library programs", p.pll);
        if (!vidsyn::hardware::FindHandler(vidsyn::hardware::DacHandlerTable,
                                           static_cast<std::int16_t>(p.dac_type)))
            return Printf("the card's DAC %u is not one the library programs", p.dac_type);
        return "the mode programming stopped early";
    }

    // The line frequency the card now sends, against the monitor's limits as the library
    // reads them.
    std::string WhatTheMonitorGets(DisplayProfile& p) {
        const simpc::FrameTiming frame = pc_.frame_timing();
        // Without a frame computed from the registers there is nothing to compare, and the outcome
        // stays a plain "screen on". The second test also guards the division below.
        if (!frame.from_registers || frame.line_ns <= 0) return "";
        // Line time in nanoseconds to kHz: 31778 ns gives about 31.47 kHz. FrequencyText takes Hz,
        // hence the factor 1000 below.
        const double khz = 1e6 / frame.line_ns;
        std::string text = " (" + FrequencyText(khz * 1000, FrequencyUnit::kKilohertz) + ", " +
                           FrequencyText(frame.refresh_hz(), FrequencyUnit::kHertz) + ")";
        const std::string max = Read(lib_, p, ProfileFile::kMonitorFile, p.monitor_name, "maxKHz");
        const std::string min = Read(lib_, p, ProfileFile::kMonitorFile, p.monitor_name, "minKHz");
        // Both limits are raised by one percent before the comparison: a maxKHz of 38 becomes
        // 38.38, so a line frequency of 38.2 kHz still passes. The messages quote the value as it
        // stands in the file.
        const double max_khz = profile::ParseNumber(lib_, max.c_str(), 0) * 1.010;
        const double min_khz = profile::ParseNumber(lib_, min.c_str(), 0) * 1.010;
        // An empty text means that the key is missing, and that side is then not checked.
        if (!max.empty() && khz > max_khz)
            text += Printf(", but above the monitor's %s kHz: it shows no picture", max.c_str());
        else if (!min.empty() && khz < min_khz)
            text += Printf(", but below the monitor's %s kHz: it shows no picture", min.c_str());
        return text;
    }

    // The builder owns neither the library state nor the PC; both must outlive it.
    LibraryState& lib_;
    simpc::SimulatedPc& pc_;
    std::vector<SummaryRow> rows_;
};

// "card / timing", the timing's clock times the horizontal scale when there is one, and how
// far the card's clock is from what the scaled timing needs.
std::string ClockText(const SummaryRow& row) {
    auto mhz = [](const std::optional<double>& value) {
        return value ? FrequencyNumber(*value * 1e6, FrequencyUnit::kMegahertz) : "-";
    };
    std::string text = mhz(row.card_clock_mhz) + " / " + mhz(row.timing_clock_mhz);
    // Equal factors, such as the default 1/1, change nothing and are not shown.
    const bool scaled = row.h_mul != row.h_div;
    if (scaled) text += Printf(" x %u/%u", row.h_mul, row.h_div);
    if (row.card_clock_mhz && row.timing_clock_mhz && *row.timing_clock_mhz > 0) {
        // For example, a timing clock of 25.175 MHz with scale 2/1 needs 50.35 MHz; a card clock
        // of 50.11 MHz is then shown as -0.48 %. A plus sign means that the card runs too fast.
        // The product starts with a double, so the division keeps its fraction.
        const double needed = *row.timing_clock_mhz * row.h_mul / row.h_div;
        text += Printf(" (%+.2f %%)", (*row.card_clock_mhz / needed - 1.0) * 100.0);
    }
    return text;
}

}  // namespace

// This changes both arguments and restores neither: afterwards tracing is off and the library and
// the card stay as the last VIDSYN call left them.
std::vector<SummaryRow> BuildSummary(LibraryState& lib, simpc::SimulatedPc& pc) {
    return SummaryBuilder(lib, pc).Build();
}

void PrintSummary(const std::vector<SummaryRow>& rows, std::ostream& out) {
    std::vector<std::vector<std::string>> table = {{"profile", "monitor section", "mode", "timing",
                                                    "kHz", "Hz", "limits",
                                                    "clock card / timing MHz", "mode set"}};
    // Sections and modes are the files' names, and the outcome may quote them: their bytes
    // that a terminal would not show are written as \xHH, before the columns are measured.
    for (const SummaryRow& r : rows)
        table.push_back(
            {r.profile, simpc::PrintableText(r.section), simpc::PrintableText(r.mode),
             r.timing.empty() ? "-" : r.timing,
             FrequencyNumber(r.h_freq_hz, 1, FrequencyUnit::kKilohertz),
             FrequencyNumber(r.h_freq_hz, r.v_total > 0 ? r.v_total : 0, FrequencyUnit::kHertz),
             r.timing.empty() ? "-" : LimitWords(r.limit_code), ClockText(r),
             simpc::PrintableText(r.outcome)});
    std::vector<std::size_t> width(table[0].size(), 0);
    for (const auto& line : table)
        for (std::size_t i = 0; i < line.size(); ++i) width[i] = std::max(width[i], line[i].size());
    for (const auto& line : table) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            if (i + 1 < line.size()) text += std::string(width[i] - line[i].size() + 2, ' ');
        }
        out << text << "\n";
    }
}

nlohmann::ordered_json SummaryJson(const std::vector<SummaryRow>& rows) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SummaryRow& r : rows) {
        // The ordered JSON type keeps the keys in the order in which they are added here.
        nlohmann::ordered_json row = {
            {"profile", r.profile},
            {"monitor_section", r.section},
            {"mode", r.mode},
            {"in_table", r.in_table},
            {"timing", r.timing},
            {"h_freq_hz", r.h_freq_hz},
            {"v_refresh_tenths", r.v_refresh_tenths},
            {"limit_code", r.limit_code},
            {"limit_meaning", LimitWords(r.limit_code)},
        };
        // An unknown clock is written as null, so the key is present in each row. Both branches
        // are wrapped because the conditional operator needs a common type.
        row["card_clock_mhz"] = r.card_clock_mhz ? nlohmann::ordered_json(*r.card_clock_mhz)
                                                 : nlohmann::ordered_json(nullptr);
        row["timing_clock_mhz"] = r.timing_clock_mhz ? nlohmann::ordered_json(*r.timing_clock_mhz)
                                                     : nlohmann::ordered_json(nullptr);
        row["screen_on"] = r.screen_on;
        row["outcome"] = r.outcome;
        list.push_back(row);
    }
    return list;
}

}  // namespace vidsyn_tool
