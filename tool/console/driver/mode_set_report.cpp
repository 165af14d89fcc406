// The report of "set WxHxB": the mode set through VIDSYN, then what it chose and why, the
// mode's timing and frequencies, what the card's registers and clocks now hold, the change
// messages it posted and the virtual time it took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "simpc/simulated_pc.h"
#include "tool/base/frequency_text.h"
#include "tool/console/console_output.h"
#include "tool/console/driver/driver_reports.h"
#include "tool/reports/card_view.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/hardware/card_file_access.h"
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
using vidsyn::ModeEntry;
using vidsyn::TimingParams;

std::string ModeText(std::uint16_t w, std::uint16_t h, std::uint16_t bpp) {
    return std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bpp);
}

// The text is cut to fit 32 bytes including the terminator, so this suits short figures such as
// the milliseconds printed at the end of the report.
std::string Fixed(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// How one row of the wished depth fared under the fitting rule.
struct Candidate {
    // Index into the profile's modes array, not the position in the candidate list, because rows
    // of other depths are skipped.
    int row = 0;
    // Zero counts as not fitting, whatever the row needs.
    std::uint32_t lines_fit = 0;
    std::uint16_t lines_needed = 0;
    bool fits_memory = false;
    bool inside_wish = false;
};

std::vector<Candidate> Candidates(const LibraryState& lib, const DisplayProfile& profile,
                                  std::uint16_t width, std::uint16_t height, std::uint16_t bpp) {
    std::uint32_t reserved = lib.reservation.reserved_bytes;
    std::uint32_t available = profile.card_memory > reserved ? profile.card_memory - reserved : 0;
    std::vector<Candidate> list;
    for (int i = 0; i < profile.mode_count && i < vidsyn::kMaxModes; ++i) {
        const ModeEntry& row = profile.modes[i];
        if (row.bpp != bpp) continue;
        Candidate c;
        c.row = i;
        c.lines_fit = vidsyn::service::LinesThatFit(
            available, vidsyn::service::LineSizeFor(row.bpp, row.width));
        c.lines_needed = static_cast<std::uint16_t>(row.height + lib.reservation.extra_lines);
        c.fits_memory = c.lines_fit != 0 && c.lines_fit >= c.lines_needed;
        c.inside_wish = row.width <= width && row.height <= height;
        list.push_back(c);
    }
    return list;
}

// What the mode set did, gathered around the call.
struct ModeSetFacts {
    ModeRequest wish{};
    // Starts as a copy of the wish and is the record handed to the service; afterwards it is read
    // as the mode chosen, so the wish has to be kept apart.
    ModeRequest done{};
    // The report reads 2 as a refusal with no mode set, and 0 as the wished size itself being set.
    std::int16_t result = 0;
    std::uint16_t searched_w = 0, searched_h = 0;  // the size FitMode was given
    bool tv = false;
    bool prepared_24 = false;  // the 24-bit depth-change preparation ran
    bool adjust_open = false;  // an adjustment was open when the mode set was asked
    std::uint64_t virtual_ns = 0;
    double host_ms = 0;
    std::vector<simpc::PostedMessage> posted;
    std::vector<simpc::BiosCall> bios;
};

// Takes the facts in two steps: whatever the call may change (TV state, open adjustment, current
// mode, log lengths, clock) is read before it, and the results after it. Moving one of those reads
// below the call would describe the new state instead of the one the decision was made in.
ModeSetFacts RunModeSet(Console& console, const ModeRequest& wish) {
    LibraryState& lib = console.library();
    simpc::SimulatedPc& pc = console.pc();
    ModeSetFacts facts;
    facts.wish = wish;
    facts.done = wish;
    facts.tv = lib.tv_active;
    facts.adjust_open = lib.adjust_active;
    // A current width of zero means that no mode has been set yet. With the TV active, that first
    // mode set searches 640x480 whatever the wish, so a wish of 800x600 is explained against
    // 640x480.
    const bool tv_first = lib.current_mode.width == 0 && lib.tv_active;
    facts.searched_w = tv_first ? 640 : wish.width;
    facts.searched_h = tv_first ? 480 : wish.height;
    // Worked out from the state before the call, not observed. It holds for the one processor
    // concerned, a 24-bit wish and no open adjustment, and then only when coming from another
    // depth or when depth24_reinit asks for it again.
    facts.prepared_24 =
        vidsyn::ActiveProfile(lib).processor == vidsyn::service::kDepthChangeProcessor &&
        wish.bpp == 24 && !lib.adjust_active && (lib.current_mode.bpp != 24 || lib.depth24_reinit);
    // The simulated PC's logs hold entries from earlier commands too. Remembering their lengths
    // lets the entries of this call be cut off as the tail, which relies on the logs only growing
    // meanwhile.
    const std::size_t posted_before = pc.posted_messages().size();
    const std::size_t bios_before = pc.bios_calls().size();
    const std::uint64_t start_ns = pc.time_ns();
    const auto host_start = std::chrono::steady_clock::now();
    facts.result = VIDSYN(VIDSYN_SET_MODE, 0, &facts.done);
    facts.host_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - host_start)
            .count();
    facts.virtual_ns = pc.time_ns() - start_ns;
    facts.posted.assign(pc.posted_messages().begin() + static_cast<std::ptrdiff_t>(posted_before),
                        pc.posted_messages().end());
    facts.bios.assign(pc.bios_calls().begin() + static_cast<std::ptrdiff_t>(bios_before),
                      pc.bios_calls().end());
    return facts;
}

// Turns the result into a sentence. For a refusal the open adjustment is tested first, since it
// stops the mode set whatever the table holds; only then does an empty list, meaning no row of the
// depth, differ from rows that are too large for memory.
std::string WhyChosen(const ModeSetFacts& f, const std::vector<Candidate>& list) {
    if (f.result == 2) {
        if (f.adjust_open)
            return "an adjustment is open, and the driver's mode services wait until it ends "
                   "(adjust end --close)";
        if (list.empty()) return "the table has no mode of this depth";
        return "no mode of this depth fits in video memory";
    }
    std::string why;
    if (f.searched_w != f.wish.width || f.searched_h != f.wish.height)
        why = "the TV output's first mode set searches 640x480; ";
    // Compared with the searched size, not the wish. After a search for 800x600, a result of
    // 640x480 is inside and is called the largest that fits; 1024x768 is outside and is called the
    // smallest that fits.
    bool inside = f.done.width <= f.searched_w && f.done.height <= f.searched_h;
    if (f.result == 0) return why + "the wished size is in the table and fits in memory";
    if (inside) return why + "the largest mode inside the wish that fits in memory";
    return why + "nothing of this depth inside the wish fits, so the smallest that fits";
}

void PrintChoice(std::ostream& out, const LibraryState& lib, const DisplayProfile& profile,
                 const ModeSetFacts& f) {
    const auto list = Candidates(lib, profile, f.searched_w, f.searched_h, f.wish.bpp);
    out << "Why: " << WhyChosen(f, list) << ".\n";
    out << "  " << (f.tv ? "TV" : "monitor") << " profile, monitor \"" << profile.monitor_name
        << "\", " << profile.card_memory / 1024 << " KiB of video memory";
    if (lib.reservation.reserved_bytes || lib.reservation.extra_lines)
        out << ", " << lib.reservation.reserved_bytes << " bytes and "
            << lib.reservation.extra_lines << " extra lines reserved";
    if (list.empty()) {
        // No mode of the depth: name the depths the table has, and a mode set that works.
        std::vector<unsigned> depths;
        for (int i = 0; i < ModeRowCount(profile); ++i)
            if (std::find(depths.begin(), depths.end(), profile.modes[i].bpp) == depths.end())
                depths.push_back(profile.modes[i].bpp);
        std::sort(depths.begin(), depths.end());
        out << "; it has no mode of " << f.wish.bpp << " bits per pixel";
        for (std::size_t i = 0; i < depths.size(); ++i)
            out << (i == 0 ? "; its depths are " : ", ") << depths[i];
        // The depth nearest the wish, the lower of two as near.
        unsigned nearest = depths.empty() ? 0 : depths.front();
        for (unsigned depth : depths) {
            const auto distance = [&f](unsigned d) {
                return d > f.wish.bpp ? d - f.wish.bpp : f.wish.bpp - d;
            };
            if (distance(depth) < distance(nearest)) nearest = depth;
        }
        if (!depths.empty())
            out << " (set " << ModeText(f.wish.width, f.wish.height, nearest) << ")";
        out << "\n";
    } else {
        out << "; its modes at " << f.wish.bpp << " bits per pixel:\n";
    }
    for (const Candidate& c : list) {
        const ModeEntry& row = profile.modes[c.row];
        char line[200];
        std::snprintf(line, sizeof line, "    %-13s %-15s %-16s %s, %u lines of memory for %u",
                      ModeText(row.width, row.height, row.bpp).c_str(),
                      (std::string("\"") + row.name + "\"").c_str(),
                      c.inside_wish ? "inside the wish" : "larger",
                      c.fits_memory ? "fits" : "does not fit", static_cast<unsigned>(c.lines_fit),
                      static_cast<unsigned>(c.lines_needed));
        out << line << (f.result != 2 && c.row == profile.cur_mode ? "   <- programmed" : "")
            << "\n";
    }
    if (f.prepared_24 && f.result != 2)
        out << "  processor " << profile.processor << ": before the 24-bit mode, 640x480x8 was "
            << "programmed, the screen blanked and a 200-tick pause run\n";
    for (const simpc::BiosCall& call : f.bios)
        if (call.in.ax == 0x4F02)
            out << "  processor " << profile.processor << ": the depth change was prepared with "
                << "BIOS mode " << Hex(call.in.bx & 0x7FFF, 3) << " first\n";
}

// The timing the mode was programmed with: the adjusted one, or the base one when the
// adjusted one is outside the monitor's limits.
struct TimingFacts {
    TimingParams used;
    std::uint32_t h_hz = 0;
    std::uint32_t pixel_khz = 0;  // TIMING.INI's MHz, in kHz; 0 when it gives none
    // Zero when the adjusted timing is within the monitor's limits; this code is about the
    // adjusted timing even when the base one is used.
    std::uint16_t limit_code = 0;
    bool base_used = false;
    HorizontalScale scale;
};

TimingFacts ReadTimingFacts(LibraryState& lib, DisplayProfile& profile) {
    TimingFacts t;
    TimingParams adjusted, base;
    vidsyn::TimingScale scale;
    vidsyn::config::ReadAdjustedTiming(lib, profile, adjusted, base, scale);
    t.limit_code = vidsyn::config::CheckFrequencyLimits(lib, profile, adjusted);
    t.base_used = t.limit_code != 0;
    t.used = t.base_used ? base : adjusted;
    t.h_hz = vidsyn::config::HorizontalFrequency(lib, profile, t.used);
    char mhz[32] = {};
    const char* path = vidsyn::profile::ProfileFilePath(
        lib, profile, vidsyn::profile::ProfileFile::kTimingFile, nullptr);
    if (vidsyn::profile::ProfileGetString(lib, vidsyn::hardware::ModeSectionName(profile), "MHz",
                                          "", mhz, sizeof mhz, path))
        t.pixel_khz = static_cast<std::uint32_t>(vidsyn::profile::ParseNumber(lib, mhz, 0));
    t.scale = HorizontalScale{scale.h_mul, scale.h_div};
    return t;
}

// FrequencyText takes a value and a divisor. The refresh is the line frequency over the total
// lines: 31469 Hz over 525 lines is about 59.94 Hz. A total that is not positive is passed as
// divisor 0. The nominal refresh is stored in thousandths, so 60000 stands for 60 Hz.
void PrintTiming(std::ostream& out, const ModeEntry& row, const TimingFacts& t) {
    const TimingParams& m = t.used;
    out << "Timing of \"" << row.name << "\" (TIMING.INI with the monitor's and the user's "
        << "adjustments" << (t.base_used ? "; outside the monitor's limits, so without them" : "")
        << "):\n";
    out << "  horizontal: total " << m.h_total << ", display " << m.h_disp << ", front porch "
        << m.h_fp << ", sync " << m.h_sync << ", back porch " << m.h_bp << " pixels, sync "
        << (m.h_sync_pol ? "negative" : "positive") << "\n";
    out << "  vertical:   total " << m.v_total << ", display " << m.v_disp << ", front porch "
        << m.v_fp << ", sync " << m.v_sync << ", back porch " << m.v_bp << " lines, sync "
        << (m.v_sync_pol ? "negative" : "positive") << "\n";
    // The pixel clock as TIMING.INI gives it; the line frequency as the library works it out
    // (the clock over the total, in whole hertz) and the refresh from that over the total.
    out << "  pixel clock " << FrequencyText(t.pixel_khz * 1000ull, 1, FrequencyUnit::kMegahertz)
        << ", line " << FrequencyText(t.h_hz, 1, FrequencyUnit::kKilohertz) << ", refresh "
        << FrequencyText(t.h_hz, m.v_total > 0 ? m.v_total : 0, FrequencyUnit::kHertz)
        << " (nominal " << FrequencyText(m.hz, 1000, FrequencyUnit::kHertz) << ")\n";
}

void PrintPosted(std::ostream& out, const LibraryState& lib, const ModeSetFacts& f) {
    out << "Change messages posted: ";
    if (f.posted.empty()) {
        // An empty list has two explanations: no window is registered, or windows are registered
        // but nothing could be posted to them.
        if (lib.notify_count == 0)
            out << "none (no window registered)\n";
        else
            out << "none (USER offers no PostMessage)\n";
        return;
    }
    out << f.posted.size() << "\n";
    for (const auto& m : f.posted)
        out << "  window " << Hex(m.window, 4) << "  message " << Hex(m.message, 4) << "  word "
            << Hex(m.word_param, 4) << "  long " << Hex(m.long_param, 8) << "\n";
}

void PrintText(Console& console, const ModeSetFacts& f) {
    LibraryState& lib = console.library();
    DisplayProfile& profile = vidsyn::ActiveProfile(lib);
    std::ostream& out = console.out();
    out << "SetMode " << ModeText(f.wish.width, f.wish.height, f.wish.bpp);
    if (f.wish.virtual_width) out << " (virtual width " << f.wish.virtual_width << ")";
    out << " -> " << f.result << " " << ResultMeaning(ResultKind::kMode, f.result) << "\n";
    if (f.result != 2) out << RecordLine({"mode", ModeFields(&f.done)}) << "\n";
    PrintChoice(out, lib, profile, f);
    // A refusal ends the report here, since the timing and card sections would describe a mode
    // this call did not set.
    if (f.result == 2) return;
    const TimingFacts timing = ReadTimingFacts(lib, profile);
    PrintTiming(out, profile.modes[profile.cur_mode], timing);
    out << "The card now:\n";
    // The summary goes to a string first so that each of its lines can be indented under the
    // heading.
    std::ostringstream card;
    PrintCardSummary(card, console.pc(), timing.scale);
    std::istringstream lines(card.str());
    for (std::string line; std::getline(lines, line);) out << "  " << line << "\n";
    // The stride register is looked up with count() before at(), because at() throws for a
    // register that has no entry; 0 is shown then.
    out << "  line pitch " << profile.line_pitch << " pixels: CR13 "
        << Hex(console.pc().card().cr[0x13], 2) << ", CR51 " << Hex(console.pc().card().cr[0x51], 2)
        << ", stride registers "
        << Hex(console.pc().mmio().count(0xA4E4) ? console.pc().mmio().at(0xA4E4) : 0, 8) << "\n";
    PrintPosted(out, lib, f);
    out << "Virtual time of the mode set: " << Fixed(f.virtual_ns / 1e6, 3) << " ms (the host took "
        << Fixed(f.host_ms, 3) << " ms)\n";
}

void PrintJson(Console& console, const ModeSetFacts& f) {
    LibraryState& lib = console.library();
    DisplayProfile& profile = vidsyn::ActiveProfile(lib);
    nlohmann::ordered_json object;
    object["service"] = "SetMode";
    object["result"] = f.result;
    object["meaning"] = ResultMeaning(ResultKind::kMode, f.result);
    const nlohmann::ordered_json fields = ModeFields(&f.done);
    for (auto it = fields.begin(); it != fields.end(); ++it) object[it.key()] = it.value();
    object["profile"] = f.tv ? "tv" : "monitor";
    object["why"] = WhyChosen(f, Candidates(lib, profile, f.searched_w, f.searched_h, f.wish.bpp));
    if (f.result != 2) {
        object["mode_name"] = vidsyn::CurrentModeName(profile);
        object["cur_mode"] = profile.cur_mode;
        const TimingFacts t = ReadTimingFacts(lib, profile);
        object["h_freq_hz"] = t.h_hz;
        object["frequency_limits"] = t.limit_code;
        object["card"] = CardTimingJson(console.pc(), t.scale);
    }
    nlohmann::ordered_json posted = nlohmann::ordered_json::array();
    for (const auto& m : f.posted)
        posted.push_back({{"window", m.window},
                          {"message", m.message},
                          {"word_param", m.word_param},
                          {"long_param", m.long_param}});
    object["posted"] = posted;
    object["virtual_time_us"] = f.virtual_ns / 1000;
    console.EmitJson(object);
}

}  // namespace

// The mode is set exactly once, and either format is then printed from the same facts. The refusal
// is noted before the format is chosen, so it counts for both.
void ReportModeSet(Console& console, ModeRequest request) {
    const ModeSetFacts facts = RunModeSet(console, request);
    if (IsRefusal(ResultKind::kMode, facts.result)) console.NoteRefusal();
    if (console.json())
        PrintJson(console, facts);
    else
        PrintText(console, facts);
}

}  // namespace vidsyn_tool
